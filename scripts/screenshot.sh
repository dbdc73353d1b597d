#!/usr/bin/env bash
# Makes docs/screenshot.png: the real cardrw window under Xvfb against the real cardrw-sim, after
# opening the port, reading the card's serial number and reading sector 1 (written beforehand with
# cardrw-cli). Run it again whenever the window changes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages xvfb xdotool imagemagick
build_project "$ROOT/build" >/dev/null
out=${1:-$ROOT/docs/screenshot.png}

source "$ROOT/scripts/xvfb_session.sh"

wait_for_line() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    echo "$2 did not start" >&2
    exit 1
}

"$ROOT/build/sim/cardrw-sim" >"$work/sim.out" &
pids+=($!)
wait_for_line "$work/sim.out" cardrw-sim
device=$(head -n 1 "$work/sim.out")
"$ROOT/build/cli/cardrw-cli" --port "$device" write --sector 1 --data "$(seq -s ' ' -f %02g 0 47)" >/dev/null

start_xvfb 1024x600

QT_QPA_PLATFORM=xcb "$ROOT/build/cardrw" "$device" 2>/dev/null &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --class cardrw | head -n 1)

# Clicks at the centres of the buttons, in the window's own coordinates (its layout is fixed):
# "打开串口", "仅读取IC卡序列号", "集成读卡". Each waits for the reader's reply.
for button in "554 18" "90 84" "90 116"; do
    read -r x y <<<"$button"
    xdotool mousemove --window "$window" "$x" "$y" click 1
    sleep 1
done
xdotool mousemove 1000 590
import -window "$window" -strip "$out"
echo "$out"
