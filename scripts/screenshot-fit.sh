#!/usr/bin/env bash
# Makes docs/fit-1024x768-96dpi.png and docs/fit-1280x800-120dpi.png: TiRVO.exe
# with a folder of sample images, fitted to a Wine virtual desktop of the
# screen's size, once at 96 dpi and once at 120 dpi (the registry's
# LogPixels, each in a Wine prefix of its own), to see every control whole.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEDEBUG=-all TIRVO_NO_WEB=1 TIRVO_NO_STOP_BOX=1

# Inside the virtual display: $2 the desktop's size, $3 the picture to write.
if [[ "${1:-}" == --shoot ]]; then
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  wine explorer /desktop=fit,"$2" "$root/build/TiRVO.exe" "$(winepath -w "$WINEPREFIX/drive_c/samples")" \
    >/dev/null 2>&1 </dev/null &
  sleep "${SHOT_WAIT:-15}"
  import -window root -crop "$2+0+0" "$3"
  exit 0
fi

[[ "${SKIP_BUILD:-}" == 1 ]] || bash "$root/scripts/build.sh" >/dev/null
mkdir -p "$root/docs"
for shot in 1024x768:96 1280x800:120; do
  size="${shot%%:*}" dpi="${shot##*:}"
  export WINEPREFIX="$root/build/wineprefix-fit$dpi"
  "$root/scripts/wine-prefix.sh"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
  # Each shot from the program's defaults.
  rm -f "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/TiRVO/settings.txt"
  samples="$WINEPREFIX/drive_c/samples"
  rm -rf "$samples" && mkdir -p "$samples/바다"
  convert -size 640x480 gradient:skyblue-navy "$samples/바다/파도.jpg"
  convert -size 480x640 gradient:white-steelblue "$samples/모래사장.png"
  out="$root/docs/fit-$size-${dpi}dpi.png"
  xvfb-run -a -s "-screen 0 ${size}x24" bash "$root/scripts/screenshot-fit.sh" --shoot "$size" "$out"
  echo "wrote ${out#$root/}"
done
