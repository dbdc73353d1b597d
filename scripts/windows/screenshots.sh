#!/usr/bin/env bash
# Makes docs/windows-cardrw.png and docs/windows-station.png: cardrw.exe and cardrw-station.exe
# under Wine, in Chinese (zh_CN), on an Xvfb display, against the Linux cardrw-sim through a
# pseudo-terminal mapped as COM5: the main window after opening the port, reading the serial
# number and sector 1; the station after reading the card whole. Run after build-windows.sh.
# Usage: screenshots.sh WINDOWS_PROGRAMS_DIR LINUX_CARDRW_SIM [DOCS_DIR]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
windows=$(realpath "$1")
sim=$(realpath "$2")
docs=$(realpath "${3:-$here/../../docs}")
work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all
pids=()
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "screenshots: $*" >&2; exit 1; }
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Wine takes its Windows locale from the Unix one: a Chinese locale of our own, the system's kept.
mkdir "$work/locale"
localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8" 2>/dev/null || true
[ -d "$work/locale/zh_CN.UTF-8" ] || fail "localedef made no zh_CN.UTF-8 (Debian's locales package)"
# Set for Wine's programs only: this shell has no such locale.
wine() { env LOCPATH="$work/locale" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 wine "$@"; }

mkfifo "$work/control"
"$sim" --control <"$work/control" >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
exec 4>"$work/control"
wait_for 10 test -s "$work/sim.out" || fail "cardrw-sim printed no device"
acknowledged() { grep -qxF -- "$1" "$work/sim.out"; }
echo "present 12345678" >&4
wait_for 10 acknowledged "present 12345678" || fail "cardrw-sim did not present the card"

Xvfb -displayfd 5 -screen 0 1280x860x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
bash "$here/wine-prefix.sh" "$WINEPREFIX" "COM5=$(head -n 1 "$work/sim.out")"
wine "$windows/cardrw-cli.exe" --port COM5 write --sector 1 --data "$(seq -s ' ' -f %02g 0 47)" >/dev/null

shot() { import -window "$1" -strip "$2"; }
changed() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null | awk '{ printf "%d", $1 }' || true; }
# settled WINDOW: the window differs from $work/before.png and has held still over three shots.
settled() {
    n=$((${n:-0} + 1))
    shot "$1" "$work/shot$n.png"
    if [ "$(changed "$work/before.png" "$work/shot$n.png")" -gt 200 ] &&
        [ "$(changed "${previous:-$work/before.png}" "$work/shot$n.png")" -lt 200 ]; then
        still=$((${still:-0} + 1))
    else
        still=0
    fi
    previous="$work/shot$n.png"
    [ "$still" -ge 3 ]
}

# The main window: "打开串口", "仅读取IC卡序列号", "集成读卡", each clicked once the window has
# settled after the one before (its layout is fixed, as scripts/screenshot.sh clicks it).
wine "$windows/cardrw.exe" COM5 >/dev/null 2>&1 &
pids+=($!)
window=$(timeout 60 xdotool search --sync --onlyvisible --name "串口" | head -n 1) ||
    fail "the cardrw.exe window did not show"
sleep 2 # the port probe of COM1 to COM20 fills the port box after the window shows
for button in "554 18" "90 84" "90 116"; do
    read -r x y <<<"$button"
    shot "$window" "$work/before.png"
    previous= still=0
    xdotool mousemove --window "$window" "$x" "$y" click 1
    wait_for 30 settled "$window" || fail "cardrw.exe did not settle after a click at $x,$y"
done
xdotool mousemove 1270 850
shot "$window" "$docs/windows-cardrw.png"
wineserver -k >/dev/null 2>&1 || true
wineserver -w

# The station: Ctrl+R reads the card whole.
wine "$windows/cardrw-station.exe" COM5 >/dev/null 2>&1 &
pids+=($!)
window=$(timeout 60 xdotool search --sync --onlyvisible --name "cardrw" | head -n 1) ||
    fail "the cardrw-station.exe window did not show"
echo "polls 2" >&4
wait_for 30 acknowledged "polls 2" || fail "cardrw-station.exe did not poll the card on COM5"
shot "$window" "$work/before.png"
previous= still=0
xdotool windowfocus --sync "$window"
xdotool key ctrl+r
wait_for 60 settled "$window" || fail "cardrw-station.exe did not settle after Ctrl+R"
xdotool mousemove 1270 850
shot "$window" "$docs/windows-station.png"
echo "$docs/windows-cardrw.png $docs/windows-station.png"
