# What the scripts share; to be sourced. Progress goes to standard error, so that standard output is the program's.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# install_missing PACKAGE...: installs those of the Debian packages that are not there yet.
install_missing() {
    if ! command -v dpkg-query >/dev/null; then
        echo "This is not Debian; assuming that these are installed: $*" >&2
        return
    fi
    local package missing=() as_root=()
    for package; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build DIRECTORY [CMAKE_OPTION...]: nothing here has a window to redraw, so the library does not pause.
build() {
    local directory=$1
    shift
    install_missing g++ make cmake liblapack-dev
    cmake -S "$root" -B "$directory" --log-level=WARNING -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF \
        -DQLMIN_PROGRESS_PAUSE_MS=0 "$@" >/dev/null
    echo "Building in $directory" >&2
    cmake --build "$directory" --parallel "$jobs" >&2
}
