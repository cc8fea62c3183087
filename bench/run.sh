#!/usr/bin/env bash
# Whole-operation benchmarks of the table engine on generated rating lists,
# beside the tools a user would otherwise reach for: GNU sort of the keys
# with their record numbers and SQLite's CREATE INDEX (index build), grep
# over the names one a line and an SQLite scan (a search for a text that no
# name contains); and beside floor programs of our own: an in-memory
# std::sort of the keys, a vector scan of the names in 16-byte and in
# 32-byte lanes, and the walk through a mapped table in name order to the
# first match of a common text. Prints figures, ratios and the targets, and
# whether each ratio is inside its target; asserts nothing.
#
# Every figure is the median of several runs (5 by default) with the least
# and the greatest beside it: "median [min-max]". Ratios are of medians. A
# peer (sort, grep, SQLite, the Windows build under Wine) that fails is not
# timed: its row says FAILED, the reason goes to stderr, and the script ends
# with status 1 once everything else is printed. A failure of our own
# driver stops the script at once.
#
# Run it under taskset for the figures on fewer cores (taskset -c 0,1
# bench/run.sh build/bench): the index build takes as many threads as the
# processors it may use, and GNU sort is given the same number (nproc).
#
#   bench/run.sh <build dir>       (make bench: bench/run.sh build/bench)
#
# Environment:
#   TABRIN_BENCH_SIZES   player counts (default "50000 1000000 10000000")
#   TABRIN_BENCH_10M=0   leave out the 10,000,000-player table (about 1 GB
#                        of table, and as much again for the comparisons)
#   TABRIN_BENCH_RUNS    runs of each figure (default 5; the figures of
#                        microseconds take three times as many)
#   TABRIN_BENCH_FAR_DEPTHS  how far down the name order the first match of
#                        the common text lies in the far-match tables
#                        (default "9000 10000": each side of where a walk
#                        at 10M turns, today, to a pass over the table)
#   TABRIN_BENCH_DIR     scratch directory (default <build dir>/bench-data)
#   TABRIN_BENCH_KEEP=1  keep the generated files
#   TABRIN_BENCH_WINDOWS_DRIVER  the Windows build of the driver (make bench
#                        builds it in build/windows-bench): its index build and
#                        text search are run under Wine beside the native
#                        ones, each timed as a whole process (Wine's start
#                        included), with Wine's start timed on its own:
#                        three times as many runs, in rounds of the four
#                        (Wine's start, the Windows run, the driver's native
#                        start, the native run), for Wine's start swings
#                        between two levels some 10 ms apart, more than a
#                        search at 1M takes
#   TABRIN_BENCH_GBENCH=0  leave out the Google Benchmark run at the end
#
# All runs are with a warm file cache (the table has just been written),
# except the cold starts, which drop the table and the index from the page
# cache first (posix_fadvise DONTNEED, from the driver). The start is timed
# twice: the engine's own part in the driver (open, top, a screen's rows
# read), and the whole program as a user starts it (the Release tabrin in a
# 25x80 pseudo-terminal, from the fork to its first screen drawn). The F8
# with a common text is timed on the table as generated (its first match
# within the first few names) and, last, on the same table with the names
# changed so that the first match lies far down the name order.
set -euo pipefail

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
runs=${TABRIN_BENCH_RUNS:-5}
wine_rounds=$((3 * runs))
far_depths=${TABRIN_BENCH_FAR_DEPTHS:-"9000 10000"}
common=EZ     # a common text: in about one name of thirty
nomatch=QQQQ  # in no name

die() {
  echo "bench/run.sh: $*" >&2
  exit 1
}
for tool in "$sample" "$driver" "$tabrin"; do
  [ -x "$tool" ] || die "$tool is not built"
done
have_sqlite=1
command -v sqlite3 >/dev/null 2>&1 || { have_sqlite=0; echo "(sqlite3 not installed: its rows stay empty)"; }

cores=$(nproc)
mkdir -p "$work"
work=$(cd "$work" && pwd)
sample=$(cd "$(dirname "$sample")" && pwd)/$(basename "$sample")
driver=$(cd "$(dirname "$driver")" && pwd)/$(basename "$driver")
tabrin=$(cd "$(dirname "$tabrin")" && pwd)/$(basename "$tabrin")
samples=$work/samples
results=$work/results.txt
rm -rf "$samples"
mkdir -p "$samples"
: >"$results"
peer_failed=0

# The Windows build under Wine: a throwaway prefix, its server kept running
# (a user's Wine has its server up too: what each start pays is Wine's own).
win_driver=${TABRIN_BENCH_WINDOWS_DRIVER:-}
wine=""
if [ -n "$win_driver" ]; then
  for w in "$(command -v wine64 || true)" /usr/lib/wine/wine64 "$(command -v wine || true)"; do
    if [ -n "$w" ] && [ -x "$w" ]; then wine=$w; break; fi
  done
  if [ -z "$wine" ] || [ ! -f "$win_driver" ]; then
    echo "(no wine64 or no $win_driver: the Windows rows stay empty)"
    win_driver=""
  else
    win_driver=$(cd "$(dirname "$win_driver")" && pwd)/$(basename "$win_driver")
    export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
    unset DISPLAY WAYLAND_DISPLAY
    rm -rf "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || die "wineboot --init failed in $WINEPREFIX"
    # Keeps the server up between runs; it says status 2 when the server that
    # wineboot started is up already, which is what is wanted here.
    "$(dirname "$wine")/wineserver" -p >/dev/null 2>&1 || true
    # The prefix (some 700 MB) goes with the server, unless the files are kept.
    trap '"$(dirname "$wine")/wineserver" -k >/dev/null 2>&1 || true
      [ "${TABRIN_BENCH_KEEP:-0}" = 1 ] || rm -rf "$WINEPREFIX"' EXIT
  fi
fi

# ---- Samples: one file of values for each size and figure -------------------

# put <n> <key> <value[,value...]>: keeps the values as samples of the figure.
put() { tr ',' '\n' <<<"$3" >>"$samples/$1.$2"; }
# keep <n> <prefix> <line>: every key=value of a driver's line, as samples.
keep() {
  local kv
  for kv in $3; do
    [ "${kv#*=}" = - ] || put "$1" "$2${kv%%=*}" "${kv#*=}"
  done
}
# drive <times> <n> <prefix> <driver args...>: runs the driver and keeps its
# figures. The driver failing is a fault of ours: the bench stops.
drive() {
  local times=$1 n=$2 prefix=$3 i line
  shift 3
  for ((i = 0; i < times; i++)); do
    line=$("$driver" "$@") || die "the driver failed (status $?): $*"
    keep "$n" "$prefix" "$line"
  done
}
# info <n> <key>: the last value of a figure (counts, names).
info() { [ -s "$samples/$1.$2" ] && tail -n 1 "$samples/$1.$2" || echo -; }
usec() { local t=${EPOCHREALTIME/[.,]/}; echo "${t#0}"; }
# timed <times> <n> <key> <label> <prefix|-> <command...>: runs the command,
# its wall time (process start included) a sample of <key>; with a prefix,
# the key=value pairs it prints are kept too. A run that fails marks the
# figure FAILED, says why on stderr, and stops the timing of that peer.
# The command is told when it was launched (TABRIN_BENCH_LAUNCHED_US, the
# wall clock in microseconds): the driver says how long after that its
# main began.
timed() {
  local times=$1 n=$2 key=$3 label=$4 prefix=$5 i t0 t1 rc d
  shift 5
  for ((i = 0; i < times; i++)); do
    t0=${EPOCHREALTIME/[.,]/}
    rc=0
    TABRIN_BENCH_LAUNCHED_US=$t0 "$@" >"$work/timed.out" 2>"$work/timed.err" </dev/null || rc=$?
    t1=${EPOCHREALTIME/[.,]/}
    if [ "$rc" != 0 ]; then
      echo "FAILED: $label at $n players, exit status $rc: $(head -c 300 "$work/timed.err" | tr '\n' ' ')" >&2
      echo "$label: exit status $rc" >"$samples/$n.$key.failed"
      peer_failed=1
      return 0
    fi
    d=$((10#$t1 - 10#$t0))
    put "$n" "$key" "$(printf '%d.%06d' $((d / 1000000)) $((d % 1000000)))"
    [ "$prefix" = - ] || keep "$n" "$prefix" "$(tr -d '\r' <"$work/timed.out")"
  done
}
# beside_wine <n> <key> <label> <dir> <command...>: wine_rounds rounds of
# Wine's start, the command's Windows run (win<key>_proc, its figures with
# the prefix win_), the driver's native start and its native run
# (<key>_proc, prefix nat_), each a sample of its figure; the starts are
# kept as <key>_winstart and <key>_native_start. Each run's own work is kept
# as <key>_winwork and <key>_work: its time from its main on (the launch to
# main taken off the whole), less the same of the start's run beside it
# (what ending a process costs). Wine's start swings between runs by more
# than a search at 1M takes, and a run just after another Wine process
# starts later still: the start one run paid is no measure of another's.
# Both runs start in <dir> (the command names it "."), as tabrin starts in
# the table's directory: the driver then enters no directory, which under
# Wine alone takes some round trips to its server.
beside_wine() {
  local n=$1 key=$2 label=$3 dir=$4 r
  shift 4
  cd "$dir" || die "cannot enter $dir"
  for ((r = 0; r < wine_rounds; r++)); do
    timed 1 "$n" "${key}_winstart" "Wine's start" win_bare_ "$wine" "$win_driver" nothing
    timed 1 "$n" "win${key}_proc" "$label under Wine" win_ "$wine" "$win_driver" "$@"
    own_work "$n" "${key}_winstart" win_bare_main_entered_seconds "win${key}_proc" win_main_entered_seconds "${key}_winwork"
    timed 1 "$n" "${key}_native_start" "the driver's start" nat_bare_ "$driver" nothing
    timed 1 "$n" "${key}_proc" "$label" nat_ "$driver" "$@"
    own_work "$n" "${key}_native_start" nat_bare_main_entered_seconds "${key}_proc" nat_main_entered_seconds "${key}_work"
  done
  cd - >/dev/null || die "cannot go back from $dir"
}
# own_work <n> <bare whole> <bare entered> <whole> <entered> <key>: of the
# last runs, (whole - entered) - (bare whole - bare entered), a sample of
# <key> (nothing where either run failed).
own_work() {
  local f
  for f in "$2" "$3" "$4" "$5"; do
    [ -f "$samples/$1.$f.failed" ] && return 0
    [ -s "$samples/$1.$f" ] || return 0
  done
  put "$1" "$6" "$(awk -v bw="$(tail -n 1 "$samples/$1.$2")" -v be="$(tail -n 1 "$samples/$1.$3")" \
    -v w="$(tail -n 1 "$samples/$1.$4")" -v e="$(tail -n 1 "$samples/$1.$5")" 'BEGIN { printf "%.6f", (w - e) - (bw - be) }')"
}
# aside_ratio <n> <key>: the Windows run's own work over the native one's
# (medians of beside_wine's rounds).
aside_ratio() { ratio "$(med "$1" "$2_winwork")" "$(med "$1" "$2_work")"; }
# grep_peer <expected count> <file> <text>: grep -c over the names, which
# ends with status 1 when no line matches; any other status, or a count
# that is not the one the floor scan found, is a failure.
grep_peer() {
  local out rc=0
  out=$(LC_ALL=C grep -c -i -F -- "$3" "$2") || rc=$?
  if [ "$rc" -gt 1 ] || [ "$out" != "$1" ]; then
    echo "grep: status $rc, count ${out:-none} where the floor scan found $1" >&2
    return 2
  fi
}
# sqlite_peer <expected> <db> <sql>: sqlite3, whose output must be <expected>.
sqlite_peer() {
  local out
  out=$(sqlite3 "$2" "$3") || return $?
  [ "$out" = "$1" ] || { echo "sqlite3: printed ${out:-nothing} where $1 was due" >&2; return 2; }
}

# Three significant digits, and whole numbers from 1000 up.
awk_fmt='function fmt(v) { return v >= 1000 || v <= -1000 ? sprintf("%.0f", v) : sprintf("%.3g", v) }'
# fig <n> <key> [scale]: "median [min-max]" of the samples, times scale.
fig() {
  local f=$samples/$1.$2
  if [ -f "$f.failed" ]; then echo FAILED; return; fi
  [ -s "$f" ] || { echo -; return; }
  sort -g "$f" | awk -v s="${3:-1}" "$awk_fmt"'{ v[NR] = $1 * s }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%s [%s-%s]", fmt(m), fmt(v[1]), fmt(v[NR]) }'
}
# med <n> <key>: the median alone ("FAILED", or empty without samples).
med() {
  local f=$samples/$1.$2
  if [ -f "$f.failed" ]; then echo FAILED; return; fi
  [ -s "$f" ] || return 0
  sort -g "$f" | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# ratio <a> <b>: a / b of two medians.
ratio() {
  case "$1$2" in *FAILED*) echo FAILED; return ;; esac
  awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b != "" && b > 0) printf "%.2f", a / b; else print "-" }'
}
# record <n>: the medians, least and greatest of every figure of a size, for
# the summary.
record() {
  local f key
  for f in "$samples/$1".*; do
    key=${f#"$samples/$1."}
    case "$key" in
      *.failed) echo "$1 ${key%.failed} FAILED" >>"$results" ;;
      *)
        [ -f "$f.failed" ] && continue
        sort -g "$f" | awk -v n="$1" -v k="$key" '$1 + 0 == $1 { v[++c] = $1 }
          END { if (c) print n, k, (c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2), v[1], v[c] }' >>"$results"
        ;;
    esac
  done
}
load() { cut -d' ' -f1-3 /proc/loadavg; }

sqlite_import() {
  rm -f "$1"
  sqlite3 "$1" <<EOF
CREATE TABLE t(recno INTEGER, JUG TEXT);
.mode csv
.import $2 t
EOF
}

echo "tabrin bench: $runs runs of each figure, median [min-max]; $cores processors" \
  "(CPUs $(taskset -pc $$ 2>/dev/null | sed 's/.*: //'))"
echo

for n in $sizes; do
  dir=$work/p$n
  rm -rf "$dir"
  mkdir -p "$dir"
  micro=$((3 * runs))
  echo "== $n players (load average at the start: $(load)) =="
  t0=${EPOCHREALTIME/[.,]/}
  "$sample" "$dir/FIDEEN03.dbf" "$n" >/dev/null || die "tabrin-sample failed"
  t1=${EPOCHREALTIME/[.,]/}
  echo "generate table             $(((10#$t1 - 10#$t0) / 1000)) ms ($(du -h "$dir/FIDEEN03.dbf" | cut -f1))"
  cat "$dir/FIDEEN03.dbf" >/dev/null

  # Index build. A first build, not timed, pays for the table's pages
  # written back since the generator wrote them. The last build leaves the
  # index for the steps below; the Windows build writes the same bytes.
  "$driver" build "$dir" >/dev/null || die "the driver's first build failed"
  timed "$runs" "$n" build_proc "index build" "" "$driver" build "$dir"
  [ -f "$samples/$n.build_proc.failed" ] && die "the driver's build failed"
  "$driver" dump-keys "$dir" "$dir/keys.txt" || die "dump-keys failed"
  timed "$runs" "$n" sort "GNU sort, $cores threads" - \
    env LC_ALL=C sort -t'|' -k1,1 -k2,2n --parallel="$cores" "$dir/keys.txt" -o "$dir/sorted.txt"
  timed "$runs" "$n" sort1 "GNU sort, one thread" - \
    env LC_ALL=C sort -t'|' -k1,1 -k2,2n --parallel=1 "$dir/keys.txt" -o "$dir/sorted.txt"
  rm -f "$dir/keys.txt" "$dir/sorted.txt"
  drive "$runs" "$n" fs_ floor-sort "$dir"
  if [ "$have_sqlite" = 1 ]; then
    "$driver" dump-csv "$dir" "$dir/t.csv" || die "dump-csv failed"
    if sqlite_import "$dir/t.db" "$dir/t.csv" >"$work/timed.err" 2>&1; then
      for ((i = 0; i < runs; i++)); do
        sqlite3 "$dir/t.db" 'DROP INDEX IF EXISTS jug;' || break
        timed 1 "$n" sqlbuild "SQLite CREATE INDEX" - sqlite3 "$dir/t.db" 'CREATE INDEX jug ON t(upper(JUG));'
      done
    else
      echo "FAILED: SQLite import at $n players: $(head -c 300 "$work/timed.err")" >&2
      echo "import failed" >"$samples/$n.sqlbuild.failed"
      cp "$samples/$n.sqlbuild.failed" "$samples/$n.sqlscan.failed"
      peer_failed=1
    fi
    rm -f "$dir/t.csv"
  fi
  build_s=$(med "$n" build_seconds)
  echo "index build                $(fig "$n" build_seconds) s (whole process $(fig "$n" build_proc) s)," \
    "peak RSS $(fig "$n" peak_rss_kib 0.0009765625) MiB, of it anonymous $(fig "$n" peak_anon_kib 0.0009765625) MiB"
  echo "  GNU sort -t'|' -k1,1 -k2,2n of key|recno, $cores threads  $(fig "$n" sort) s   build/sort $(ratio "$build_s" "$(med "$n" sort)")"
  echo "  the same sort, one thread  $(fig "$n" sort1) s   build/sort $(ratio "$build_s" "$(med "$n" sort1)")"
  echo "  floor: std::sort in memory $(fig "$n" fs_floor_sort_seconds) s, one core   build/floor $(ratio "$build_s" "$(med "$n" fs_floor_sort_seconds)")"
  [ "$have_sqlite" = 1 ] && echo "  SQLite CREATE INDEX        $(fig "$n" sqlbuild) s   build/SQLite $(ratio "$build_s" "$(med "$n" sqlbuild)")"
  if [ -n "$win_driver" ]; then
    beside_wine "$n" build "index build" "$dir" build .
    echo "  Windows build under Wine   $(fig "$n" winbuild_proc) s whole process (its own figure $(fig "$n" win_build_seconds) s);" \
      "Wine's start alone $(fig "$n" build_winstart) s, the driver's native start $(fig "$n" build_native_start) s;" \
      "native, in the same rounds, $(fig "$n" build_proc) s"
    aside=$(aside_ratio "$n" build)
    echo "    own work (past their starts and ends): under Wine $(fig "$n" build_winwork) s, native $(fig "$n" build_work) s;" \
      "under Wine / native, whole process $(ratio "$(med "$n" winbuild_proc)" "$(med "$n" build_proc)"), Wine's start aside $aside"
  fi

  # Start-up with the index present: the engine's part, and the whole
  # program. The warm runs come first, before anything drops the files.
  drive "$runs" "$n" op_ open "$dir"
  echo "open table + index, top    $(fig "$n" op_open_seconds 1000) ms"
  drive "$runs" "$n" "" first-screen "$dir"
  drive 1 "$n" "" start "$dir" "$tabrin" "$runs"
  drive "$runs" "$n" cold_ first-screen "$dir" cold
  drive 1 "$n" cold_ start "$dir" "$tabrin" cold "$runs"
  echo "first screen (the engine)  warm $(fig "$n" first_screen_ms) ms, cold $(fig "$n" cold_first_screen_ms) ms" \
    "(read from the table: $(fig "$n" cold_table_kib) KiB);" \
    "an F7 after it warm $(fig "$n" f7_ms) ms, cold $(fig "$n" cold_f7_ms) ms ($(fig "$n" cold_f7_table_kib) KiB)"
  echo "start to the first screen  warm $(fig "$n" start_runs_ms) ms, cold $(fig "$n" cold_start_runs_ms) ms" \
    "  cold/warm $(ratio "$(med "$n" cold_start_runs_ms)" "$(med "$n" start_runs_ms)")"
  # The steps below are timed warm again.
  cat "$dir/FIDEEN03.dbf" "$dir/FIDEEN03.ntx" >/dev/null

  drive "$runs" "$n" "" seek "$dir" 20000
  echo "seek                       $(fig "$n" seek_us) us (miss $(fig "$n" miss_us) us)"
  drive "$runs" "$n" sk_ skip "$dir"
  echo "skip 1 through the index   $(fig "$n" sk_skip_ns) ns ($(fig "$n" sk_skip_total_seconds) s for all), skip -1 $(fig "$n" sk_back_skip_ns) ns"

  # F8 with a common text on the table as generated: the first question and
  # each "N" after it (microseconds: three times the runs), beside the walk
  # to it through a mapping.
  drive "$micro" "$n" common_ locate "$dir" "$common"
  drive "$runs" "$n" near_ floor-walk "$dir" "$common"
  echo "F8 common text ($common)        first question $(fig "$n" common_locate_seconds 1000) ms" \
    "(first match at entry $(info "$n" common_first_match_entry)), each N $(fig "$n" common_continue_us) us;" \
    "floor: the walk through a new mapping $(fig "$n" near_walk_first_seconds 1000) ms"

  # A text search that matches nothing walks every name: the first search of
  # a run (the table not yet mapped), and later ones; beside the floor scans
  # (one thread) and the peers.
  drive "$runs" "$n" nm_ locate "$dir" "$nomatch"
  drive "$runs" "$n" f16_ floor-scan "$dir" "$nomatch" 16
  drive "$runs" "$n" f32_ floor-scan "$dir" "$nomatch" 32
  hits=$(info "$n" f16_hits)
  "$driver" dump-names "$dir" "$dir/names.txt" || die "dump-names failed"
  timed "$runs" "$n" grep "grep over the names" - grep_peer "$hits" "$dir/names.txt" "$nomatch"
  rm -f "$dir/names.txt"
  if [ "$have_sqlite" = 1 ] && [ ! -f "$samples/$n.sqlscan.failed" ]; then
    timed "$runs" "$n" sqlscan "SQLite scan" - sqlite_peer "$hits" "$dir/t.db" \
      "SELECT count(*) FROM (SELECT JUG FROM t WHERE instr(upper(JUG), '$nomatch') ORDER BY upper(JUG));"
  fi
  first=$(med "$n" nm_locate_seconds)
  f32=$(med "$n" f32_floor_scan_seconds)
  echo "F8 no match ($nomatch)        first search $(fig "$n" nm_locate_seconds 1000) ms, later $(fig "$n" nm_again_seconds 1000) ms"
  echo "  floor: 16-byte vector scan $(fig "$n" f16_floor_scan_seconds 1000) ms (its first pass $(fig "$n" f16_first_pass_seconds 1000) ms)" \
    "  later/floor $(ratio "$(med "$n" nm_again_seconds)" "$(med "$n" f16_floor_scan_seconds)")"
  [ "$(info "$n" f32_lanes)" = none ] && echo "  (no AVX2 on this processor: no 32-byte floor)"
  echo "  floor: 32-byte vector scan $(fig "$n" f32_floor_scan_seconds 1000) ms (its first pass $(fig "$n" f32_first_pass_seconds 1000) ms)" \
    "  later/floor $(ratio "$(med "$n" nm_again_seconds)" "$f32"), first/floor $(ratio "$first" "$f32")," \
    "first/its first pass $(ratio "$first" "$(med "$n" f32_first_pass_seconds)")"
  echo "  LC_ALL=C grep -c -i -F over the names, one a line  $(fig "$n" grep 1000) ms   first/grep $(ratio "$first" "$(med "$n" grep)")"
  [ "$have_sqlite" = 1 ] && echo "  SQLite instr(upper(JUG))   $(fig "$n" sqlscan 1000) ms   first/SQLite $(ratio "$first" "$(med "$n" sqlscan)")"
  # The same searches on a copy of the table written in 64 KiB runs, as some
  # other program may have written it: the kernel's cache then holds it in
  # small pages, which the first search's mapping enters one by one (the
  # tables that tabrin-import and tabrin-sample write, and any table read
  # in from the disk, are held in large ones where the kernel has them).
  mkdir -p "$dir/small"
  dd if="$dir/FIDEEN03.dbf" of="$dir/small/FIDEEN03.dbf" bs=64K status=none || die "the copy in 64 KiB runs failed"
  cp "$dir/FIDEEN03.ntx" "$dir/small/" || die "the copy of the index failed"
  drive "$runs" "$n" nms_ locate "$dir/small" "$nomatch"
  rm -rf "$dir/small"
  echo "  on a copy written in 64 KiB runs: first search $(fig "$n" nms_locate_seconds 1000) ms, later $(fig "$n" nms_again_seconds 1000) ms" \
    "  first/32-byte floor $(ratio "$(med "$n" nms_locate_seconds)" "$f32")"
  if [ -n "$win_driver" ]; then
    beside_wine "$n" locate "F8 no match, one search" "$dir" locate . "$nomatch" 1
    aside=$(aside_ratio "$n" locate)
    echo "  Windows build under Wine   one search, whole process $(fig "$n" winlocate_proc 1000) ms (its own figure $(fig "$n" win_locate_seconds 1000) ms);" \
      "native $(fig "$n" locate_proc 1000) ms; own work (past their starts and ends): under Wine $(fig "$n" locate_winwork 1000) ms, native $(fig "$n" locate_work 1000) ms;" \
      "under Wine / native $(ratio "$(med "$n" winlocate_proc)" "$(med "$n" locate_proc)"), Wine's start aside $aside"
  fi

  # Last, as it changes the table: the F8 with a common text whose first
  # match lies far down the name order, and its floor; each depth pushes
  # the first match further down the same table.
  for depth in $far_depths; do
    f=far${depth}_
    line=$("$driver" far-match "$dir" "$common" "$depth") || die "far-match failed"
    keep "$n" "${f}m_" "$line"
    "$driver" build "$dir" >/dev/null || die "the build of the far-match table failed"
    drive "$micro" "$n" "$f" locate "$dir" "$common"
    drive "$runs" "$n" "$f" floor-walk "$dir" "$common"
    echo "F8 common text ($common), first match $depth down: $(info "$n" "${f}m_changed_names") names changed," \
      "the first match at entry $(info "$n" "${f}m_first_match_entry") of all records" \
      "($(info "$n" "${f}first_match_entry") as the program counts, deleted records left out)"
    echo "  first question             $(fig "$n" "${f}locate_seconds" 1000) ms, each N $(fig "$n" "${f}continue_us") us"
    echo "  floor: the same walk through a mapping, first on a new mapping $(fig "$n" "${f}walk_first_seconds" 1000) ms," \
      "warm $(fig "$n" "${f}walk_seconds" 1000) ms"
    echo "  first question / first walk on a new mapping $(ratio "$(med "$n" "${f}locate_seconds")" "$(med "$n" "${f}walk_first_seconds")")," \
      "first question / warm walk $(ratio "$(med "$n" "${f}locate_seconds")" "$(med "$n" "${f}walk_seconds")")"
  done
  echo "(load average at the end: $(load))"
  echo
  record "$n"
  [ "${TABRIN_BENCH_KEEP:-0}" = 1 ] || rm -rf "$dir"
done

# Summary: every figure by size, then the targets with whether each is met.
awk -v sizes="$sizes" -v cores="$cores" -v depths="$far_depths" "$awk_fmt"'
  $3 == "FAILED" { bad[$1, $2] = 1; next }
  { m[$1, $2] = $3; lo[$1, $2] = $4; hi[$1, $2] = $5 }
  function cell(s, k, scale) {
    if (bad[s, k]) return "FAILED"
    if (!((s, k) in m)) return "-"
    return sprintf("%s [%s-%s]", fmt(m[s, k] * scale), fmt(lo[s, k] * scale), fmt(hi[s, k] * scale))
  }
  function md(s, k) { return bad[s, k] ? "FAILED" : ((s, k) in m ? m[s, k] : "") }
  function r(a, b) {
    if (a == "FAILED" || b == "FAILED") return "FAILED"
    return (a == "" || b == "" || b + 0 <= 0) ? "-" : sprintf("%.2f", a / b)
  }
  # The own work of the Windows run over that of the native one.
  function aside(s, job) { return r(md(s, job "_winwork"), md(s, job "_work")) }
  function row(label, k, scale,   i) {
    printf "%-52s", label; for (i = 1; i <= ns; i++) printf "  %-24s", cell(n[i], k, scale); printf "\n"
  }
  function ratio_row(label, a, b,   i) {
    printf "%-52s", label; for (i = 1; i <= ns; i++) printf "  %-24s", r(md(n[i], a), md(n[i], b)); printf "\n"
  }
  function aside_row(label, job,   i) {
    printf "%-52s", label
    for (i = 1; i <= ns; i++) printf "  %-24s", aside(n[i], job)
    printf "\n"
  }
  function small_row(label, k,   i) {
    printf "%-52s", label; for (i = 1; i <= ns; i++) printf "  %-24s", r(md(n[i], k), md(n[1], k)); printf "\n"
  }
  function target(label, size, value, limit, note,   verdict) {
    if (!(size in have)) { value = "not run"; verdict = "-" }
    else if (value == "FAILED" || value == "-" || value == "") { verdict = "-"; if (value == "") value = "-" }
    else verdict = (value + 0 <= limit + 0) ? "inside" : "OUTSIDE"
    printf "%-66s %10s %8s  %-8s %s\n", label, value, "<= " limit, verdict, note
  }
  END {
    ns = split(sizes, n, " ")
    nd = split(depths, depth, " ")
    for (i = 1; i <= ns; i++) have[n[i]] = 1
    printf "%-52s", "summary (" cores " processors), median [min-max]"
    for (i = 1; i <= ns; i++) printf "  %-24s", n[i]; printf "\n"
    row("F8 common text, first question (ms)", "common_locate_seconds", 1000)
    small_row("  / the same at the smallest table", "common_locate_seconds")
    row("  each N (us)", "common_continue_us", 1)
    for (d = 1; d <= nd; d++) {
      f = "far" depth[d] "_"
      row("F8 common text " depth[d] " down, first question (ms)", f "locate_seconds", 1000)
      row("  first match at entry (as the program counts)", f "first_match_entry", 1)
      row("  each N (us)", f "continue_us", 1)
      row("  floor: the same walk in a mapping, first on a new mapping (ms)", f "walk_first_seconds", 1000)
      row("  floor: the same walk in a mapping, warm (ms)", f "walk_seconds", 1000)
      ratio_row("  first question / the first walk on a new mapping", f "locate_seconds", f "walk_first_seconds")
      ratio_row("  first question / the warm walk", f "locate_seconds", f "walk_seconds")
    }
    row("F8 no match, first search of a session (ms)", "nm_locate_seconds", 1000)
    row("F8 no match, a later search (ms)", "nm_again_seconds", 1000)
    row("  floor: 16-byte vector scan, one thread (ms)", "f16_floor_scan_seconds", 1000)
    row("  floor: 32-byte vector scan, one thread (ms)", "f32_floor_scan_seconds", 1000)
    row("  the 32-byte scan'"'"'s first pass (ms)", "f32_first_pass_seconds", 1000)
    ratio_row("  later search / 16-byte floor", "nm_again_seconds", "f16_floor_scan_seconds")
    ratio_row("  later search / 32-byte floor", "nm_again_seconds", "f32_floor_scan_seconds")
    ratio_row("  first search / 32-byte floor", "nm_locate_seconds", "f32_floor_scan_seconds")
    ratio_row("  first search / the 32-byte floor'"'"'s first pass", "nm_locate_seconds", "f32_first_pass_seconds")
    row("  first search, table written in 64 KiB runs (ms)", "nms_locate_seconds", 1000)
    row("  a later search, table written in 64 KiB runs (ms)", "nms_again_seconds", 1000)
    ratio_row("  first search in 64 KiB runs / 32-byte floor", "nms_locate_seconds", "f32_floor_scan_seconds")
    row("  grep -c -i -F over the names (ms)", "grep", 1000)
    ratio_row("  first search / grep over the names", "nm_locate_seconds", "grep")
    row("  SQLite scan (ms)", "sqlscan", 1000)
    ratio_row("  first search / SQLite scan", "nm_locate_seconds", "sqlscan")
    row("start of the program to the first screen, warm (ms)", "start_runs_ms", 1)
    row("start of the program to the first screen, cold (ms)", "cold_start_runs_ms", 1)
    ratio_row("  cold / warm (whole start)", "cold_start_runs_ms", "start_runs_ms")
    row("  the engine'"'"'s own part, warm (ms)", "first_screen_ms", 1)
    row("  the engine'"'"'s own part, cold cache (ms)", "cold_first_screen_ms", 1)
    row("  read from the table, cold (KiB)", "cold_table_kib", 1)
    row("  read from the table by an F7 after (KiB)", "cold_f7_table_kib", 1)
    row("index build (s)", "build_seconds", 1)
    row("  GNU sort of key|recno, " cores " threads (s)", "sort", 1)
    row("  GNU sort of key|recno, one thread (s)", "sort1", 1)
    ratio_row("  build / GNU sort, " cores " threads", "build_seconds", "sort")
    ratio_row("  build / GNU sort, one thread", "build_seconds", "sort1")
    ratio_row("  build / floor: std::sort in memory", "build_seconds", "fs_floor_sort_seconds")
    ratio_row("  build / SQLite CREATE INDEX", "build_seconds", "sqlbuild")
    row("  peak RSS (MiB)", "peak_rss_kib", 1 / 1024)
    row("  of it anonymous memory (MiB)", "peak_anon_kib", 1 / 1024)
    row("open (ms)", "op_open_seconds", 1000)
    small_row("  open / open of the smallest", "op_open_seconds")
    row("seek (us)", "seek_us", 1)
    row("skip (ns)", "sk_skip_ns", 1)
    if ((n[1], "locate_winstart") in m || bad[n[1], "locate_winstart"]) {
      row("Wine'"'"'s start alone, beside the build (ms)", "build_winstart", 1000)
      row("the driver'"'"'s native start, beside the build (ms)", "build_native_start", 1000)
      row("index build, whole process, native (s)", "build_proc", 1)
      row("index build, whole process, under Wine (s)", "winbuild_proc", 1)
      ratio_row("  under Wine / native, Wine'"'"'s start included", "winbuild_proc", "build_proc")
      row("  native, its own work (s)", "build_work", 1)
      row("  under Wine, its own work (s)", "build_winwork", 1)
      aside_row("  under Wine / native, Wine'"'"'s start aside", "build")
      row("Wine'"'"'s start alone, beside the F8 (ms)", "locate_winstart", 1000)
      row("the driver'"'"'s native start, beside the F8 (ms)", "locate_native_start", 1000)
      row("F8 no match, one search, whole process, native (ms)", "locate_proc", 1000)
      row("F8 no match, one search, whole process, Wine (ms)", "winlocate_proc", 1000)
      ratio_row("  under Wine / native, Wine'"'"'s start included", "winlocate_proc", "locate_proc")
      row("  native, its own work (ms)", "locate_work", 1000)
      row("  under Wine, its own work (ms)", "locate_winwork", 1000)
      aside_row("  under Wine / native, Wine'"'"'s start aside", "locate")
    }
    print ""
    printf "%-66s %10s %8s  %s\n", "targets (ratios of medians)", "measured", "target", "verdict"
    M = 10000000; K = 1000000
    seven = cores == 7 ? "" : "(a target for 7 processors; this run has " cores ")"
    target("F8 no match at 10M, a later search / 32-byte floor", M, r(md(M, "nm_again_seconds"), md(M, "f32_floor_scan_seconds")), "1.0")
    target("F8 no match at 10M, first search of a session / 32-byte floor", M, r(md(M, "nm_locate_seconds"), md(M, "f32_floor_scan_seconds")), "1.2")
    target("  the same, the table written in 64 KiB runs by another program", M, r(md(M, "nms_locate_seconds"), md(M, "f32_floor_scan_seconds")), "1.2")
    for (d = 1; d <= nd; d++) {
      f = "far" depth[d] "_"
      target("F8 common text " depth[d] " down at 10M, first question / first walk, new mapping", M,
             r(md(M, f "locate_seconds"), md(M, f "walk_first_seconds")), "1.1", "(within 0.1x of the floor)")
    }
    target("index build at 10M (s)", M, md(M, "build_seconds"), "0.6", seven)
    target("index build at 10M / GNU sort, the same threads", M, r(md(M, "build_seconds"), md(M, "sort")), "0.12", seven)
    printf "%-66s %10s %8s  %s\n", "index build at 10M, anonymous memory (MiB)", (M, "peak_anon_kib") in m ? sprintf("%.0f", m[M, "peak_anon_kib"] / 1024) : "-", "as today", "(compare with the figure before)"
    if (cores <= 2) printf "%-66s %10s %8s  %s\n", "index build at 10M on " cores " processors (s)", md(M, "build_seconds"), "as today", "(compare with the figure before)"
    target("Windows under Wine / native at 1M, F8 no match, Wine'"'"'s start aside", K, aside(K, "locate"), "1.5")
    target("Windows under Wine / native at 1M, index build, Wine'"'"'s start aside", K, aside(K, "build"), "1.5")
    target("F8 common text at 10M, first question / the same at the smallest", M, r(md(M, "common_locate_seconds"), md(n[1], "common_locate_seconds")), "3")
    target("F8 common text at 10M, each N (us)", M, md(M, "common_continue_us"), "1000")
    target("start at 10M, cold / warm (whole start)", M, r(md(M, "cold_start_runs_ms"), md(M, "start_runs_ms")), "2")
    target("start at 10M, read from the table, cold (KiB)", M, md(M, "cold_table_kib"), "1024")
    target("index build at 10M, anonymous memory (MiB)", M, md(M, "peak_anon_kib") == "" ? "" : sprintf("%.0f", md(M, "peak_anon_kib") / 1024), "128")
    target("open at 10M / open of the smallest", M, r(md(M, "op_open_seconds"), md(n[1], "op_open_seconds")), "2")
  }' "$results"
echo "(ratios below 1 mean tabrin is faster; the page cache of the table is not the program's own memory)"
echo "(load average at the end: $(load))"
[ "${TABRIN_BENCH_KEEP:-0}" = 1 ] || rm -rf "$results" "$samples" "$work/timed.out" "$work/timed.err"

[ "${TABRIN_BENCH_IMPORT:-1}" = 0 ] || "$(dirname "$0")/import_bench.sh" "$build" || peer_failed=1

if [ -x "$gbench" ] && [ "${TABRIN_BENCH_GBENCH:-1}" != 0 ]; then
  echo
  echo "== Google Benchmark: $gbench =="
  "$gbench"
fi
if [ "$peer_failed" = 1 ]; then
  echo "bench/run.sh: a peer failed (see FAILED above); its figures are not times" >&2
  exit 1
fi
