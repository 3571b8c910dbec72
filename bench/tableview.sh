#!/usr/bin/env bash
# Benchmark: the table view with 100,000 rows against a bare owner-data list
# view (reset and first page, Ctrl+A and the selected rows, paging through
# 1,000 rows), each as a ratio. Runs under Wine on a virtual display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
"$root/scripts/wine-prefix.sh"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
out="$root/build/bench/tableview_bench.txt"
# Wine's services are started first, with nothing inherited, as the test
# runner does; the result goes through a file for the same reason.
xvfb-run -a bash -c '
  wineserver -p 60 >/dev/null 2>&1 </dev/null || true
  wine cmd.exe /c exit 0 >/dev/null 2>&1 </dev/null || true
  "$1/scripts/wine-run.sh" "$1/build/bench/tableview_bench.exe" >"$2" 2>&1 </dev/null' _ "$root" "$out"
cat "$out"
