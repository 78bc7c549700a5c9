#!/bin/bash
# quillon against the interpreter alone on the null device (the floor) and
# against the interpreter's text extraction (txtwrite), in instructions
# counted by valgrind over every process of a run (the machine's load does
# not move them), with wall-clock medians of RUNS interleaved runs beside
# them (default 5). Then a PDF, groff's bash(1) through ps2pdf, in
# instructions over all processes, quillon against pdftotext and mutool draw
# -F txt. Then peak memory on PDFs of 10,000 and 100,000 one-line pages, the
# same three (bench/peak_memory.py says what it measures). Then many scaled copies of
# one font, by wall clock, quillon against the interpreter alone.
# Usage: bench/instructions.sh [build-dir]
#   (needs valgrind, groff, enscript, poppler, latex and dvips, python3, and
#   for the PDF parts apt-get install mupdf-tools; valgrind 3.19 cannot read
#   clang's DWARF 5, so build with -gdwarf-4 or without -g: cmake -S . -B
#   build-vg -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-gdwarf-4)
# PARTS the parts to run (default "ps pdf memory scaled"); PAGES the page
# counts of the memory part's PDFs (default "10000 100000").
# JOBS valgrind runs at once (default 4); SCALEFONTS the numbers of scaled
# fonts (default "2000 100000"); LIMIT the seconds a scaled-font run may take
# (default 300) before it is stopped and shown as "> LIMIT".
set -euo pipefail
build=$(realpath "${1:-build}")
quillon=$build/quillon
runs=${RUNS:-5}
jobs=${JOBS:-4}
limit=${LIMIT:-300}
parts=" ${PARTS:-ps pdf memory scaled} "
want() { [[ $parts == *" $1 "* ]]; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$(dirname "$(realpath "$0")")/..

# The documents: quillon(1) repeated to 83 pages, as groff sets it; the
# same to 8 pages through groff's PDF and pdftops (every character placed by
# xyshow); two pages of LaTeX through dvips; an enscript listing of 131
# pages; and a document with no page, which costs what a job costs.
man=$src/man/quillon.1
top=$(grep -n '^\.TH' "$man" | cut -d: -f1)
pages() {
  case $1 in
    *.pdf) pdfinfo "$1" | awk '/^Pages:/ { print $2 }' ;;
    *) grep -c '^%%Page:' "$1" ;;
  esac
}
# Writes out.ps or out.pdf: enough copies of the manual page for $1 pages.
manual() {
  local want=$1 device=$2 copies=1 got
  while :; do
    { head -n "$top" "$man"; for _ in $(seq 1 "$copies"); do tail -n +"$((top + 1))" "$man"; done; } > "$work/manual.1"
    groff -man -T"$device" "$work/manual.1" > "$work/out.$device"
    got=$(pages "$work/out.$device")
    [ "$got" -ge "$want" ] && return
    copies=$((copies * want / got > copies ? copies * want / got : copies + 1))
  done
}
if want ps; then
manual 83 ps && mv "$work/out.ps" "$work/manual.ps"
manual 8 pdf && pdftops "$work/out.pdf" "$work/pdftops.ps"

{
  printf '%s\n' '\documentclass{article}' '\begin{document}' '\section{Introduction}'
  for i in $(seq 1 14); do
    cat << EOF
Paragraph $i of the benchmark, in \emph{Computer Modern} with some \textbf{bold} words:
the quick brown fox jumps over the lazy dog, with the ligatures of office, flow and find.
\$x_{$i}^2 + y = \sqrt{z}\$ is set as mathematics. The second sentence carries the
paragraph on to a full line or two of justified text.

EOF
  done
  printf '%s\n' '\end{document}'
} > "$work/latex.tex"
(cd "$work" && latex -interaction=batchmode latex.tex > /dev/null && dvips -q -o latex.ps latex.dvi)

for i in $(seq 1 9000); do
  echo "Line $i of the benchmark: the quick brown fox jumps over the lazy dog, $((i * 7919 % 10007))."
done > "$work/listing.txt"
enscript -q -B -f Times-Roman10 -o "$work/listing.ps" "$work/listing.txt"
printf '%%!PS\n' > "$work/empty.ps"
docs=(manual pdftops latex listing empty)
else
docs=()
fi

# The PDF: groff's manual page of bash through ps2pdf, read by quillon, by
# pdftotext and by mutool's text device.
pdftools=()
if want pdf; then
  bashman=$(man -w bash 2> /dev/null || true)
  if [ -z "$bashman" ]; then
    echo "the PDF part is skipped: the manual page bash(1) is missing" >&2
  else
    case $bashman in *.gz) zcat "$bashman" ;; *) cat "$bashman" ;; esac |
      groff -man -Tps | ps2pdf - "$work/bash.pdf"
    pdftools=(quillon pdftotext)
    if command -v mutool > /dev/null; then pdftools+=(mutool); else echo "mutool missing (mupdf-tools)" >&2; fi
  fi
fi

# Runs tool $1 on file $2, under the command in the remaining words.
tools=(quillon floor txtwrite)
run() {
  local tool=$1 file=$2
  shift 2
  case $tool in
    quillon) "$@" "$quillon" "$file" ;;
    pdftotext) "$@" pdftotext "$file" /dev/null ;;
    mutool) "$@" mutool draw -F txt -o /dev/null "$file" ;;
    floor) "$@" gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$file" ;;
    txtwrite) "$@" gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=/dev/null "$file" ;;
  esac > /dev/null 2>&1 < /dev/null
}

# Instructions of every process of a run, summed over valgrind's files.
count() {
  local doc=$1 tool=$2 file=$3 out=$work/ir.$1.$2
  mkdir "$out"
  run "$tool" "$file" valgrind --trace-children=yes --tool=cachegrind --cache-sim=no \
      --cachegrind-out-file="$out/%p" || echo "$tool on $doc failed under valgrind" >&2
  cat "$out"/* | awk '/^summary:/ { n += $2 } END { print n }' > "$out.sum"
}
for doc in "${docs[@]}"; do
  for tool in "${tools[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    count "$doc" "$tool" "$work/$doc.ps" &
  done
done
for tool in "${pdftools[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  count bashpdf "$tool" "$work/bash.pdf" &
done
wait

seconds() { local start=$EPOCHREALTIME; "$@" || true; awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { print e - s }'; }
median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
declare -A times
for _ in $(seq 1 "$runs"); do
  for doc in "${docs[@]}"; do
    for tool in "${tools[@]}"; do times[$doc,$tool]+="$(seconds run "$tool" "$work/$doc.ps") "; done
  done
done

if want ps; then
printf 'instructions (millions, all processes) and wall-clock medians of %d runs (ms)\n' "$runs"
printf '%-14s | %-57s | %s\n' '' 'instructions, millions' 'wall clock, ms'
printf '%-8s %5s | %9s %9s %9s %7s %9s %9s | %8s %6s %8s %7s %9s\n' document pages \
  quillon floor txtwrite q/floor q/txtwrite txt/floor quillon floor txtwrite q/floor q/txtwrite
for doc in "${docs[@]}"; do
  awk -v doc="$doc" -v pages="$(pages "$work/$doc.ps")" \
      -v q="$(cat "$work/ir.$doc.quillon.sum")" -v f="$(cat "$work/ir.$doc.floor.sum")" \
      -v t="$(cat "$work/ir.$doc.txtwrite.sum")" -v wq="$(median "${times[$doc,quillon]}")" \
      -v wf="$(median "${times[$doc,floor]}")" -v wt="$(median "${times[$doc,txtwrite]}")" \
      'BEGIN { printf "%-8s %5d | %9.1f %9.1f %9.1f %7.2f %9.2f %9.2f | %8.1f %6.1f %8.1f %7.2f %9.2f\n",
                      doc, pages, q / 1e6, f / 1e6, t / 1e6, q / f, q / t, t / f,
                      wq * 1e3, wf * 1e3, wt * 1e3, wq / wf, wq / wt }'
done
fi

if [ ${#pdftools[@]} -gt 0 ]; then
  printf '\nPDF: groff bash(1) through ps2pdf, %d pages; instructions, millions, all processes\n' \
    "$(pages "$work/bash.pdf")"
  ir() { [ -s "$work/ir.bashpdf.$1.sum" ] && cat "$work/ir.bashpdf.$1.sum" || echo 0; }
  awk -v q="$(ir quillon)" -v p="$(ir pdftotext)" -v m="$(ir mutool)" \
      'function f(x) { return x ? sprintf("%.1f", x / 1e6) : "failed" }
       function r(x, y) { return x && y ? sprintf("%.2f", x / y) : "-" }
       BEGIN { printf "%9s %9s %9s %11s %8s\n", "quillon", "pdftotext", "mutool", "q/pdftotext", "q/mutool";
               printf "%9s %9s %9s %11s %8s\n", f(q), f(p), f(m), r(q, p), r(q, m) }'
fi

# Peak memory on a long PDF: one line on each page, one font and one content
# stream shared by all, so that what grows with the pages is the reader's.
if want memory; then
  printf '\npeak memory on PDFs of one-line pages, MiB (tree: sampled sum over all processes at once;\n'
  printf 'largest: the largest single process, exact); a bounded reader grows little with the pages\n'
  printf '%-8s %-10s %8s %8s %8s %6s\n' pages tool tree largest seconds status
  for npages in ${PAGES:-10000 100000}; do
    python3 "$src/bench/many_pages.py" "$work/many.pdf" "$npages"
    for tool in quillon pdftotext mutool; do
      case $tool in
        quillon) cmd=("$quillon" "$work/many.pdf") ;;
        pdftotext) cmd=(pdftotext "$work/many.pdf" /dev/null) ;;
        mutool) cmd=(mutool draw -F txt -o /dev/null "$work/many.pdf") ;;
      esac
      if ! command -v "${cmd[0]}" > /dev/null; then printf '%-8d %-10s %8s\n' "$npages" "$tool" missing; continue; fi
      read -r tree largest secs status < <(python3 "$src/bench/peak_memory.py" timeout "$limit" "${cmd[@]}")
      printf '%-8d %-10s %8.1f %8.1f %8.2f %6d\n' "$npages" "$tool" "$tree" "$largest" "$secs" "$status"
    done
  done
fi

# One font scaled N times, each copy set and used for one short string, on
# pages of 2400 strings. Runs of one count stop once they have taken LIMIT
# seconds between them; a run that alone takes longer is stopped there.
scaled() {
  cat << EOF
%!PS
/Times-Roman findfont
1 1 $1 {
  /i exch def
  dup i 1000 div 8 add scalefont setfont
  i 40 mod 12 mul 72 add 720 i 40 idiv 60 mod 11 mul sub moveto (ab) show
  i 2400 mod 0 eq { showpage } if
} for
pop showpage
EOF
}
want scaled || exit 0
printf '\none font scaled N times, wall-clock medians (s) of at most %d runs within %d s\n' "$runs" "$limit"
printf '%8s %10s %8s %7s %16s\n' fonts quillon gs q/gs 'quillon us/font'
for n in ${SCALEFONTS:-2000 100000}; do
  scaled "$n" > "$work/scaled.ps"
  declare -A wall=()
  for tool in quillon floor; do
    spent=0
    for _ in $(seq 1 "$runs"); do
      t=$(seconds run "$tool" "$work/scaled.ps" timeout "$limit")
      if awk -v t="$t" -v l="$limit" 'BEGIN { exit !(t >= l) }'; then wall[$tool]=">$limit"; break; fi
      wall[$tool]+="$t "
      spent=$(awk -v s="$spent" -v t="$t" 'BEGIN { print s + t }')
      awk -v s="$spent" -v l="$limit" 'BEGIN { exit !(s >= l) }' && break
    done
  done
  awk -v n="$n" -v q="$(median "${wall[quillon]}")" -v g="$(median "${wall[floor]}")" -v over="${wall[quillon]}" \
      'BEGIN { if (over ~ /^>/) printf "%8d %10s %8.3f %7s %16s\n", n, over, g, "-", "-";
               else printf "%8d %10.3f %8.3f %7.1f %16.1f\n", n, q, g, q / g, q / n * 1e6 }'
done
