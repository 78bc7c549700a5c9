#!/bin/bash
# Instructions, counted by valgrind over every process a run starts, for
# quillon and the interpreter's txtwrite against the interpreter alone on
# the null page device (the floor), on a long manual page, a PDF made back
# into PostScript by pdftops (xyshow), a LaTeX document through dvips, a
# long enscript listing and an empty document. The machine's load does not
# move them. Then wall-clock medians of one font scaled 2000, 10,000 and
# 100,000 times, quillon against the interpreter alone.
# Usage: bench/instructions.sh [build-dir]   (needs valgrind, groff, enscript,
# poppler; latex and dvips for the LaTeX document)
# JOBS runs that many counts at once (default 4); RUNS, the wall-clock
# runs per figure (default 3).
set -euo pipefail
build=$(realpath "${1:-build}")
quillon=$build/quillon
src=$(cd "$(dirname "$(realpath "$0")")/.." && pwd)
jobs=${JOBS:-4}
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

man=$src/man/quillon.1
top=$(grep -n '^\.TH' "$man" | cut -d: -f1)
{ head -n "$top" "$man"; for _ in $(seq 1 40); do tail -n +"$((top + 1))" "$man"; done; } > "$work/manual.1"
groff -man -Tps "$work/manual.1" > "$work/manual.ps"
{ head -n "$top" "$man"; for _ in 1 2 3 4; do tail -n +"$((top + 1))" "$man"; done; } > "$work/short.1"
groff -man -Tps "$work/short.1" > "$work/short.ps"
ps2pdf "$work/short.ps" "$work/short.pdf"
pdftops "$work/short.pdf" "$work/pdftops.ps"
for i in $(seq 1 9000); do
  echo "Line $i of the benchmark: the quick brown fox jumps over the lazy dog, $((i * 7919 % 10007))."
done > "$work/book.txt"
enscript -q -B -f Times-Roman10 -o "$work/listing.ps" "$work/book.txt"
printf '%%!PS\n' > "$work/empty.ps"
docs=(manual pdftops listing empty)
if command -v latex > /dev/null && command -v dvips > /dev/null; then
  mkdir "$work/tex"
  cat > "$work/tex/tex.tex" <<'TEX'
\documentclass{article}
\begin{document}
\section{Streams} Text in \emph{several} fonts, with \textbf{bold}, $x^2 + y_i$,
ligatures like fine and fluffy, and accents: caf\'e na\"\i ve.
\[ \int_0^1 f(x)\,dx = \sum_{k} a_k \]
\newpage
\section{More} A second page of plain words, set in the same fonts as the first.
\end{document}
TEX
  (cd "$work/tex" && latex -interaction=batchmode tex.tex > /dev/null 2>&1 &&
   dvips -q -o ../latex.ps tex.dvi 2> /dev/null) && docs=(manual pdftops latex listing empty)
fi

# tool document -> the run's command
command_of() {
  case $1 in
    floor) echo "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage $work/$2.ps" ;;
    quillon) echo "$quillon $work/$2.ps" ;;
    txtwrite) echo "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=/dev/null $work/$2.ps" ;;
  esac
}
count() {  # tool document: writes the sum of every process's instructions
  local out=$work/$1.$2
  mkdir -p "$out.d"
  # shellcheck disable=SC2046
  valgrind --tool=cachegrind --cache-sim=no --trace-children=yes --cachegrind-out-file=/dev/null \
    --log-file="$out.d/%p" $(command_of "$1" "$2") > /dev/null 2>&1 < /dev/null || true
  cat "$out.d"/* | awk '/I +refs/ { gsub(",", "", $NF); s += $NF } END { printf "%d\n", s }' > "$out.ir"
}
export -f count command_of
export work quillon
for doc in "${docs[@]}"; do for tool in floor quillon txtwrite; do echo "$tool $doc"; done; done |
  xargs -P "$jobs" -L 1 bash -c 'count "$0" "$1"'

printf '%-9s %8s %12s %12s %12s %8s %9s\n' document pages floor quillon txtwrite '/floor' '/txtwrite'
for doc in "${docs[@]}"; do
  awk -v d="$doc" -v p="$(grep -c '^%%Page:' "$work/$doc.ps" || true)" \
      -v f="$(cat "$work/floor.$doc.ir")" -v q="$(cat "$work/quillon.$doc.ir")" \
      -v t="$(cat "$work/txtwrite.$doc.ir")" \
      'BEGIN { printf "%-9s %8d %12.0f %12.0f %12.0f %7.2fx %8.2fx\n", d, p, f, q, t, q / f, q / t }'
done

median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
wall() {  # command... -> seconds
  local start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1 || true
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { print e - s }'
}
printf '%-12s %9s %9s %8s\n' scalefonts gs quillon ratio
for n in 2000 10000 100000; do
  cat > "$work/scaled.ps" <<PS
%!PS
/Times-Roman findfont /f exch def
1 1 $n { f exch 1000 div 4 add scalefont setfont 72 72 moveto (a) show } for
showpage
PS
  g='' q=''
  for _ in $(seq 1 "$runs"); do
    g+="$(wall gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$work/scaled.ps") "
    q+="$(wall "$quillon" "$work/scaled.ps") "
  done
  awk -v n="$n" -v g="$(median "$g")" -v q="$(median "$q")" \
    'BEGIN { printf "%-12d %9.3f %9.3f %7.2fx\n", n, g, q, q / g }'
done
