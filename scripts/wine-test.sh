#!/usr/bin/env bash
# Runs one test program under Wine, as ctest's emulator.
# - Suites that open windows (TIRVO_TEST_KIND=windowed, set by the test
#   definitions) run under Wine's heap checking (warn+heap), which poisons
#   freed blocks; a heap error Wine reports fails the run.
# - A program still running after TIRVO_HANG_SECONDS (default 120) is taken
#   as hung: the stacks of all its threads go to the log (winedbg "bt all",
#   the program's own frames named by addr2line), then it is ended and the
#   run fails at once instead of at ctest's timeout.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${TIRVO_WINEPREFIX:-${WINEPREFIX:-$here/../build/wineprefix-tests}}"
export WINEDEBUG="${WINEDEBUG:--all,err+all}"
# A program that stops shows its message in a box; nobody would press OK in
# a test run (the test of that box turns it back on for its own child).
export TIRVO_NO_STOP_BOX="${TIRVO_NO_STOP_BOX:-1}"
"$here/wine-prefix.sh"
if [[ "${TIRVO_TEST_KIND:-}" == windowed && "${TIRVO_HEAP_CHECK:-1}" != 0 ]]; then
  export WINEDEBUG="$WINEDEBUG,warn+heap"
fi
limit="${TIRVO_HANG_SECONDS:-120}"
program="$1"
name="$(basename "$program")"

# Stacks of the hung program's threads: winedbg prints every process of the
# prefix, so only the sections of this program's processes are kept.
dumpStacks() {
  local pids pid
  pids="$(WINEDEBUG=-all winedbg --command "info proc" 2>/dev/null </dev/null |
    awk -v n="'$name'" 'tolower($NF) == tolower(n) { p = $1; sub(/^=/, "", p); print p }')"
  for pid in $pids; do
    echo "--- process 0x$pid ($name)"
    WINEDEBUG=-all timeout 60 winedbg --command "bt all" "0x$pid" 2>&1 </dev/null |
      awk -v p="$pid" 'function bare(x) { sub(/^0+/, "", x); return x }
        /^Backtracing for thread/ { keep = bare($7) == bare(p) } keep' |
      "$here/name-frames.sh" "$program"
  done
}

errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT
wine "$@" 2>"$errors" &
child=$!
ticks=0
while kill -0 "$child" 2>/dev/null; do
  if ((ticks >= limit * 10)); then
    cat "$errors" >&2
    {
      echo "HANG: $name ${*:2} still running after ${limit} s; the stacks of its threads follow"
      dumpStacks
    } >&2
    kill -9 "$child" 2>/dev/null
    wait "$child" 2>/dev/null
    exit 124
  fi
  sleep 0.1
  ((ticks++))
done
wait "$child"
status=$?
cat "$errors" >&2
if [[ "$WINEDEBUG" == *+heap* ]] && grep -q ':heap:' "$errors"; then
  echo "HEAP: Wine's heap checking reported errors while $name ran (see above)" >&2
  ((status == 0)) && status=1
fi
# A program that ends before it prints anything leaves only its status to go on.
((status != 0)) && echo "FAILED: $name ${*:2} ended with status $status" >&2
exit "$status"
