#!/usr/bin/env bash
# Makes a Wine prefix for running the Windows programs (once), and maps its COM ports: COM1 to COM20
# each to the device given (a pseudo-terminal) or to nothing. Wine's own default maps COM1 to
# /dev/ttyS0, which on many machines is the system console: the programs' port probe opens COM1 to
# COM20, and opening the console as a port changes its line settings. (Wine still gives the
# machine's serial devices the first COM number not mapped here, COM21 on, which nothing probes.)
# The mapping is read when the prefix's Wine session starts, so a running session is stopped first.
# Usage: wine-prefix.sh PREFIX [COMn=DEVICE ...]
set -euo pipefail

export WINEPREFIX=$1
shift
export WINEDEBUG=-all
# No Mono or Gecko installers: nothing here needs .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="

declare -A device=()
for mapping in "$@"; do
    port=${mapping%%=*}
    port=${port^^}
    [[ $port =~ ^COM([1-9]|1[0-9]|20)$ ]] || { echo "wine-prefix.sh: $port is not COM1 to COM20" >&2; exit 2; }
    device[$port]=${mapping#*=}
done

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX" >&2
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
fi
wineserver -k >/dev/null 2>&1 || true
wineserver -w

# The fonts a Chinese Windows desk has, which Wine lacks: SimSun (宋体), the face behind "MS Shell
# Dlg" and so behind Qt's default font in a Chinese locale, NSimSun (新宋体) and Microsoft YaHei
# (微软雅黑) with its UI cut, all drawn with Noto Sans CJK SC (fonts-noto-cjk). Without them Wine
# falls back to DejaVu Math TeX Gyre, in which an editable box's text does not show and Chinese
# glyphs lose their tops; WenQuanYi Zen Hei loses them too at Qt's 11-pixel default size.
chinese_fonts=(SimSun 宋体 NSimSun 新宋体 "Microsoft YaHei" "Microsoft YaHei UI" 微软雅黑)
chinese_face="Noto Sans CJK SC"
fc-list -q "$chinese_face" || echo "wine-prefix.sh: no $chinese_face (fonts-noto-cjk): Chinese text will look wrong" >&2

reg=$(mktemp --suffix=.reg)
trap 'rm -f "$reg" "$reg.txt"' EXIT
{
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    for n in $(seq 1 20); do
        path=${device[COM$n]:-}
        printf '"COM%d"="%s"\r\n' "$n" "$path"
    done
    # A program that crashes ends with its exception, as a test's failure: no debugger starts
    # and prints thousands of lines of every process's state.
    printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\r\n'
    printf '"Debugger"=""\r\n"Auto"="0"\r\n'
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for font in "${chinese_fonts[@]}"; do
        printf '"%s"="%s"\r\n' "$font" "$chinese_face"
    done
} >"$reg.txt"
# Version 5 files are UTF-16 (the Chinese names): with a byte-order mark for regedit.
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$reg.txt"; } >"$reg"
rm -f "$WINEPREFIX/.cardrw-ports"
wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
wineserver -w
# Whatever links an earlier session left: the next session makes them again from the mapping.
rm -f "$WINEPREFIX"/dosdevices/com*
for n in $(seq 1 20); do
    echo "COM$n=${device[COM$n]:-}"
done >"$WINEPREFIX/.cardrw-ports"
