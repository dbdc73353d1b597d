#!/usr/bin/env bash
# The Windows programs against the Linux cardrw-sim, end to end under Wine: cardrw-cli.exe reads
# the serial number, writes a sector (read back by the write itself), reads it again as JSON and
# dumps the whole card, through a pseudo-terminal mapped as COM5; it reads a sector over TCP from
# the Linux cardrw-sim and from cardrw-sim.exe listening on 127.0.0.1; then cardrw-station.exe, on an
# Xvfb display, reads the card in the field (Ctrl+R) and saves it (Ctrl+S), and its file
# must hold what cardrw-cli.exe wrote. Each wait has a deadline.
# Usage: e2e.sh WINDOWS_PROGRAMS_DIR LINUX_CARDRW_SIM
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
windows=$(realpath "$1")
sim=$(realpath "$2")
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
fail() { echo "e2e: $*" >&2; exit 1; }
# wait_for SECONDS COMMAND...: true as soon as COMMAND is, false after SECONDS.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# The simulator takes commands on a pipe and acknowledges each on its standard output, so the
# script knows when a card is in the field and when a window polls it.
mkfifo "$work/control"
"$sim" --control <"$work/control" >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
exec 4>"$work/control"
wait_for 10 test -s "$work/sim.out" || fail "cardrw-sim printed no device: $(cat "$work/sim.err")"
device=$(head -n 1 "$work/sim.out")
acknowledged() { grep -qxF -- "$1" "$work/sim.out"; }
echo "present 12345678" >&4
wait_for 10 acknowledged "present 12345678" || fail "cardrw-sim did not present the card"
# An X display of its own, before Wine's session starts: the session's desktop draws there.
Xvfb -displayfd 5 -screen 0 1280x860x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
bash "$here/wine-prefix.sh" "$WINEPREFIX" "COM5=$device"
cd "$work"

cli() { wine "$windows/cardrw-cli.exe" --port COM5 "$@"; }
serial=$(cli serial) || fail "cardrw-cli.exe serial failed: $serial"
[[ $serial == *12-34-56-78* ]] || fail "cardrw-cli.exe serial printed: $serial"
echo "serial over COM5: $serial"

data=$(seq -s ' ' -f %02g 0 47)
cli write --sector 2 --data "$data" || fail "cardrw-cli.exe write --sector 2 failed"
json=$(cli --json read --sector 2) || fail "cardrw-cli.exe read --sector 2 failed: $json"
[[ $json == *"\"data\":\"$data\""* ]] || fail "sector 2 read back as: $json"
echo "sector 2 written and read back over COM5"

cli dump --out cli-dump.mct || fail "cardrw-cli.exe dump failed"
grep -qx '00010203040506070809101112131415' <(tr -d '\r' <cli-dump.mct) || fail "the dump lacks sector 2's first block"
echo "card dumped over COM5: $(grep -c '^+Sector' cli-dump.mct) sectors"

# Over TCP, as to a serial device server: cardrw-cli.exe against the Linux cardrw-sim and against
# cardrw-sim.exe, each listening on a free port of 127.0.0.1 and printing its address first.
# listen_and_read NAME COMMAND...: starts the simulator COMMAND, reads sector 2 from it.
listen_and_read() {
    local name=$1 out="$work/$1.out"
    shift
    "$@" --listen 0 >"$out" 2>"$work/$name.err" &
    pids+=($!)
    wait_for 30 grep -q '^tcp://' "$out" || fail "$name printed no address: $(cat "$work/$name.err")"
    local address
    address=$(head -n 1 "$out" | tr -d '\r')
    wine "$windows/cardrw-cli.exe" --port "$address" read --sector 2 >"$work/$name.read" ||
        fail "cardrw-cli.exe read over $address ($name) failed: $(cat "$work/$name.read")"
    echo "sector 2 read over $address from $name"
}
listen_and_read linux-sim "$sim"
listen_and_read windows-sim wine "$windows/cardrw-sim.exe"

# cardrw-station.exe, given COM5.
wine "$windows/cardrw-station.exe" COM5 >"$work/station.out" 2>&1 &
pids+=($!)
window=$(timeout 60 xdotool search --sync --onlyvisible --name "cardrw station" | head -n 1) ||
    fail "the cardrw-station.exe window did not show: $(cat "$work/station.out")"
# Two polls answered after this command: the window opened COM5 and its session is idle.
echo "polls 2" >&4
wait_for 30 acknowledged "polls 2" || fail "cardrw-station.exe did not poll the card on COM5"

# Ctrl+R reads the card whole. The read has ended when the window differs from before and then
# holds still over three shots in a row (its progress bar moves with every sector).
shot() { import -window "$window" "$1"; }
changed() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null | awk '{ printf "%d", $1 }' || true; }
shot "$work/before.png"
xdotool windowfocus --sync "$window"
xdotool key ctrl+r
settled() {
    n=$((${n:-0} + 1))
    shot "$work/shot$n.png"
    if [ "$(changed "$work/before.png" "$work/shot$n.png")" -gt 200 ] &&
        [ "$(changed "${previous:-$work/before.png}" "$work/shot$n.png")" -lt 200 ]; then
        still=$((${still:-0} + 1))
    else
        still=0
    fi
    previous="$work/shot$n.png"
    [ "$still" -ge 3 ]
}
wait_for 60 settled || fail "the cardrw-station.exe window did not settle after Ctrl+R"
cp "$work/shot$n.png" "${CARDRW_E2E_SHOT:-$work/station.png}"

# Ctrl+S saves the card map; a map read from a card has no file yet, so the dialog asks for one
# and its name field takes the path.
windows_before=$(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l)
xdotool key ctrl+s
dialog_shown() { [ "$(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l)" -gt "$windows_before" ]; }
wait_for 30 dialog_shown || fail "Ctrl+S showed no dialog"
saved="$work/station.mct"
xdotool type --delay 20 "Z:${saved//\//\\}"
xdotool key Return
wait_for 30 test -s "$saved" || fail "cardrw-station.exe saved nothing to $saved"
grep -qx '00010203040506070809101112131415' <(tr -d '\r' <"$saved") ||
    fail "the card cardrw-station.exe read lacks sector 2 as cardrw-cli.exe wrote it"
echo "cardrw-station.exe read the card over COM5 and saved it"
