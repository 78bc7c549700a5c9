#!/bin/bash
# The report stream of the prelude in the work tree against that of the
# prelude at a git revision, byte for byte, together with what the job
# writes on standard error and its exit status: every fixture, the edge
# cases beside this script, and real documents made by groff, enscript,
# pdftops, dvips (outline and bitmap fonts), a2ps, paps and the
# interpreter's own PostScript writer.
# Usage: bench/same_stream.sh [revision] [build-dir]   (revision: HEAD)
# Prints one line for each document that differs; exits 1 if any does.
set -euo pipefail
rev=${1:-HEAD}
src=$(cd "$(dirname "$(realpath "$0")")/.." && pwd)
build=$(realpath "${2:-$src/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git -C "$src" show "$rev:preludes/ocr.ps" > "$work/old.ps"
cp "$src/preludes/ocr.ps" "$work/new.ps"
for angle in 270 90; do
  sed "s/@ANGLE@/$angle/g" "$src/preludes/rotate.ps" > "$work/rot$angle.ps"
done

docs=$work/docs
# name file [rotation prelude]
list=()
add() { list+=("$1|$2|${3:-}"); }

for ps in "$src"/tests/data/ps/*.ps; do
  name=$(basename "$ps" .ps)
  rot=
  if [ -f "${ps%.ps}.args" ]; then
    grep -qx -- -landscape "${ps%.ps}.args" && rot=$work/rot270.ps
    grep -qx -- -landscapeOther "${ps%.ps}.args" && rot=$work/rot90.ps
  fi
  add "$name" "$ps" "$rot"
done
add edge_cases "$src/bench/stream_cases.ps"
add edge_cases_landscape "$src/bench/stream_cases.ps" "$work/rot270.ps"

bash "$src/bench/real_docs.sh" "$docs"
for ps in "$docs"/*.ps; do
  [ -s "$ps" ] && add "$(basename "$ps" .ps)" "$ps"
done

run() {  # prelude doc rotation out
  local pre=("$1")
  [ -n "$3" ] && pre+=("$3")
  local status=0
  gs "@$build/quillon.gs" "${pre[@]}" -- "$2" 3> "$4.out" > /dev/null 2> "$4.err" < /dev/null || status=$?
  echo "$status" > "$4.status"
}

differ=0
count=0
for entry in "${list[@]}"; do
  IFS='|' read -r name file rot <<< "$entry"
  run "$work/old.ps" "$file" "$rot" "$work/a" &
  run "$work/new.ps" "$file" "$rot" "$work/b" &
  wait
  count=$((count + 1))
  # Error reports name the prelude file, which differs between the runs.
  sed -i "s|$work/[a-z]*\.ps|PRELUDE|g" "$work/a.err" "$work/b.err"
  for part in out err status; do
    if ! cmp -s "$work/a.$part" "$work/b.$part"; then
      echo "differs: $name ($part)"
      differ=1
    fi
  done
done
echo "$count documents compared against $rev"
exit "$differ"
