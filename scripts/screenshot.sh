#!/usr/bin/env bash
# Makes docs/mainwindow.png: TiRVO.exe started with a folder of sample images
# (made by the host's ImageMagick) as its argument, inside a Wine virtual
# desktop on a virtual X display; once the list has filled, one row is
# clicked and turned right, and the window is photographed with its preview.
# Then docs/progress.png: started with a folder of large photos, the target
# taken from the source, a work name typed and "변환시작" pressed; the
# progress dialog is photographed while the job works.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all TIRVO_NO_WEB=1 TIRVO_NO_STOP_BOX=1
# The pictures lie where a user's would, in their Pictures folder.
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
samples="$user_dir/Pictures/여행 사진"
photos="$user_dir/Pictures/카메라"
# Each shot starts from the program's defaults, not from the last shot's settings.
settings="$user_dir/AppData/Roaming/TiRVO/settings.txt"

# Inside the virtual display.
if [[ "${1:-}" == --shoot ]]; then
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  rm -f "$settings"
  wine explorer /desktop=tirvo,1600x900 "$root/build/TiRVO.exe" "$(winepath -w "$samples")" >/dev/null 2>&1 </dev/null &
  sleep "${SHOT_WAIT:-12}"
  # The window is centred on the 1600 × 900 desktop; the fourth row is the WebP sample.
  xdotool mousemove 400 445 click 1
  sleep 3
  xdotool key Right
  sleep "${PREVIEW_WAIT:-5}"
  mkdir -p "$root/docs"
  import -window root -crop 1600x900+0+0 "$root/docs/mainwindow.png"
  exit 0
fi

if [[ "${1:-}" == --shoot-progress ]]; then
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  rm -f "$settings"
  wine explorer /desktop=tirvo,1600x900 "$root/build/TiRVO.exe" "$(winepath -w "$photos")" >/dev/null 2>&1 </dev/null &
  sleep "${SHOT_WAIT:-12}"
  # "원본경로사용", the work name's edit, then "변환시작".
  xdotool mousemove 724 151 click 1
  sleep 1
  xdotool mousemove 227 264 click 1
  xdotool type --delay 50 "sample"
  xdotool mousemove 696 348 click 1
  sleep "${PROGRESS_WAIT:-25}"
  import -window root -crop 1600x900+0+0 "$root/docs/progress.png"
  exit 0
fi

bash "$root/scripts/build.sh" >/dev/null
"$root/scripts/wine-prefix.sh"
# Wine links the user's Pictures to the home folder; a folder of its own keeps
# the samples inside the prefix.
if [[ -L "$user_dir/Pictures" ]]; then
  rm "$user_dir/Pictures"
fi
mkdir -p "$user_dir/Pictures"

rm -rf "$samples"
mkdir -p "$samples/바다" "$samples/산"
convert -size 640x480 gradient:skyblue-navy "$samples/바다/파도.jpg"
convert -size 480x640 gradient:white-steelblue "$samples/바다/모래사장.png"
convert -size 800x600 plasma:green-yellow -seed 7 "$samples/산/능선.webp"
convert -size 640x480 gradient:orange-purple "$samples/산/일몰.bmp"
echo "메모" >"$samples/메모.txt"
convert rose: -resize 400x300 "$samples/rose.jpg"

xvfb-run -a -s "-screen 0 1600x900x24" bash "$root/scripts/screenshot.sh" --shoot
echo "wrote docs/mainwindow.png"

rm -rf "$photos"
mkdir -p "$photos"
convert -size 4000x3000 gradient:gold-firebrick "$photos/base.png"
for i in $(seq -w 1 24); do
  convert "$photos/base.png" -roll +$((10#$i * 97))+0 -quality 92 "$photos/여행_$i.jpg"
done
rm "$photos/base.png"
xvfb-run -a -s "-screen 0 1600x900x24" bash "$root/scripts/screenshot.sh" --shoot-progress
echo "wrote docs/progress.png"
