#!/usr/bin/env bash
# Times index builds and seeks against the sqlite3 shell on the same keys, and a filtered scan
# against the unfiltered decoding scan; see bench/index/index_bench.cpp.
#
#   bench/index/run.sh BUILD_DIR [RUNS]
#
# Needs the scan benchmark's table (bench/run.sh writes it first). Whole processes, warm cache,
# medians. SQLite's figures are its CREATE INDEX on a table already imported, and its point lookups
# through the index (a join of the probe keys against the indexed table) with the index in place.
set -euo pipefail
build="$1"
runs="${2:-5}"
bench="$build/bench/index_bench"
scan="$build/bench/dbf_scan"
table="$build/bench-data/survey.dbf"
data="$build/bench-data/index"
db="$data/peer.sqlite"
[ -x "$bench" ] || { echo "index/run.sh: $bench is not built" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "index/run.sh: sqlite3 is not installed" >&2; exit 1; }
if [ ! -f "$data/keys.dbf" ]; then
  mkdir -p "$data"
  "$bench" gen "$data" >/dev/null
  rm -f "$db"
fi
if [ ! -f "$db" ]; then
  sqlite3 "$db" <<SQL >/dev/null
CREATE TABLE t (k TEXT, n INTEGER);
CREATE TABLE probes (k TEXT);
.mode csv
.import $data/keys.csv t
.import $data/probes.csv probes
SQL
fi

now_us() { local t="${EPOCHREALTIME/[.,]/}"; echo "$((10#$t))"; }
time_us() { local t0 t1; t0=$(now_us); "$@" >/dev/null; t1=$(now_us); echo $((t1 - t0)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peer_build() { sqlite3 "$db" "DROP INDEX IF EXISTS tk; CREATE INDEX tk ON t(k);"; }
peer_seek() { sqlite3 "$db" "SELECT count(*), sum(t.n) FROM probes p JOIN t ON t.k = p.k;"; }
peer_open() { sqlite3 "$db" "SELECT 1;"; }

cat "$data/keys.dbf" "$table" >/dev/null
b=() s=() pb=() ps=() po=() f=() u=()
for ((i = 0; i < runs; ++i)); do
  b+=("$(time_us "$bench" build "$data")")
  s+=("$(time_us "$bench" seek "$data")")
  pb+=("$(time_us peer_build)")
  ps+=("$(time_us peer_seek)")
  po+=("$(time_us peer_open)")
  f+=("$(time_us "$bench" filter "$table")")
  u+=("$(time_us "$scan" "$table" all)")
done
m() { printf '%s\n' "$@" | median; }
awk -v b="$(m "${b[@]}")" -v s="$(m "${s[@]}")" -v pb="$(m "${pb[@]}")" -v ps="$(m "${ps[@]}")" \
    -v po="$(m "${po[@]}")" -v f="$(m "${f[@]}")" -v u="$(m "${u[@]}")" -v runs="$runs" 'BEGIN {
  printf "\nindex: 1,000,000 text keys (12 bytes); median of %d runs of each whole process\n\n", runs
  printf "%-40s %10s %10s %8s %8s\n", "", "ours ms", "SQLite ms", "ratio", "target"
  ob = b / 1000; oseek = (s - b) / 1000; sb = (pb - po) / 1000; ss = (ps - po) / 1000
  printf "%-40s %10.1f %10.1f %8.2f %8s %s\n", "build a tag / CREATE INDEX", ob, sb, ob / sb, "1.0",
         (ob <= sb ? "met" : "MISSED")
  printf "%-40s %10.1f %10.1f %8.2f %8s %s\n", "1,000,000 seeks / indexed lookups", oseek, ss,
         oseek / ss, "1.0", (oseek <= ss ? "met" : "MISSED")
  printf "(ours: the build process alone, and the seek process less the build; SQLite: less the\n"
  printf " time of opening the database and running a trivial query)\n\n"
  printf "%-40s %10.1f\n", "scan, all fields, no filter", u / 1000
  printf "%-40s %10.1f %8.2f %8s %s\n", "scan through a two-condition filter", f / 1000, f / u,
         "2.0", (f / u <= 2 ? "met" : "MISSED")
}'
