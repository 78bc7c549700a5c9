#!/bin/bash
# The report stream of the prelude that the build assembles against that of
# the prelude at a git revision, byte for byte, together with what the job
# writes on standard error and its exit status: every fixture, the edge
# cases beside this script, and real documents made by groff, enscript,
# pdftops, dvips (outline and bitmap fonts), a2ps, paps and the
# interpreter's own PostScript writer. A revision whose QF lines lack the
# font's space code is compared with that field taken out of the others.
# Usage: bench/same_stream.sh [revision] [build-dir]   (revision: HEAD)
# Prints one line for each document that differs; exits 1 if any does.
set -euo pipefail
rev=${1:-HEAD}
src=$(cd "$(dirname "$(realpath "$0")")/.." && pwd)
build=$(realpath "${2:-$src/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The revision's prelude, assembled by its own build where it has one that
# writes the joined prelude; before that it was one file, which the
# contract, when there was one, opened.
mkdir "$work/old-src"
git -C "$src" archive "$rev" | tar -x -C "$work/old-src"
if grep -q 'add_custom_target(preludes' "$work/old-src/CMakeLists.txt" 2> /dev/null &&
   cmake -S "$work/old-src" -B "$work/old-build" -G Ninja -DQUILLON_TESTS=OFF > /dev/null 2>&1 &&
   cmake --build "$work/old-build" --target preludes > /dev/null 2>&1 &&
   [ -s "$work/old-build/preludes/ocr.ps" ]; then
  cp "$work/old-build/preludes/ocr.ps" "$work/old.ps"
else
  : > "$work/old.ps"
  if [ -f "$work/old-src/preludes/contract.txt" ]; then
    cmake -DIN="$work/old-src/preludes/contract.txt" -DHEADER="$work/contract.h" \
          -DPS="$work/contract.ps" -P "$work/old-src/cmake/contract.cmake"
    cat "$work/contract.ps" > "$work/old.ps"
  fi
  cat "$work/old-src/preludes/ocr.ps" >> "$work/old.ps"
fi
cmake --build "$build" --target preludes > /dev/null
cp "$build/preludes/ocr.ps" "$work/new.ps"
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
  # QF n x y x' y' e m gained the space code s.
  if grep -Eq '^QF( -?[0-9]+){7} $' "$work/a.out"; then
    sed -i -E 's/^(QF( -?[0-9]+){7}) -?[0-9]+ $/\1 /' "$work/b.out"
  fi
  for part in out err status; do
    if ! cmp -s "$work/a.$part" "$work/b.$part"; then
      echo "differs: $name ($part)"
      differ=1
    fi
  done
done
echo "$count documents compared against $rev"
exit "$differ"
