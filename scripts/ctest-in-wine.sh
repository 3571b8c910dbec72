#!/usr/bin/env bash
# Runs ctest in the build folder given (further arguments go to ctest), with
# one Wine server kept alive for the whole run. The server and Wine's services
# keep inherited output open, so they are ended on the way out. Each test
# program runs through scripts/wine-test.sh, which fails a hung one quickly
# with every thread's stack and runs windowed suites under heap checking.
set -euo pipefail
build="$1"
shift
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
"$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"
# A Wine session left running in the prefix (a program run without a display,
# say) would serve this run too, and its windows would have no screen: end it,
# so that this run's own session starts on this run's display.
wineserver -k >/dev/null 2>&1 </dev/null || true
wineserver -w >/dev/null 2>&1 </dev/null || true
wineserver -p 60 >/dev/null 2>&1 </dev/null || true
# Start Wine's services now, with nothing inherited: started by the first test
# program instead, they would hold its output pipe open and stall ctest.
wine cmd.exe /c exit 0 >/dev/null 2>&1 </dev/null || true
cd "$build"
ctest --output-on-failure -j2 --timeout 600 "$@"
