#!/usr/bin/env bash
# Times whole query runs (tools/runquery: generation, execution, the .DAT) against the same
# questions written by hand for SQLite (the sqlite3 shell) and DuckDB (its npm package), on the
# same demo data; see bench/results/query-runs.md, "Query runs", and bench/results/whole-runs.md.
#
#   bench/runs/run.sh BUILD_DIR [RUNS] [PERSONS] [WORKLOADS]
#
# RUNS is at most 5 here (a round of every workload takes minutes). WORKLOADS names the ones to
# run ("cs1 lg6 panel"), every one by default: cs1..cs5, x1996..x2001, lg6 and panel (the query by
# panel). Our runs have every output off but the kept result.
#
# Written once into BUILD_DIR/bench-data/runs-PERSONS (delete it to write it again): the demo data of
# PERSONS persons a year (mkdemo, 1995-2001), the program directory (mkcatalogue), the saved
# queries, the peers' CSV files and databases. The peers' import (dBase -> CSV -> import, indexes
# on the join keys) is timed when it is made. Then RUNS rounds, each running every workload once
# (ours, SQLite, DuckDB, interleaved); the figures are medians, the peak memory the largest
# resident set of the process. The peers' rows are checked against ours (count and checksum).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 4 ]; then
  echo "usage: bench/runs/run.sh BUILD_DIR [RUNS] [PERSONS] [WORKLOADS]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
runs="${2:-5}"
case "$runs" in '' | *[!0-9]*) echo "bench/runs/run.sh: RUNS must be a number" >&2; exit 2 ;; esac
[ "$runs" -le 5 ] || runs=5
persons="${3:-100000}"
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
helper="$build/bench/runs/runs_bench"
runquery="$build/tools/runquery/runquery"
measure="$build/bench/measure"
dbf2csv="$build/bench/command/dbf2csv"
panel_queries="$build/bench/panel/panel_queries"
for p in "$helper" "$runquery" "$measure" "$dbf2csv" "$build/tools/mkdemo/mkdemo" \
  "$build/tools/mkcatalogue/mkcatalogue" "$panel_queries"; do
  [ -x "$p" ] || { echo "bench/runs/run.sh: $p is not built" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "bench/runs/run.sh: sqlite3 is not installed" >&2; exit 1; }
py=/usr/bin/python3

root="$build/bench-data/runs-$persons"
data="$root/data" program="$root/program" queries="$root/queries" peer="$root/peer"
years=(1996 1997 1998 1999 2000 2001)

# --- the data, the program directory and the queries, made once ---------------------------------
if [ ! -f "$data/.complete" ]; then
  echo "writing the demo data for $persons persons a year in $data ..." >&2
  rm -rf "$root"
  mkdir -p "$root"
  "$build/tools/mkdemo/mkdemo" --catalogue "$source_dir/catalogue" --out "$data" \
    --persons "$persons" --first-year 1995 --last-year 2001 >"$root/mkdemo.log"
  touch "$data/.complete"
fi
if [ ! -f "$program/tblsyscf.dbf" ]; then
  "$build/tools/mkcatalogue/mkcatalogue" --source "$source_dir/catalogue" --out "$program" \
    --datadir "$data/" >/dev/null
fi

# The cross-sectional question: 25 variables of nine tables linked to the person (the labour
# summary brings the main job's identifier), restricted to persons over 15.
cs_vars=age26,sex26,marst26,region26,urban26,lfsta28,hrswk28,wkswk28,ftpt28,totin34,wages34
cs_vars+=,earng34,govtr34,taxbl35,natax35,filed35,hlth36,docvs36,smoke36,hlev38,yrsch38,moved37
cs_vars+=,nbmov37,sex21,bthyr21
# The longitudinal question and its one-year runs: 10 year-dependent variables of five tables.
lg_vars=age26,marst26,region26,urban26,totin34,wages34,taxbl35,hlth36,docvs36,yrsch38

save() {  # save NAME YEARS VARS [more options]
  local name="$1" ys="$2" vars="$3"
  shift 3
  [ -f "$queries/$name.SQT" ] && return 0
  "$helper" query --program "$program" --data "$data" --unit 01 --weight icswt26 --years "$ys" \
    --vars "$vars" "$@" "$queries/$name.SQT" 2>"$queries/$name.save.log" ||
    { cat "$queries/$name.save.log" >&2; exit 1; }
}
mkdir -p "$queries"
for n in 1 2 3 4 5; do
  save "cs$n" "$(IFS=,; echo "${years[*]:0:n}")" "$cs_vars" --where "age26 more than 15"
done
for y in "${years[@]}"; do save "x$y" "$y" "$lg_vars"; done
save lg6 "$(IFS=,; echo "${years[*]}")" "$lg_vars" --long
# The panel question, saved through the panel screens with its query by years (years.SQT, not run
# here): panel 2, the person unit, its default weight, nine variables of seven tables.
panel=2
panel_vars=(age26 marst26 sex21 totin34 earng34 hlth36 moved37 hlev38 taxbl35)
if [ ! -f "$queries/panel.SQT" ]; then
  "$panel_queries" --program "$program" --out "$queries" --panel "$panel" "${panel_vars[@]}" \
    >/dev/null 2>"$queries/panel.save.log" || { cat "$queries/panel.save.log" >&2; exit 1; }
fi

# --- the peers' SQL, written by hand ------------------------------------------------------------
# Not-applicable codes are those of the catalogue: as many nines as the variable is wide.
cs_year_sql() {  # the cross-sectional question over one year's tables
  local y="$1"
  cat <<EOF
SELECT l.year99 AS year, l.personid, COALESCE(j.jobid, ls.mnjob28, 99) AS jobid,
  d.icswt26 AS aicswt26, COALESCE(d.age26, 999) AS age26, COALESCE(d.marst26, '9') AS marst26,
  COALESCE(d.region26, '99') AS region26, COALESCE(d.sex26, '9') AS sex26,
  COALESCE(d.urban26, '9') AS urban26, COALESCE(p.bthyr21, 9999) AS bthyr21,
  COALESCE(p.sex21, '9') AS sex21, COALESCE(ls.ftpt28, '9') AS ftpt28,
  COALESCE(ls.hrswk28, 9999) AS hrswk28, COALESCE(ls.lfsta28, '9') AS lfsta28,
  COALESCE(ls.wkswk28, 99) AS wkswk28, COALESCE(i.earng34, 99999999) AS earng34,
  COALESCE(i.govtr34, 99999999) AS govtr34, COALESCE(i.totin34, 99999999) AS totin34,
  COALESCE(i.wages34, 99999999) AS wages34, COALESCE(t.filed35, '9') AS filed35,
  COALESCE(t.natax35, 9999999) AS natax35, COALESCE(t.taxbl35, 99999999) AS taxbl35,
  COALESCE(h.docvs36, 999) AS docvs36, COALESCE(h.hlth36, '9') AS hlth36,
  COALESCE(h.smoke36, '9') AS smoke36, COALESCE(m.moved37, '9') AS moved37,
  COALESCE(m.nbmov37, 99) AS nbmov37, COALESCE(e.hlev38, '99') AS hlev38,
  COALESCE(e.yrsch38, 99) AS yrsch38
FROM loadcntl_$y l
JOIN dec31m_$y d ON d.personid = l.personid AND d.icswt26 > 0
LEFT JOIN labrsumm_$y ls ON ls.personid = l.personid
LEFT JOIN jobsect_$y j ON j.personid = ls.personid AND j.jobid = ls.mnjob28
LEFT JOIN person p ON p.personid = l.personid
LEFT JOIN incsumm_$y i ON i.personid = l.personid
LEFT JOIN taxsumm_$y t ON t.personid = l.personid
LEFT JOIN hlthstat_$y h ON h.personid = l.personid
LEFT JOIN mobility_$y m ON m.personid = l.personid
LEFT JOIN educatn_$y e ON e.personid = l.personid
WHERE COALESCE(d.age26, 999) > 15
EOF
}
# variable:table:alias:code of the longitudinal question
lg_columns=(age26:dec31m:d:999 marst26:dec31m:d:"'9'" region26:dec31m:d:"'99'"
  urban26:dec31m:d:"'9'" totin34:incsumm:i:99999999 wages34:incsumm:i:99999999
  taxbl35:taxsumm:t:99999999 docvs36:hlthstat:h:999 hlth36:hlthstat:h:"'9'"
  yrsch38:educatn:e:99)
x_year_sql() {  # one year of the same ten variables, cross-sectional
  local y="$1" sel="l.year99 AS year, l.personid, d.icswt26 AS aicswt26" joins="" c v tb a code
  for c in "${lg_columns[@]}"; do
    IFS=: read -r v tb a code <<<"$c"
    sel+=", COALESCE($a.$v, $code) AS $v"
    [ "$tb" = dec31m ] || [[ "$joins" == *" $a ON"* ]] ||
      joins+=" LEFT JOIN ${tb}_$y $a ON $a.personid = l.personid"
  done
  echo "SELECT $sel FROM loadcntl_$y l JOIN dec31m_$y d ON d.personid = l.personid AND" \
    "d.icswt26 > 0$joins"
}
lg_sql() {  # the longitudinal question: the latest year's sample, one join per year and table
  local last="${years[-1]}" sel="s.personid, s.w AS aicswt26" joins="" c v tb a code y
  for c in "${lg_columns[@]}"; do
    IFS=: read -r v tb a code <<<"$c"
    for y in "${years[@]}"; do
      sel+=", COALESCE($a$y.$v, $code) AS ${v}_$y"
      [[ "$joins" == *" $a$y ON"* ]] ||
        joins+=" LEFT JOIN ${tb}_$y $a$y ON $a$y.personid = s.personid"
    done
  done
  echo "SELECT $sel FROM (SELECT l.personid, d.icswt26 AS w FROM loadcntl_$last l JOIN" \
    "dec31m_$last d ON d.personid = l.personid AND l.resp99 = '01' AND d.icswt26 > 0) s$joins"
}
# The panel question. A panel p is followed from its baseline year 1992 + 3(p - 1) for six more
# years (panel 2: 1995-2001, all in the data). Its units are the panel's longitudinal persons
# (person: wave21 "0", panel21 the panel's two digits) found in the control table of at least one
# of those years, each once. Each year's weight is that year's year-end ilgwt26, 0 without a
# year-end record; any other value a year lacks is the variable's not-applicable code. The columns
# come in the order of our result: the weights by year, the year-independent sex21, then each
# year-dependent variable's years, the variables in the catalogue's theme order.
panel_years=()
for ((y = 1992 + 3 * (panel - 1); y <= 1998 + 3 * (panel - 1) && y <= ${years[-1]}; ++y)); do
  panel_years+=("$y")
done
panel_columns=(age26:dec31m:d:999 marst26:dec31m:d:"'9'" earng34:incsumm:i:99999999
  totin34:incsumm:i:99999999 taxbl35:taxsumm:t:99999999 hlth36:hlthstat:h:"'9'"
  moved37:mobility:m:"'9'" hlev38:educatn:e:"'99'")
panel_sql() {
  local units="" sel="u.personid" joins="" c v tb a code y
  for y in "${panel_years[@]}"; do
    units+="${units:+ UNION }SELECT personid FROM loadcntl_$y"
    sel+=", COALESCE(d$y.ilgwt26, 0) AS ailgwt26_$y"
    joins+=" LEFT JOIN dec31m_$y d$y ON d$y.personid = u.personid"
  done
  sel+=", COALESCE(p.sex21, '9') AS sex21"
  joins+=" LEFT JOIN person p ON p.personid = u.personid"
  for c in "${panel_columns[@]}"; do
    IFS=: read -r v tb a code <<<"$c"
    for y in "${panel_years[@]}"; do
      sel+=", COALESCE($a$y.$v, $code) AS ${v}_$y"
      [[ "$joins" == *" $a$y ON"* ]] ||
        joins+=" LEFT JOIN ${tb}_$y $a$y ON $a$y.personid = u.personid"
    done
  done
  echo "SELECT $sel FROM (SELECT personid FROM ($units) WHERE personid IN (SELECT personid" \
    "FROM person WHERE wave21 = '0' AND panel21 = '$(printf %02d "$panel")')) u$joins"
}
# A workload's SQL: the result made a table, as our run makes its result table.
sqlite_sql() {  # NAME SELECT
  printf 'PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\nPRAGMA cache_size=-1000000;\n'
  printf 'PRAGMA temp_store=MEMORY;\nDROP TABLE IF EXISTS r_%s;\nCREATE TABLE r_%s AS %s;\n' \
    "$1" "$1" "$2"
}
duck_sql() {  # NAME SELECT
  printf 'CREATE OR REPLACE TABLE r_%s AS %s;\n' "$1" "$2"
}
union_years() {  # N: the cross-sectional question over the first N years, year after year
  local k out=""
  for ((k = 0; k < $1; ++k)); do
    out+="${out:+ UNION ALL }SELECT * FROM ($(cs_year_sql "${years[k]}"))"
  done
  echo "$out"
}

workloads=(cs1 cs2 cs3 cs4 cs5 x1996 x1997 x1998 x1999 x2000 x2001 lg6 panel)
[ -z "${4:-}" ] || read -r -a workloads <<<"$4"
for w in "${workloads[@]}"; do
  case "$w" in
    cs[1-5] | x199[6-9] | x200[01] | lg6 | panel) ;;
    *) echo "bench/runs/run.sh: no workload $w" >&2; exit 2 ;;
  esac
done

# --- the peers' import, made and timed once -----------------------------------------------------
duck="$build/duckdb/node_modules/@duckdb/node-api"
have_duck=""
if [ -d "$duck" ] && command -v node >/dev/null; then
  cp "$here/duckdb_run.mjs" "$build/duckdb/runs_peer.mjs"
  have_duck="$build/duckdb/runs_peer.mjs"
else
  echo "DuckDB (@duckdb/node-api in $build/duckdb) is not installed: it is left out" >&2
fi
now_ms() { echo $(($(date +%s%N) / 1000000)); }
tables=(loadcntl dec31m labrsumm jobsect incsumm taxsumm hlthstat mobility educatn)
# import_part PART SUFFIX TABLE.dbf...: the tables converted to CSV (bench/command's dbf2csv), imported
# as NAME + SUFFIX and indexed on their join keys, timed for each peer (the conversion once, its time
# counted for both).
import_part() {
  local part="$1" suffix="$2" t0 f name key sql=""
  shift 2
  [ -f "$peer/$part.sqlite_ms" ] && return 0
  mkdir -p "$peer/csv/$part"
  t0=$(now_ms)
  "$dbf2csv" "$peer/csv/$part" "$@"
  local csv_ms=$(($(now_ms) - t0))
  for f in "$@"; do
    name="$(basename "$f" .dbf)"
    sql+="$("$helper" schema "$f" "$name$suffix")"$'\n'
    sql+=".import --csv --skip 1 $peer/csv/$part/$name.csv $name$suffix"$'\n'
    key=personid
    [ "$name" != jobsect ] || key+=", jobid"
    sql+="CREATE INDEX k_$name$suffix ON $name$suffix ($key);"$'\n'
  done
  t0=$(now_ms)
  printf 'PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\n%s' "$sql" |
    sqlite3 -init /dev/null "$peer/peer.sqlite" >/dev/null
  echo $((csv_ms + $(now_ms) - t0)) >"$peer/$part.sqlite_ms"
  if [ -n "$have_duck" ]; then
    # The same CREATE TABLE and CREATE INDEX statements, the CSV read with COPY.
    sed -e "s/^\.import --csv --skip 1 \(.*\) \(.*\)\$/COPY \2 FROM '\1' (HEADER);/" \
      <<<"$sql" >"$peer/$part.duck.sql"
    t0=$(now_ms)
    node "$have_duck" "$peer/peer.duckdb" "$peer/$part.duck.sql"
    echo $((csv_ms + $(now_ms) - t0)) >"$peer/$part.duck_ms"
  fi
}
mkdir -p "$peer"
import_part person "" "$data/person.dbf"
import_years=("${years[@]}")
# The panel's years begin before the others'.
[[ " ${workloads[*]} " != *" panel "* ]] || import_years=("${panel_years[@]}" "${years[@]}")
for y in $(printf '%s\n' "${import_years[@]}" | sort -u); do
  files=()
  for t in "${tables[@]}"; do files+=("$data/YEAR$y/$t.dbf"); done
  import_part "y$y" "_$y" "${files[@]}"
done
import_ms() {  # PEER PART...: the sum of those parts' import times
  local peer_name="$1" sum=0 part
  shift
  for part in "$@"; do sum=$((sum + $(cat "$peer/$part.${peer_name}_ms"))); done
  echo "$sum"
}

# --- the workloads ------------------------------------------------------------------------------
# name: our query, the peers' SELECT
declare -A select
for n in 1 2 3 4 5; do select[cs$n]="$(union_years "$n")"; done
for y in "${years[@]}"; do select[x$y]="$(x_year_sql "$y")"; done
select[lg6]="$(lg_sql)"
select[panel]="$(panel_sql)"
for w in "${workloads[@]}"; do
  sqlite_sql "$w" "${select[$w]}" >"$peer/$w.sqlite.sql"
  [ -z "$have_duck" ] || duck_sql "$w" "${select[$w]}" >"$peer/$w.duck.sql"
done
options=(--set writetxt=off --set keeptab=on --set writesas=off --set writelbl=off
  --set writecde=off --set printrpt=off --set lunivariate=off --set zipfiles=off)

# One timed run: "ms peak_kb" of the whole process (bench/measure), which must succeed.
timed() {
  local us kb
  read -r us kb <<<"$("$measure" -- "$@")" || true
  [ -n "$kb" ] || { echo "bench/runs/run.sh: failed: $*" >&2; exit 1; }
  echo "$((us / 1000)) $kb"
}
ours() { timed "$runquery" --program "$program" --data "$data" "${options[@]}" "$queries/$1.SQT"; }
lite() { timed sqlite3 -init /dev/null "$peer/peer.sqlite" ".read $peer/$1.sqlite.sql"; }
ducky() {
  VELK_STATEMENT_MS="$peer/statement.ms" timed node "$have_duck" "$peer/peer.duckdb" "$peer/$1.duck.sql"
}

# The rows: ours (the kept result) against each peer's result table. The peers' SELECTs give the
# columns in the order of ours.
check() {
  local w="$1" mine theirs
  mine=$($py "$here/check_rows.py" "$queries/$w.dbf")
  sqlite3 -init /dev/null -header -csv "$peer/peer.sqlite" "SELECT * FROM r_$w" >"$peer/$w.csv"
  theirs=$($py "$here/check_rows.py" "$peer/$w.csv")
  [ "$mine" = "$theirs" ] || { echo "$w: ours $mine, SQLite $theirs: not the same rows" >&2; return 1; }
  if [ -n "$have_duck" ]; then
    echo "COPY r_$w TO '$peer/$w.duck.csv' (HEADER);" >"$peer/copy.sql"
    node "$have_duck" "$peer/peer.duckdb" "$peer/copy.sql"
    theirs=$($py "$here/check_rows.py" "$peer/$w.duck.csv")
    [ "$mine" = "$theirs" ] || { echo "$w: ours $mine, DuckDB $theirs: not the same rows" >&2; return 1; }
  fi
  echo "$mine"
}

declare -A t_ours t_lite t_duck t_duckin peak_ours peak_lite peak_duck
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
max() { tr ' ' '\n' | sed '/^$/d' | sort -n | tail -1; }
# A warm-up round (page cache, the peers' databases), then the measured rounds, interleaved.
for w in "${workloads[@]}"; do
  ours "$w" >/dev/null
  lite "$w" >/dev/null
  [ -z "$have_duck" ] || ducky "$w" >/dev/null
done
declare -A rows
for w in "${workloads[@]}"; do rows[$w]="$(check "$w")"; done
# record PEER WORKLOAD RUNNER: one timed run added to the peer's figures (t_PEER, peak_PEER).
record() {
  local -n times="t_$1" peaks="peak_$1"
  local ms kb
  read -r ms kb <<<"$("$3" "$2")" || true
  [ -n "$kb" ] || exit 1
  times[$2]+=" $ms"
  peaks[$2]+=" $kb"
}
for ((i = 0; i < runs; ++i)); do
  for w in "${workloads[@]}"; do
    record ours "$w" ours
    record lite "$w" lite
    if [ -n "$have_duck" ]; then
      record duck "$w" ducky
      t_duckin[$w]+=" $(tail -1 "$peer/statement.ms" | cut -d. -f1)"
    fi
  done
done

m() { median <<<"$1"; }
speed=""  # the lines of the speed targets, printed after the table
mb() { awk -v k="$(max <<<"$1")" 'BEGIN { printf "%.0f", k / 1024 }'; }
printf 'Query runs over %s persons a year (median of %d interleaved runs; load %s)\n' "$persons" \
  "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
[ -z "$have_duck" ] ||
  printf 'DuckDB (all threads): its whole process, and its statements timed inside it\n'
printf '\n%-7s %6s %9s %8s %8s %7s %7s %7s %7s %8s %9s %7s %7s %7s\n' workload rows "ours ms" \
  "SQLite" "x SQLite" "Duck" "x Duck" "Duck st" "x st" "imp+SQL" "imp+Duck" "MB ours" "SQLite" \
  "DuckDB"
for w in "${workloads[@]}"; do
  o=$(m "${t_ours[$w]}") l=$(m "${t_lite[$w]}") d="" ds="" imp_l="" imp_d=""
  case "$w" in
    cs*) parts=(person); for ((k = 0; k < ${w#cs}; ++k)); do parts+=("y${years[k]}"); done ;;
    x*) parts=("y${w#x}") ;;
    lg6) parts=(); for y in "${years[@]}"; do parts+=("y$y"); done ;;
    panel) parts=(person); for y in "${panel_years[@]}"; do parts+=("y$y"); done ;;
  esac
  imp_l=$(( $(import_ms sqlite "${parts[@]}") + l ))
  if [ -n "$have_duck" ]; then
    d=$(m "${t_duck[$w]}")
    ds=$(m "${t_duckin[$w]}"); [ "$ds" -ge 1 ] || ds=1
    imp_d=$(( $(import_ms duck "${parts[@]}") + ds ))
  fi
  awk -v w="$w" -v r="${rows[$w]% *}" -v o="$o" -v l="$l" -v d="$d" -v ds="$ds" -v il="$imp_l" \
    -v id="$imp_d" -v po="$(mb "${peak_ours[$w]}")" -v pl="$(mb "${peak_lite[$w]}")" \
    -v pd="$([ -z "$have_duck" ] || mb "${peak_duck[$w]}")" 'BEGIN {
    printf "%-7s %6d %9d %8d %8.2f %7s %7s %7s %7s %8.2f %9s %7s %7s %7s\n", w, r, o, l, o / l, d,
      (d == "" ? "" : sprintf("%.2f", o / d)), ds, (ds == "" ? "" : sprintf("%.2f", o / ds)),
      il / o, (id == "" ? "" : sprintf("%.2f", id / o)), po, pl, pd
  }'
  [[ "$w" != cs* ]] || echo "${w#cs} $o" >>"$peer/per_year.txt.$$"
  [[ "$w" == x* ]] && echo "$o" >>"$peer/one_year.txt.$$"
  [ "$w" = lg6 ] && lg="$o" lgl="$l"
  case "$w" in  # the queries the speed targets name: at most half of each peer's time
    cs1 | lg6 | panel)
      speed+="$(awk -v w="$w" -v o="$o" -v l="$l" -v d="$d" -v ds="$ds" 'BEGIN {
        printf "%-7s x SQLite %.2f %s", w, o / l, (o <= l / 2 ? "met" : "MISSED")
        if (d != "")
          printf ", x DuckDB whole %.2f %s, x DuckDB statements %.2f %s", o / d,
            (o <= d / 2 ? "met" : "MISSED"), o / ds, (o <= ds / 2 ? "met" : "MISSED")
        printf "\n"
      }')"$'\n'
      ;;
  esac
done
echo "(imp+SQL, imp+Duck: the peer's import of the tables plus its query, over ours)"
[ -z "$speed" ] || printf '\nspeed targets at %s persons (ours <= 0.5x the peer):\n%s' "$persons" "$speed"
if [ -z "${4:-}" ]; then  # the summaries need every workload
  sum=$(awk '{ s += $1 } END { print s }' "$peer/one_year.txt.$$")
  awk -v lg="$lg" -v sum="$sum" -v lgl="$lgl" 'BEGIN {
    printf "\nlongitudinal, 6 years: %d ms; six one-year runs: %d ms; ratio %.2f (target 2.0: %s)\n",
      lg, sum, lg / sum, (lg <= 2 * sum ? "met" : "MISSED")
    printf "longitudinal against SQLite wide query: %.2f (target 1.0: %s)\n", lg / lgl,
      (lg <= lgl ? "met" : "MISSED")
  }'
  awk 'NR == 1 { one = $2 } { printf "%s%d year(s): %d ms, %.0f ms a year", (NR > 1 ? "; " : "\ncross-sectional per year: "), $1, $2, $2 / $1 } END { printf "\n" }' \
    "$peer/per_year.txt.$$"
fi
rm -f "$peer/per_year.txt.$$" "$peer/one_year.txt.$$"
echo "targets: cs1 x SQLite <= 1.0, x DuckDB <= 2.0, imp+SQL and imp+Duck > 1; time linear in years"
