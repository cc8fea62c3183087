#!/bin/sh
# Builds the Debian package of a build tree with cpack, unpacks it into a
# scratch root (as dpkg would install it, without touching the system) and
# runs the programs from there; then installs the same build with
# `cmake --install` into a scratch prefix and looks at what it put where.
#
# usage: check_package.sh <build dir> <scratch dir> <version>
set -u
build=$1
scratch=$2
version=$3
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
rm -rf "$scratch"
mkdir -p "$scratch"

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
deb=$(ls "$scratch"/package/*.deb)
echo "built $deb"

[ "$(dpkg-deb -f "$deb" Package)" = tabrin ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
# Computed from the binaries, not written by hand: the C and C++ runtimes.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in *libc6*) ;; *) fail "no libc6 in Depends" ;; esac
case "$depends" in *libstdc++6*) ;; *) fail "no libstdc++6 in Depends" ;; esac

root=$scratch/root
dpkg-deb -x "$deb" "$root"
out=$("$root/usr/bin/tabrin" --version)
[ "$out" = "tabrin $version" ] || fail "installed tabrin --version printed '$out'"
empty=$scratch/empty
mkdir "$empty"
(cd "$empty" && "$root/usr/bin/tabrin" --help >/dev/null) || fail "installed tabrin --help failed"
[ -z "$(ls -A "$empty")" ] || fail "tabrin --help left files: $(ls -A "$empty")"
"$root/usr/bin/tabrin-sample" --help >/dev/null || fail "installed tabrin-sample --help failed"
out=$("$root/usr/bin/tabrin-import" --version)
[ "$out" = "tabrin-import $version" ] || fail "installed tabrin-import --version printed '$out'"
(cd "$empty" && "$root/usr/bin/tabrin-import" --help >/dev/null) || fail "installed tabrin-import --help failed"
[ -z "$(ls -A "$empty")" ] || fail "tabrin-import --help left files: $(ls -A "$empty")"
gzip -dc "$root/usr/share/man/man1/tabrin.1.gz" | grep -q "^\.TH TABRIN 1 .*\"tabrin $version\"" ||
  fail "no manual page with version $version"
gzip -dc "$root/usr/share/man/man1/tabrin-import.1.gz" |
  grep -q "^\.TH TABRIN-IMPORT 1 .*\"tabrin $version\"" || fail "no tabrin-import manual page with version $version"
[ -f "$root/usr/share/doc/tabrin/README.md" ] || fail "no README in share/doc/tabrin"
for program in tabrin tabrin-sample tabrin-import; do
  file -L "$root/usr/bin/$program" | grep -q ', stripped' || fail "packaged $program not stripped"
done

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || {
  cat "$scratch/install.log"
  fail "cmake --install failed"
}
for path in bin/tabrin bin/tabrin-sample bin/tabrin-import share/man/man1/tabrin.1.gz \
            share/man/man1/tabrin-import.1.gz share/doc/tabrin/README.md; do
  [ -f "$prefix/$path" ] || fail "cmake --install put no $path"
done
for program in tabrin tabrin-sample tabrin-import; do
  file -L "$prefix/bin/$program" | grep -q ', stripped' || fail "installed $program not stripped"
done
[ "$("$prefix/bin/tabrin" --version)" = "tabrin $version" ] || fail "cmake-installed tabrin --version"

# The pages are well-formed: groff warns about nothing in them.
for page in tabrin tabrin-import; do
  warnings=$(groff -man -ww -z -Tutf8 "$build/manual/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the manual page $page.1: $warnings"
done

[ "$failures" = 0 ] || exit 1
echo "package and install of tabrin $version checked"
