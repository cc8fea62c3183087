#!/bin/sh
# Whole-operation benchmarks of the table engine on generated rating lists,
# beside the tools a user would otherwise reach for: GNU sort of the same keys
# and SQLite's CREATE INDEX (index build), grep over the file and an SQLite
# scan (a search for a text that no name contains); and beside our own floor
# programs: an in-memory std::sort of the keys, and a plain vector scan of the
# names. Prints figures and ratios, with the targets; asserts nothing.
#
# Run it under taskset (taskset -c 0,1 bench/run.sh build/bench) for the
# figures on fewer cores: GNU sort is given as many threads as nproc says.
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
#   TABRIN_BENCH_GBENCH=0  leave out the Google Benchmark run at the end
#
# All runs are with a warm file cache (the table has just been written),
# except the cold starts, which drop the table and the index from the page
# cache first (posix_fadvise DONTNEED, from the driver). Timings of 1M
# players and less are the best of three runs. The start is timed twice:
# the engine's own part in the driver (open, top, a screen's rows read),
# and the whole program as a user starts it (the Release tabrin in a 25x80
# pseudo-terminal, from the fork to its first screen drawn).
set -eu

build=${1:-build/bench}
sample=$build/tools/tabrin-sample
driver=$build/bench/tabrin_bench_driver
tabrin=$build/app/tabrin
gbench=$build/bench/tabrin_bench
work=${TABRIN_BENCH_DIR:-$build/bench-data}
sizes=${TABRIN_BENCH_SIZES:-"50000 1000000 10000000"}
if [ "${TABRIN_BENCH_10M:-1}" = 0 ]; then
  sizes=$(echo "$sizes" | tr ' ' '\n' | grep -vx 10000000 | tr '\n' ' ')
fi

for tool in "$sample" "$driver" "$tabrin"; do
  [ -x "$tool" ] || { echo "bench/run.sh: $tool is not built" >&2; exit 1; }
done
have_sqlite=1
command -v sqlite3 >/dev/null 2>&1 || { have_sqlite=0; echo "(sqlite3 not installed: its columns stay empty)"; }

cores=$(nproc)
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
tabrin=$(cd "$(dirname "$tabrin")" && pwd)/$(basename "$tabrin")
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

  # Index build. The last build leaves the index for the steps below. At
  # least two builds: the first after writing the table pays for its
  # written-back pages.
  build_s="" rss=""
  build_runs=$runs
  [ "$build_runs" -lt 2 ] && build_runs=2
  i=0
  while [ "$i" -lt "$build_runs" ]; do
    line=$("$driver" build "$dir")
    s=$(field build_seconds "$line")
    rss=$(field peak_rss_kib "$line")
    anon=$(field peak_anon_kib "$line")
    build_s=$(awk -v a="$build_s" -v s="$s" 'BEGIN { if (a == "" || s < a) print s; else print a }')
    i=$((i + 1))
  done
  "$driver" dump-keys "$dir" "$dir/keys.txt"
  sort_s=$(best "$runs" env LC_ALL=C sort --parallel="$cores" "$dir/keys.txt" -o "$dir/sorted.txt")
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
  floor_line=$("$driver" floor-sort "$dir")
  floor_sort_s=$(field floor_sort_seconds "$floor_line")
  echo "  LC_ALL=C sort of the keys  $sort_s s ($cores threads; one thread: $sort1_s s)   tabrin/sort $(ratio "$build_s" "$sort_s")"
  echo "  floor: std::sort in memory $floor_sort_s s, one core, peak RSS $(($(field peak_rss_kib "$floor_line") / 1024)) MiB   tabrin/floor $(ratio "$build_s" "$floor_sort_s")"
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
  record "$n" floorsort "$floor_sort_s"
  record "$n" sqlbuild "${sql_build:--}"
  record "$n" rss_mib "$((rss / 1024))"
  record "$n" anon_mib "$((anon / 1024))"

  # Start-up with the index present.
  open_s=$(best_field 5 open_seconds open "$dir")
  echo "open table + index, top    $(awk -v s="$open_s" 'BEGIN { printf "%.3f", s * 1000 }') ms"
  record "$n" open_ms "$(awk -v s="$open_s" 'BEGIN { printf "%.3f", s * 1000 }')"
  # The first screen: the engine's own part (open, top, 18 rows read, and
  # an F7 after it), and the whole program as a user starts it (from the
  # fork of the real tabrin in a 25x80 pseudo-terminal to its first screen
  # drawn, best of 5). Warm, and cold: the table and the index dropped from
  # the page cache (before each run of the program, which stays cached).
  # The warm runs come first, before anything drops the files.
  warm_screen=$(best_field 5 first_screen_ms first-screen "$dir")
  warm_f7=$(best_field 5 f7_ms first-screen "$dir")
  warm_start=$(field start_ms "$("$driver" start "$dir" "$tabrin" 5)")
  cold_line=$("$driver" first-screen "$dir" cold)
  cold_start=$(field start_ms "$("$driver" start "$dir" "$tabrin" cold 5)")
  echo "first screen (the engine)  warm $warm_screen ms, cold $(field first_screen_ms "$cold_line") ms" \
    "(read from the table: $(field table_kib "$cold_line") KiB);" \
    "an F7 after it warm $warm_f7 ms, cold $(field f7_ms "$cold_line") ms ($(field f7_table_kib "$cold_line") KiB)"
  echo "start to the first screen  warm $warm_start ms, cold $cold_start ms   cold/warm $(ratio "$cold_start" "$warm_start")"
  # The steps below are timed warm again.
  cat "$dir/FIDEEN03.dbf" "$dir/FIDEEN03.ntx" >/dev/null
  record "$n" start_warm_ms "$warm_start"
  record "$n" start_cold_ms "$cold_start"
  record "$n" screen_warm_ms "$warm_screen"
  record "$n" screen_cold_ms "$(field first_screen_ms "$cold_line")"
  record "$n" screen_cold_kib "$(field table_kib "$cold_line")"
  record "$n" f7_cold_kib "$(field f7_table_kib "$cold_line")"

  # Seek and skip.
  line=$("$driver" seek "$dir" 20000)
  echo "seek                       $(field seek_us "$line") us (miss $(field miss_us "$line") us)"
  record "$n" seek_us "$(field seek_us "$line")"
  line=$("$driver" skip "$dir")
  echo "skip 1 through the index   $(field skip_ns "$line") ns ($(field skip_total_seconds "$line") s for all), skip -1 $(field back_skip_ns "$line") ns"
  record "$n" skip_ns "$(field skip_ns "$line")"

  # F8 with a common text ("EZ"): the first question, and each "N" after it.
  # Microseconds (the walk meets its first match within a few records), at
  # every size: the best of fifteen.
  common_s=$(best_field 15 locate_seconds locate "$dir" EZ)
  line=$("$driver" locate "$dir" EZ)
  echo "F8 common text (EZ)        first question $(awk -v s="$common_s" 'BEGIN { printf "%.3f", s * 1000 }') ms, each N $(field continue_us "$line") us"
  record "$n" common_ms "$(awk -v s="$common_s" 'BEGIN { printf "%.4f", s * 1000 }')"
  record "$n" continue_us "$(field continue_us "$line")"

  # A text search that matches nothing walks every name: the first search of
  # a run (the table not yet mapped), and a later one.
  # A tenth of a second at 10M: the best of three at every size.
  locate_s=$(best_field 3 locate_seconds locate "$dir" QQQQ)
  again_s=$(best_field 3 again_seconds locate "$dir" QQQQ)
  floor_line=$("$driver" floor-scan "$dir" QQQQ)
  floor_s=$(field floor_scan_seconds "$floor_line")
  floor_first_s=$(field first_pass_seconds "$floor_line")
  grep_s=$(best "$runs" env LC_ALL=C grep -c -F QQQQ "$dir/FIDEEN03.dbf")
  echo "locate (no match)          first $locate_s s, later $again_s s"
  echo "  floor: vector scan         $floor_s s (its first pass: $floor_first_s s)   later/floor $(ratio "$again_s" "$floor_s"), first/first $(ratio "$locate_s" "$floor_first_s")"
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
  record "$n" again "$again_s"
  record "$n" floorscan "$floor_s"
  record "$n" floorfirst "$floor_first_s"
  record "$n" grep "$grep_s"
  record "$n" sqlscan "${sql_scan:--}"
  echo
  [ "${TABRIN_BENCH_KEEP:-0}" = 1 ] || rm -rf "$dir"
done

# Summary: the figures the engine aims at, side by side, with the targets.
awk -v sizes="$sizes" -v cores="$cores" '
  { v[$1, $2] = $3 }
  function r(a, b) { return (a == "" || b == "" || a == "-" || b == "-" || b + 0 == 0) ? "-" : sprintf("%.2f", a / b) }
  function row(label, key, target,   i) {
    printf "%-52s", label; for (i = 1; i <= ns; i++) printf "%12s", v[n[i], key]; printf "  %s\n", target
  }
  function ratio_row(label, a, b, target,   i) {
    printf "%-52s", label; for (i = 1; i <= ns; i++) printf "%12s", r(v[n[i], a], v[n[i], b]); printf "  %s\n", target
  }
  function small_row(label, key, target,   i) {
    printf "%-52s", label; for (i = 1; i <= ns; i++) printf "%12s", r(v[n[i], key], v[n[1], key]); printf "  %s\n", target
  }
  END {
    ns = split(sizes, n, " ")
    printf "%-52s", "summary (" cores " cores)"; for (i = 1; i <= ns; i++) printf "%12s", n[i]; printf "  %s\n", "target"
    row("F8 common text, first question (ms)", "common_ms", "")
    small_row("  / the same at the smallest table", "common_ms", "<= 3 at 10M")
    row("F8 common text, each N (us)", "continue_us", "< 1000")
    row("F8 no match, first search (s)", "locate", "")
    row("F8 no match, a later search (s)", "again", "")
    row("  floor: vector scan of the names (s)", "floorscan", "")
    ratio_row("  later search / vector-scan floor", "again", "floorscan", "<= 2 at 10M")
    ratio_row("  first search / the floor'"'"'s first pass", "locate", "floorfirst", "")
    ratio_row("  first search / grep", "locate", "grep", "")
    ratio_row("  first search / SQLite scan", "locate", "sqlscan", "")
    row("start of the program to the first screen, warm (ms)", "start_warm_ms", "")
    row("start of the program to the first screen, cold (ms)", "start_cold_ms", "")
    ratio_row("  cold / warm (whole start)", "start_cold_ms", "start_warm_ms", "<= 2")
    row("  the engine'"'"'s own part, warm (ms)", "screen_warm_ms", "")
    row("  the engine'"'"'s own part, cold cache (ms)", "screen_cold_ms", "")
    ratio_row("    cold / warm (the engine'"'"'s part)", "screen_cold_ms", "screen_warm_ms", "")
    row("  read from the table, cold (KiB)", "screen_cold_kib", "< 1024 at 10M")
    row("  read from the table by an F7 after (KiB)", "f7_cold_kib", "")
    row("index build (s)", "build", "<= 1.2 at 10M on 7 cores")
    ratio_row("  build / GNU sort, " cores " threads", "build", "sort", "<= 0.2 at 10M")
    ratio_row("  build / GNU sort, one thread", "build", "sort1", "")
    ratio_row("  build / floor: std::sort in memory", "build", "floorsort", "")
    ratio_row("  build / SQLite CREATE INDEX", "build", "sqlbuild", "")
    row("  peak RSS (MiB)", "rss_mib", "")
    row("  of it anonymous memory (MiB)", "anon_mib", "<= 128 at 10M")
    row("open (ms)", "open_ms", "")
    small_row("  open / open of the smallest", "open_ms", "<= 2")
    row("seek (us)", "seek_us", "")
    row("skip (ns)", "skip_ns", "")
    if ((n[1], "winbuild") in v) {
      ratio_row("Windows build under Wine / native", "winbuild", "build", "")
      ratio_row("  F8 (locate) under Wine / native", "winlocate", "locate", "")
    }
  }' "$results"
echo "(ratios below 1 mean tabrin is faster; the page cache of the table is not the program's own memory)"
[ "${TABRIN_BENCH_KEEP:-0}" = 1 ] || rm -f "$results"

[ "${TABRIN_BENCH_IMPORT:-1}" = 0 ] || "$(dirname "$0")/import_bench.sh" "$build"

if [ -x "$gbench" ] && [ "${TABRIN_BENCH_GBENCH:-1}" != 0 ]; then
  echo
  echo "== Google Benchmark: $gbench =="
  "$gbench"
fi
