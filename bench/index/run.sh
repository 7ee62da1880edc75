#!/usr/bin/env bash
# Times index builds and seeks against the sqlite3 shell on the same keys, and a filtered scan
# against the unfiltered decoding scan; see bench/index/index_bench.cpp.
#
#   bench/index/run.sh BUILD_DIR [RUNS]
#
# Needs the scan benchmark's table (bench/run.sh writes it first). Whole processes, warm cache,
# medians of interleaved runs. Both sides do the same work and start every timed run without an
# index: ours from the table with its .cdx deleted, SQLite on a fresh copy of the imported database
# (the copy not timed). The build writes the index to its file on both sides (our .cdx, SQLite's
# B-tree, with journal_mode=OFF, synchronous=OFF, a large cache and temp_store=MEMORY). The seeks are
# a process that builds the index and then looks up every probe key, summing the record numbers
# found (SQLite's rowid, which its index holds: a covering-index lookup), less the build process.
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
pragmas="PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-1048576;
PRAGMA temp_store=MEMORY;"
build_sql="CREATE INDEX tk ON t(k);"
seek_sql="SELECT count(*), sum(t.rowid) FROM probes p JOIN t ON t.k = p.k;"
fresh() { cp "$db" "$data/fresh.sqlite"; }
ours() { rm -f "$data/keys.cdx"; time_us "$bench" "$@"; }
peer() { sqlite3 "$data/fresh.sqlite" "$pragmas $*" | { grep -v '^off$' || true; }; }

cat "$data/keys.dbf" "$table" "$db" >/dev/null
b=() s=() pb=() ps=() f=() u=()
for ((i = 0; i < runs; ++i)); do
  b+=("$(ours build "$data")")
  s+=("$(ours seek "$data")")
  fresh
  pb+=("$(time_us peer "$build_sql")")
  fresh
  ps+=("$(time_us peer "$build_sql $seek_sql")")
  f+=("$(time_us "$bench" filter "$table")")
  u+=("$(time_us "$scan" "$table" all)")
done
# Both sides must have found the same records.
rm -f "$data/keys.cdx"
ours_sum=$("$bench" seek "$data" | awk '{ print $1 "|" $4 }')
fresh
peer_sum=$(peer "$build_sql $seek_sql")
m() { printf '%s\n' "$@" | median; }
awk -v b="$(m "${b[@]}")" -v s="$(m "${s[@]}")" -v pb="$(m "${pb[@]}")" -v ps="$(m "${ps[@]}")" \
    -v f="$(m "${f[@]}")" -v u="$(m "${u[@]}")" -v runs="$runs" -v ours_sum="$ours_sum" \
    -v peer_sum="$peer_sum" 'BEGIN {
  printf "\nindex: 1,000,000 text keys (12 bytes); median of %d runs of each whole process\n", runs
  printf "found|checksum of record numbers: ours %s, SQLite %s%s\n\n", ours_sum, peer_sum,
         (ours_sum == peer_sum ? "" : " (DIFFER)")
  printf "%-40s %10s %10s %8s %8s\n", "", "ours ms", "SQLite ms", "ratio", "target"
  ob = b / 1000; oseek = (s - b) / 1000; sb = pb / 1000; ss = (ps - pb) / 1000
  printf "%-40s %10.1f %10.1f %8.2f %8s %s\n", "build an index into its file", ob, sb, ob / sb, "1.0",
         (ob <= sb ? "met" : "MISSED")
  printf "%-40s %10.1f %10.1f %8.2f %8s %s\n", "1,000,000 seeks / indexed lookups", oseek, ss,
         oseek / ss, "1.0", (oseek <= ss ? "met" : "MISSED")
  printf "(each side: the build process alone, and the build-and-seek process less the build)\n\n"
  printf "%-40s %10.1f\n", "scan, all fields, no filter", u / 1000
  printf "%-40s %10.1f %8.2f %8s %s\n", "scan through a two-condition filter", f / 1000, f / u,
         "2.0", (f / u <= 2 ? "met" : "MISSED")
}'
