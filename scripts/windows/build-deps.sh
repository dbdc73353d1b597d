#!/usr/bin/env bash
# Makes the prefix of the other Windows build dependencies: CLI11's headers and CMake package from
# Debian's libcli11-dev (header-only; copied so that the mingw compiler sees CLI/ and not the host's
# whole /usr/include) and GoogleTest built with mingw from Debian's /usr/src/googletest. Kept in the
# cache beside Qt, named after this recipe and the two packages' versions.
# Usage: build-deps.sh; prints the prefix on its last line. CARDRW_JOBS sets the parallel jobs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain=$here/mingw64-toolchain.cmake
cache=${CARDRW_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cardrw-windows}
versions=$(dpkg-query -W -f='${Package} ${Version}\n' libcli11-dev googletest)
recipe_hash=$( (cat "$here/build-deps.sh" "$toolchain"; echo "$versions") | sha256sum | cut -c1-12)
prefix=$cache/deps-$recipe_hash
jobs=${CARDRW_JOBS:-$(nproc)}

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/CLI "$prefix/include/"
cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "GoogleTest for Windows: building into $prefix" >&2
cmake -S /usr/src/googletest -B "$scratch" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON \
    >"$scratch/configure.log" 2>&1 || { tail -40 "$scratch/configure.log" >&2; exit 1; }
cmake --build "$scratch" -j"$jobs" >"$scratch/build.log" 2>&1 || { tail -40 "$scratch/build.log" >&2; exit 1; }
cmake --install "$scratch" >/dev/null
touch "$prefix/.complete"
echo "$prefix"
