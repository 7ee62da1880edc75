#!/usr/bin/env bash
# Every C++ source and header of the tree against the checked-in .clang-format: prints the files
# the formatter would change and exits 1 when there is any.
#   check_format.sh CLANG_FORMAT ROOT
set -uo pipefail
formatter="$1"
root="$2"
cd "$root" || exit 2
status=0
while IFS= read -r -d '' f; do
  if ! "$formatter" --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (run: $formatter -i $f)"
    status=1
  fi
done < <(find src tools tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null |
         sort -z)
exit "$status"
