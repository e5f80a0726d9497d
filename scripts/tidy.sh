#!/bin/bash
# Runs clang-tidy over the libraries and the program, or over the given files.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$root"

install_missing clang-tidy g++ make cmake liblapack-dev
cmake -S . -B build-tidy >/dev/null
(($#)) || set -- $(find src app -name '*.cpp')
printf '%s\n' "$@" | xargs -n 1 -P "$jobs" clang-tidy -p build-tidy --quiet 2> >(grep -v 'warnings\? generated' >&2)
