#!/bin/bash
# What one painted string costs the interpreter with the reporting prelude
# and without it, in instructions counted by valgrind: for each painting
# operator, and for strings that switch between fonts, the difference
# between N strings and none, divided by N, and the cost of a page that
# restores and sets five fonts anew.
# Usage: bench/string_costs.sh [build-dir]   (N: strings a run, default 20000)
set -euo pipefail
build=$(realpath "${1:-build}")
n=${N:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t options < <(grep -v '^#' "$build/quillon.gs")

# name|setup|painting, one string of it a loop turn
cases=(
  "show||72 400 moveto (Hello world) show"
  "widthshow||72 400 moveto 0.5 0 32 (Hello world) widthshow"
  "ashow||72 400 moveto 1 0 (Hello world) ashow"
  "awidthshow||72 400 moveto 0.5 0 32 1 0 (Hello world) awidthshow"
  "xshow||72 400 moveto (Hello worl) [6 6 6 6 6 6 6 6 6 6] xshow"
  "xyshow||72 400 moveto (Hello worl) [6 0 6 0 6 0 6 0 6 0 6 0 6 0 6 0 6 0 6 0] xyshow"
  "two fonts|/a /Times-Roman findfont 10 scalefont def /b /Times-Italic findfont 10 scalefont def|a setfont 72 400 moveto (Hello) show b setfont (world) show"
  "three fonts|/a /Times-Roman findfont 10 scalefont def /b /Times-Italic findfont 10 scalefont def /c /Times-Bold findfont 10 scalefont def|a setfont 72 400 moveto (Hel) show b setfont (lo) show c setfont (world) show"
)
doc() {  # setup painting count
  printf '%%!PS\n/Times-Roman findfont 10 scalefont setfont\n%s\n1 1 %d { pop %s } for\nshowpage\n' "$1" "$3" "$2"
}
page() {  # count: pages that restore and set five fonts, a string in each
  printf '%%!PS\n1 1 %d { pop save\n' "$1"
  for f in Times-Roman Times-Bold Times-Italic Courier Helvetica; do
    printf '/%s findfont 10 scalefont setfont 72 400 moveto (Hello world) show\n' "$f"
  done
  printf 'restore showpage } for\n'
}
# The interpreter alone runs as the floor of bench/instructions.sh does: the
# response file's -dNOOUTERSAVE and -dNOGC hold only with the prelude.
count() {  # file [prelude]
  local out
  if [ $# -gt 1 ]; then
    out=$(valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
          gs "${options[@]}" "$2" "$1" 3> /dev/null 2>&1 < /dev/null)
  else
    out=$(valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
          gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$1" 2>&1 < /dev/null)
  fi
  grep 'I *refs' <<< "$out" | tr -d ', ' | cut -d: -f2
}
each() {  # name file0 fileN runs
  local a b c d
  a=$(count "$2" "$build/preludes/ocr.ps"); b=$(count "$3" "$build/preludes/ocr.ps")
  c=$(count "$2"); d=$(count "$3")
  printf '%-12s %12d %12d\n' "$1" $(((b - a) / $4)) $(((d - c) / $4))
}
printf 'instructions per string (per page for "restoring page")\n'
printf '%-12s %12s %12s\n' case prelude interpreter
for c in "${cases[@]}"; do
  IFS='|' read -r name setup painting <<< "$c"
  doc "$setup" "$painting" 0 > "$work/0.ps"
  doc "$setup" "$painting" "$n" > "$work/n.ps"
  turns=1
  case $name in two*) turns=2 ;; three*) turns=3 ;; esac
  each "$name" "$work/0.ps" "$work/n.ps" $((n * turns))
done
page 0 > "$work/0.ps"
page 200 > "$work/n.ps"
each "restoring page" "$work/0.ps" "$work/n.ps" 200
