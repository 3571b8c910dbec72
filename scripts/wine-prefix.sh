#!/usr/bin/env bash
# Makes the Wine prefix named by WINEPREFIX once: boots it and adds the font
# link that lets Korean text render with Nanum Gothic.
set -euo pipefail
: "${WINEPREFIX:?}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Without its preloader, Wine now and then fails to start a program (see
# setup.sh): better no run at all than runs that fail by chance.
if [[ ! -e /usr/lib/wine/wine64-preloader ]]; then
  echo "Wine's preloader (package wine64-preloader) is missing: run scripts/setup.sh" >&2
  exit 1
fi
stamp="$WINEPREFIX/.tirvo-ready"
[[ -f "$stamp" ]] && exit 0
mkdir -p "$WINEPREFIX"
(
  flock 9
  [[ -f "$stamp" ]] && exit 0
  # No Mono or Gecko: nothing here needs them, and their installers would ask.
  WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >/dev/null 2>&1 </dev/null || true
  key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  for face in Tahoma 'MS Shell Dlg 2'; do
    wine reg add "$key" /v "$face" /t REG_MULTI_SZ /d 'NanumGothic.ttf,NanumGothic' /f >/dev/null 2>&1
  done
  wineserver -w
  # Title-bar buttons are drawn with Marlett; this Wine does not look for it
  # where fonts-wine puts it, only in the prefix's own font folder.
  marlett=/usr/share/wine/fonts/marlett.ttf
  [[ -f "$marlett" ]] && cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
  touch "$stamp"
) 9>"$WINEPREFIX.lock"
