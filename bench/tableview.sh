#!/usr/bin/env bash
# Benchmark: the table view with 100,000 rows against a bare owner-data list
# view (reset and first page, Ctrl+A and the selected rows, paging through
# 1,000 rows), each as a ratio. Runs under Wine on a virtual display.
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/run-bench.sh" tableview_bench
