#!/bin/bash
# A batch of documents on 1, 2, 4 and all cores under GNU parallel, one
# converter run per document: documents per second, speed-up over one core,
# and the peak memory of one worker; ps2ascii under the same parallel.
# Each figure is the best of a few runs, the converters taking turns, since
# the rest of the machine takes cores too; its load is shown beside.
# Usage: bench/archive_bench.sh [build-dir [documents [pages [runs]]]]
#        (needs parallel and enscript; time as /usr/bin/time)
set -euo pipefail
build=${1:-build}
count=${2:-200}
pages=${3:-4}
runs=${4:-3}
quillon=$(realpath "$build/quillon")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Documents of a few pages each, every one with its own text.
mkdir "$work/docs"
for d in $(seq 1 "$count"); do
  for i in $(seq 1 $((pages * 62))); do
    echo "Document $d, line $i: the quick brown fox jumps over the lazy dog, $(((d * 1000 + i) * 7919 % 10007))."
  done > "$work/line.txt"
  enscript -q -B -f Times-Roman10 -o "$work/docs/doc $d.ps" "$work/line.txt"
done
got=$(grep -c '^%%Page:' "$work/docs/doc 1.ps")

cores=$(nproc)
jobs=(1 2 4)
[ "$cores" -gt 4 ] && jobs+=("$cores")

# run CONVERTER JOBS: the whole batch, timed with all its processes. Each
# job leaves its peak resident size in kB (the largest process of the
# worker, that is the interpreter) in NAME.mem. Sets wall (s), cpu (s of
# the batch's processes) and others (cores that the rest of the machine
# kept busy meanwhile, from /proc/stat).
busy() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9 }' /proc/stat; }
run() {
  rm -rf "$work/out"
  mkdir "$work/out"
  local before after user sys
  before=$(busy)
  find "$work/docs" -name '*.ps' -print0 |
    /usr/bin/time -f '%e %U %S' -o "$work/time" parallel -0 -j "$2" --halt now,fail=1 \
      "/usr/bin/time -f %M -o $work/out/{/.}.mem $1 {} > $work/out/{/.}.txt"
  after=$(busy)
  read -r wall user sys < "$work/time"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
  others=$(awk -v b="$before" -v a="$after" -v hz="$(getconf CLK_TCK)" -v c="$cpu" -v w="$wall" \
    'BEGIN { o = ((a - b) / hz - c) / w; print o < 0 ? 0 : o }')
}
peak_mb() { cat "$work"/out/*.mem | sort -n | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }

printf '%d documents of %d pages, %d cores (nproc), best of %d runs\n' "$count" "$got" "$cores" "$runs"
printf '%-9s %4s %7s %8s %8s %9s %11s %8s %12s\n' converter jobs docs/s speed-up "of ideal" "of free" "CPU ms/doc" "peak MB" "others' load"
declare -A best
for j in "${jobs[@]}"; do
  for _ in $(seq 1 "$runs"); do
    for converter in "$quillon" ps2ascii; do
      run "$converter" "$j"
      rate=$(awk -v n="$count" -v t="$wall" 'BEGIN { print n / t }')
      key="$(basename "$converter") $j"
      if [ -z "${best[$key]:-}" ] || awk -v r="$rate" -v b="${best[$key]%% *}" 'BEGIN { exit !(r > b) }'; then
        best[$key]="$rate $(awk -v c="$cpu" -v n="$count" 'BEGIN { print 1000 * c / n }') $(peak_mb) $others"
      fi
    done
  done
done
for name in quillon ps2ascii; do
  base=${best[$name 1]%% *}
  for j in "${jobs[@]}"; do
    read -r rate cpu_ms peak load <<< "${best[$name $j]}"
    # "of free": against the cores that the others left, at most the jobs.
    printf '%-9s %4d %7.1f %8.2f %7.0f%% %8.0f%% %11.0f %8s %12.1f\n' "$name" "$j" "$rate" \
      "$(awk -v r="$rate" -v b="$base" 'BEGIN { print r / b }')" \
      "$(awk -v r="$rate" -v b="$base" -v j="$j" 'BEGIN { print 100 * r / b / j }')" \
      "$(awk -v r="$rate" -v b="$base" -v j="$j" -v c="$cores" -v o="$load" \
        'BEGIN { f = c - o; if (f > j) f = j; if (f < 1) f = 1; print 100 * r / b / f }')" \
      "$cpu_ms" "$peak" "$load"
  done
done
