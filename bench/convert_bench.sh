#!/bin/bash
# End-to-end speed: quillon on long documents against the interpreter alone
# on the null device with the converter's own options (the floor), against
# the interpreter's text extraction, and against a PDF round trip through
# ps2pdf and pdftotext. All runs are interleaved, document by document, and
# each figure is the median of RUNS runs (default 7).
# Usage: bench/convert_bench.sh [build-dir]   (needs enscript, groff, poppler)
# PRELUDE names the prelude that the build embeds, for the counts that run
# the interpreter directly (default: the work tree's).
# Per document: the ratios of quillon's time to each of the others, the
# strings reported (QS, QW and QD directives), and the prelude's own cost per string:
# (quillon - floor) / strings. INSTRUCTIONS=1 adds instruction counts
# (needs valgrind).
set -euo pipefail
build=$(realpath "${1:-build}")
quillon=$build/quillon
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

src=$(dirname "$(realpath "$0")")/..
prelude=${PRELUDE:-$build/preludes/ocr.ps}

# quillon(1) 65 times over, a justified manual page in several fonts with
# a save and restore on each of its pages (130 in this release); about 130
# pages of plain lines in one font; and the manual page through PDF and
# back, where every character is placed by xyshow.
man=$src/man/quillon.1
top=$(grep -n '^\.TH' "$man" | cut -d: -f1)
{ head -n "$top" "$man"; for _ in $(seq 1 65); do tail -n +"$((top + 1))" "$man"; done; } > "$work/manual.1"
groff -man -Tps "$work/manual.1" > "$work/manual.ps"
for i in $(seq 1 9000); do
  echo "Line $i of the benchmark: the quick brown fox jumps over the lazy dog, $((i * 7919 % 10007))."
done > "$work/book.txt"
enscript -q -B -f Times-Roman10 -o "$work/book.ps" "$work/book.txt"
ps2pdf "$work/manual.ps" "$work/pdftops.pdf"
pdftops "$work/pdftops.pdf" "$work/pdftops.ps"
docs=(manual book pdftops)

floor() { gs "@$build/quillon.gs" -- "$1"; }
ours() { "$quillon" "$1"; }
txtwrite() { gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- "$1"; }
roundtrip() { ps2pdf "$1" "$work/roundtrip.pdf" && pdftotext "$work/roundtrip.pdf" -; }
tools=(floor ours txtwrite roundtrip)

declare -A times
for _ in $(seq 1 "$runs"); do
  for doc in "${docs[@]}"; do
    for tool in "${tools[@]}"; do
      start=$EPOCHREALTIME
      "$tool" "$work/$doc.ps" > /dev/null 2>&1
      end=$EPOCHREALTIME
      times[$doc,$tool]+="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') "
    done
  done
done

median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

printf 'medians of %d interleaved runs; quillon against each, and the prelude per string\n' "$runs"
printf '%-8s %5s %8s %7s %9s %17s %10s\n' document pages strings floor txtwrite ps2pdf+pdftotext 'us/string'
for doc in "${docs[@]}"; do
  ps=$work/$doc.ps
  strings=$(gs "@$build/quillon.gs" "$prelude" -- "$ps" 3>&1 > /dev/null 2> /dev/null | grep -ac '^Q[SWD] ' || true)
  declare -A m
  for tool in "${tools[@]}"; do m[$tool]=$(median "${times[$doc,$tool]}"); done
  awk -v doc="$doc" -v pages="$(grep -c '^%%Page:' "$ps")" -v n="$strings" \
      -v f="${m[floor]}" -v o="${m[ours]}" -v t="${m[txtwrite]}" -v r="${m[roundtrip]}" \
      'BEGIN { printf "%-8s %5d %8d %7.2f %9.2f %17.2f %10.2f\n", doc, pages, n, o / f, o / t, o / r, (o - f) / n * 1e6 }'
done

# Wall times move with the machine's load; instructions do not. With
# INSTRUCTIONS=1, the interpreter's instructions with the prelude (writing
# the stream to /dev/null) against the floor's, counted by valgrind, and
# those of least_prelude.ps beside this script, which only writes the QS
# lines of show and xyshow: what any prelude that writes them pays.
if [ -n "${INSTRUCTIONS:-}" ]; then
  count() { valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" 2>&1 > /dev/null |
              awk '/I +refs/ { gsub(",", "", $NF); print $NF }'; }
  for doc in "${docs[@]}"; do
    count gs "@$build/quillon.gs" -- "$work/$doc.ps" > "$work/$doc.floor.ir" &
    count gs "@$build/quillon.gs" "$prelude" -- "$work/$doc.ps" 3> /dev/null > "$work/$doc.ours.ir" &
    count gs "@$build/quillon.gs" "$src/bench/least_prelude.ps" -- "$work/$doc.ps" 3> /dev/null > "$work/$doc.least.ir" &
  done
  wait
  printf 'instructions, prelude against floor:'
  for doc in "${docs[@]}"; do
    printf ' %s %.2f' "$doc" "$(awk -v a="$(cat "$work/$doc.ours.ir")" -v b="$(cat "$work/$doc.floor.ir")" 'BEGIN { print a / b }')"
  done
  echo
  printf 'instructions, least prelude against floor:'
  for doc in "${docs[@]}"; do
    printf ' %s %.2f' "$doc" "$(awk -v a="$(cat "$work/$doc.least.ir")" -v b="$(cat "$work/$doc.floor.ir")" 'BEGIN { print a / b }')"
  done
  echo
fi

# The reader alone on the stream the book gives, in MB/s.
gs "@$build/quillon.gs" "$prelude" -- "$work/book.ps" 3> "$work/book.qs" > /dev/null
printf 'report stream: %d bytes\n' "$(stat -c %s "$work/book.qs")"
READER_BENCH_STREAM="$work/book.qs" "$build/bench/reader_bench" --benchmark_filter=Recorded 2>/dev/null | tail -1
