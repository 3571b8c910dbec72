#!/usr/bin/env bash
# Benchmark: the preview display of the real main window with the real tool on
# 5120×2880 photos. Showing an image already previewed against decoding and
# drawing its preview file alone (target at most 1.2); a new preview against
# the bare tool run that makes it (target at most 1.2) and against the bare
# tool run decoding the photo whole (target at most 0.5) and against the tool
# the program carried before (bench/carried-tool.sh) decoding it whole (target
# at most 0.25); the window's answer
# time while previews are made and while Down is held through 50 rows (target
# 100 ms), and that the last row's preview is shown in the end. The photos are
# made once with the host's ImageMagick (a few distinct ones, copied under 68
# names) and kept for later runs. TIRVO_BENCH_TOOL (a Windows path) puts another
# build of the tool in the carried one's place.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
photos="$root/build/bench/preview_photos"
if [[ ! -f "$photos/p67.jpg" ]]; then
  mkdir -p "$photos.tmp"
  for s in 0 1 2 3; do
    convert -seed "$((s + 1))" -size 1280x720 plasma:fractal -resize '5120x2880!' \
      -attenuate 0.3 +noise Gaussian -quality 90 "$photos.tmp/base$s.jpg"
  done
  for i in $(seq 0 67); do
    cp "$photos.tmp/base$((i % 4)).jpg" "$photos.tmp/$(printf 'p%02d.jpg' "$i")"
  done
  rm "$photos.tmp"/base*.jpg
  rm -rf "$photos"
  mv "$photos.tmp" "$photos"
fi
# The tool the program carried before, for the comparison with it.
bash "$root/bench/carried-tool.sh" >/dev/null
exec bash "$root/bench/run-bench.sh" preview_bench
