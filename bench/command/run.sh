#!/usr/bin/env bash
# Times the interpreter's workloads against SQL peers on the same data; see
# bench/command/command_bench.cpp for the workloads and bench/results/commands.md for the method.
#
#   bench/command/run.sh BUILD_DIR [RUNS] [PERSONS] [WORKLOADS]
#
# WORKLOADS is a list of a, b, c and r (default all four). The tables are written once into
# BUILD_DIR/bench-data/command-PERSONS (delete it to write them again). Every figure is a whole
# process measured by bench/measure (wall time and peak resident set), warm page cache, the median
# of RUNS runs interleaved with the others'. In each run, for each workload:
#   - the import, charged only the tables the workload reads: dbf2csv (the conversion from dBase a
#     user of the peer needs), the sqlite3 shell's .import into a new database, then CREATE INDEX
#     on the join keys into a copy of it; DuckDB's COPY into a new database;
#   - our workload from the .dbf files (also its own in-process time);
#   - SQLite without indexes and with them, each on a fresh copy of the database just imported, so
#     nothing a peer's earlier run made (an index, a result table) is carried into a timed run;
#     SQLite runs with journal_mode=OFF, synchronous=OFF, a 1 GB cache and temp_store=MEMORY;
#   - DuckDB (where ./velk bench could install its npm package) on a fresh copy, with one thread
#     and with all, timed as a whole node process and inside it;
#   - for r, the same query written by hand (bench/command/hand_join.cpp) and a loop that only reads
#     the bytes of its files.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 4 ]; then
  echo "usage: bench/command/run.sh BUILD_DIR [RUNS] [PERSONS] [WORKLOADS]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"  # the commands below run in other directories
runs="${2:-5}"
persons="${3:-100000}"
workloads="${4:-a b c r}"
bin="$build/bench/command"
measure="$build/bench/measure"
for p in "$bin/command_bench" "$bin/dbf2csv" "$bin/hand_join" "$measure"; do
  [ -x "$p" ] || { echo "run.sh: $p is not built" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "run.sh: sqlite3 is not installed" >&2; exit 1; }
bench="$bin/command_bench"
data="$build/bench-data/command-$persons"
work="$data/peers"

if [ ! -f "$data/.complete" ]; then
  rm -rf "$data"
  mkdir -p "$data"
  echo "writing $data ..." >&2
  "$bench" generate "$data" "$persons"
  touch "$data/.complete"
fi
rm -rf "$work"
mkdir -p "$work"

# DuckDB through its npm package, where ./velk bench could install it.
duck=""
if [ -d "$build/duckdb/node_modules/@duckdb/node-api" ] && command -v node >/dev/null; then
  duck="$build/duckdb/peer.mjs"
  cp "$(dirname "$0")/duckdb_peer.mjs" "$duck"
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Runs `measure` and adds its "wall_us peak_kb" line to the figures of NAME.
fig() { # name, measure args...
  local name="$1"; shift
  "$measure" "$@" >>"$work/$name.fig"
}
# Adds a figure printed by the process itself (milliseconds, first field of FILE) to NAME.
inproc() { # name, file
  awk '{ printf "%d 0\n", $1 * 1000 }' "$2" >>"$work/$1.fig"
}
wall() { awk '{ print $1 }' "$work/$1.fig" | median; }
peak() { awk '{ print $2 }' "$work/$1.fig" | median; }

for w in $workloads; do
  "$bench" tables "$w" | sed "s|.*|$data/&.dbf|" >"$work/tables_$w"
  mapfile -t dbfs <"$work/tables_$w"
  "$bench" sql "$data" import "$w" >"$work/import_$w.sql"
  "$bench" sql "$data" index "$w" >"$work/index_$w.sql"
  "$bench" sql "$data" "$w" >"$work/q_$w.sql"
  cat "${dbfs[@]}" >/dev/null
done

# The result's row count in the fresh copies each peer wrote last, to set against ours.
peer_rows() { # workload
  local target
  case "$1" in a) target=group1 ;; b) target=joined ;; c) target=fill ;; r) target=runq ;; esac
  echo "SELECT count(*) FROM $target;" >"$work/count.sql"
  sqlite3 "$work/q.sqlite" <"$work/count.sql"
  [ -z "$duck" ] || node "$duck" "$work/q.duckdb" "$work/count.sql" | awk '{ print $2 }'
}

for ((i = 0; i < runs; ++i)); do
  for w in $workloads; do
    mapfile -t dbfs <"$work/tables_$w"
    rm -f "$work/$w.sqlite" "$work/$w.duckdb"
    fig "$w.convert" -- "$bin/dbf2csv" "$data/csv" "${dbfs[@]}"
    fig "$w.import" -i "$work/import_$w.sql" -- sqlite3 "$work/$w.sqlite"
    cp "$work/$w.sqlite" "$work/$w.idx.sqlite"
    fig "$w.index" -i "$work/index_$w.sql" -- sqlite3 "$work/$w.idx.sqlite"
    [ -z "$duck" ] || fig "$w.duckimport" -- node "$duck" "$work/$w.duckdb" "$work/import_$w.sql"

    fig "$w.ours" -o "$work/ours.out" -- "$bench" run "$data" "$w"
    inproc "$w.ours_in" "$work/ours.out"
    cp "$work/ours.out" "$work/ours_$w.out"
    cp "$work/$w.sqlite" "$work/q.sqlite"
    fig "$w.sqlite" -i "$work/q_$w.sql" -- sqlite3 "$work/q.sqlite"
    cp "$work/$w.idx.sqlite" "$work/q.sqlite"
    fig "$w.sqlite_idx" -i "$work/q_$w.sql" -- sqlite3 "$work/q.sqlite"
    if [ -n "$duck" ]; then
      for threads in 1 all; do
        cp "$work/$w.duckdb" "$work/q.duckdb"
        fig "$w.duck$threads" -o "$work/duck.out" -- node "$duck" "$work/q.duckdb" "$work/q_$w.sql" \
          $([ "$threads" = all ] || echo "$threads")
        inproc "$w.duck${threads}_in" "$work/duck.out"
      done
    fi
    if [ "$w" = r ]; then
      fig "r.hand" -o "$work/hand.out" -- "$bin/hand_join" join "$data" "$work/hand.dbf"
      fig "r.read" -- "$bin/hand_join" read "$data"
    fi
    [ $((i + 1)) -lt "$runs" ] || peer_rows "$w" | paste -sd/ - >"$work/rows_$w"
  done
done

label() {
  case "$1" in
    a) echo "(a) group SELECT, 25 columns" ;;
    b) echo "(b) join of four group tables" ;;
    c) echo "(c) longitudinal fill over 6 years" ;;
    r) echo "(r) run-shaped query: a person table, its year table, 8 outer-joined unit tables, 26 columns, a restriction" ;;
  esac
}

printf "\ncommand interpreter against SQL peers, %d persons; median of %d interleaved runs of each whole process\n" \
  "$persons" "$runs"
for w in $workloads; do
  ours_line=$(cat "$work/ours_$w.out")
  check="rows: ours $(echo "$ours_line" | awk '{ print $2 }'), peers $(cat "$work/rows_$w")"
  if [ "$w" = r ]; then
    if cmp -s <(tail -c +33 "$data/runq.dbf") <(tail -c +33 "$work/hand.dbf"); then
      check="$check, hand-written join $(cat "$work/hand.out") (its table byte-identical to ours)"
    else
      check="$check, hand-written join $(cat "$work/hand.out") (ITS TABLE DIFFERS FROM OURS)"
    fi
  fi
  printf "\n%s\n%s\n" "$(label "$w")" "$check"
  row() { # label, figure name, import ms (or empty), in-process?
    local o p
    o=$(wall "$w.ours"); p=$(wall "$2")
    [ -z "${4:-}" ] || o=$(wall "$w.ours_in")
    awk -v l="$1" -v o="$o" -v p="$p" -v m="$(peak "$2")" -v imp="${3:-}" -v inproc="${4:-}" 'BEGIN {
      if (p < 1) p = 1
      printf "  %-38s %10.1f", l, p / 1000
      printf (inproc ? " %9s" : " %9.1f"), (inproc ? "" : m / 1024)
      printf " %9.2f", o / p
      if (imp != "") printf " %11.1f %9.2f", imp / 1000, (imp + p) / o
      printf "\n"
    }'
  }
  printf "  %-38s %10s %9s %9s %11s %9s\n" "" "query ms" "peak MB" "ours÷it" "import ms" "(imp+q)÷ours"
  conv=$(wall "$w.convert"); imp=$(wall "$w.import"); idx=$(wall "$w.index")
  row "ours" "$w.ours"
  row "ours, in process" "$w.ours_in" "" in
  row "SQLite, no indexes" "$w.sqlite" $((conv + imp))
  row "SQLite, indexes on the join keys" "$w.sqlite_idx" $((conv + imp + idx))
  if [ -n "$duck" ]; then
    dimp=$(wall "$w.duckimport")
    row "DuckDB, 1 thread" "$w.duck1" $((conv + dimp))
    row "DuckDB, 1 thread, in process" "$w.duck1_in" "" in
    row "DuckDB, all threads" "$w.duckall" $((conv + dimp))
    row "DuckDB, all threads, in process" "$w.duckall_in" "" in
  fi
  if [ "$w" = r ]; then
    row "hand-written hash join" "r.hand"
    row "byte-reading loop over its files" "r.read"
  fi
  awk -v c="$conv" -v i="$imp" -v x="$idx" -v d="${duck:+$(wall "$w.duckimport")}" 'BEGIN {
    printf "  import: dbf2csv %.1f ms, sqlite3 .import %.1f ms, CREATE INDEX %.1f ms", c / 1000, i / 1000,
           x / 1000
    if (d != "") printf ", DuckDB COPY %.1f ms", d / 1000
    printf " (each a whole process)\n"
  }'
  # Targets, against SQLite as a competent user runs it (with the indexes).
  o=$(wall "$w.ours"); s=$(wall "$w.sqlite_idx"); sp=$(peak "$w.sqlite_idx")
  case "$w" in
    a | b)
      echo "$ours_line" | awk -v o="$o" -v s="$s" -v imp=$((conv + imp + idx)) -v m="$(peak "$w.ours")" '{
        limit = (2 * $3 + $5) / 1e6
        printf "  targets: %.2f x SQLite with indexes (at most 1.00: %s), import+query %.2f x ours (at least 3: %s), peak %.1f MB (limit %.1f: %s)\n",
          o / s, (o <= s ? "met" : "MISSED"), (imp + s) / o, ((imp + s) / o >= 3 ? "met" : "MISSED"),
          m / 1024, limit, (m / 1024 <= limit ? "met" : "MISSED")
      }' ;;
    r)
      awk -v o="$o" -v oi="$(wall r.ours_in)" -v s="$s" -v h="$(wall r.hand)" -v m="$(peak r.ours)" \
          -v sm="$sp" -v d1="${duck:+$(wall r.duck1_in)}" -v da="${duck:+$(wall r.duckall_in)}" 'BEGIN {
        printf "  targets: %.2f x SQLite with indexes (at most 0.50: %s)", o / s, (o <= 0.5 * s ? "met" : "MISSED")
        if (d1 != "") printf ", in process %.2f x DuckDB 1 thread and %.2f x all threads (at most 0.50: %s, %s)",
          oi / d1, oi / da, (oi <= 0.5 * d1 ? "met" : "MISSED"), (oi <= 0.5 * da ? "met" : "MISSED")
        printf ",\n           %.2f x the hand-written join (at most 2: %s), peak %.1f MB against SQLite%s %.1f MB (%s)\n",
          o / h, (o <= 2 * h ? "met" : "MISSED"), m / 1024, "\047s", sm / 1024, (m <= sm ? "met" : "MISSED")
      }' ;;
  esac
done
