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

# DuckDB through its npm package, where ./velk bench could install it.
duck="$build/duckdb/node_modules/@duckdb/node-api"
peer_duck=""
if [ -d "$duck" ] && command -v node >/dev/null; then
  peer_duck="$(dirname "$0")/duckdb_peer.mjs"
  cp "$peer_duck" "$build/duckdb/peer.mjs"
  peer_duck="$build/duckdb/peer.mjs"
  duckdb="$data/peer.duckdb"
  if [ ! -f "$duckdb" ]; then
    "$bench" sql "$data" import >"$data/import.sql"
    t0=$(now_ms)
    node "$peer_duck" "$duckdb" "$data/import.sql"
    echo $(($(now_ms) - t0)) >"$data/duck_import_ms"
  fi
  duck_import_ms=$(cat "$data/duck_import_ms")
  echo "SELECT 1;" >"$data/trivial.sql"
fi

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

if [ -n "$peer_duck" ]; then
  # Each DuckDB run less a run of a trivial query: node's start and the database's opening.
  base=()
  for ((i = 0; i < runs; ++i)); do
    t0=$(now_ms); node "$peer_duck" "$duckdb" "$data/trivial.sql"; base+=("$(($(now_ms) - t0))")
  done
  mb=$(printf '%s\n' "${base[@]}" | median)
  printf "\nDuckDB (@duckdb/node-api), import %d ms, node start and open %d ms subtracted\n" \
    "$duck_import_ms" "$mb"
  printf "%-4s %10s %10s %8s %14s\n" "" "ours ms" "DuckDB ms" "x DuckDB" "x import+DuckDB"
  for w in a b c; do
    ours=() peer=()
    for ((i = 0; i < runs; ++i)); do
      line=$("$bench" run "$data" "$w")
      ours+=("$(echo "$line" | awk '{ printf "%d", $1 }')")
      t0=$(now_ms); node "$peer_duck" "$duckdb" "$data/q$w.sql"; peer+=("$(($(now_ms) - t0 - mb))")
    done
    mo=$(printf '%s\n' "${ours[@]}" | median)
    mp=$(printf '%s\n' "${peer[@]}" | median)
    awk -v w="$w" -v o="$mo" -v p="$mp" -v imp="$duck_import_ms" 'BEGIN {
      if (p < 1) p = 1
      printf "(%s)  %10d %10d %8.2f %14.2f\n", w, o, p, o / p, (imp + p) / o
    }'
  done
fi
