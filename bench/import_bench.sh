#!/bin/sh
# The list importer's benchmark: a combined list of 2,000,000 players in the
# layout of players_list_foa.txt (bench/make_import_lists.py: the real lines
# of FIDE's lists re-laid with fresh IDs), its XML form, and the text zipped,
# each imported by tabrin-import, beside
#   - the floor (bench/import_floor.cc): the list read and a table of the
#     import's size written (its header, record length and count) and put on
#     disk as the import puts its own, nothing parsed;
#   - GDAL's ogr2ogr (Debian's gdal-bin) writing the same fields, the same
#     widths, from a CSV of the same players to a .dbf (ESRI Shapefile);
#   - the python3-dbf package writing the same table from the CSV.
# The import's time is its whole run less its index build, as its summary
# line gives it ("..., the index N s", to a tenth of a second); the index
# build is printed on its own. Each figure is the median of several runs
# with the least and the most beside it; a run that fails is printed as
# FAILED, never timed. Memory: the most anonymous memory (RssAnon, sampled
# from /proc every 5 ms, bench/measure_run.py) each program holds; for
# tabrin-import while it reads the list, its index build aside. Prints the
# figures, the targets and whether each is kept; asserts nothing. Ends with
# status 1 when a row failed, once everything is printed.
#
#   bench/import_bench.sh <build dir>      (bench/run.sh calls it; TABRIN_BENCH_IMPORT=0
#                                          there leaves it out)
#
# Environment:
#   TABRIN_BENCH_IMPORT_PLAYERS    players in the list (default 2000000)
#   TABRIN_BENCH_IMPORT_RUNS       runs of each figure (default 5)
#   TABRIN_BENCH_IMPORT_SLOW_RUNS  runs of python3-dbf, which takes minutes
#                                  (default 1)
#   TABRIN_BENCH_DIR               scratch directory (default <build dir>/bench-data)
#   TABRIN_BENCH_KEEP=1            keep the generated lists and tables
#   TABRIN_FIDE_LISTS              the folder of FIDE's lists whose lines make the
#                                  players (default ../shared/lists beside the
#                                  checkout; else the committed January 2003 list)
set -eu

build=${1:-build/bench}
root=$(cd "$(dirname "$0")/.." && pwd)
import=$build/import/tabrin-import
floor=$build/bench/import_floor
driver=$build/bench/tabrin_bench_driver
players=${TABRIN_BENCH_IMPORT_PLAYERS:-2000000}
runs=${TABRIN_BENCH_IMPORT_RUNS:-5}
slow_runs=${TABRIN_BENCH_IMPORT_SLOW_RUNS:-1}
work=${TABRIN_BENCH_DIR:-$build/bench-data}/import
python=/usr/bin/python3
for tool in "$import" "$floor"; do
  [ -x "$tool" ] || { echo "import_bench.sh: $tool is not built" >&2; exit 1; }
done
import=$(cd "$(dirname "$import")" && pwd)/$(basename "$import")
floor=$(cd "$(dirname "$floor")" && pwd)/$(basename "$floor")
driver=$(cd "$(dirname "$driver")" && pwd)/$(basename "$driver")
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

sources=""
for dir in "${TABRIN_FIDE_LISTS:-}" "$root/../shared/lists" "$root/../../shared/lists"; do
  [ -n "$dir" ] && [ -d "$dir" ] || continue
  sources=$(find "$dir" -maxdepth 1 -type f \( -name '*.txt' -o -name '*.TXT' \) | LC_ALL=C sort)
  [ -n "$sources" ] && break
done
[ -n "$sources" ] || sources=$root/import/lists/jan03frl.txt

list=$work/players_list_foa.txt
xml=$work/players_list_foa.xml
zip=$work/players_list.zip
csv=$work/players.csv
echo
echo "== tabrin-import: $players players of a combined list with FOA, made from $(echo "$sources" | xargs -n1 basename | tr '\n' ' ')"
# shellcheck disable=SC2086  # the list of sources, one word each
"$python" "$root/bench/make_import_lists.py" "$players" "$list" "$xml" "$csv" $sources
"$python" -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED).write(sys.argv[2], 'players_list_foa.txt')" \
  "$zip" "$list"

mib_of() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f MiB", b / 1048576 }'; }
results=$work/results.txt
: >"$results"
# record <row> <key> <value>: one word a value (its blanks kept as 0x1F).
record() { printf '%s %s %s\n' "$1" "$2" "$(printf '%s' "$3" | tr ' \n' '\037\037')" >>"$results"; }
field() { echo "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }

# measure <row> <read bytes> <command...>: one run; its wall time, memory
# and output recorded under <row>, or the row marked failed with the
# command's first line of output. The status: 0 when it ran.
measure() {
  row=$1 bytes=$2
  shift 2
  line=$("$python" "$root/bench/measure_run.py" "$bytes" "$work/$row.out" "$@")
  if [ "$(field status "$line")" != 0 ]; then
    record "$row" failed "$(head -1 "$work/$row.out" | cut -c1-200)"
    return 1
  fi
  record "$row" ms "$(field ms "$line")"
  record "$row" anon_reading_kib "$(field anon_reading_kib "$line")"
  record "$row" anon_kib "$(field anon_kib "$line")"
}
# import_run <row> <input>: a run of tabrin-import, its index build's time
# taken from its summary and recorded apart.
import_run() {
  row=$1 input=$2
  measure "$row" "$(stat -c %s "$input")" "$import" --replace "$input" "$work/out" || return 1
  summary=$(grep '^tabrin-import: ' "$work/$row.out" | tail -1)
  index_s=$(echo "$summary" | sed -n 's/.*, the index \([0-9.]*\) s$/\1/p')
  read_s=$(echo "$summary" | sed -n 's/.*; \([0-9.]*\) s, the index [0-9.]* s$/\1/p')
  if [ -z "$index_s" ] || ! echo "$summary" | tr -d , | grep -q " $players players written"; then
    record "$row" failed "no summary of ${players} players: $(tail -1 "$work/$row.out" | cut -c1-160)"
    return 1
  fi
  record "$row" index_ms "$(awk -v s="$index_s" 'BEGIN { printf "%d", s * 1000 }')"
  record "$row" read_ms "$(awk -v s="$read_s" 'BEGIN { printf "%d", s * 1000 }')"
  record "$row" summary "$summary"
}
# repeat <n> <command...>: n runs, the rest left out after a failure.
repeat() {
  n=$1
  shift
  i=0
  while [ "$i" -lt "$n" ]; do
    "$@" || return 0
    i=$((i + 1))
  done
}

mkdir -p "$work/out"
# A first import, not counted, warms the page cache and the program. The
# table each import writes is the shape its floor writes (the XML's fields
# have widths of their own) and, the text's, the peers' too.
import_run text "$list" || true
: >"$results"
model="" xml_model=""
repeat "$runs" import_run text "$list"
if ! grep -q '^text failed' "$results"; then
  model=$work/model.dbf
  cp "$work/out/FIDEEN03.dbf" "$model"
fi
repeat "$runs" import_run xml "$xml"
if ! grep -q '^xml failed' "$results"; then
  xml_model=$work/xml_model.dbf
  cp "$work/out/FIDEEN03.dbf" "$xml_model"
fi
repeat "$runs" import_run zip "$zip"
# The index build alone, timed to the millisecond by the benchmark driver
# (the program's own build of the table the text import wrote), beside the
# tenths of the import's summary.
index_alone() {
  [ -n "$model" ] && [ -x "$driver" ] || {
    record index_alone failed "no table of the text import, or no $(basename "$driver")"
    return 1
  }
  mkdir -p "$work/index"
  cp "$model" "$work/index/FIDEEN03.dbf"
  line=$("$driver" build "$work/index" 2>&1 || true)
  s=$(field build_seconds "$line")
  if [ -z "$s" ]; then
    record index_alone failed "$(echo "$line" | head -1 | cut -c1-160)"
    return 1
  fi
  record index_alone ms "$(awk -v s="$s" 'BEGIN { printf "%d", s * 1000 }')"
  record index_alone anon_kib "$(field peak_anon_kib "$line")"
}
repeat "$runs" index_alone
rm -rf "$work/index"

if [ -n "$xml_model" ]; then
  repeat "$runs" measure floor_xml 0 "$floor" "$xml" "$xml_model" "$work/floor.dbf"
else
  record floor_xml failed "no table of the XML import to take its shape from"
fi
if [ -n "$model" ]; then
  repeat "$runs" measure floor_text 0 "$floor" "$list" "$model" "$work/floor.dbf"
  rm -f "$work/floor.dbf"

  # The CSV's types for GDAL: the widths of the import's own table.
  "$python" - "$model" "$csv" >"${csv%.csv}.csvt" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read(65536)
header_length = struct.unpack_from("<H", data, 8)[0]
fields = []
for at in range(32, header_length - 1, 32):
    if data[at] == 0x0D:
        break
    name, kind, width = data[at:at + 11].split(b"\0")[0].decode(), chr(data[at + 11]), data[at + 16]
    fields.append((name, "Integer(%d)" % width if kind == "N" else "String(%d)" % width))
if [n for n, _ in fields] != open(sys.argv[2]).readline().strip().split(","):
    sys.exit("import_bench.sh: the CSV's fields are not those of the imported table")
print(",".join(t for _, t in fields))
EOF
  if command -v ogr2ogr >/dev/null 2>&1; then
    ogr() {
      rm -rf "$work/ogr"
      measure ogr2ogr 0 ogr2ogr -f "ESRI Shapefile" -lco ENCODING=CP850 "$work/ogr" "$csv" || return 1
      dbf=$work/ogr/$(basename "${csv%.csv}").dbf
      if [ "$(stat -c %s "$dbf" 2>/dev/null || echo 0)" != "$(stat -c %s "$model")" ]; then
        record ogr2ogr failed "its table is not the size of the import's: $(stat -c %s "$dbf" 2>/dev/null || echo none) bytes"
        return 1
      fi
    }
    repeat "$runs" ogr
    rm -rf "$work/ogr"
  else
    record ogr2ogr failed "ogr2ogr is not installed (tools/ensure-deps.sh bench)"
  fi
  if "$python" -c "import dbf" 2>/dev/null; then
    pydbf() {
      rm -f "$work/pydbf.dbf"
      measure python3_dbf 0 "$python" "$root/bench/dbf_package_write.py" "$csv" "$model" "$work/pydbf.dbf"
    }
    repeat "$slow_runs" pydbf
    rm -f "$work/pydbf.dbf"
  else
    record python3_dbf failed "the python3-dbf package is not installed (tools/ensure-deps.sh bench)"
  fi
else
  for row in floor_text ogr2ogr python3_dbf; do
    record "$row" failed "no table of the text import to take its shape from"
  done
fi

shape() {  # shape <table>: its size and record length, as a reader of the bench wants them
  [ -n "$1" ] || { echo "none"; return; }
  "$python" -c "import struct, sys; d = open(sys.argv[1], 'rb').read(12); print('%.0f MiB, %d bytes a record' % (struct.unpack_from('<I', d, 4)[0] * struct.unpack_from('<H', d, 10)[0] / 1048576, struct.unpack_from('<H', d, 10)[0]))" "$1"
}
echo "(the list: $(mib_of "$list") of text, $(mib_of "$xml") of XML, $(mib_of "$zip") zipped;" \
  "the table from the text: $(shape "$model"); from the XML: $(shape "$xml_model"))"
awk -v runs="$runs" -v slow_runs="$slow_runs" '
  { v[$1, $2] = v[$1, $2] (v[$1, $2] == "" ? "" : " ") $3 }
  function sorted(row, key, out,   n, i, j, t) {
    n = split(v[row, key], out, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && out[j - 1] + 0 > out[j] + 0; j--) {
      t = out[j]; out[j] = out[j - 1]; out[j - 1] = t
    }
    return n
  }
  function median(row, key,   s, n) {
    n = sorted(row, key, s)
    if (n == 0) return ""
    return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
  }
  function least(row, key,   s, n) { n = sorted(row, key, s); return n ? s[1] : "" }
  function most(row, key,   s, n) { n = sorted(row, key, s); return n ? s[n] : "" }
  function secs(ms) { return ms == "" ? "-" : sprintf("%.3f", ms / 1000) }
  function mib(kib) { return kib == "" ? "-" : sprintf("%.1f", kib / 1024) }
  function failed(row) { return v[row, "failed"] != "" }
  # The import without its index build: each run less its own index time.
  function aside(row,   a, b, n, i) {
    n = split(v[row, "ms"], a, " ")
    split(v[row, "index_ms"], b, " ")
    for (i = 1; i <= n; i++) v[row, "aside"] = v[row, "aside"] (i > 1 ? " " : "") (a[i] - b[i])
  }
  function line(label, row, key, mem_key, note,   n, s) {
    if (failed(row)) {
      t = v[row, "failed"]
      gsub("\037", " ", t)
      printf "%-46s FAILED: %s\n", label, t
      return
    }
    n = sorted(row, key, s)
    if (n == 0) { printf "%-46s not run\n", label; return }
    printf "%-46s %8s %8s %8s %5d %11s  %s\n", label, secs(median(row, key)), secs(least(row, key)),
           secs(most(row, key)), n, mem_key == "" ? "" : mib(most(row, mem_key)), note
  }
  function target(label, a, b, bound,   r) {
    if (a == "" || b == "" || b + 0 == 0) { printf "  %-40s %8s  at most %-5s  not measured\n", label, "-", bound; return }
    r = a / b
    printf "  %-40s %8.3f  at most %-5s  %s\n", label, r, bound, r <= bound ? "inside" : "OUTSIDE"
  }
  function memory_target(label, row,   m) {
    if (failed(row)) { printf "  %-40s %8s  at most %-5s  not measured\n", label, "-", "64"; return }
    m = most(row, "anon_reading_kib") / 1024
    printf "  %-40s %8.1f  at most %-5s  %s\n", label, m, "64", m <= 64 ? "inside" : "OUTSIDE"
  }
  END {
    aside("text"); aside("xml"); aside("zip")
    printf "%-46s %8s %8s %8s %5s %11s\n", "seconds", "median", "min", "max", "runs", "anon MiB"
    line("tabrin-import, text, its index build aside", "text", "aside", "anon_reading_kib", "(anonymous memory while it reads the list)")
    line("  its index build (from its summary)", "text", "index_ms", "anon_kib", "(the whole run, index build included)")
    line("  reading and writing (its summary)", "text", "read_ms", "", "(the table not yet flushed)")
    line("  the index build alone (tabrin_bench_driver)", "index_alone", "ms", "anon_kib", "(the same builder, timed to the ms)")
    line("tabrin-import, XML, its index build aside", "xml", "aside", "anon_reading_kib", "")
    line("  its index build (from its summary)", "xml", "index_ms", "anon_kib", "")
    line("tabrin-import, zip, its index build aside", "zip", "aside", "anon_reading_kib", "")
    line("  its index build (from its summary)", "zip", "index_ms", "anon_kib", "")
    line("floor: the text read, the table written", "floor_text", "ms", "anon_kib", "")
    line("floor: the XML read, the table written", "floor_xml", "ms", "anon_kib", "")
    line("ogr2ogr: the CSV to a .dbf (gdal-bin)", "ogr2ogr", "ms", "anon_kib", "")
    line("python3-dbf: the CSV to a .dbf", "python3_dbf", "ms", "anon_kib",
         slow_runs < runs ? "(" slow_runs " run" (slow_runs > 1 ? "s" : "") ": it takes minutes)" : "")
    print "targets                                     ratio"
    tm = failed("text") ? "" : median("text", "aside")
    xm = failed("xml") ? "" : median("xml", "aside")
    target("text import / floor", tm, failed("floor_text") ? "" : median("floor_text", "ms"), 2)
    target("text import / ogr2ogr", tm, failed("ogr2ogr") ? "" : median("ogr2ogr", "ms"), 0.1)
    target("XML import / floor", xm, failed("floor_xml") ? "" : median("floor_xml", "ms"), 3)
    if (!failed("text") && !failed("python3_dbf") && median("python3_dbf", "ms") != "")
      printf "  %-40s %8.3f  (no target)\n", "text import / python3-dbf", tm / median("python3_dbf", "ms")
    if (!failed("zip") && !failed("floor_text"))
      printf "  %-40s %8.3f  (no target)\n", "zip import / text floor", median("zip", "aside") / median("floor_text", "ms")
    memory_target("anonymous MiB reading the text", "text")
    memory_target("anonymous MiB reading the XML", "xml")
    memory_target("anonymous MiB reading the zip", "zip")
    if (!failed("text")) { s = v["text", "summary"]; sub(" .*", "", s); gsub("\037", " ", s); print "(its summary: " s ")" }
  }' "$results"
echo "(load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
status=0
if grep -q '^[a-z_]* failed ' "$results"; then
  echo "import_bench.sh: a row failed (see FAILED above); its figures are not times" >&2
  status=1
fi
[ "${TABRIN_BENCH_KEEP:-0}" = 1 ] || rm -rf "$work"
exit "$status"
