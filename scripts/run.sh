#!/bin/bash
# Builds the qlmin program, installing what is missing, and runs it: on an example, unless given arguments.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build "$root/build-run"
(($#)) || set -- "$root/examples/ibuprofen.sdf"
exec "$root/build-run/bin/qlmin" "$@"
