#!/usr/bin/env bash
# Times F8 that matches nothing (Enter to redrawn browse, from
# BM_TextSearchNoMatch in tabrin_bench) against the tools a user would
# otherwise reach for over the same table:
#   grep:    LC_ALL=C grep -c -F ZQXJ FIDEEN03.dbf   (the table file itself,
#            as bench/run.sh does: a single long line to grep)
#            LC_ALL=C grep -c -F ZQXJ names.txt      (the names alone, one a
#            line: the kinder case for grep)
#   sqlite3: SELECT JUG FROM players WHERE instr(upper(JUG), 'ZQXJ')
#            ORDER BY upper(JUG)   (with an index on upper(JUG), walked in
#            name order as the program walks its name index)
# and prints the absolute figures and the ratios (tabrin / tool; below 1
# means tabrin is faster). tabrin's figure is the mean of the benchmark's 5
# iterations; grep's and sqlite3's are the best of 5 runs.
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
"$bench" --benchmark_filter="BM_TextSearchNoMatch/${players}/" \
  --benchmark_format=json >"$work/out.json"
tabrin_ms=$(awk -F': ' '/"real_time"/ { gsub(/,/, "", $2); print $2; exit }' "$work/out.json")
unit=$(awk -F'"' '/"time_unit"/ { print $4; exit }' "$work/out.json")
[[ -n $tabrin_ms && $unit == ms ]] || { echo "could not read the benchmark result" >&2; exit 1; }

names=$work/$players/names.txt

now_ns() { date +%s%N; }
best_ms() {  # best_ms <command...>: best wall time of 5 runs, in ms
  local best=
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(now_ns)
    "$@" >/dev/null || true
    t1=$(now_ns)
    local ms=$(((t1 - t0) / 1000))
    [[ -z $best || $ms -lt $best ]] && best=$ms
  done
  awk -v us="$best" 'BEGIN { printf "%.3f", us / 1000 }'
}

grep_ms=$(best_ms grep -c -F ZQXJ "$work/$players/FIDEEN03.dbf")
grep_names_ms=$(best_ms grep -c -F ZQXJ "$names")

db=$work/players.db
sqlite3 "$db" <<SQL
CREATE TABLE players(JUG TEXT);
.mode tabs
.import '$names' players
CREATE INDEX players_upper_jug ON players(upper(JUG));
SQL
query="SELECT JUG FROM players WHERE instr(upper(JUG), 'ZQXJ') ORDER BY upper(JUG);"
sqlite_ms=$( (echo ".timer on"; for _ in 1 2 3 4 5; do echo "$query"; done) | sqlite3 "$db" |
  awk '/Run Time: real/ { ms = $4 * 1000; if (best == "" || ms < best) best = ms }
       END { printf "%.3f", best }')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
echo "F8 with no match over $players players (ms):"
printf '  tabrin F8 (Enter to redrawn browse)  %10.3f\n' "$tabrin_ms"
printf '  grep -c -F over the .dbf            %10.3f   ratio tabrin/grep   %s\n' \
  "$grep_ms" "$(ratio "$tabrin_ms" "$grep_ms")"
printf '  grep -c -F over names.txt            %10.3f   ratio tabrin/grep   %s\n' \
  "$grep_names_ms" "$(ratio "$tabrin_ms" "$grep_names_ms")"
printf '  sqlite3 instr(upper(JUG)) ORDER BY   %10.3f   ratio tabrin/sqlite %s\n' \
  "$sqlite_ms" "$(ratio "$tabrin_ms" "$sqlite_ms")"
