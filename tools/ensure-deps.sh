#!/bin/sh
# Installs the Debian packages that `make run` or `make test` needs, when they
# are missing: with apt-get when run as root, otherwise prints the command
# and stops.
#   tools/ensure-deps.sh run    compiler and CMake, and the importer's libraries:
#                               libarchive (zip) and expat (XML)
#   tools/ensure-deps.sh test   also GoogleTest, libvterm, pkg-config, python3-dbfread
#                               (an independent .dbf reader for the generator's test),
#                               and what the package test needs (as below, and groff)
#   tools/ensure-deps.sh package also dpkg-dev (dpkg-shlibdeps) and file, for cpack's
#                               Debian package with computed dependencies
#   tools/ensure-deps.sh format clang-format (make format, and the check in make test)
#   tools/ensure-deps.sh bench  also Google Benchmark and sqlite3 (the comparisons), and
#                               gdal-bin and python3-dbf (the importer's comparisons)
#   tools/ensure-deps.sh windows the mingw-w64 cross compiler, GoogleTest's sources,
#                               wine64 (make windows, and the Windows half of make test)
#                               and groff (the manual as plain text, for the zip)
set -eu
need="g++ cmake make ninja-build libarchive-dev libexpat1-dev"
if [ "${1:-run}" = test ]; then
  need="$need libgtest-dev pkg-config libvterm-dev python3 python3-dbfread clang-format"
  need="$need dpkg-dev file groff-base"
fi
if [ "${1:-run}" = package ]; then
  need="$need dpkg-dev file"
fi
if [ "${1:-run}" = format ]; then
  need="clang-format"
fi
if [ "${1:-run}" = bench ]; then
  need="$need libbenchmark-dev sqlite3 pkg-config libvterm-dev libgtest-dev python3 python3-dbfread"
  need="$need gdal-bin python3-dbf"
fi
if [ "${1:-run}" = windows ]; then
  need="cmake make ninja-build g++-mingw-w64-x86-64-posix googletest wine64 groff-base"
fi
missing=""
for p in $need; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends $missing || { apt-get update && apt-get install -y --no-install-recommends $missing; }
else
  echo "Missing Debian packages:$missing" >&2
  echo "Install them with:  sudo apt-get install -y$missing" >&2
  exit 1
fi
