#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine
# on a virtual X display. Exits non-zero when a test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/check-floors.sh"
bash "$root/scripts/build.sh"
# A prefix of the tests' own: a test run ends any Wine session left in it
# (see ctest-in-wine.sh), and must not end the program scripts/run.sh started.
# Wine's own error reports stay on: a test program that Wine fails to start
# would otherwise end without a word.
export WINEPREFIX="$root/build/wineprefix-tests" WINEDEBUG=-all,err+all
# The exit-time web page must not open from tests.
export TIRVO_NO_WEB=1
exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$root/scripts/ctest-in-wine.sh" "$root/build"
