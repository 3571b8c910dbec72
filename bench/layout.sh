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
xvfb-run -a "$root/scripts/wine-run.sh" "$root/build/bench/layout_bench.exe" </dev/null
