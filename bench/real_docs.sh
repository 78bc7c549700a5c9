#!/bin/bash
# Makes the real documents that the comparisons run on, in directory $1:
# groff, enscript, pdftops, dvips (outline and bitmap fonts), a2ps, paps
# and the interpreter's own PostScript writer. A tool that is missing
# leaves its document out.
# Usage: bench/real_docs.sh DIR
set -euo pipefail
src=$(cd "$(dirname "$(realpath "$0")")/.." && pwd)
mkdir -p "$1"
cd "$1"
man=$src/man/quillon.1
top=$(grep -n '^\.TH' "$man" | cut -d: -f1)
{ head -n "$top" "$man"; for _ in 1 2 3 4 5 6; do tail -n +"$((top + 1))" "$man"; done; } > manual.1
groff -man -Tps manual.1 > groff.ps
groff -man -Tps -rHY=0 "$man" > groff_nohy.ps
ps2pdf groff.ps groff.pdf && pdftops groff.pdf pdftops.ps
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ps2write -sOutputFile=ps2write.ps groff.ps
for i in $(seq 1 600); do
  echo "Line $i of plain text, set by another tool: caf$(printf '\351') na$(printf '\357')ve ($((i * 37 % 101)))."
done > plain.txt
enscript -q -X latin1 -f Courier10 -o enscript.ps plain.txt
enscript -q -B -f Times-Roman10 -o enscript_times.ps plain.txt
enscript -q -2 -r -G -o enscript_2up.ps plain.txt
enscript -q -E -o enscript_code.ps "$src/driver/quillon.cc" 2> /dev/null || true
a2ps -q -o a2ps.ps plain.txt 2> /dev/null || true
paps plain.txt > paps.ps 2> /dev/null || true
if command -v latex > /dev/null && command -v dvips > /dev/null; then
  cat > tex.tex <<'EOF'
\documentclass{article}
\begin{document}
\section{Streams} Text in \emph{several} fonts, with \textbf{bold}, $x^2 + y_i$,
ligatures like fine and fluffy, and accents: caf\'e na\"\i ve.
\[ \int_0^1 f(x)\,dx = \sum_{k} a_k \]
\end{document}
EOF
  latex -interaction=batchmode tex.tex > /dev/null 2>&1 && dvips -q -o tex.ps tex.dvi 2> /dev/null || true
  # Bitmap fonts: Type 3 glyph procedures.
  dvips -q -Ppk -o tex_pk.ps tex.dvi 2> /dev/null || true
fi
