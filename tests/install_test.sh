#!/bin/sh
# Installs into a scratch prefix and converts the sample from there, far
# from the build and source trees; then checks the Debian package.
set -eu
build=$1
src=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for f in bin/quillon bin/zemrik share/man/man1/quillon.1 share/man/man1/zemrik.1; do
  test -f "$scratch/usr/$f" || { echo "not installed: $f"; exit 1; }
done
cd "$scratch"
"$scratch/usr/bin/quillon" "$src/tests/data/sample.ps" > installed.txt
"$build/quillon" "$src/tests/data/sample.ps" > built.txt
test -s installed.txt || { echo "installed quillon wrote no text"; exit 1; }
cmp installed.txt built.txt
"$scratch/usr/bin/zemrik" basename Paper.PS > /dev/null
printf 'set zemrik=paper\032' | cmp - zemrik.bat

(cd "$build" && cpack -G DEB -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)
dpkg-deb -f "$deb" Depends | grep -q ghostscript || { echo "package does not depend on ghostscript"; exit 1; }
dpkg-deb -c "$deb" > contents.txt
for f in ./usr/bin/quillon ./usr/bin/zemrik ./usr/share/man/man1/quillon.1; do
  grep -q " $f" contents.txt || { echo "not packaged: $f"; exit 1; }
done
echo "install and package: ok"
