#!/usr/bin/env bash
# cardrw-cli.exe under Wine dumping a whole card at wire speed, against the Linux cardrw-sim
# --pace 19200 through a pseudo-terminal mapped as COM5 and over TCP: the same card and the same
# wire floor as bench/whole_card.sh counts them for the Linux cardrw-cli (every request and reply
# byte at 19200 baud, 10 bit times a byte, plus 12 ms of the simulator's work a request), and the
# start and end of cardrw-cli.exe alone under Wine, which every run pays.
# Usage: bench-dump.sh WINDOWS_PROGRAMS_DIR LINUX_CARDRW_SIM
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
windows=$(realpath "$1")
sim=$(realpath "$2")
runs=5
baud=19200
work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all
simpid=
trap 'wineserver -k >/dev/null 2>&1 || true; [ -z "$simpid" ] || kill "$simpid" 2>/dev/null; rm -rf "$work"' EXIT
now_ms() { date +%s%3N; }

# bench/whole_card.sh's card: every sector opens with key A FFFFFFFFFFFF, access bytes 7F078869.
source "$here/../../bench/dump_floor.sh"
ff_keys() { echo FFFFFFFFFFFF; }
make_card "$work/card.mct" ff_keys

for wire in pty tcp; do
    listen=()
    [ $wire = tcp ] && listen=(--listen 0)
    "$sim" --pace $baud --card "$work/card.mct" "${listen[@]}" >"$work/sim.out" 2>&1 &
    simpid=$!
    for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
    port=$(head -n 1 "$work/sim.out")
    [ -n "$port" ] || { echo "cardrw-sim did not start" >&2; exit 1; }
    if [ $wire = pty ]; then
        bash "$here/wine-prefix.sh" "$WINEPREFIX" "COM5=$port" 2>/dev/null
        port=COM5
    fi
    wineserver -p >/dev/null 2>&1
    wine cmd /c exit
    total=0
    start=0
    for i in $(seq $runs); do
        t0=$(now_ms)
        wine "$windows/cardrw-cli.exe" --version >/dev/null
        t1=$(now_ms)
        summary=$(wine "$windows/cardrw-cli.exe" --port "$port" --json dump --out "$work/dump$wire$i.mct")
        t2=$(now_ms)
        start=$((start + t1 - t0))
        total=$((total + t2 - t1))
    done
    dump_floor "$summary" $baud
    mean=$(awk -v t=$total -v n=$runs 'BEGIN { printf "%.1f", t / n }')
    echo "dump over $wire ($port): mean $mean ms of $runs; floor $floor ms ($requests requests, $sent bytes sent," \
        "$received received); ratio $(ratio "$mean" "$floor");" \
        "cardrw-cli.exe --version alone $((start / runs)) ms"
    kill "$simpid"
    wait "$simpid" 2>/dev/null || true
    simpid=
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
done
