#!/bin/sh
# The Windows half of `make test`: the unit tests of the Windows build
# (build/windows) run under Wine, then the end-to-end tests of the native
# debug build (build/debug) a second time against build/windows/tabrin.exe.
#
# Wine runs in a throwaway prefix (build/wineprefix, made anew each time),
# with its server kept running for the whole run so that each program
# starts in well under a second, without a display (no window may open: the
# system message box of an unrecoverable failure would wait for a click)
# and with WINEDEBUG=-all, so that Wine's own messages never reach a test's
# standard error.
#   tools/windows-tests.sh JOBS
set -eu
jobs="${1:-2}"
root="$(cd "$(dirname "$0")/.." && pwd)"
wine=""
for w in "$(command -v wine64 || true)" /usr/lib/wine/wine64 /usr/lib64/wine/wine64 \
         "$(command -v wine || true)"; do
  if [ -n "$w" ] && [ -x "$w" ]; then wine="$w"; break; fi
done
if [ -z "$wine" ]; then
  echo "windows-tests: wine64 not found (tools/ensure-deps.sh windows installs it)" >&2
  exit 1
fi
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver || echo wineserver)"

export WINEPREFIX="$root/build/wineprefix"
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
echo "windows-tests: making the Wine prefix $WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -p >/dev/null 2>&1 || true

cd "$root/build/windows"
ctest --output-on-failure -j "$jobs"

cd "$root"
cmake -S . -B build/debug -DTABRIN_WINDOWS_EXE="$root/build/windows/tabrin.exe" \
      -DTABRIN_WINE="$wine" -DTABRIN_WINEPREFIX="$WINEPREFIX" >/dev/null
cmake --build build/debug -j "$jobs"
cd build/debug
# Wine now and then stalls a program's start for good (seen about once in a
# few hundred starts, never on the native build): a test that fails under
# Wine gets one more run, so that the stall cannot fail the suite while a
# real fault, which fails twice, still does.
ctest --output-on-failure -j "$jobs" -L windows --repeat until-pass:2
