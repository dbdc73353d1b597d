#!/usr/bin/env bash
# Makes docs/issuance.png: cardrw-station's issuance page under Xvfb against the real cardrw-sim,
# filled in and started from the keyboard alone (its mnemonics and F5), after three cards of
# examples/staff.csv: two issued and one presented again. Run it again whenever the page changes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages xvfb xdotool imagemagick
build_project "$ROOT/build" >/dev/null
out=${1:-$ROOT/docs/issuance.png}

source "$ROOT/scripts/xvfb_session.sh"

# say COMMAND: gives cardrw-sim a command and waits up to 20 s for its acknowledgement, the
# command's line once more in its output than before.
say() {
    local before
    before=$(grep -cxF -- "$1" "$work/sim.out" || true)
    echo "$1" >&4
    for _ in $(seq 200); do
        [ "$(grep -cxF -- "$1" "$work/sim.out" || true)" -gt "$before" ] && return 0
        sleep 0.1
    done
    echo "cardrw-sim did not acknowledge '$1'" >&2
    exit 1
}

mkdir "$work/cards"
mkfifo "$work/control"
"$ROOT/build/sim/cardrw-sim" --control --card "$work/cards" <"$work/control" >"$work/sim.out" &
pids+=($!)
exec 4>"$work/control"
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
device=$(head -n 1 "$work/sim.out")
[ -n "$device" ] || { echo "cardrw-sim did not start" >&2; exit 1; }

start_xvfb 1280x900
QT_QPA_PLATFORM=xcb "$ROOT/build/station/cardrw-station" "$device" 2>/dev/null &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name "cardrw station" | head -n 1)
[ -n "$window" ] || { echo "the cardrw-station window did not show" >&2; exit 1; }
xdotool windowsize --sync "$window" 1280 900
say "polls 2" # the window's session polls: its port is open
xdotool windowfocus --sync "$window"

# field KEYS TEXT: moves to a field by its mnemonic and types TEXT over what it holds.
field() {
    xdotool key --clearmodifiers "$1"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 2 -- "$2"
}
xdotool key --clearmodifiers ctrl+2
field alt+s "$ROOT/examples/staff.csv"
field alt+y "$ROOT/examples/badge.json"
field alt+j "badges-2027"
field alt+a "Li Na"
field alt+n "$work/journal.sqlite"
xdotool key --clearmodifiers F5

# Each card stays until the reader has polled it four times (the first finds it, the others wait
# for it to leave), then it is taken away and the empty field is seen.
for card in A0000001 A0000002 A0000001; do
    say "present $card"
    say "polls 4"
    say "absent"
    say "polls 2"
done
xdotool mousemove 1270 890
import -window "$window" -strip "$out"
echo "$out"
