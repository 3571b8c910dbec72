#!/usr/bin/env bash
# Benchmark: the batch job over 64 generated 1600x1200 JPEGs with the worker
# limit at twice the processor count, against the same tool commands run by
# xargs -P with the same limit. Prints both times and the ratio job/baseline,
# and how close the job comes to the machine's limit: the tool's CPU time over
# all images run one at a time, divided by the processor count. The job is
# also timed with the tool limited to one thread of its own
# (MAGICK_THREAD_LIMIT=1 in its environment).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all TIRVO_NO_WEB=1 TIRVO_NO_STOP_BOX=1
"$root/scripts/wine-prefix.sh"
wineserver -p 120 >/dev/null 2>&1 || true
# Wine's server and services keep inherited output open; end them on the way out.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

work="$root/build/bench"
src="$work/src" tool="$work/tool"
count=64
limit=$((2 * $(nproc)))
mkdir -p "$src" "$tool"

if [[ $(ls "$src" | wc -l) -ne $count ]]; then
  rm -f "$src"/*
  convert -size 1600x1200 -seed 7 plasma:fractal -blur 0x1 "$work/base.png"
  for i in $(seq -w 1 $count); do
    convert "$work/base.png" -roll +$((10#$i * 23))+$((10#$i * 17)) -quality 92 "$src/img$i.jpg"
  done
fi

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Extracts the tool and its policy into $tool, untimed.
wine "$root/build/bench/convjob_bench.exe" "$(winpath "$src")" "$(winpath "$work/warm")" "$limit" "$(winpath "$tool")" >/dev/null
rm -rf "$work/warm"

run_job() {
  rm -rf "$work/job"
  local start end
  start=$(date +%s.%N)
  env ${JOB_ENV:-} wine "$root/build/bench/convjob_bench.exe" "$(winpath "$src")" "$(winpath "$work/job")" "$limit" "$(winpath "$tool")" >"$work/inner.txt"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }' 
}

run_baseline() {
  rm -rf "$work/base" && mkdir -p "$work/base"
  local start end
  start=$(date +%s.%N)
  for f in "$src"/*.jpg; do
    printf '%s\0%s\0' "$(winpath "$f")" "$(winpath "$work/base/$(basename "$f")")"
  done | xargs -0 -n 2 -P "$limit" sh -c 'wine "$0" "$1" -auto-orient -resize 800 -quality 75 "$2"' "$tool/magick_x64.exe"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }' 
}

# CPU seconds (user + kernel) of the tool over every image, one at a time, as
# Windows accounts them to the tool's processes.
run_serial_cpu() {
  rm -rf "$work/serial"
  wine "$root/build/bench/convjob_bench.exe" --cpu "$(winpath "$src")" "$(winpath "$work/serial")" "$(winpath "$tool")" \
    | tr -d '\r'
}

min() { awk -v x="$1" -v y="$2" 'BEGIN { print (x < y ? x : y) }'; }

best_job=999999 best_base=999999 best_one=999999
for round in 1 2 3; do
  b=$(run_baseline)
  j=$(run_job)
  inner=$(tr -d '\r' <"$work/inner.txt")
  o=$(JOB_ENV=MAGICK_THREAD_LIMIT=1 run_job)
  printf 'round %d: job %.2f s (%.2f s inside the program), tool limited to one thread %.2f s, baseline %.2f s\n' \
    "$round" "$j" "$inner" "$o" "$b"
  best_job=$(min "$j" "$best_job")
  best_one=$(min "$o" "$best_one")
  best_base=$(min "$b" "$best_base")
done
serial_start=$(date +%s.%N)
cpu=$(run_serial_cpu)
serial_wall=$(awk -v a="$serial_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
procs=$(nproc)

made_job=$(ls "$work/job" | wc -l) made_base=$(ls "$work/base" | wc -l)
if [[ $made_job -ne $count || $made_base -ne $count ]]; then
  echo "expected $count outputs each, got job $made_job and baseline $made_base" >&2
  exit 1
fi
printf 'images %d, worker limit %d\n' "$count" "$limit"
printf 'job %.2f s, xargs -P baseline %.2f s (best of 3)\n' "$best_job" "$best_base"
printf 'job with the tool limited to one thread: %.2f s (best of 3)\n' "$best_one"
awk -v j="$best_job" -v b="$best_base" 'BEGIN { printf "ratio job/baseline: %.3f\n", j / b }'
awk -v c="$cpu" -v w="$serial_wall" -v p="$procs" -v j="$best_job" 'BEGIN {
  printf "tool CPU time one at a time: %.2f s (wall %.2f s) over %d processors: limit %.2f s\n", c, w, p, c / p
  printf "ratio job/limit: %.3f\n", j / (c / p) }' 
