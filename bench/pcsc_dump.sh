#!/usr/bin/env bash
# A whole-card dump through PC/SC against the simulator, beside the serial path's.
#   sudo bench/pcsc_dump.sh [BUILD_DIR]   (default: build; root for the private pcscd)
# The card is the one bench/whole_card.sh dumps: 16 sectors that open with the first key, key B
# not readable. Through PC/SC: a private pcscd (scripts/pcsc-stand.sh) with one virtual reader
# named as an ACR122U, cardrw-sim --pcsc as the card in it, cardrw-cli --reader; the APDUs and
# authentications the dump sent are counted from its traffic log (--verbose) and set against the
# least the same 32 sector reads need (the UID once, the key loaded once, then an authentication
# and three block reads a sector read). Serially: cardrw-sim on its pseudo-terminal, unpaced and
# paced at 19200 baud. Times are wall clock around the whole cardrw-cli process.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sim=$build/sim/cardrw-sim
cli=$build/cli/cardrw-cli
runs=5
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    exec 3>&- 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
[ "$(id -u)" = 0 ] || { echo "pcsc_dump.sh: needs root for the private pcscd" >&2; exit 2; }

source "$here/dump_floor.sh"
now_ms() { date +%s%3N; }
ff_keys() { echo FFFFFFFFFFFF; }
make_card "$work/ff.mct" ff_keys

mean() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.1f", t / n }'; }

# The serial path: the simulator's pseudo-terminal, unpaced and at 19200 baud.
for pace in none 19200; do
    extra=()
    [ $pace != none ] && extra=(--pace "$pace")
    "$sim" "${extra[@]}" --card "$work/ff.mct" >"$work/sim.out" 2>"$work/sim.err" &
    pids+=($!)
    for _ in $(seq 200); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
    port=$(head -1 "$work/sim.out")
    total=0
    for i in $(seq $runs); do
        t0=$(now_ms)
        summary=$("$cli" --port "$port" --json dump --out "$work/s$pace$i.mct")
        total=$((total + $(now_ms) - t0))
    done
    requests=$(sed 's/.*"requests":\([0-9]*\).*/\1/' <<<"$summary")
    echo "serial, pace $pace: mean $(mean $total $runs) ms a dump ($requests requests), $runs runs"
    kill "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null || true
    unset 'pids[-1]'
done

# The PC/SC path.
vpcd_port=$((20000 + RANDOM % 10000))
name="ACS ACR122U PICC Interface"
mkfifo "$work/stand.in"
"$here/../scripts/pcsc-stand.sh" --stop-on-eof "$work/stand" "$vpcd_port=$name" <"$work/stand.in" >"$work/stand.out" 2>&1 &
pids+=($!)
exec 3>"$work/stand.in"
for _ in $(seq 200); do grep -q '^export PCSCLITE_CSOCK_NAME=' "$work/stand.out" && break; sleep 0.05; done
eval "$(grep '^export PCSCLITE_CSOCK_NAME=' "$work/stand.out")"
"$sim" --pcsc "127.0.0.1:$vpcd_port" --profile acr122u --card "$work/ff.mct" >"$work/psim.out" 2>"$work/psim.err" &
pids+=($!)
reader="$name 00 00"
for _ in $(seq 200); do
    "$cli" --reader "$reader" --json read --sector 1 --key FFFFFFFFFFFF >/dev/null 2>&1 && break
    sleep 0.05
done
total=0
for i in $(seq $runs); do
    t0=$(now_ms)
    summary=$("$cli" --reader "$reader" --json --verbose dump --out "$work/p$i.mct" 2>"$work/traffic$i")
    total=$((total + $(now_ms) - t0))
done
traffic=$work/traffic$runs
apdus=$(grep -c '^APDU> ' "$traffic" || true)
auths=$(grep -c -E '^APDU> FF (86|88) ' "$traffic" || true)
loads=$(grep -c '^APDU> FF 82 ' "$traffic" || true)
reads=$(grep -c '^APDU> FF B0 ' "$traffic" || true)
uids=$(grep -c '^APDU> FF CA ' "$traffic" || true)
requests=$(sed 's/.*"requests":\([0-9]*\).*/\1/' <<<"$summary")
sector_reads=$((reads / 3))
least=$((1 + 1 + sector_reads * 4))
echo "PC/SC ($reader, profile acr122u): mean $(mean $total $runs) ms a dump, $runs runs"
echo "  $requests requests; $apdus APDUs: $uids get UID, $loads load key, $auths authenticate, $reads read binary"
echo "  least for the same $sector_reads sector reads: $least APDUs (1 get UID, 1 load key, $sector_reads authenticate, $reads read binary)"
cmp -s <(sed -n '/^+Sector/,$p' "$work/p1.mct") <(sed -n '/^+Sector/,$p' "$work/s19200$runs.mct") &&
    echo "  the PC/SC dump's file equals the serial one's" || echo "  the PC/SC dump's file DIFFERS from the serial one's"
