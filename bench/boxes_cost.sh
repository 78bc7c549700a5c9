#!/bin/bash
# What -tsv and -json cost over the plain text, in instructions counted by
# valgrind: in quillon's own process, which holds the reader and every
# output form (the interpreter and the PDF reader, its children, do the same
# work whatever the form), and over every process of the run. The documents:
# quillon(1) repeated to about 80 pages as groff sets it, as PostScript and
# as PDF, and a 130-page enscript listing.
# Usage: bench/boxes_cost.sh [build-dir]
#   (needs valgrind, groff and enscript; build with -gdwarf-4 or without -g,
#   as bench/instructions.sh says)
set -euo pipefail
build=$(realpath "${1:-build}")
quillon=$build/quillon
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$(dirname "$(realpath "$0")")/..

man=$src/man/quillon.1
top=$(grep -n '^\.TH' "$man" | cut -d: -f1)
{ head -n "$top" "$man"; for _ in $(seq 1 8); do tail -n +"$((top + 1))" "$man"; done; } > "$work/manual.1"
groff -man -Tps "$work/manual.1" > "$work/manual.ps"
groff -man -Tpdf "$work/manual.1" > "$work/manual.pdf"
for i in $(seq 1 9000); do
  echo "Line $i of the benchmark: the quick brown fox jumps over the lazy dog, $((i * 7919 % 10007))."
done > "$work/listing.txt"
enscript -q -B -f Times-Roman10 -o "$work/listing.ps" "$work/listing.txt"

# Instructions of one run: $1 yes for every process, no for quillon's own.
count() {
  local children=$1 out=$work/cg
  shift
  rm -f "$out".*
  valgrind --tool=callgrind --trace-children="$children" --callgrind-out-file="$out.%p" \
    "$quillon" -utf8 "$@" > /dev/null 2> "$work/vg.err" || true
  cat "$out".* | awk '/^summary:/ { n += $2 } END { print n }'
}

printf '%-12s %-9s %16s %16s %16s %7s %7s\n' document processes text tsv json tsv/text json/text
for doc in manual.ps manual.pdf listing.ps; do
  for children in no yes; do
    text=$(count "$children" "$work/$doc")
    tsv=$(count "$children" -tsv "$work/$doc")
    json=$(count "$children" -json "$work/$doc")
    printf '%-12s %-9s %16s %16s %16s %7.3f %7.3f\n' "$doc" \
      "$([ "$children" = yes ] && echo all || echo quillon)" "$text" "$tsv" "$json" \
      "$(echo "$tsv / $text" | bc -l)" "$(echo "$json / $text" | bc -l)"
  done
done
