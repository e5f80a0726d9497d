#!/bin/bash
# check_exports.sh LIBRARY HEADER: the library defines every routine that the header declares, xerbla_, and no more.
set -euo pipefail

# Every declaration counts, marked for export or not; the preprocessor takes the comments away.
declared() { cc -E -P -x c "$1" | grep -v typedef | grep -oP '\w+(?=\()' | grep -vE '^(__attribute__|visibility)$'; }
exported() { nm --dynamic --defined-only "$1" | awk '{ print $3 }'; }

diff <({ declared "$2" && echo xerbla_; } | sort) <(exported "$1" | sort)
