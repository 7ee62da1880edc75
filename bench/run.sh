#!/usr/bin/env bash
# Times whole benchmark processes and prints their medians and ratios; see bench/RESULTS.md.
#
#   bench/run.sh BUILD_DIR [RUNS]
#
# RUNS rounds of every benchmark, 5 by default (the query runs and the growth table take at most 5):
# about 13 minutes on a 15-core machine the first time, when the data are written and the peers
# import them, less afterwards.
#
# The dBase scan: a 200,000-record table of 60 survey-shaped fields is written once into
# BUILD_DIR/bench-data (delete it to write it again). Each run times, one after the other,
# `cat TABLE > /dev/null`, a scan decoding every field of every record and a scan decoding 5 of the
# 60 fields. The file is read once beforehand, so every figure is with a warm page cache.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bench/run.sh BUILD_DIR [RUNS]" >&2
  exit 2
fi
build="$1"
runs="${2:-5}"
case "$runs" in '' | *[!0-9]*) echo "bench/run.sh: RUNS must be a number" >&2; exit 2 ;; esac
gen="$build/bench/dbf_generate"
scan="$build/bench/dbf_scan"
for p in "$gen" "$scan"; do
  [ -x "$p" ] || { echo "bench/run.sh: $p is not built" >&2; exit 1; }
done
data="$build/bench-data"
table="$data/survey.dbf"

if [ ! -f "$table" ]; then
  mkdir -p "$data"
  echo "writing $table ..." >&2
  "$gen" "$table.tmp"
  mv "$table.tmp" "$table"
fi

# Microseconds of wall time, without starting a process of its own where bash can tell the time.
now_us() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t="${EPOCHREALTIME/[.,]/}"
    echo "$((10#$t))"
  else
    echo "$(($(date +%s%N) / 1000))"
  fi
}

# Times one run of a command (its output discarded), in microseconds.
time_us() {
  local t0 t1
  t0=$(now_us)
  "$@" >/dev/null
  t1=$(now_us)
  echo $((t1 - t0))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat "$table" >/dev/null
"$scan" "$table" all >/dev/null
"$scan" "$table" narrow >/dev/null

raw=() all=() narrow=()
for ((i = 0; i < runs; ++i)); do
  raw+=("$(time_us cat "$table")")
  all+=("$(time_us "$scan" "$table" all)")
  narrow+=("$(time_us "$scan" "$table" narrow)")
done
m_raw=$(printf '%s\n' "${raw[@]}" | median)
m_all=$(printf '%s\n' "${all[@]}" | median)
m_narrow=$(printf '%s\n' "${narrow[@]}" | median)
bytes=$(stat -L -c %s "$table")

awk -v bytes="$bytes" -v runs="$runs" -v raw="$m_raw" -v all="$m_all" -v narrow="$m_narrow" \
    -v table="$table" -v summary="$("$scan" "$table" all)" 'BEGIN {
  mb = bytes / 1e6
  printf "dBase scan of %s (%.1f MB; %s)\n", table, mb, summary
  printf "median wall time of %d runs of each whole process, warm page cache\n\n", runs
  printf "%-26s %10s %10s %8s %8s\n", "", "ms", "MB/s", "x raw", "target"
  printf "%-26s %10.1f %10.0f %8s %8s\n", "raw read (cat)", raw / 1000, mb / (raw / 1e6), "1.00", ""
  r = all / raw
  printf "%-26s %10.1f %10.0f %8.2f %8s %s\n", "scan, all 60 fields", all / 1000, mb / (all / 1e6), r,
         "4", (r <= 4 ? "met" : "MISSED")
  r = narrow / raw
  printf "%-26s %10.1f %10.0f %8.2f %8s %s\n", "scan, 5 of 60 fields", narrow / 1000,
         mb / (narrow / 1e6), r, "1.5", (r <= 1.5 ? "met" : "MISSED")
}'

# The other benchmarks reuse the table above. The engine takes relative names against its own
# default directory, so they get the build directory as an absolute path.
abs_build="$(cd "$build" && pwd)"
"$(dirname "$0")/index/run.sh" "$abs_build" "$runs"
# The interpreter's workloads at 100,000 persons, and the run-shaped query again at 200,000.
"$(dirname "$0")/command/run.sh" "$abs_build" "$runs" 100000 "a b c r"
"$(dirname "$0")/command/run.sh" "$abs_build" "$runs" 200000 r
"$(dirname "$0")/output/run.sh" "$abs_build" "$runs"
# Every query run against the peers at 100,000 persons, and the three the speed targets name at
# 400,000 (at most 5 rounds each).
"$(dirname "$0")/runs/run.sh" "$abs_build" "$runs" 100000
"$(dirname "$0")/runs/run.sh" "$abs_build" "$runs" 400000 "cs1 lg6 panel"
# How whole runs grow from 25,000 to 400,000 persons a year (at most 5 rounds a size).
"$(dirname "$0")/runs/growth.sh" "$abs_build" "$((runs < 5 ? runs : 5))"
"$(dirname "$0")/panel/run.sh" "$abs_build" "$runs"
