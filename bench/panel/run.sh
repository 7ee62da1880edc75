#!/usr/bin/env bash
# A longitudinal query by panel against the longitudinal query by years of the same variables and
# years, both run from the shell by runquery (the program's own View Results and Submit) as whole
# processes; see bench/results/query-runs.md, "Panel query".
#
#   bench/panel/run.sh BUILD_DIR [RUNS] [PERSONS]
#
# The demo data (mkdemo, PERSONS a year, 100,000 by default) and a program directory over it are
# written once into BUILD_DIR/bench-data/panel (delete it to write them again). panel_queries then
# saves the two queries there through the program's screens: the person unit, nine variables of
# seven tables, panel 2 (the six years its label shows, 1996-2001, extracted from its baseline
# year 1995 on) and the same years by years. The outputs are switched off and the result kept;
# each run times the two queries one after the other, with a warm page cache.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: bench/panel/run.sh BUILD_DIR [RUNS] [PERSONS]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
runs="${2:-5}"
persons="${3:-100000}"
case "$runs$persons" in '' | *[!0-9]*) echo "run.sh: RUNS and PERSONS must be numbers" >&2; exit 2 ;; esac
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
runquery="$build/tools/runquery/runquery"
mkdemo="$build/tools/mkdemo/mkdemo"
mkcatalogue="$build/tools/mkcatalogue/mkcatalogue"
queries_tool="$build/bench/panel/panel_queries"
for p in "$runquery" "$mkdemo" "$mkcatalogue" "$queries_tool"; do
  [ -x "$p" ] || { echo "run.sh: $p is not built" >&2; exit 1; }
done
work="$build/bench-data/panel"
data="$work/data-$persons"
program="$work/program"
queries="$work/queries"

if [ ! -d "$data" ]; then
  mkdir -p "$work"
  echo "writing $data ..." >&2
  "$mkdemo" --catalogue "$source_dir/catalogue" --out "$data.tmp" --persons "$persons" >/dev/null
  mv "$data.tmp" "$data"
fi
rm -rf "$program" "$queries"
"$mkcatalogue" --source "$source_dir/catalogue" --out "$program" --datadir "$data/" >/dev/null
variables=(age26 marst26 sex21 totin34 earng34 hlth36 moved37 hlev38 taxbl35)
chosen=$("$queries_tool" --program "$program" --out "$queries" --panel 2 "${variables[@]}")
years=$(printf '%s\n' $chosen | sort | sed -n '1p;$p' | paste -sd-)

off=()
for o in writesas writetxt writelbl writecde printrpt lunivariate zipfiles; do off+=(--set "$o=off"); done
run() { "$runquery" --program "$program" --data "$data" "${off[@]}" --set keeptab=on "$queries/$1.SQT"; }

# Seconds of wall time of one run of a command (its output discarded), by bash's own clock.
seconds() {
  local TIMEFORMAT=%3R
  { time "$@" >/dev/null 2>&1; } 2>&1
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The record count of a result table, from its header (bytes 4 to 7, little-endian).
rows() { od -An -t u4 -j4 -N4 "$queries/$1.dbf" | tr -d ' '; }

# Once each, unmeasured: the page cache warmed, and a failed run stops the benchmark.
run panel >/dev/null || { echo "run.sh: the panel query failed" >&2; run panel | tail -5 >&2; exit 1; }
run years >/dev/null || { echo "run.sh: the query by years failed" >&2; exit 1; }

panel=() by_years=()
for ((i = 0; i < runs; ++i)); do
  panel+=("$(seconds run panel)")
  by_years+=("$(seconds run years)")
done
m_panel=$(printf '%s\n' "${panel[@]}" | median)
m_years=$(printf '%s\n' "${by_years[@]}" | median)

awk -v runs="$runs" -v persons="$persons" -v years="$years" -v panel="$m_panel" \
    -v by_years="$m_years" -v prows="$(rows panel)" -v yrows="$(rows years)" \
    -v nvars="${#variables[@]}" 'BEGIN {
  printf "\nPanel query: person unit, %d variables, years %s, demo data of %d persons a year\n",
         nvars, years, persons
  printf "median wall time of %d runs of each whole runquery process, outputs off\n\n", runs
  printf "%-26s %10s %10s %8s %8s\n", "", "ms", "rows", "ratio", "target"
  printf "%-26s %10.0f %10d %8s %8s\n", "by years (sqlwritelong)", by_years * 1000, yrows, "1.00", ""
  r = panel / by_years
  printf "%-26s %10.0f %10d %8.2f %8s %s\n", "by panel (sqlwritepanel)", panel * 1000, prows, r,
         "1.2", (r <= 1.2 ? "met" : "MISSED")
}'
