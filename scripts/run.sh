#!/usr/bin/env bash
# Builds TiRVO.exe and starts it under Wine, on a virtual X display when there
# is no display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$root/scripts/wine-run.sh" "$root/build/TiRVO.exe"
fi
exec "$root/scripts/wine-run.sh" "$root/build/TiRVO.exe"
