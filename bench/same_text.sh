#!/bin/bash
# What two quillon binaries write, byte for byte, with their exit statuses,
# in ISO Latin-1 and in UTF-8: every fixture (with its .args), the pending
# fixtures, the sample,
# the edge cases beside this script and the real documents of
# bench/real_docs.sh. Each binary runs with the response file of its own
# build.
# Usage: bench/same_text.sh OLD-QUILLON NEW-QUILLON [DIR]...
# (each DIR adds the documents below it, such as bench/corpus.py --keep DIR)
# Prints one line for each run that differs; exits 1 if any does.
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
src=$(cd "$(dirname "$(realpath "$0")")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$src/bench/real_docs.sh" "$work/docs"
docs=("$src"/tests/data/ps/*.ps "$src"/tests/data/pending/*.ps "$src/tests/data/sample.ps"
      "$src/bench/stream_cases.ps")
for ps in "$work"/docs/*.ps; do
  [ -s "$ps" ] && docs+=("$ps")
done
for dir in "${@:3}"; do
  while IFS= read -r -d '' ps; do docs+=("$ps"); done < <(find "$dir" -name '*.ps' -size +0 -print0 | sort -z)
done

run() {  # binary out options... document
  local bin=$1 out=$2
  shift 2
  local status=0
  "$bin" "$@" > "$out.out" 2> /dev/null < /dev/null || status=$?
  echo "$status" > "$out.status"
}

# Documents whose pages turn are also read under both landscape options.
runs=()
for ps in "${docs[@]}"; do
  opts=
  [ -f "${ps%.ps}.args" ] && opts=$(tr '\n' ' ' < "${ps%.ps}.args")
  runs+=("$ps|$opts")
  case $(basename "$ps") in
    rot_*|figure*|stream_cases.ps|enscript_2up.ps) runs+=("$ps|-landscape" "$ps|-landscapeOther") ;;
  esac
done

differ=0
count=0
for run in "${runs[@]}"; do
  ps=${run%%|*}
  read -r -a opts <<< "${run#*|}"
  for charset in -latin1 -utf8; do
    run "$old" "$work/a" "${opts[@]}" "$charset" "$ps" &
    run "$new" "$work/b" "${opts[@]}" "$charset" "$ps" &
    wait
    count=$((count + 1))
    for part in out status; do
      if ! cmp -s "$work/a.$part" "$work/b.$part"; then
        echo "differs: $(basename "$ps") ${opts[*]} $charset ($part)"
        differ=1
      fi
    done
  done
done
echo "$count runs compared"
exit "$differ"
