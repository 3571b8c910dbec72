#!/usr/bin/env bash
# Benchmark: one layout pass (item tree build, computation, application) of a
# form with 500 widgets in nested boxes, and the ratio of a pass after a
# resize to the first pass. Runs under Wine on a virtual display.
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/run-bench.sh" layout_bench
