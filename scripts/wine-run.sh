#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix, so that tests
# never touch the user's ~/.wine. The prefix is made on first use.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${TIRVO_WINEPREFIX:-$here/../build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
"$here/wine-prefix.sh"
exec wine "$@"
