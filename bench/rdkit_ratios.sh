#!/bin/bash
# Builds the library and repeats the README's speed ratios against RDKit, where a Python with RDKit can be found.
# Arguments go to rdkit_ratios.py after the build directory: the rows to run (default: all of them).
#
#   QLMIN_VALIDATION_DIR  the folder of the validation files that the README's accuracy table names
#   QLMIN_PYTHON          a Python that imports rdkit (default: the first of python3 and Debian's that does)
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

# Before the build, which takes minutes.
if [[ ! -d ${QLMIN_VALIDATION_DIR:-} ]]; then
    echo "Set QLMIN_VALIDATION_DIR to the folder of the validation files." >&2
    exit 1
fi

for python in ${QLMIN_PYTHON:-python3 /usr/bin/python3}; do
    if "$python" -c 'import rdkit' 2>/dev/null; then
        directory=$root/build-bench
        build "$directory"
        exec "$python" "$root/bench/rdkit_ratios.py" "$directory" "$@"
    fi
done
echo "Skipped: no Python here imports rdkit (Debian's package is python3-rdkit)."
