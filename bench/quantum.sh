#!/usr/bin/env bash
# Quality of the tool's quantum depths on 8-bit sources: each build (q8, q16,
# q16hdri, from third_party/imagemagick/build.sh) converts the same sources to
# width 800 as JPG and WebP at quality 75, as a job does; each output is
# compared (PSNR, by the host's compare) with a full-precision reference of
# the same resize written losslessly by the Q16 HDRI build (16-bit PNG). A
# depth keeps the quality when each of its outputs is within 0.1 dB of the Q16
# HDRI build's. Also: whether a 16-bit PNG converted to PNG keeps its 16 bits.
# Speed is measured by bench/convjob.sh and bench/preview.sh with
# TIRVO_BENCH_TOOL naming the build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" >/dev/null
work="$root/build/bench/quantum"
mkdir -p "$work/src"
export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
"$root/scripts/wine-prefix.sh"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

declare -A tool
for q in q8 q16 q16hdri; do
  tool[$q]="$(bash "$root/third_party/imagemagick/build.sh" "$q" | tail -1)"
done

# Photos with a photo's grain, a screenshot-like graphic and a smooth gradient,
# as JPEG, PNG and WebP.
src="$work/src"
if [[ ! -f "$src/grad.webp" ]]; then
  convert -seed 5 -size 1600x1200 plasma:fractal -blur 0x1 -attenuate 0.3 +noise Gaussian -quality 92 "$src/photo.jpg"
  convert -seed 9 -size 1920x1080 plasma:fractal -quality 90 "$src/plasma.jpg"
  convert -size 1600x1000 xc:white -fill navy -draw "rectangle 100,100 700,400" -fill black \
    -font /usr/share/fonts/truetype/nanum/NanumGothic.ttf -pointsize 28 -draw "text 120,600 'Screenshot text 0123456789'" \
    "$src/screen.png"
  convert -size 1600x1200 gradient:navy-gold "$src/grad.png"
  convert "$src/plasma.jpg" -quality 90 "$src/plasma.webp"
  convert "$src/grad.png" -quality 90 "$src/grad.webp"
  convert -size 64x1024 gradient:black-white -depth 16 "PNG48:$src/deep16.png"
fi

winpath() { printf 'Z:%s' "${1//\//\\}"; }
run() { wine "$1" "${@:2}" >/dev/null 2>&1; }

printf '%-12s %-5s %9s %9s %9s  (PSNR against the lossless Q16 HDRI resize, dB)\n' source out q8 q16 q16hdri
worst_q8=0 worst_q16=0
for f in photo.jpg plasma.jpg screen.png grad.png plasma.webp grad.webp; do
  ref="$work/ref-$f.png"
  run "${tool[q16hdri]}" "$(winpath "$src/$f")" -auto-orient -resize 800 -depth 16 "PNG48:$(winpath "$ref")"
  for ext in jpg webp; do
    declare -A p=()
    for q in q8 q16 q16hdri; do
      out="$work/$q-$f.$ext"
      run "${tool[$q]}" "$(winpath "$src/$f")" -auto-orient -resize 800 -quality 75 "$(winpath "$out")"
      p[$q]=$(compare -metric PSNR "$out" "$ref" null: 2>&1 || true)
    done
    printf '%-12s %-5s %9s %9s %9s\n' "$f" "$ext" "${p[q8]}" "${p[q16]}" "${p[q16hdri]}"
    worst_q8=$(awk -v w="$worst_q8" -v a="${p[q16hdri]}" -v b="${p[q8]}" 'BEGIN { d = a - b; print (d > w ? d : w) }')
    worst_q16=$(awk -v w="$worst_q16" -v a="${p[q16hdri]}" -v b="${p[q16]}" 'BEGIN { d = a - b; print (d > w ? d : w) }')
  done
done
printf 'largest loss against Q16 HDRI: q8 %.3f dB, q16 %.3f dB (limit 0.1)\n' "$worst_q8" "$worst_q16"
for q in q8 q16 q16hdri; do
  out="$work/$q-deep16.png"
  run "${tool[$q]}" "$(winpath "$src/deep16.png")" -quality 75 "$(winpath "$out")"
  printf '16-bit PNG to PNG, %-7s: depth %s, pixels differing from the source %s\n' "$q" \
    "$(identify -format %z "$out")" "$(compare -metric AE "$src/deep16.png" "$out" null: 2>&1 || true)"
done
