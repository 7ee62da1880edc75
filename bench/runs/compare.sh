#!/usr/bin/env bash
# Runs the growth benchmark's queries (cs1, lg6, the panel query and its query by years) with two
# builds over the same data and compares every file each run leaves in the query directory, byte
# for byte: a change that must not change any result is checked with it.
#
#   bench/runs/compare.sh BEFORE_BUILD AFTER_BUILD PERSONS
#
# The data are growth.sh's (AFTER_BUILD/bench-data/growth-PERSONS, written by growth.sh first);
# the outputs stay as growth.sh sets them, but the .DAT file is written too.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: bench/runs/compare.sh BEFORE_BUILD AFTER_BUILD PERSONS" >&2; exit 2; }
before="$(cd "$1" && pwd)" after="$(cd "$2" && pwd)" persons="$3"
root="$after/bench-data/growth-$persons"
[ -f "$root/.complete" ] || { echo "compare.sh: run growth.sh $2 1 $persons first" >&2; exit 1; }
options=(--set writetxt=on --set keeptab=on --set writesas=off --set writelbl=off
  --set writecde=off --set printrpt=off --set lunivariate=off --set zipfiles=off)
out="$root/compare"
rm -rf "$out"
mkdir -p "$out/before" "$out/after"
status=0
for q in cs1 lg6 years panel; do
  for side in before after; do
    build="$before"
    [ "$side" = before ] || build="$after"
    "$build/tools/runquery/runquery" --program "$root/program" --data "$root/data" "${options[@]}" \
      "$root/queries/$q.SQT" >"$out/$side/$q.log" 2>&1
    for f in "$root/queries/$q".dbf "$root/queries/$q".DAT "$root/queries/$q".dat; do
      [ -f "$f" ] && mv "$f" "$out/$side/"
    done
  done
  for f in "$out/before/$q".*; do
    name="$(basename "$f")"
    [ "${name##*.}" = log ] && continue
    if cmp -s "$f" "$out/after/$name"; then
      echo "$name: same bytes ($(stat -c %s "$f") bytes)"
    else
      echo "$name: DIFFERENT" >&2
      status=1
    fi
  done
done
exit $status
