#!/usr/bin/env bash
# Benchmark: the batch job (JPG at quality 75, worker limit twice the
# processor count) over four sets of images, each against
# - the ideal: as many tool runs at once as processors, each converting its
#   share of the images in as few runs as the command line allows; the plain
#   ideal with the tool's own arguments (every source decoded whole), the own
#   ideal with the job's arguments (a JPEG decoded at the size the output
#   needs);
# - xargs -P with the job's limit, one tool run per image, decoded whole.
# Sets, to width 800: 64 photos of 1600x1200 (JPEG); 1,000 small PNGs of
# 320x200; a mixed set like real photos, a few large (5120x2880, 4096x4096)
# among many small (400x225 up to 1920x1080), as JPEG, PNG and WebP; to width
# 1280: a dozen large photos of 5120x2880 (JPEG, with a photo's grain).
# Each set is also run by the tool the program carried before it built its
# own (ImageMagick 7.0.8-58 of 2019, fetched by bench/carried-tool.sh): the
# job and the plain ideal, against which the job with today's tool is put
# (targets: at most 0.8 of the carried tool's job/plain ideal for each set,
# the large photos at most 0.25 of the carried plain ideal).
# Prints the times (best of the rounds; the job and the ideals as the bench
# program measures them, xargs -P as a whole, its tool starts being its
# cost), the ratios job/plain ideal,
# job/own ideal and job/xargs for each set, and the lowest PSNR of a job's
# output against the plain ideal's output of the same source. SETS picks
# some of the sets, as "mixed:800 large:1280". TIRVO_BENCH_TOOL (a Windows path, Z:\...) puts
# another build of the tool in the carried one's place, for choosing between
# builds (third_party/imagemagick/build.sh q8|q16|q16hdri).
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
carried_tool="$work/carried-tool"
carried_exe="$(bash "$root/bench/carried-tool.sh")"
procs=$(nproc)
limit=$((2 * procs))
rounds="${ROUNDS:-2}"
mkdir -p "$tool" "$carried_tool"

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

fill_large() {
  for i in $(seq -w 1 12); do
    convert -seed "$((10#$i))" -size 1280x720 plasma:fractal -resize '5120x2880!' -attenuate 0.3 +noise Gaussian \
      -quality 90 "$1/large$i.jpg"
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

# The time the bench program took for the work, as it prints it: its own
# start under Wine and the tool's extraction are no part of it. Through a
# file: Wine's services may hold an inherited pipe open.
work_seconds() {
  "$@" >"$work/time.txt" || { echo "failed: $*" >&2; return 1; }
  tr -d '\r' <"$work/time.txt" | tail -1
}

seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# $1 the set's folder, $2 the output folder, $3 the width.
run_job() {
  rm -rf "$2"
  wine "$root/build/bench/convjob_bench.exe" "$(winpath "$1")" "$(winpath "$2")" "$limit" "$(winpath "$tool")" "$3"
}

# $1 --ideal or --plain-ideal, then as run_job.
run_ideal() {
  rm -rf "$3"
  wine "$root/build/bench/convjob_bench.exe" "$1" "$(winpath "$2")" "$(winpath "$3")" "$procs" \
    "$(winpath "$tool")" "$4"
}

# The same two with the carried tool.
run_carried_job() {
  rm -rf "$2"
  TIRVO_BENCH_TOOL="$(winpath "$carried_exe")" wine "$root/build/bench/convjob_bench.exe" "$(winpath "$1")" \
    "$(winpath "$2")" "$limit" "$(winpath "$carried_tool")" "$3"
}

run_carried_plain_ideal() {
  rm -rf "$2"
  TIRVO_BENCH_TOOL="$(winpath "$carried_exe")" wine "$root/build/bench/convjob_bench.exe" --plain-ideal \
    "$(winpath "$1")" "$(winpath "$2")" "$procs" "$(winpath "$carried_tool")" "$3"
}

run_xargs() {
  rm -rf "$2" && mkdir -p "$2"
  for f in "$1"/*; do
    printf '%s\0%s\0' "$(winpath "$f")" "$(winpath "$2/$(basename "$f").jpg")"
  done | xargs -0 -n 2 -P "$limit" sh -c \
    "wine \"\$0\" \"\$1\" -auto-orient -resize $3 -quality 75 -background white -alpha remove \"\$2\" 2>/dev/null" \
    "$tool/magick_x64.exe"
}

# The lowest PSNR of the job's outputs (named by their place in the list)
# against the plain ideal's of the same sources; "inf" when all are equal.
lowest_psnr() {
  local i=0 low=inf p
  for f in "$1"/*; do
    p=$(compare -metric PSNR "$2/$(printf '%04d' $((i + 1)))_bench.jpg" "$3/ideal$i.jpg" null: 2>&1 || true)
    if [[ $p != inf && ($low == inf || $(awk -v a="$p" -v b="$low" 'BEGIN { print (a < b) }') -eq 1) ]]; then
      low=$p
    fi
    i=$((i + 1))
  done
  echo "$low"
}

min() { awk -v x="$1" -v y="$2" 'BEGIN { print (x < y ? x : y) }'; }

make_set "$work/photos" 64 fill_photos
make_set "$work/small" 1000 fill_small
make_set "$work/mixed" 88 fill_mixed
make_set "$work/large" 12 fill_large

# Extracts the tool and its policy, untimed.
run_ideal --ideal "$work/photos" "$work/out" 800 >/dev/null

printf 'processors %d, worker limit %d, best of %d rounds (xargs: 1)\n' "$procs" "$limit" "$rounds"
for entry in ${SETS:-photos:800 small:800 mixed:800 large:1280}; do
  set=${entry%%:*} width=${entry##*:}
  src="$work/$set"
  best_job=999999 best_plain=999999 best_own=999999 best_cjob=999999 best_cplain=999999
  for _ in $(seq 1 "$rounds"); do
    # One timing to an assignment each, so that a run that failed (and so
    # ended early) stops the benchmark instead of giving a time.
    t=$(work_seconds run_ideal --plain-ideal "$src" "$work/plain" "$width")
    best_plain=$(min "$t" "$best_plain")
    t=$(work_seconds run_ideal --ideal "$src" "$work/own" "$width")
    best_own=$(min "$t" "$best_own")
    t=$(work_seconds run_job "$src" "$work/out" "$width")
    best_job=$(min "$t" "$best_job")
    t=$(work_seconds run_carried_plain_ideal "$src" "$work/cplain" "$width")
    best_cplain=$(min "$t" "$best_cplain")
    t=$(work_seconds run_carried_job "$src" "$work/cout" "$width")
    best_cjob=$(min "$t" "$best_cjob")
    want=$(ls "$src" | wc -l)
    for made in out plain own cplain cout; do
      [[ $(ls "$work/$made" | wc -l) -eq $want ]] || { echo "$set: $made has not $want outputs" >&2; exit 1; }
    done
  done
  xargs_time=$(seconds_of run_xargs "$src" "$work/xargs" "$width")
  printf '%-7s %5d images to width %4d: job %7.2f s, plain ideal %7.2f s, own ideal %7.2f s, xargs -P %7.2f s\n' \
    "$set" "$(ls "$src" | wc -l)" "$width" "$best_job" "$best_plain" "$best_own" "$xargs_time"
  printf '        job/plain ideal %.3f, job/own ideal %.3f, job/xargs %.3f; lowest PSNR against the plain ideal %s dB\n' \
    "$(awk -v j="$best_job" -v i="$best_plain" 'BEGIN { print j / i }')" \
    "$(awk -v j="$best_job" -v i="$best_own" 'BEGIN { print j / i }')" \
    "$(awk -v j="$best_job" -v x="$xargs_time" 'BEGIN { print j / x }')" \
    "$(lowest_psnr "$src" "$work/out" "$work/plain")"
  printf '        carried tool: job %7.2f s, plain ideal %7.2f s, job/plain ideal %.3f; job/carried plain ideal %.3f, ' \
    "$best_cjob" "$best_cplain" "$(awk -v j="$best_cjob" -v i="$best_cplain" 'BEGIN { print j / i }')" \
    "$(awk -v j="$best_job" -v i="$best_cplain" 'BEGIN { print j / i }')"
  printf 'that against the carried job/plain ideal %.3f (target at most 0.8%s)\n' \
    "$(awk -v j="$best_job" -v c="$best_cjob" 'BEGIN { print j / c }')" \
    "$([[ $set == large ]] && echo '; job/carried plain ideal at most 0.25')"
done
