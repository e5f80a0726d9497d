#!/bin/bash
# Builds and runs the benchmarks, installing what is missing. Arguments go to Google Benchmark.
set -euo pipefail
source "$(dirname "$0")/common.sh"

directory=$root/build-test
install_missing libgtest-dev libgmock-dev libbenchmark-dev
build "$directory" -DQLMIN_BUILD_TESTS=ON -DQLMIN_BUILD_BENCHMARKS=ON
"$directory/bin/qlmin_bench" "$@" | tee "$directory/benchmarks.txt"
! grep -q 'ERROR OCCURRED' "$directory/benchmarks.txt"
