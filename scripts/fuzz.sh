#!/bin/bash
# fuzz.sh [SECONDS [TARGET...]]: builds the fuzzers, installing what is missing, and runs each for that long, adding to
# the corpus of earlier runs. Without SECONDS each tries a short sequence of inputs that is the same every time.
#
#   QLMIN_FUZZ_BUILD  the build directory, which also gets the corpora, logs and findings (default: build-fuzz)
set -euo pipefail
source "$(dirname "$0")/common.sh"

directory=$(realpath -m "${QLMIN_FUZZ_BUILD:-$root/build-fuzz}")
seconds=${1:-}
targets=("${@:2}")
((${#targets[@]})) || mapfile -t targets < <(basename -s _fuzzer.cpp "$root"/fuzz/*_fuzzer.cpp)

fuzz() {
    local target=$1 work=$directory/runs/$1
    local corpus=$work/corpus limits=(-max_total_time="$seconds")
    rm -rf "$work"/{seeds,brief,tmp}
    [[ -n $seconds ]] || corpus=$work/brief limits=(-seed=1 -runs=500 -reload=0)
    mkdir -p "$corpus" "$work/tmp"
    "$root/fuzz/seeds.sh" "$target" "$work/seeds"
    [[ ! -d $root/fuzz/regressions/$target ]] || cp "$root/fuzz/regressions/$target"/* "$work/seeds"

    # With so many edges, libFuzzer's finer bookkeeping would take half of the time.
    if TMPDIR=$work/tmp "$directory/fuzz/${target}_fuzzer" "${limits[@]}" -timeout=60 -max_len=16000 \
        -entropic=0 -use_counters=0 -close_fd_mask=1 -artifact_prefix="$work/" "$corpus" "$work/seeds" 2>"$work/log"; then
        echo "$target: $(tail -n 1 "$work/log")"
    else
        echo "$target: FAILED, see $work/log"
        grep -v '^#[0-9]' "$work/log" | tail -n 80
        return 1
    fi
}

install_missing clang libclang-rt-dev llvm
build "$directory" -DQLMIN_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"

export -f fuzz
export root directory seconds UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=quarantine_size_mb=32
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -n 1 bash -euc 'fuzz "$1"' fuzz
