#!/usr/bin/env bash
# Repeats the suites that open windows N times (default 5) while every
# processor is kept busy, so that races between the window thread, layout
# performers and background tasks show. Each test case runs up to N times
# (ctest --repeat until-fail:N) under Wine's heap checking; a hung case is
# ended by the test runner with every thread's stack in the log.
#   scripts/stress.sh [N] [more ctest arguments, e.g. -R Sizing]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
repeats="${1:-5}"
shift || true
bash "$root/scripts/build.sh" >/dev/null
export WINEPREFIX="$root/build/wineprefix-tests" WINEDEBUG=-all,err+all TIRVO_NO_WEB=1 TIRVO_NO_STOP_BOX=1
log="$root/build/stress.log"

busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done

set +e
xvfb-run -a -s "-screen 0 1280x800x24" \
  bash "$root/scripts/ctest-in-wine.sh" "$root/build" -L windowed --repeat "until-fail:$repeats" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
cleanup
busy=()

hangs=$(grep -c '^HANG:' "$log" || true)
summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -1)
echo
echo "stress: $repeats repeats per test case, processors busy, heap checking on"
echo "stress: $summary"
echo "stress: hung runs: $hangs"
exit "$status"
