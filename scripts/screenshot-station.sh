#!/usr/bin/env bash
# Makes docs/station.png: the real cardrw-station window under Xvfb against the real cardrw-sim,
# after reading the card whole with Ctrl+R (sector 1 written beforehand with cardrw-cli). Run it
# again whenever the window changes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages xvfb xdotool imagemagick
build_project "$ROOT/build" >/dev/null
out=${1:-$ROOT/docs/station.png}

source "$ROOT/scripts/xvfb_session.sh"

# wait_for FILE LINE WHAT: waits up to 10 s for LINE, whole, in FILE.
wait_for() {
    for _ in $(seq 100); do
        grep -qxF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "$3 did not happen" >&2
    exit 1
}

# The simulator takes commands, so the script knows when the window's session polls the card,
# that is, when its port is open.
mkfifo "$work/control"
"$ROOT/build/sim/cardrw-sim" --control <"$work/control" >"$work/sim.out" &
pids+=($!)
exec 4>"$work/control"
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
device=$(head -n 1 "$work/sim.out")
[ -n "$device" ] || { echo "cardrw-sim did not start" >&2; exit 1; }
echo "present 12345678" >&4
wait_for "$work/sim.out" "present 12345678" "the card's arrival"
"$ROOT/build/cli/cardrw-cli" --port "$device" write --sector 1 --data "$(seq -s ' ' -f %02g 0 47)" >/dev/null

start_xvfb 1280x860

QT_QPA_PLATFORM=xcb "$ROOT/build/station/cardrw-station" "$device" 2>/dev/null &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name "cardrw station" | head -n 1)
[ -n "$window" ] || { echo "the cardrw-station window did not show" >&2; exit 1; }
# Two polls answered after this command: the window opened the port and its session is idle.
echo "polls 2" >&4
wait_for "$work/sim.out" "polls 2" "the window's polling of the card"

# The window as it is now, then Ctrl+R ("Read card").
shot() { import -window "$window" "$1"; }
# Pixels that differ between two shots; a blinking text cursor is a few dozen.
changed() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null | awk '{ printf "%d", $1 }' || true; }
shot "$work/before.png"
# Xvfb has no window manager to activate the window: it is given the keyboard's focus directly.
xdotool windowfocus --sync "$window"
xdotool key ctrl+r

# The read has ended when the window differs from before and then holds still over three shots
# in a row (the progress bar moves with every sector); at most 30 s.
previous="$work/before.png"
still=0
deadline=$((SECONDS + 30))
n=0
while [ "$still" -lt 3 ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "the window did not settle after Ctrl+R" >&2; exit 1; }
    sleep 0.3
    n=$((n + 1))
    shot "$work/shot$n.png"
    if [ "$(changed "$work/before.png" "$work/shot$n.png")" -gt 200 ] &&
        [ "$(changed "$previous" "$work/shot$n.png")" -lt 200 ]; then
        still=$((still + 1))
    else
        still=0
    fi
    previous="$work/shot$n.png"
done
xdotool mousemove 1270 850
import -window "$window" -strip "$out"
echo "$out"
