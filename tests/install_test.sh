#!/bin/sh
# Installs into a scratch prefix and converts the sample from there, far
# from the build and source trees, and from a lone copy of the binary; then
# builds the Debian package and checks it, with lintian where there is one.
set -eu
build=$1
src=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for f in bin/quillon bin/zemrik share/man/man1/quillon.1.gz share/man/man1/zemrik.1.gz \
         share/doc/quillon/copyright share/doc/quillon/changelog.gz; do
  test -f "$scratch/usr/$f" || { echo "not installed: $f"; exit 1; }
done
cd "$scratch"
"$scratch/usr/bin/quillon" "$src/tests/data/sample.ps" > installed.txt
# and finds its PDF reader where it is installed.
"$scratch/usr/bin/quillon" "$src/tests/data/pdf/cid_truetype.pdf" | grep -q 'Read through its fonts' ||
  { echo "installed quillon does not read a PDF"; exit 1; }
"$build/quillon" "$src/tests/data/sample.ps" > built.txt
test -s installed.txt || { echo "installed quillon wrote no text"; exit 1; }
cmp installed.txt built.txt
# The interpreter's options are built in: a copy alone converts.
mkdir lone
cp "$build/quillon" lone/x
lone/x "$src/tests/data/sample.ps" | cmp - built.txt || { echo "a copied binary does not convert"; exit 1; }
# Without its PDF reader a PDF fails, saying why, and the PostScript after it converts.
status=0
lone/x "$src/tests/data/pdf/cid_truetype.pdf" "$src/tests/data/sample.ps" > lone.txt 2> lone.err || status=$?
[ "$status" = 1 ] && cmp -s lone.txt built.txt && grep -q 'quillon-pdf is not installed beside quillon' lone.err ||
  { echo "a copied binary without its PDF reader: status $status, $(cat lone.err)"; exit 1; }
"$scratch/usr/bin/zemrik" basename Paper.PS > /dev/null
printf 'set zemrik=paper\032' | cmp - zemrik.bat
gzip -dc "$scratch/usr/share/man/man1/quillon.1.gz" | grep -q '^\.TH QUILLON 1' || { echo "quillon(1) is not the manual"; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/pkg" > "$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/pkg/*.deb)
dpkg-deb -f "$deb" Depends | grep -q ghostscript || { echo "package does not depend on ghostscript"; exit 1; }
dpkg-deb -c "$deb" > contents.txt
for f in ./usr/bin/quillon ./usr/bin/zemrik ./usr/share/man/man1/quillon.1.gz ./usr/share/doc/quillon/copyright; do
  grep -q " $f\$" contents.txt || { echo "not packaged: $f"; exit 1; }
done
if command -v lintian > /dev/null; then
  # Errors and warnings fail; lintian's informational notes do not.
  lintian --no-tag-display-limit "$deb" > lintian.txt 2>&1 || true
  if grep -E '^[EW]: ' lintian.txt; then echo "lintian finds fault with the package"; exit 1; fi
else
  echo "lintian is not installed: the package is not checked by it"
fi
echo "install and package: ok"
