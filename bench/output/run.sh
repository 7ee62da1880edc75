#!/usr/bin/env bash
# Times the outputs of a run over a 1,000,000-row result of 25 variables (bench/output/result_layout.h):
# the text data file against the same bytes written by a plain buffered loop, the statistics report
# against one decoding scan of the result by the engine, and the browse window against an empty
# window (offscreen), with its memory at 10,000 and 1,000,000 rows.
#
#   bench/output/run.sh BUILD_DIR [RUNS]
#
# The result tables and a program directory (the shipped catalogue over a small demo data
# directory) are written once into BUILD_DIR/bench-data/output. Whole processes, warm cache,
# interleaved, medians. The report's figure is its process less one that starts the same way and
# stops before the report.
set -euo pipefail
build="$1"
runs="${2:-11}"
bench="$build/bench/output/output_bench"
browse="$build/bench/output/browse_bench"
scan="$build/bench/dbf_scan"
for p in "$bench" "$browse" "$scan" "$build/tools/mkcatalogue/mkcatalogue" "$build/tools/mkdemo/mkdemo"; do
  [ -x "$p" ] || { echo "output/run.sh: $p is not built" >&2; exit 1; }
done
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
data="$build/bench-data/output"
large="$data/result1m.dbf"
small="$data/result10k.dbf"
prog="$data/program"
mkdir -p "$data" "$data/query"
for t in "$large:1000000" "$small:10000"; do
  if [ ! -f "${t%%:*}" ]; then
    echo "writing ${t%%:*} ..." >&2
    "$bench" gen "${t%%:*}.tmp" "${t##*:}"
    mv "${t%%:*}.tmp" "${t%%:*}"
  fi
done
if [ ! -f "$prog/.complete" ]; then
  rm -rf "$prog" "$data/demo"
  "$build/tools/mkcatalogue/mkcatalogue" --source "$source_dir/catalogue" --out "$prog" \
    --datadir "$data/demo/" >/dev/null
  "$build/tools/mkdemo/mkdemo" --catalogue "$prog" --out "$data/demo" --persons 12 >/dev/null
  touch "$prog/.complete"
fi
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$data}"

now_us() { local t="${EPOCHREALTIME/[.,]/}"; echo "$((10#$t))"; }
time_us() { local t0 t1; t0=$(now_us); "$@" >/dev/null 2>&1; t1=$(now_us); echo $((t1 - t0)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat "$large" >/dev/null
"$bench" dat "$large" "$data/ours.DAT"
"$bench" dat-peer "$large" "$data/peer.DAT"
cmp -s "$data/ours.DAT" "$data/peer.DAT" ||
  { echo "output/run.sh: the text data file differs from the plain loop's bytes" >&2; exit 1; }
"$bench" report "$prog" "$large" "$data/query"

dat=() peer=() sc=() rep=() setup=() empty=() big=() little=()
for ((i = 0; i < runs; ++i)); do
  dat+=("$(time_us "$bench" dat "$large" "$data/ours.DAT")")
  peer+=("$(time_us "$bench" dat-peer "$large" "$data/peer.DAT")")
  sc+=("$(time_us "$scan" "$large" all)")
  rep+=("$(time_us "$bench" report "$prog" "$large" "$data/query")")
  setup+=("$(time_us "$bench" report-setup "$prog" "$large" "$data/query")")
  empty+=("$(time_us "$browse" empty)")
  big+=("$(time_us "$browse" "$large")")
  little+=("$(time_us "$browse" "$small")")
done
m() { printf '%s\n' "$@" | median; }
peak() { "$browse" "$1" 2>/dev/null | sed -n 's/.*peak \([0-9]*\) KB.*/\1/p'; }

awk -v runs="$runs" -v dat="$(m "${dat[@]}")" -v peer="$(m "${peer[@]}")" -v sc="$(m "${sc[@]}")" \
    -v rep="$(m "${rep[@]}")" -v setup="$(m "${setup[@]}")" -v empty="$(m "${empty[@]}")" \
    -v big="$(m "${big[@]}")" -v little="$(m "${little[@]}")" -v peak_big="$(peak "$large")" \
    -v peak_little="$(peak "$small")" -v peak_empty="$(peak empty)" 'BEGIN {
  printf "\noutputs: a result of 1,000,000 rows x 27 columns; median of %d runs of each whole process\n\n", runs
  printf "%-44s %10s %10s %8s %8s\n", "", "ours ms", "peer ms", "ratio", "target"
  r = dat / peer
  printf "%-44s %10.1f %10.1f %8.2f %8s %s\n", ".DAT / plain buffered loop, same bytes", dat / 1000,
         peer / 1000, r, "1.5", (r <= 1.5 ? "met" : "MISSED")
  own = rep - setup; r = own / sc
  printf "%-44s %10.1f %10.1f %8.2f %8s %s\n", "report (less start) / one engine scan", own / 1000,
         sc / 1000, r, "3", (r <= 3 ? "met" : "MISSED")
  d = (big - empty) / 1000
  printf "%-44s %10.1f %10.1f %8s %8s %s\n", "browse 1,000,000 rows / empty window (+ms)", big / 1000,
         empty / 1000, sprintf("+%.0f", d), "+100", (d <= 100 ? "met" : "MISSED")
  printf "%-44s %10.1f %10.1f\n", "browse 10,000 rows / empty window", little / 1000, empty / 1000
  grown = (peak_big - peak_little) / 1024
  printf "\nbrowse peak memory: empty window %.1f MB, 10,000 rows %.1f MB, 1,000,000 rows %.1f MB\n",
         peak_empty / 1024, peak_little / 1024, peak_big / 1024
  printf "independent of the row count (within 1 MB): +%.1f MB %s\n", grown,
         (grown <= 1 ? "met" : "MISSED")
}'
