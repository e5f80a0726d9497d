#!/bin/bash
# check_install.sh BUILD_DIRECTORY LIBDIR: installs, moves the installed tree, and runs hosts that are built against it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

cmake --install "$1" --prefix "$scratch/installed"
prefix=$scratch/moved
mv installed "$prefix"

# The host is the one that the README shows.
cp -r "$here/host" .
sed -n '/^```c$/,/^```$/{/```/!p}' "$here/../../README.md" >host/host.c

echo "== through the CMake package"
cmake -S host -B by-cmake -DCMAKE_PREFIX_PATH="$prefix"
cmake --build by-cmake
by-cmake/host | grep -E 'energy -?0.0000 '

echo "== through pkg-config"
read -ra flags < <(PKG_CONFIG_PATH=$prefix/$2/pkgconfig pkg-config --cflags --libs qlmin)
cc -std=c99 -pedantic -Wall -Wextra -Werror host/host.c "${flags[@]}" -Wl,-rpath,"$prefix/$2" -o by-pkg-config
./by-pkg-config | grep -E 'energy -?0.0000 '

echo "== the installed program"
"$prefix/bin/qlmin" "$here/../molecules/water.sdf" MMFF94 PURE
