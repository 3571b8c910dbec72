#!/usr/bin/env bash
# Benchmark: the folder scan of 100,000 files against a bare FindFirstFileExW
# traversal of the same tree (target at most 1.2), and the window thread's
# answer time while the scan runs behind its dialog (target 100 ms). The tree
# is made once in the prefix's temporary folder and kept for later runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
"$root/scripts/wine-prefix.sh"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p 60 >/dev/null 2>&1 </dev/null || true
out="$root/build/bench/folderscan_bench.txt"
run() { wine "$root/build/bench/folderscan_bench.exe" >"$out" 2>&1 </dev/null; }
# The result goes through a file: Wine's services may keep a pipe open.
if [[ -z "${DISPLAY:-}" ]]; then
  export -f run; export root out
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c run
else
  run
fi
tr -d '\r' <"$out"
