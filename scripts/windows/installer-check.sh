#!/usr/bin/env bash
# Installs the Windows installer silently (/S) in a new Wine prefix, checks that the programs,
# the Start-menu entries and the Add/Remove Programs entry are there, that no winscard.dll is
# (Windows has its own) and that an installed program starts, then uninstalls it silently and
# checks that they are all gone again.
# Usage: installer-check.sh SETUP.exe
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
setup=$(realpath "$1")
export WINEPREFIX
WINEPREFIX=$(mktemp -d)
export WINEDEBUG=-all
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
bash "$here/wine-prefix.sh" "$WINEPREFIX"

program_files="$WINEPREFIX/drive_c/Program Files/cardrw"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/cardrw"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\cardrw'
fail() { echo "installer-check: $*" >&2; exit 1; }

wine "$setup" /S
wineserver -w
for file in cardrw.exe cardrw-station.exe cardrw-cli.exe cardrw-sim.exe uninstall.exe qt.conf \
    plugins/platforms/qwindows.dll plugins/sqldrivers/qsqlite.dll translations/qtbase_zh_CN.qm; do
    [ -f "$program_files/$file" ] || fail "the installer put no $file in Program Files\\cardrw"
done
# PC/SC goes through Windows' own winscard.dll and its Smart Card service: a copy shipped beside
# the programs would be loaded instead of the system's.
[ -z "$(find "$program_files" -iname winscard.dll)" ] ||
    fail "the installer put a winscard.dll in Program Files\\cardrw: Windows has its own"
for entry in cardrw.lnk cardrw-station.lnk; do
    [ -f "$start_menu/$entry" ] || fail "the Start menu has no cardrw\\$entry"
done
wine reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
    fail "Add/Remove Programs has no uninstaller for cardrw ($key)"
version=$(wine "C:\\Program Files\\cardrw\\cardrw-cli.exe" --version 2>&1 | tr -d '\r')
[ -n "$version" ] || fail "the installed cardrw-cli.exe printed no version"
echo "installed: $version"

# The uninstaller copies itself elsewhere and runs from there: wait for every program to end.
wine "C:\\Program Files\\cardrw\\uninstall.exe" /S
wineserver -w
[ ! -e "$program_files" ] || fail "Program Files\\cardrw is still there: $(cd "$program_files" && find . | head)"
[ ! -e "$start_menu" ] || fail "the Start menu's cardrw folder is still there"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall key $key is still there"; fi
echo "installer-check: silent install and uninstall passed"
