#!/usr/bin/env bash
# Benchmark: composing the output names of a job of 1,000 and of 10,000 items
# with every naming switch off. Prints both times and the per-name ratio of the
# larger to the smaller (target at most 1.5).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" >/dev/null

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
"$root/scripts/wine-prefix.sh"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p 60 >/dev/null 2>&1 </dev/null || true
out="$root/build/bench/naming_bench.txt"
# The result goes through a file: Wine's services may keep a pipe open.
wine "$root/build/bench/naming_bench.exe" >"$out" 2>&1 </dev/null
tr -d '\r' <"$out"
