#!/usr/bin/env bash
# Builds, then runs the benchmark program build/bench/NAME.exe under Wine and
# prints what it wrote. Wine's services are started first, with nothing
# inherited, as the test runner does, and the result goes through a file: the
# services may keep an inherited pipe open. A benchmark that opens windows runs
# on a virtual display when there is none.
set -euo pipefail
name="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
"$root/scripts/wine-prefix.sh"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
out="$root/build/bench/$name.txt"
run='
  wineserver -p 60 >/dev/null 2>&1 </dev/null || true
  wine cmd.exe /c exit 0 >/dev/null 2>&1 </dev/null || true
  wine "$1" >"$2" 2>&1 </dev/null'
status=0
if [[ -z "${DISPLAY:-}" ]]; then
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c "$run" _ "$root/build/bench/$name.exe" "$out" || status=$?
else
  bash -c "$run" _ "$root/build/bench/$name.exe" "$out" || status=$?
fi
# Printed whatever the status, so that a failing run still says why.
tr -d '\r' <"$out"
exit "$status"
