#!/bin/sh
# The list importer's benchmark: a combined list of 2,000,000 players in the
# layout of players_list_foa.txt (made from real lines with fresh IDs,
# bench/make_import_lists.py), and its XML form, imported by tabrin-import,
# beside
#   - the floor: reading the list and writing a table of the same size, no
#     parsing (dd in 1 MiB blocks, in one timing, the table flushed to disk
#     as the import flushes its own);
#   - GDAL's ogr2ogr writing the same fields from a CSV of the same players
#     (Debian's gdal-bin);
#   - the python3-dbf package writing them from the CSV (on a tenth of the
#     players, scaled up: it writes a few ten thousand records a second).
# The import's own time is its whole run less the index build, which is
# timed on its own (tabrin_bench_driver build: the program's build of the
# same table). Memory: the most anonymous memory the import holds while it
# reads the list (text, XML, and the text zipped), sampled from /proc.
# Prints figures, ratios and the targets; asserts nothing.
#
#   bench/import_bench.sh <build dir>      (bench/run.sh calls it; TABRIN_BENCH_IMPORT=0
#                                          there leaves it out)
#
# Environment:
#   TABRIN_BENCH_IMPORT_PLAYERS  players in the list (default 2000000)
#   TABRIN_BENCH_DIR             scratch directory (default <build dir>/bench-data)
#   TABRIN_FIDE_LISTS            a folder of FIDE's lists: its rapid list of
#                                February 2014 gives the names (otherwise the
#                                committed January 2003 list)
set -eu

build=${1:-build/bench}
root=$(cd "$(dirname "$0")/.." && pwd)
import=$build/import/tabrin-import
driver=$build/bench/tabrin_bench_driver
players=${TABRIN_BENCH_IMPORT_PLAYERS:-2000000}
work=${TABRIN_BENCH_DIR:-$build/bench-data}/import
python=/usr/bin/python3
for tool in "$import" "$driver"; do
  [ -x "$tool" ] || { echo "import_bench.sh: $tool is not built" >&2; exit 1; }
done
mkdir -p "$work"
work=$(cd "$work" && pwd)

source=$root/import/lists/jan03frl.txt
for candidate in "${TABRIN_FIDE_LISTS:-}/rapid_feb14frl.txt" "$root/../shared/lists/rapid_feb14frl.txt" \
                 "$root/../../shared/lists/rapid_feb14frl.txt"; do
  if [ -f "$candidate" ]; then source=$candidate; break; fi
done

list=$work/players_list_foa.txt
xml=$work/players_list_foa.xml
csv=$work/players.csv
if [ "$(cat "$work/count" 2>/dev/null || true)" != "$players" ]; then
  echo "import bench: writing $players players (names from $(basename "$source"))"
  "$python" "$root/bench/make_import_lists.py" "$source" "$players" "$list" "$xml" "$csv"
  "$python" -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED).write(sys.argv[2], 'players_list_foa.txt')" \
    "$work/players_list.zip" "$list"
  echo "$players" > "$work/count"
fi

now_ms() { date +%s%N | cut -c1-13; }
# ms <command...>: the elapsed milliseconds of one run (output discarded).
ms() {
  t0=$(now_ms)
  "$@" >/dev/null 2>&1
  t1=$(now_ms)
  echo $((t1 - t0))
}
# best_ms <runs> <command...>
best_ms() {
  runs=$1; shift
  best=""
  i=0
  while [ $i -lt "$runs" ]; do
    s=$(ms "$@")
    if [ -z "$best" ] || [ "$s" -lt "$best" ]; then best=$s; fi
    i=$((i + 1))
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }
secs() { awk -v a="$1" 'BEGIN { printf "%.2f s", a / 1000 }'; }

out=$work/out
import_ms() {  # import_ms <list>: best of three whole runs
  best_ms 3 "$import" --replace "$1" "$out"
}
mkdir -p "$out"
rm -f "$out/FIDEEN03.dbf" "$out/FIDEEN03.ntx"
"$import" "$list" "$out"
text_ms=$(import_ms "$list")
table_bytes=$(stat -c %s "$out/FIDEEN03.dbf")
index_ms=$(for i in 1 2 3; do "$driver" build "$out" | sed -n 's/.*build_seconds=\([0-9.]*\).*/\1/p'; done |
  sort -n | head -1 | awk '{ printf "%d", $1 * 1000 }')
"$import" --replace "$list" "$out" >/dev/null  # its own index back
xml_ms=$(import_ms "$xml")
zip_ms=$(import_ms "$work/players_list.zip")

# The floor: the list read and a table of the same size written, in 1 MiB
# blocks, and put on disk as the import puts its table; nothing parsed.
floor() {
  dd if="$1" of=/dev/null bs=1M 2>/dev/null
  dd if=/dev/zero of="$work/floor.dbf" bs=1M count=$(((table_bytes + 1048575) / 1048576)) \
    conv=fdatasync 2>/dev/null
}
floor_text_ms=$(best_ms 3 floor "$list")
floor_xml_ms=$(best_ms 3 floor "$xml")
rm -f "$work/floor.dbf"

ogr_ms=""
if command -v ogr2ogr >/dev/null 2>&1; then
  ogr() { rm -rf "$work/ogr"; ogr2ogr -f "ESRI Shapefile" -lco ENCODING=CP850 "$work/ogr" "$csv"; }
  ogr_ms=$(ms ogr)
  rm -rf "$work/ogr"
else
  echo "(gdal-bin not installed: no ogr2ogr figure; tools/ensure-deps.sh bench installs it)"
fi
pydbf_ms=""
if "$python" -c "import dbf" 2>/dev/null; then
  tenth=$((players / 10))
  s=$(ms "$python" "$root/bench/dbf_package_write.py" "$csv" "$work/pydbf.dbf" "$tenth")
  pydbf_ms=$((s * 10))
  rm -f "$work/pydbf.dbf"
else
  echo "(python3-dbf not installed: no figure for it; tools/ensure-deps.sh bench installs it)"
fi

anon() {  # anon <list>: "<KiB while reading> <KiB overall>"
  "$python" "$root/bench/anon_peak.py" "$(stat -c %s "$1")" "$import" --replace "$1" "$out" 2>&1 >/dev/null |
    tail -1
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
anon_text=$(anon "$list")
anon_xml=$(anon "$xml")
anon_zip=$(anon "$work/players_list.zip")

text_read=$((text_ms - index_ms))
xml_read=$((xml_ms - index_ms))
zip_read=$((zip_ms - index_ms))
echo
echo "== tabrin-import: $players players, combined list with FOA ($(($(stat -c %s "$list") / 1048576)) MiB of text, $(($(stat -c %s "$xml") / 1048576)) MiB of XML)"
printf "  %-44s %10s\n" "text import, index build aside" "$(secs "$text_read")"
printf "  %-44s %10s\n" "XML import, index build aside" "$(secs "$xml_read")"
printf "  %-44s %10s\n" "zipped text import, index build aside" "$(secs "$zip_read")"
printf "  %-44s %10s\n" "index build on its own (the program's)" "$(secs "$index_ms")"
printf "  %-44s %10s\n" "floor: read the text, write the table" "$(secs "$floor_text_ms")"
printf "  %-44s %10s\n" "floor: read the XML, write the table" "$(secs "$floor_xml_ms")"
[ -n "$ogr_ms" ] && printf "  %-44s %10s\n" "ogr2ogr, CSV to .dbf (gdal-bin)" "$(secs "$ogr_ms")"
[ -n "$pydbf_ms" ] && printf "  %-44s %10s\n" "python3-dbf, CSV to .dbf (a tenth, x10)" "$(secs "$pydbf_ms")"
echo "  ratios (target):"
echo "    text / floor          $(ratio "$text_read" "$floor_text_ms")  (at most 2)"
[ -n "$ogr_ms" ] && echo "    text / ogr2ogr        $(ratio "$text_read" "$ogr_ms")  (at most 0.1)"
[ -n "$pydbf_ms" ] && echo "    text / python3-dbf    $(ratio "$text_read" "$pydbf_ms")"
echo "    XML / floor           $(ratio "$xml_read" "$floor_xml_ms")  (at most 3)"
echo "  anonymous memory while reading (target: at most 64 MiB), and over the whole run (index build included):"
echo "    text  $(mib "${anon_text% *}")   $(mib "${anon_text#* }")"
echo "    XML   $(mib "${anon_xml% *}")   $(mib "${anon_xml#* }")"
echo "    zip   $(mib "${anon_zip% *}")   $(mib "${anon_zip#* }")"
