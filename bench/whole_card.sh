#!/usr/bin/env bash
# Whole-card commands of cardrw-cli at wire speed, against cardrw-sim --pace 19200.
#   bench/whole_card.sh [BUILD_DIR]   (default: build)
# 1. dump of a card whose 16 sectors open with the first key (key A and key B both tried per sector),
#    as cardrw-cli ends replies (as soon as they are whole) and with --quiet-time-only (window rule),
#    against the wire-time floor: every request and reply byte at 19200 baud (10 bit times a byte)
#    plus the simulator's operation time (12 ms a sector read); on the simulator's pseudo-terminal,
#    and on its TCP port (--listen 0, the CLI at tcp://127.0.0.1:PORT) as a reader behind a serial
#    device server that paces the bytes at the same baud rate.
# 2. keys with a 40-key list whose working keys are the last four, with and without trying first
#    the keys that worked on other sectors: requests sent and time.
set -euo pipefail
build=${1:-build}
sim=$build/sim/cardrw-sim
cli=$build/cli/cardrw-cli
work=$(mktemp -d)
trap 'kill $simpid 2>/dev/null || true; rm -rf "$work"' EXIT
baud=19200
runs=5

source "$(dirname "${BASH_SOURCE[0]}")/dump_floor.sh"

start_sim() { # card-file [more options of cardrw-sim]
    "$sim" --pace $baud --card "$@" >"$work/sim.out" 2>"$work/sim.err" &
    simpid=$!
    for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
    port=$(head -1 "$work/sim.out")
}

now_ms() { date +%s%3N; }

ff_keys() { echo FFFFFFFFFFFF; }
make_card "$work/ff.mct" ff_keys
for wire in pty tcp; do
wire_options=()
[ $wire = tcp ] && wire_options=(--listen 0)
start_sim "$work/ff.mct" "${wire_options[@]}"
echo "dump over $wire ($port), 16 sectors opening with the first key, $runs runs each (ms):"
for rule in whole quiet; do
    extra=()
    [ $rule = quiet ] && extra=(--quiet-time-only)
    total=0
    for i in $(seq $runs); do
        t0=$(now_ms)
        summary=$("$cli" --port "$port" --json "${extra[@]}" dump --out "$work/d$wire$rule$i.mct")
        t1=$(now_ms)
        total=$((total + t1 - t0))
    done
    dump_floor "$summary" $baud
    mean=$(awk -v t=$total -v n=$runs 'BEGIN { printf "%.1f", t / n }')
    echo "  $rule-reply rule: mean $mean ms; floor $floor ms ($requests requests, $sent bytes sent, $received received); ratio $(ratio "$mean" "$floor")"
done
kill $simpid
wait $simpid 2>/dev/null || true
done

# 36 keys that open nothing, then the four that open the card's sectors.
for i in $(seq 1 36); do printf '%012X\n' $((0x100000000000 + i * 7919)); done >"$work/forty.keys"
printf '%s\n' C1C1C1C1C1C1 C2C2C2C2C2C2 C3C3C3C3C3C3 C4C4C4C4C4C4 >>"$work/forty.keys"
late_keys() { # key A of sector s: C1 or C2; key B: C3 or C4
    if [ "$1" = A ]; then [ $(($2 % 2)) = 0 ] && echo C1C1C1C1C1C1 || echo C2C2C2C2C2C2
    else [ $(($2 % 2)) = 0 ] && echo C3C3C3C3C3C3 || echo C4C4C4C4C4C4; fi
}
make_card "$work/late.mct" late_keys
start_sim "$work/late.mct"
echo "keys, 40-key list, each sector's keys among the last four:"
for order in worked-first list-order; do
    extra=()
    [ $order = list-order ] && extra=(--list-order)
    t0=$(now_ms)
    out=$("$cli" --port "$port" --json keys --keys "$work/forty.keys" "${extra[@]}")
    t1=$(now_ms)
    echo "  $order: $(sed 's/.*"requests":\([0-9]*\).*/\1/' <<<"$out") requests, $((t1 - t0)) ms"
done
