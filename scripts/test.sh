#!/bin/bash
# Builds and runs the tests, installing what is missing. Arguments go to CMake.
#
#   QLMIN_TEST_BUILD      the build directory (default: build-test)
#   QLMIN_VALIDATION_DIR  the published reference data; without it, the tests that need it are skipped
set -euo pipefail
source "$(dirname "$0")/common.sh"

directory=${QLMIN_TEST_BUILD:-$root/build-test}
install_missing libgtest-dev libgmock-dev pkgconf
build "$directory" -DQLMIN_BUILD_TESTS=ON "$@"
ctest --test-dir "$directory" --parallel "$jobs" --output-on-failure --no-tests=error
