#!/usr/bin/env bash
# Lays out the Windows programs as they are installed: the programs, the DLLs they import (found in
# their PE import tables, then in those DLLs' own, in the Windows Qt and in mingw's runtime), the Qt
# plugins they load at run time (the platforms, the style, the SQLite driver), a qt.conf that points
# Qt there, and Qt's own Chinese texts. Debian has no windeployqt; this is what it would do here.
# Usage: deploy.sh STAGE QT_PREFIX PROGRAM.exe...
set -euo pipefail

stage=$1
qt=$2
shift 2
triple=x86_64-w64-mingw32
# Where imported DLLs come from: the Windows Qt and mingw's C++, GCC and pthread runtimes.
search=("$qt/bin")
for runtime in libstdc++-6.dll libwinpthread-1.dll; do
    search+=("$(dirname "$(realpath "$($triple-g++-posix -print-file-name=$runtime)")")")
done

mkdir -p "$stage"
cp "$@" "$stage/"
plugins=(platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll sqldrivers/qsqlite.dll)
for plugin in "${plugins[@]}"; do
    mkdir -p "$stage/plugins/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$stage/plugins/$plugin"
done

# find_dll NAME: the path of an imported DLL shipped with the programs, or nothing for Windows' own.
find_dll() {
    local dir
    for dir in "${search[@]}"; do
        [ -f "$dir/$1" ] && { echo "$dir/$1"; return; }
    done
    return 0
}
declare -A copied=()
pending=("$stage"/*.exe)
for plugin in "${plugins[@]}"; do pending+=("$stage/plugins/$plugin"); done
while [ ${#pending[@]} -gt 0 ]; do
    binary=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r name; do
        [ -z "${copied[${name,,}]:-}" ] || continue
        dll=$(find_dll "$name")
        [ -n "$dll" ] || continue
        copied[${name,,}]=1
        cp "$dll" "$stage/"
        pending+=("$stage/$name")
    done < <($triple-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
done
$triple-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll

printf '[Paths]\r\nPrefix = .\r\nPlugins = plugins\r\nTranslations = translations\r\n' >"$stage/qt.conf"
mkdir -p "$stage/translations"
for catalog in qtbase_zh_CN.qm qtserialport_zh_CN.qm; do
    cp "$qt/translations/$catalog" "$stage/translations/"
done
