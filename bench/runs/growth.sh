#!/usr/bin/env bash
# How the cost of whole query runs grows with the data: the cross-sectional person query of 25
# variables (cs1), the longitudinal query by years of ten variables over six years (lg6) and the
# longitudinal query by panel (panel 2, nine variables, with its query by years), each a whole
# runquery process with the outputs off, over demo data of 25,000 to 400,000 persons a year.
#
#   bench/runs/growth.sh BUILD_DIR [RUNS] [PERSONS...]
#
# The data of each size (mkdemo, 1995-2001), its program directory and the saved queries are
# written once into BUILD_DIR/bench-data/growth-PERSONS (delete it to write it again). Each size
# runs every query once unmeasured, then RUNS rounds (3 by default) interleaved; the figures are
# medians of bench/measure's wall time and the largest peak resident set.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: bench/runs/growth.sh BUILD_DIR [RUNS] [PERSONS...]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
runs="${2:-3}"
shift $(($# >= 2 ? 2 : 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(25000 50000 100000 200000 400000)
case "$runs${sizes[*]}" in *[!0-9\ ]*) echo "growth.sh: RUNS and PERSONS must be numbers" >&2; exit 2 ;; esac
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
runquery="$build/tools/runquery/runquery"
measure="$build/bench/measure"
for p in "$runquery" "$measure" "$build/tools/mkdemo/mkdemo" "$build/tools/mkcatalogue/mkcatalogue" \
  "$build/bench/runs/runs_bench" "$build/bench/panel/panel_queries"; do
  [ -x "$p" ] || { echo "growth.sh: $p is not built" >&2; exit 1; }
done

cs_vars=age26,sex26,marst26,region26,urban26,lfsta28,hrswk28,wkswk28,ftpt28,totin34,wages34
cs_vars+=,earng34,govtr34,taxbl35,natax35,filed35,hlth36,docvs36,smoke36,hlev38,yrsch38,moved37
cs_vars+=,nbmov37,sex21,bthyr21
lg_vars=age26,marst26,region26,urban26,totin34,wages34,taxbl35,hlth36,docvs36,yrsch38
options=(--set writetxt=off --set keeptab=on --set writesas=off --set writelbl=off
  --set writecde=off --set printrpt=off --set lunivariate=off --set zipfiles=off)

prepare() {  # PERSONS: the data, the program directory and the four queries
  local root="$build/bench-data/growth-$1"
  if [ ! -f "$root/.complete" ]; then
    echo "writing the demo data for $1 persons a year in $root ..." >&2
    rm -rf "$root"
    mkdir -p "$root/queries"
    "$build/tools/mkdemo/mkdemo" --catalogue "$source_dir/catalogue" --out "$root/data" \
      --persons "$1" --first-year 1995 --last-year 2001 >/dev/null
    "$build/tools/mkcatalogue/mkcatalogue" --source "$source_dir/catalogue" --out "$root/program" \
      --datadir "$root/data/" >/dev/null
    local q="$build/bench/runs/runs_bench query --program $root/program --data $root/data --unit 01"
    $q --weight icswt26 --years 1996 --vars "$cs_vars" --where "age26 more than 15" \
      "$root/queries/cs1.SQT" >/dev/null 2>&1
    $q --weight icswt26 --years 1996,1997,1998,1999,2000,2001 --vars "$lg_vars" --long \
      "$root/queries/lg6.SQT" >/dev/null 2>&1
    "$build/bench/panel/panel_queries" --program "$root/program" --out "$root/queries" --panel 2 \
      age26 marst26 sex21 totin34 earng34 hlth36 moved37 hlev38 taxbl35 >/dev/null
    touch "$root/.complete"
  fi
}
one() {  # PERSONS QUERY: "ms kb" of one whole run
  local root="$build/bench-data/growth-$1" us kb
  read -r us kb <<<"$("$measure" -- "$runquery" --program "$root/program" --data "$root/data" \
    "${options[@]}" "$root/queries/$2.SQT")" || true
  [ -n "$kb" ] || { echo "growth.sh: $2 failed at $1 persons" >&2; exit 1; }
  echo "$((us / 1000)) $kb"
}
rows() { od -An -t u4 -j4 -N4 "$build/bench-data/growth-$1/queries/$2.dbf" | tr -d ' '; }
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
max() { tr ' ' '\n' | sed '/^$/d' | sort -n | tail -1; }

queries=(cs1 lg6 years panel)
printf 'Growth of whole runs (median of %d interleaved runs; load %s)\n\n' "$runs" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %8s %8s %9s %10s %9s %9s\n' query persons rows "ms" "us/person" "peak MB" "KB/person"
for n in "${sizes[@]}"; do
  prepare "$n"
  declare -A t=() k=()
  for q in "${queries[@]}"; do one "$n" "$q" >/dev/null; done
  for ((i = 0; i < runs; ++i)); do
    for q in "${queries[@]}"; do
      read -r ms kb <<<"$(one "$n" "$q")"
      t[$q]+=" $ms" k[$q]+=" $kb"
    done
  done
  for q in "${queries[@]}"; do
    awk -v q="$q" -v n="$n" -v r="$(rows "$n" "$q")" -v ms="$(median <<<"${t[$q]}")" \
      -v kb="$(max <<<"${k[$q]}")" 'BEGIN {
      printf "%-8s %8d %8d %9d %10.2f %9.1f %9.3f\n", q, n, r, ms, ms * 1000 / n, kb / 1024, kb / n
    }'
  done
done
