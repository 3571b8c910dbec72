#!/usr/bin/env bash
# Benchmark: the batch job (JPG at width 800, quality 75, worker limit twice
# the processor count) over three sets of images, each against
# - the ideal: as many tool runs at once as processors, each converting its
#   share of the images with the job's arguments in as few runs as the
#   command line allows;
# - xargs -P with the job's limit, one tool run per image.
# Sets: 64 photos of 1600x1200 (JPEG); 1,000 small PNGs of 320x200; a mixed
# set like real photos, a few large (5120x2880, 4096x4096) among many small
# (400x225 up to 1920x1080), as JPEG, PNG and WebP.
# Prints the times (best of the rounds) and the ratios job/ideal and
# job/xargs for each set.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all TIRVO_NO_WEB=1 TIRVO_NO_STOP_BOX=1
"$root/scripts/wine-prefix.sh"
wineserver -p 120 >/dev/null 2>&1 || true
# Wine's server and services keep inherited output open; end them on the way out.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

work="$root/build/bench/convjob"
tool="$work/tool"
procs=$(nproc)
limit=$((2 * procs))
rounds="${ROUNDS:-2}"
mkdir -p "$tool"

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Makes a set once: $1 its folder, $2 the count of files it should hold, the
# rest the command that fills it.
make_set() {
  local dir="$1" count="$2"
  shift 2
  if [[ -d "$dir" && $(ls "$dir" | wc -l) -eq $count ]]; then return; fi
  rm -rf "$dir" && mkdir -p "$dir"
  "$@" "$dir"
  [[ $(ls "$dir" | wc -l) -eq $count ]] || { echo "set $dir: expected $count files" >&2; exit 1; }
}

fill_photos() {
  convert -size 1600x1200 -seed 7 plasma:fractal -blur 0x1 "$work/base.png"
  for i in $(seq -w 1 64); do
    convert "$work/base.png" -roll +$((10#$i * 23))+$((10#$i * 17)) -quality 92 "$1/img$i.jpg"
  done
}

fill_small() {
  convert -size 320x200 -seed 3 plasma:fractal "$work/small.png"
  for i in $(seq -w 1 1000); do
    convert "$work/small.png" -roll +$((10#$i * 7))+$((10#$i * 3)) "$1/s$i.png"
  done
}

fill_mixed() {
  convert -size 1280x720 -seed 11 plasma:fractal -blur 0x1 "$work/mixbase.png"
  local sizes=(400x225 640x360 800x600 1024x768 1280x720 1366x768 1600x900 1920x1080)
  local exts=(jpg png webp)
  for i in $(seq 1 80); do
    local size=${sizes[$((i % ${#sizes[@]}))]} ext=${exts[$((i % 3))]}
    convert "$work/mixbase.png" -roll +$((i * 13))+$((i * 5)) -resize "$size!" -quality 90 "$1/m$(printf %03d "$i").$ext"
  done
  for i in 1 2 3 4 5 6; do
    convert "$work/mixbase.png" -roll +$((i * 29))+0 -resize 5120x2880! -quality 90 "$1/big$i.jpg"
  done
  convert "$work/mixbase.png" -resize 4096x4096! "$1/square1.png"
  convert "$work/mixbase.png" -roll +300+0 -resize 4096x4096! "$1/square2.webp"
}

seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

run_job() {
  rm -rf "$work/out"
  wine "$root/build/bench/convjob_bench.exe" "$(winpath "$1")" "$(winpath "$work/out")" "$limit" "$(winpath "$tool")"
}

run_ideal() {
  rm -rf "$work/out"
  wine "$root/build/bench/convjob_bench.exe" --ideal "$(winpath "$1")" "$(winpath "$work/out")" "$procs" \
    "$(winpath "$tool")"
}

run_xargs() {
  rm -rf "$work/out" && mkdir -p "$work/out"
  for f in "$1"/*; do
    printf '%s\0%s\0' "$(winpath "$f")" "$(winpath "$work/out/$(basename "$f").jpg")"
  done | xargs -0 -n 2 -P "$limit" sh -c \
    'wine "$0" "$1" -auto-orient -resize 800 -quality 75 -background white -alpha remove "$2" 2>/dev/null' \
    "$tool/magick_x64.exe"
}

min() { awk -v x="$1" -v y="$2" 'BEGIN { print (x < y ? x : y) }'; }

make_set "$work/photos" 64 fill_photos
make_set "$work/small" 1000 fill_small
make_set "$work/mixed" 88 fill_mixed

# Extracts the tool and its policy, untimed.
run_ideal "$work/photos" >/dev/null

printf 'processors %d, worker limit %d, best of %d rounds (xargs: 1)\n' "$procs" "$limit" "$rounds"
for set in photos small mixed; do
  src="$work/$set"
  best_job=999999 best_ideal=999999
  for _ in $(seq 1 "$rounds"); do
    best_ideal=$(min "$(seconds_of run_ideal "$src")" "$best_ideal")
    best_job=$(min "$(seconds_of run_job "$src")" "$best_job")
    made=$(ls "$work/out" | wc -l) want=$(ls "$src" | wc -l)
    [[ $made -eq $want ]] || { echo "$set: the job made $made of $want outputs" >&2; exit 1; }
  done
  xargs_time=$(seconds_of run_xargs "$src")
  printf '%-7s %5d images: job %7.2f s, ideal %7.2f s, xargs -P %7.2f s; job/ideal %.3f, job/xargs %.3f\n' \
    "$set" "$(ls "$src" | wc -l)" "$best_job" "$best_ideal" "$xargs_time" \
    "$(awk -v j="$best_job" -v i="$best_ideal" 'BEGIN { print j / i }')" \
    "$(awk -v j="$best_job" -v x="$xargs_time" 'BEGIN { print j / x }')"
done
