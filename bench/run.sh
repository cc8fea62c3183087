#!/bin/sh
# Whole-operation benchmarks of the table engine on generated rating lists,
# beside the tools a user would otherwise reach for: GNU sort of the same keys
# and SQLite's CREATE INDEX (index build), grep over the file and an SQLite
# scan (a search for a text that no name contains). Prints figures and
# ratios; asserts nothing.
#
#   bench/run.sh <build dir>       (make bench: bench/run.sh build/bench)
#
# Environment:
#   TABRIN_BENCH_SIZES   player counts (default "50000 1000000 10000000")
#   TABRIN_BENCH_10M=0   leave out the 10,000,000-player table (about 1 GB
#                        of table, and as much again for the comparisons)
#   TABRIN_BENCH_DIR     scratch directory (default <build dir>/bench-data)
#   TABRIN_BENCH_KEEP=1  keep the generated files
#   TABRIN_BENCH_WINDOWS_DRIVER  the Windows build of the driver (make bench
#                        builds it in build/windows-bench): its index build and
#                        text search are run under Wine and printed beside the
#                        native figures, to show what the Windows side of the
#                        OS seam costs (Wine's own overhead included)
#
# All runs are with a warm file cache (the table has just been written).
# Timings of 1M players and less are the best of three runs.
set -eu

build=${1:-build/bench}
sample=$build/tools/tabrin-sample
driver=$build/bench/tabrin_bench_driver
gbench=$build/bench/tabrin_bench
work=${TABRIN_BENCH_DIR:-$build/bench-data}
sizes=${TABRIN_BENCH_SIZES:-"50000 1000000 10000000"}
if [ "${TABRIN_BENCH_10M:-1}" = 0 ]; then
  sizes=$(echo "$sizes" | tr ' ' '\n' | grep -vx 10000000 | tr '\n' ' ')
fi

for tool in "$sample" "$driver"; do
  [ -x "$tool" ] || { echo "bench/run.sh: $tool is not built" >&2; exit 1; }
done
have_sqlite=1
command -v sqlite3 >/dev/null 2>&1 || { have_sqlite=0; echo "(sqlite3 not installed: its columns stay empty)"; }

mkdir -p "$work"
work=$(cd "$work" && pwd)

# The Windows build under Wine: a throwaway prefix, its server kept running.
win_driver=${TABRIN_BENCH_WINDOWS_DRIVER:-}
wine=""
if [ -n "$win_driver" ]; then
  for w in "$(command -v wine64 || true)" /usr/lib/wine/wine64 "$(command -v wine || true)"; do
    if [ -n "$w" ] && [ -x "$w" ]; then wine=$w; break; fi
  done
  if [ -z "$wine" ] || [ ! -f "$win_driver" ]; then
    echo "(no wine64 or no $win_driver: the Windows columns stay empty)"
    win_driver=""
  else
    win_driver=$(cd "$(dirname "$win_driver")" && pwd)/$(basename "$win_driver")
    export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
    unset DISPLAY WAYLAND_DISPLAY
    rm -rf "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$(dirname "$wine")/wineserver" -p >/dev/null 2>&1 || true
    trap '"$(dirname "$wine")/wineserver" -k >/dev/null 2>&1 || true' EXIT
  fi
fi
# win_best_field <runs> <key> <driver args...>: as best_field, for the
# Windows build under Wine.
win_best_field() {
  n=$1; key=$2; shift 2
  b=""
  i=0
  while [ "$i" -lt "$n" ]; do
    v=$(field "$key" "$("$wine" "$win_driver" "$@" </dev/null 2>/dev/null | tr -d '\r')")
    b=$(awk -v a="$b" -v s="$v" 'BEGIN { if (a == "" || s + 0 < a + 0) print s; else print a }')
    i=$((i + 1))
  done
  echo "$b"
}
sample=$(cd "$(dirname "$sample")" && pwd)/$(basename "$sample")
driver=$(cd "$(dirname "$driver")" && pwd)/$(basename "$driver")
results=$work/results.txt
: >"$results"

now() { date +%s.%N; }
# seconds <command...>: runs it (output discarded), prints the elapsed seconds.
seconds() {
  t0=$(now)
  "$@" >/dev/null 2>&1 || true
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
# best <runs> <command...>: the least of several runs' seconds.
best() {
  n=$1; shift
  b=""
  i=0
  while [ "$i" -lt "$n" ]; do
    s=$(seconds "$@")
    b=$(awk -v a="$b" -v s="$s" 'BEGIN { if (a == "" || s < a) print s; else print a }')
    i=$((i + 1))
  done
  echo "$b"
}
# field <key> <line>: the value of key=value in a driver line.
field() { echo "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
# best_field <runs> <key> <driver args...>: the least of key over several runs.
best_field() {
  n=$1; key=$2; shift 2
  b=""
  i=0
  while [ "$i" -lt "$n" ]; do
    v=$(field "$key" "$("$driver" "$@")")
    b=$(awk -v a="$b" -v s="$v" 'BEGIN { if (a == "" || s + 0 < a + 0) print s; else print a }')
    i=$((i + 1))
  done
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
record() { echo "$1 $2 $3" >>"$results"; }

sqlite_import() {
  db=$1 csv=$2
  rm -f "$db"
  sqlite3 "$db" <<EOF
CREATE TABLE t(recno INTEGER, JUG TEXT);
.mode csv
.import $csv t
EOF
}

for n in $sizes; do
  dir=$work/p$n
  rm -rf "$dir"
  mkdir -p "$dir"
  runs=3
  [ "$n" -gt 1000000 ] && runs=1
  echo "== $n players =="
  gen=$(seconds "$sample" "$dir/FIDEEN03.dbf" "$n")
  echo "generate table             $gen s ($(du -h "$dir/FIDEEN03.dbf" | cut -f1))"
  cat "$dir/FIDEEN03.dbf" >/dev/null

  # Index build. The last build leaves the index for the steps below.
  build_s="" rss=""
  i=0
  while [ "$i" -lt "$runs" ]; do
    line=$("$driver" build "$dir")
    s=$(field build_seconds "$line")
    rss=$(field peak_rss_kib "$line")
    anon=$(field peak_anon_kib "$line")
    build_s=$(awk -v a="$build_s" -v s="$s" 'BEGIN { if (a == "" || s < a) print s; else print a }')
    i=$((i + 1))
  done
  "$driver" dump-keys "$dir" "$dir/keys.txt"
  sort_s=$(best "$runs" env LC_ALL=C sort "$dir/keys.txt" -o "$dir/sorted.txt")
  sort1_s=$(best "$runs" env LC_ALL=C sort --parallel=1 "$dir/keys.txt" -o "$dir/sorted.txt")
  rm -f "$dir/keys.txt" "$dir/sorted.txt"
  sql_build=""
  if [ "$have_sqlite" = 1 ]; then
    "$driver" dump-csv "$dir" "$dir/t.csv"
    sqlite_import "$dir/t.db" "$dir/t.csv"
    rm -f "$dir/t.csv"
    i=0
    while [ "$i" -lt "$runs" ]; do
      sqlite3 "$dir/t.db" 'DROP INDEX IF EXISTS jug;'
      s=$(seconds sqlite3 "$dir/t.db" 'CREATE INDEX jug ON t(upper(JUG));')
      sql_build=$(awk -v a="$sql_build" -v s="$s" 'BEGIN { if (a == "" || s < a) print s; else print a }')
      i=$((i + 1))
    done
    sqlite3 "$dir/t.db" 'CREATE INDEX IF NOT EXISTS jug ON t(upper(JUG));'
  fi
  echo "index build                $build_s s, peak RSS $((rss / 1024)) MiB (of it anonymous, not file pages: $((anon / 1024)) MiB)"
  echo "  LC_ALL=C sort of the keys  $sort_s s (one thread: $sort1_s s)   tabrin/sort $(ratio "$build_s" "$sort_s")"
  [ -n "$sql_build" ] && echo "  SQLite CREATE INDEX        $sql_build s   tabrin/SQLite $(ratio "$build_s" "$sql_build")"
  if [ -n "$win_driver" ]; then
    # The same index, byte for byte: the steps below find it as before.
    win_build=$(win_best_field "$runs" build_seconds build "$dir")
    echo "  Windows build under Wine   $win_build s   windows/native $(ratio "$win_build" "$build_s")"
    record "$n" winbuild "$win_build"
  fi
  record "$n" build "$build_s"
  record "$n" sort "$sort_s"
  record "$n" sort1 "$sort1_s"
  record "$n" sqlbuild "${sql_build:--}"
  record "$n" rss_mib "$((rss / 1024))"
  record "$n" anon_mib "$((anon / 1024))"

  # Start-up with the index present.
  open_s=$(best_field 5 open_seconds open "$dir")
  echo "open table + index, top    $(awk -v s="$open_s" 'BEGIN { printf "%.3f", s * 1000 }') ms"
  record "$n" open_ms "$(awk -v s="$open_s" 'BEGIN { printf "%.3f", s * 1000 }')"

  # Seek and skip.
  line=$("$driver" seek "$dir" 20000)
  echo "seek                       $(field seek_us "$line") us (miss $(field miss_us "$line") us)"
  record "$n" seek_us "$(field seek_us "$line")"
  line=$("$driver" skip "$dir")
  echo "skip 1 through the index   $(field skip_ns "$line") ns ($(field skip_total_seconds "$line") s for all), skip -1 $(field back_skip_ns "$line") ns"
  record "$n" skip_ns "$(field skip_ns "$line")"

  # A text search that matches nothing walks every name.
  locate_s=$(best_field "$runs" locate_seconds locate "$dir" QQQQ)
  grep_s=$(best "$runs" env LC_ALL=C grep -c -F QQQQ "$dir/FIDEEN03.dbf")
  echo "locate (no match)          $locate_s s"
  echo "  LC_ALL=C grep -c -F        $grep_s s   tabrin/grep $(ratio "$locate_s" "$grep_s")"
  sql_scan=""
  if [ "$have_sqlite" = 1 ]; then
    sql_scan=$(best "$runs" sqlite3 "$dir/t.db" \
      "SELECT count(*) FROM (SELECT JUG FROM t WHERE instr(upper(JUG), 'QQQQ') ORDER BY upper(JUG));")
    echo "  SQLite instr(upper(JUG))   $sql_scan s   tabrin/SQLite $(ratio "$locate_s" "$sql_scan")"
  fi
  if [ -n "$win_driver" ]; then
    win_locate=$(win_best_field "$runs" locate_seconds locate "$dir" QQQQ)
    echo "  Windows build under Wine   $win_locate s   windows/native $(ratio "$win_locate" "$locate_s")"
    record "$n" winlocate "$win_locate"
  fi
  record "$n" locate "$locate_s"
  record "$n" grep "$grep_s"
  record "$n" sqlscan "${sql_scan:--}"
  echo
  [ "${TABRIN_BENCH_KEEP:-0}" = 1 ] || rm -rf "$dir"
done

# Summary: the figures the engine aims at, side by side.
awk -v sizes="$sizes" '
  { v[$1, $2] = $3 }
  function r(a, b) { return (a == "-" || b == "-" || b + 0 == 0) ? "-" : sprintf("%.2f", a / b) }
  END {
    ns = split(sizes, n, " ")
    printf "%-36s", "summary"; for (i = 1; i <= ns; i++) printf "%14s", n[i]; printf "%10s\n", "target"
    printf "%-36s", "build / sort"
    for (i = 1; i <= ns; i++) printf "%14s", r(v[n[i], "build"], v[n[i], "sort"]); printf "%10s\n", "<= 0.75"
    printf "%-36s", "build / SQLite CREATE INDEX"
    for (i = 1; i <= ns; i++) printf "%14s", r(v[n[i], "build"], v[n[i], "sqlbuild"]); printf "%10s\n", "<= 0.40"
    printf "%-36s", "build peak RSS (MiB)"
    for (i = 1; i <= ns; i++) printf "%14s", v[n[i], "rss_mib"]; printf "%10s\n", "<= 256"
    printf "%-36s", "  of it anonymous memory (MiB)"
    for (i = 1; i <= ns; i++) printf "%14s", v[n[i], "anon_mib"]; printf "\n"
    printf "%-36s", "open (ms)"
    for (i = 1; i <= ns; i++) printf "%14s", v[n[i], "open_ms"]; printf "%10s\n", "2x small"
    printf "%-36s", "open / open of the smallest"
    for (i = 1; i <= ns; i++) printf "%14s", r(v[n[i], "open_ms"], v[n[1], "open_ms"]); printf "%10s\n", "<= 2"
    printf "%-36s", "seek (us)"
    for (i = 1; i <= ns; i++) printf "%14s", v[n[i], "seek_us"]; printf "\n"
    printf "%-36s", "skip (ns)"
    for (i = 1; i <= ns; i++) printf "%14s", v[n[i], "skip_ns"]; printf "\n"
    printf "%-36s", "locate / grep"
    for (i = 1; i <= ns; i++) printf "%14s", r(v[n[i], "locate"], v[n[i], "grep"]); printf "%10s\n", "<= 0.5"
    printf "%-36s", "locate / SQLite scan"
    for (i = 1; i <= ns; i++) printf "%14s", r(v[n[i], "locate"], v[n[i], "sqlscan"]); printf "%10s\n", "<= 1"
    if ((n[1], "winbuild") in v) {
      printf "%-36s", "Windows build under Wine / native"
      for (i = 1; i <= ns; i++) printf "%14s", r(v[n[i], "winbuild"], v[n[i], "build"]); printf "\n"
      printf "%-36s", "  F8 (locate) under Wine / native"
      for (i = 1; i <= ns; i++) printf "%14s", r(v[n[i], "winlocate"], v[n[i], "locate"]); printf "\n"
    }
  }' "$results"
echo "(the 10,000,000 RSS target applies to the largest table; ratios below 1 mean tabrin is faster)"
[ "${TABRIN_BENCH_KEEP:-0}" = 1 ] || rm -f "$results"

if [ -x "$gbench" ]; then
  echo
  echo "== Google Benchmark: $gbench =="
  "$gbench"
fi
