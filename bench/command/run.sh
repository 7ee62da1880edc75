#!/usr/bin/env bash
# Times the interpreter's workloads against the sqlite3 shell on the same data; see
# bench/command/command_bench.cpp for the workloads.
#
#   bench/command/run.sh BUILD_DIR [RUNS] [PERSONS]
#
# The tables are written once into BUILD_DIR/bench-data/command (delete it to write them again) and
# imported once into a SQLite file there. Each run times, as whole processes with a warm page cache,
# our workload from the .dbf files and the peer's query alone; the peer's import is timed once.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: bench/command/run.sh BUILD_DIR [RUNS] [PERSONS]" >&2
  exit 2
fi
build="$1"
runs="${2:-5}"
persons="${3:-100000}"
bench="$build/bench/command/command_bench"
[ -x "$bench" ] || { echo "run.sh: $bench is not built" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "run.sh: sqlite3 is not installed" >&2; exit 1; }
data="$build/bench-data/command"
db="$data/peer.sqlite"

if [ ! -f "$data/loadcntl.dbf" ]; then
  mkdir -p "$data"
  echo "writing $data ..." >&2
  "$bench" generate "$data" "$persons"
  rm -f "$db"
fi
now_ms() { echo $(($(date +%s%N) / 1000000)); }
if [ ! -f "$db" ]; then
  t0=$(now_ms)
  "$bench" sql "$data" import | sqlite3 "$db" >/dev/null
  import_ms=$(($(now_ms) - t0))
  echo "$import_ms" >"$data/import_ms"
fi
import_ms=$(cat "$data/import_ms")
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf "%-4s %10s %10s %8s %14s %8s %12s %12s\n" "" "ours ms" "peer ms" "x peer" "x import+peer" \
  "rows" "peak MB" "limit MB"
for w in a b c; do
  "$bench" sql "$data" "$w" >"$data/q$w.sql"
  ours=() peer=() line=""
  for ((i = 0; i < runs; ++i)); do
    line=$("$bench" run "$data" "$w")
    ours+=("$(echo "$line" | awk '{ printf "%d", $1 }')")
    t0=$(now_ms)
    sqlite3 "$db" <"$data/q$w.sql" >/dev/null
    peer+=("$(($(now_ms) - t0))")
  done
  mo=$(printf '%s\n' "${ours[@]}" | median)
  mp=$(printf '%s\n' "${peer[@]}" | median)
  echo "$line" | awk -v w="$w" -v o="$mo" -v p="$mp" -v imp="$import_ms" '{
    limit = (2 * $3 + $5) / 1e6
    printf "(%s)  %10d %10d %8.2f %14.2f %8d %12.1f %12.1f\n", w, o, p, o / p, (imp + p) / o, $2,
           $4 / 1024, limit
  }'
done
echo "targets: (a) and (b) at most 1.00 x peer, at least 3 x import+peer, peak within the limit"
