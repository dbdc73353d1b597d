#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (shared libraries, as the programs deploy them) from Debian's own
# source packages, with Debian's mingw-w64 and the host's Qt tools (moc, rcc, uic) of the same
# version. The result is kept in a cache outside the tree, named after a hash of this recipe: a
# later run with the same recipe reuses it, a changed recipe builds anew.
# Usage: build-qt.sh; prints the Qt prefix on its last line. CARDRW_JOBS sets the parallel jobs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain=$here/mingw64-toolchain.cmake
cache=${CARDRW_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cardrw-windows}
recipe_hash=$(cat "$here/build-qt.sh" "$toolchain" "$here"/patches/*.patch | sha256sum | cut -c1-12)
prefix=$cache/qt-$recipe_hash
jobs=${CARDRW_JOBS:-$(nproc)}

if [ -f "$prefix/.complete" ]; then
    echo "Qt for Windows: reusing $prefix" >&2
    echo "$prefix"
    exit 0
fi

scratch=$cache/scratch-$recipe_hash
rm -rf "$scratch" "$prefix"
mkdir -p "$scratch"
cd "$scratch"
bash "$here/deb-src.sh"
echo "Qt for Windows: fetching Debian's sources into $scratch" >&2
apt-get source -qq qt6-base qt6-serialport sqlite3 >/dev/null 2>apt-source.log ||
    { cat apt-source.log >&2; exit 1; }
qtbase=$(echo "$scratch"/qt6-base-*/)
serialport=$(echo "$scratch"/qt6-serialport-*/)
sqlite=$(echo "$scratch"/sqlite3-*/)
# Mended here, each patch saying what and why (patches/).
for patch in "$here"/patches/qtserialport-*.patch; do
    patch -d "$serialport" -p1 --quiet <"$patch"
done

# Debian's Qt source leaves out the bundled SQLite; its SQLite driver is built from the
# amalgamation, which Debian's sqlite3 source makes (with tclsh).
echo "Qt for Windows: making the SQLite amalgamation" >&2
mkdir -p sqlite-build "$qtbase/src/3rdparty/sqlite"
(cd sqlite-build && "$sqlite/configure" --disable-tcl >configure.log 2>&1 &&
    make -j"$jobs" sqlite3.c >make.log 2>&1) || { tail -30 sqlite-build/*.log >&2; exit 1; }
cp sqlite-build/sqlite3.c sqlite-build/sqlite3.h "$sqlite/src/sqlite3ext.h" "$qtbase/src/3rdparty/sqlite/"

# The host's Qt tools are found through QT_HOST_PATH. Debian's source lacks the Wacom tablet
# headers, so no tablet events; the Qt programs here need no TLS, D-Bus or OpenGL (turned off as
# INPUT_opengl: FEATURE_opengl=OFF leaves dynamic OpenGL on, and qwindows fails to build).
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCARDRW_WINDOWS_PREFIXES="$prefix"
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)
echo "Qt for Windows: configuring qtbase" >&2
cmake -S "$qtbase" -B qtbase-build "${common[@]}" -DBUILD_SHARED_LIBS=ON \
    -DFEATURE_tabletevent=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF -DFEATURE_ssl=OFF -DFEATURE_brotli=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_sql_odbc=OFF \
    -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF \
    >qtbase-configure.log 2>&1 || { tail -60 qtbase-configure.log >&2; exit 1; }
echo "Qt for Windows: building qtbase (-j$jobs)" >&2
cmake --build qtbase-build -j"$jobs" >qtbase-build.log 2>&1 || { grep -A5 -m5 'error:' qtbase-build.log >&2; exit 1; }
cmake --install qtbase-build >/dev/null

echo "Qt for Windows: building qtserialport" >&2
cmake -S "$serialport" -B serialport-build "${common[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
    >serialport-configure.log 2>&1 || { tail -60 serialport-configure.log >&2; exit 1; }
cmake --build serialport-build -j"$jobs" >serialport-build.log 2>&1 ||
    { grep -A5 -m5 'error:' serialport-build.log >&2; exit 1; }
cmake --install serialport-build >/dev/null

cd "$cache"
rm -rf "$scratch"
touch "$prefix/.complete"
echo "Qt for Windows: built $prefix" >&2
echo "$prefix"
