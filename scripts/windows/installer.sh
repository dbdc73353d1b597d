#!/usr/bin/env bash
# Makes the NSIS installer of the laid-out programs (deploy.sh's STAGE): the lists of files it
# installs and removes, then makensis with packaging/windows/cardrw.nsi.
# Usage: installer.sh STAGE VERSION ICON OUTFILE
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
stage=$(realpath "$1")
version=$2
icon=$(realpath "$3")
outfile=$(realpath -m "$4")
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT

# windows PATH: the same relative path with backslashes.
windows() { echo "${1//\//\\}"; }
(
    cd "$stage"
    find . -type d | sort | while read -r dir; do
        rel=${dir#.}
        rel=${rel#/}
        echo "SetOutPath \"\$INSTDIR$([ -n "$rel" ] && echo "\\$(windows "$rel")")\""
        find "$dir" -maxdepth 1 -type f | sort | while read -r file; do
            echo "File \"$stage/${file#./}\""
        done
    done
    echo 'SetOutPath "$INSTDIR"'
) >"$lists/files.install.nsh"
(
    cd "$stage"
    find . -type f | sort | while read -r file; do
        echo "Delete \"\$INSTDIR\\$(windows "${file#./}")\""
    done
    find . -mindepth 1 -type d | sort -r | while read -r dir; do
        echo "RMDir \"\$INSTDIR\\$(windows "${dir#./}")\""
    done
) >"$lists/files.uninstall.nsh"

makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$lists/files" -DICON="$icon" \
    -DOUTFILE="$outfile" "$here/../../packaging/windows/cardrw.nsi"
