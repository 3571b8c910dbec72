#!/usr/bin/env bash
# Benchmark: a later start of TiRVO.exe (the tool already extracted) until its
# main window shows, against a minimal program that registers a class and
# shows one window, started and watched the same way in the same run. Prints
# both medians and their ratio (target at most 1.5).
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/run-bench.sh" startup_bench
