#!/usr/bin/env bash
# Builds cardrw for 64-bit Windows on Debian and tests it under Wine: installs what is missing,
# builds Qt for Windows from Debian's source packages (once: kept in a cache outside the tree and
# rebuilt only when its recipe changes), cross-builds every program and the test suite, runs the
# suite under Wine with no display, and writes cardrw-VERSION-windows-x64.zip (the programs to run
# from any folder) and cardrw-VERSION-setup.exe (the installer) into the folder it prints last.
# Each stage says how long it took.
# CARDRW_WINDOWS_CACHE (the cache), CARDRW_WINDOWS_BUILD (the build folder, build-windows/ by
# default), CARDRW_WINDOWS_DIST (where the two files go) and CARDRW_JOBS may be set.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# mingw-w64 in its posix thread model, Wine, NSIS; for Qt's sources: dpkg-dev (apt-get source),
# tcl (the SQLite amalgamation) and perl (Qt's header generator); the icons: rsvg-convert, icotool.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis
    zip dpkg-dev tcl perl ninja-build googletest librsvg2-bin icoutils fonts-dejavu-core fonts-noto-cjk xvfb xdotool imagemagick)
install_missing_packages "${WINDOWS_PACKAGES[@]}"

export CARDRW_WINDOWS_CACHE=${CARDRW_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cardrw-windows}
export CARDRW_JOBS=${CARDRW_JOBS:-$(nproc)}
build=${CARDRW_WINDOWS_BUILD:-$ROOT/build-windows}
dist=${CARDRW_WINDOWS_DIST:-$CARDRW_WINDOWS_CACHE/dist}
wineprefix=$CARDRW_WINDOWS_CACHE/wine-tests
windows=$ROOT/scripts/windows
version=$(sed -n 's/^project(cardrw VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")

build_libraries() {
    qt=$(bash "$windows/build-qt.sh" | tail -n 1)
    deps=$(bash "$windows/build-deps.sh" | tail -n 1)
    # Qt's own texts in Chinese (Debian's qt6-translations-l10n is the same for every platform),
    # where the Windows Qt looks for them: the tests run against this Qt as it is.
    mkdir -p "$qt/translations"
    cp /usr/share/qt6/translations/qtbase_zh_CN.qm /usr/share/qt6/translations/qtserialport_zh_CN.qm \
        "$qt/translations/"
}

build_programs() {
    mkdir -p "$build"
    cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$windows/mingw64-toolchain.cmake" -DCARDRW_WINDOWS_PREFIXES="$qt;$deps" \
        -DCMAKE_PREFIX_PATH="$qt;$deps" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCARDRW_BENCH=OFF -DCARDRW_WINEPREFIX="$wineprefix" >"$build/configure.log" 2>&1 ||
        { tail -40 "$build/configure.log" >&2; return 1; }
    cmake --build "$build" -j"$CARDRW_JOBS"
}

# The suite in a Wine session kept alive for the whole run, so that each test program starts in
# a fraction of a second; no display (Qt's offscreen platform).
# A test that hangs ends at ctest's --timeout (each test waits for its events with deadlines of
# its own, well within it). ctest's status is kept in suite for the end of the script.
suite=0
run_suite() {
    bash "$windows/wine-prefix.sh" "$wineprefix"
    WINEPREFIX=$wineprefix wineserver -p >/dev/null 2>&1
    WINEPREFIX=$wineprefix WINEDEBUG=-all wine cmd /c exit
    (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"$((CARDRW_JOBS * 2))") ||
        suite=$?
    WINEPREFIX=$wineprefix wineserver -k >/dev/null 2>&1 || true
}

package() {
    local layout=$build/dist/cardrw-$version
    rm -rf "$build/dist"
    bash "$windows/deploy.sh" "$layout" "$qt" "$build"/cardrw.exe "$build"/cardrw-station.exe \
        "$build"/cardrw-cli.exe "$build"/cardrw-sim.exe
    cp "$ROOT/LICENSE" "$layout/LICENSE.txt"
    mkdir -p "$layout/examples" && cp "$ROOT"/examples/* "$layout/examples/"
    mkdir -p "$dist"
    rm -f "$dist/cardrw-$version-windows-x64.zip"
    (cd "$build/dist" && zip -q -r -9 "$dist/cardrw-$version-windows-x64.zip" "cardrw-$version")
    bash "$windows/installer.sh" "$layout" "$version" "$build/packaging/windows/cardrw.ico" \
        "$dist/cardrw-$version-setup.exe"
}

# The Windows programs as installed against the Linux cardrw-sim through a pseudo-terminal mapped
# as COM5 (the Linux build's simulator; test.sh has built it when .ci/run calls this).
end_to_end() {
    [ -f "$ROOT/build/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$ROOT/build" --target cardrw-sim -j"$CARDRW_JOBS" >/dev/null
    bash "$windows/e2e.sh" "$build/dist/cardrw-$version" "$ROOT/build/sim/cardrw-sim"
}

stage windows-libraries build_libraries
stage windows-programs build_programs
stage windows-package package
# The installer's check and the end-to-end run do not depend on the suite: they run, and say what
# they find, whatever it gave; the script fails at the end if the suite did.
stage windows-suite run_suite
stage windows-installer bash "$windows/installer-check.sh" "$dist/cardrw-$version-setup.exe"
stage windows-end-to-end end_to_end
ls -l "$dist/cardrw-$version-windows-x64.zip" "$dist/cardrw-$version-setup.exe"
[ "$suite" -eq 0 ] || { echo "The Windows suite under Wine failed (ctest above)" >&2; exit "$suite"; }
echo "$dist"
