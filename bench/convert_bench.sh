#!/bin/bash
# End-to-end speed: quillon on a long document against the interpreter
# alone on the null device (the floor) and against its own text extraction.
# Usage: bench/convert_bench.sh [build-dir]   (needs enscript and groff)
set -euo pipefail
build=${1:-build}
quillon=$(realpath "$build/quillon")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

src=$(dirname "$(realpath "$0")")/..

# About 130 pages of plain lines in one font, and about 100 pages of a
# justified manual page in several fonts.
for i in $(seq 1 9000); do
  echo "Line $i of the benchmark: the quick brown fox jumps over the lazy dog, $((i * 7919 % 10007))."
done > "$work/book.txt"
enscript -q -B -f Times-Roman10 -o "$work/book.ps" "$work/book.txt"
man=$src/man/quillon.1
top=$(grep -n '^\.TH' "$man" | cut -d: -f1)
{ head -n "$top" "$man"; for _ in $(seq 1 65); do tail -n +"$((top + 1))" "$man"; done; } > "$work/manual.1"
groff -man -Tps "$work/manual.1" > "$work/manual.ps"

best() {  # best wall time of three runs, in seconds
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }

for doc in book manual; do
  ps=$work/$doc.ps
  floor=$(best gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage -r72 "$ps")
  ours=$(best "$quillon" "$ps")
  txtwrite=$(best gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- "$ps")
  printf '%s: %d pages, %d bytes of PostScript\n' "$doc" "$(grep -c '^%%Page:' "$ps")" "$(stat -c %s "$ps")"
  printf '  gs nullpage (floor)   %6.3f s\n' "$floor"
  printf '  quillon               %6.3f s   %.2f x floor\n' "$ours" "$(ratio "$ours" "$floor")"
  printf '  gs txtwrite           %6.3f s   quillon takes %.2f of its time\n' "$txtwrite" "$(ratio "$ours" "$txtwrite")"
  if command -v ps2ascii > /dev/null; then
    ps2ascii=$(best ps2ascii "$ps")
    printf '  ps2ascii              %6.3f s   quillon takes %.2f of its time\n' "$ps2ascii" "$(ratio "$ours" "$ps2ascii")"
  fi
done

# The reader alone on the stream this document gives, in MB/s.
gs "@$(dirname "$quillon")/quillon.gs" "$src/preludes/ocr.ps" -- "$work/book.ps" 3> "$work/book.qs" > /dev/null
printf 'report stream: %d bytes\n' "$(stat -c %s "$work/book.qs")"
READER_BENCH_STREAM="$work/book.qs" "$build/bench/reader_bench" --benchmark_filter=Recorded 2>/dev/null | tail -1
