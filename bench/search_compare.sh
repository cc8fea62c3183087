#!/usr/bin/env bash
# Times F8 that matches nothing (Enter to redrawn browse, from
# BM_TextSearchNoMatch in tabrin_bench) against the tools a user would
# otherwise reach for over the same names:
#   grep:    LC_ALL=C grep -c -i -F ZQXJ names.txt   (the names alone, one a
#            line, in either letter case as F8 finds them)
#   sqlite3: SELECT JUG FROM players WHERE instr(upper(JUG), 'ZQXJ')
#            ORDER BY upper(JUG)   (with an index on upper(JUG), walked in
#            name order as the program walks its name index)
# and prints the absolute figures and the ratios (tabrin / tool; below 1
# means tabrin is faster). Every figure is the median of 5 runs with the
# least and the greatest beside it: tabrin's from the benchmark's 5
# repetitions, grep's and sqlite3's from 5 runs each. A tool that fails (or
# finds a name) ends the script with its reason, never with a time.
#
# Usage: bench/search_compare.sh [path/to/tabrin_bench] [players]
#   players: 1000000 (default) or 10000000 (that one also needs
#   TABRIN_BENCH_10M=1, which this script sets).
set -euo pipefail
export LC_ALL=C

bench=${1:-build/bench/bench/tabrin_bench}
players=${2:-1000000}
[[ -x $bench ]] || { echo "no benchmark binary at $bench" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tabrin-search-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

export TABRIN_SEARCH_BENCH_DIR=$work
[[ $players == 10000000 ]] && export TABRIN_BENCH_10M=1
"$bench" --benchmark_filter="BM_TextSearchNoMatch/${players}/" --benchmark_repetitions=5 \
  --benchmark_format=json >"$work/out.json"
unit=$(awk -F'"' '/"time_unit"/ { print $4; exit }' "$work/out.json")
[[ $unit == ms ]] || { echo "could not read the benchmark result" >&2; exit 1; }
# The repetitions' own lines (not the aggregates that follow them).
awk -F': ' '/"run_type"/ { it = ($2 ~ /iteration/) }
  it && /"real_time"/ { gsub(/,/, "", $2); print $2 }' "$work/out.json" >"$work/tabrin.ms"
[[ -s $work/tabrin.ms ]] || { echo "could not read the benchmark result" >&2; exit 1; }

names=$work/$players/names.txt

# spread <file of figures>: "median [min-max]".
spread() {
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    printf "%.3f [%.3f-%.3f]", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}
median() { spread "$1" | cut -d' ' -f1; }
time_ms() {  # time_ms <out file> <command...>: the wall time of 5 runs, in ms
  local out=$1
  shift
  : >"$out"
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    awk -v ns="$((t1 - t0))" 'BEGIN { printf "%.3f\n", ns / 1e6 }' >>"$out"
  done
}
grep_names() {  # grep -c ends with status 1 when no line matches: that is the answer due
  local count rc=0
  count=$(grep -c -i -F ZQXJ "$names") || rc=$?
  [[ $rc -le 1 && $count == 0 ]] || { echo "grep failed: status $rc, count ${count:-none}" >&2; exit 1; }
}
time_ms "$work/grep.ms" grep_names

db=$work/players.db
sqlite3 "$db" <<SQL
CREATE TABLE players(JUG TEXT);
.mode tabs
.import '$names' players
CREATE INDEX players_upper_jug ON players(upper(JUG));
SQL
query="SELECT JUG FROM players WHERE instr(upper(JUG), 'ZQXJ') ORDER BY upper(JUG);"
(echo ".timer on"; for _ in 1 2 3 4 5; do echo "$query"; done) | sqlite3 "$db" >"$work/sqlite.out"
awk '/Run Time: real/ { printf "%.3f\n", $4 * 1000; next } { found = 1 }
     END { exit found }' "$work/sqlite.out" >"$work/sqlite.ms" ||
  { echo "sqlite3 found a name that should match none" >&2; exit 1; }
[[ $(wc -l <"$work/sqlite.ms") -eq 5 ]] || { echo "sqlite3 did not time its 5 runs" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
echo "F8 with no match over $players players (ms, median [min-max] of 5):"
printf '  tabrin F8 (Enter to redrawn browse)  %s\n' "$(spread "$work/tabrin.ms")"
printf '  grep -c -i -F over names.txt         %s   ratio tabrin/grep   %s\n' \
  "$(spread "$work/grep.ms")" "$(ratio "$(median "$work/tabrin.ms")" "$(median "$work/grep.ms")")"
printf '  sqlite3 instr(upper(JUG)) ORDER BY   %s   ratio tabrin/sqlite %s\n' \
  "$(spread "$work/sqlite.ms")" "$(ratio "$(median "$work/tabrin.ms")" "$(median "$work/sqlite.ms")")"
