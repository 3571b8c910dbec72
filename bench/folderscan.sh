#!/usr/bin/env bash
# Benchmark: the folder scan of 100,000 files against a bare FindFirstFileExW
# traversal of the same tree (target at most 1.2), and the window thread's
# answer time while the scan runs behind its dialog (target 100 ms). The tree
# is made once in the prefix's temporary folder and kept for later runs.
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/run-bench.sh" folderscan_bench
