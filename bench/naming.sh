#!/usr/bin/env bash
# Benchmark: composing the output names of a job of 1,000 and of 10,000 items
# with every naming switch off, and with source names in a kept folder tree.
# Prints the times and the per-name ratio of the
# larger to the smaller (target at most 1.5).
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/run-bench.sh" naming_bench
