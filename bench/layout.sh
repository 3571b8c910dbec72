#!/usr/bin/env bash
# Benchmark: one layout pass (item tree build, computation, application) of a
# form with 500 widgets in nested boxes, and the ratio of a pass after a
# resize to the first pass. Runs under Wine on a virtual display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
"$root/scripts/wine-prefix.sh"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
out="$root/build/bench/layout_bench.txt"
# Wine's services are started first, with nothing inherited, as the test
# runner does; the result goes through a file for the same reason.
xvfb-run -a bash -c '
  wineserver -p 60 >/dev/null 2>&1 </dev/null || true
  wine cmd.exe /c exit 0 >/dev/null 2>&1 </dev/null || true
  "$1/scripts/wine-run.sh" "$1/build/bench/layout_bench.exe" >"$2" 2>&1 </dev/null' _ "$root" "$out"
cat "$out"
