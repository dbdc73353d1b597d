#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and starts cardrw, or with --station cardrw-station,
# the window for whole-card work. With no DEVICE it starts the simulated reader cardrw-sim on a
# pseudo-terminal and gives that to the window (cardrw offers it in the port box, cardrw-station
# opens it at start); the simulator stops when the window closes.
# Usage: run.sh [DEVICE...] | run.sh --station [DEVICE]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

program=cardrw
if [ "${1-}" = --station ]; then
    program=station/cardrw-station
    shift
fi

install_missing_packages
build_project "$ROOT/build" >/dev/null

if [ $# -gt 0 ]; then
    exec "$ROOT/build/$program" "$@"
fi

sim_output=$(mktemp)
"$ROOT/build/sim/cardrw-sim" >"$sim_output" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -f "$sim_output"' EXIT

device=""
for _ in $(seq 50); do
    device=$(head -n 1 "$sim_output")
    [ -n "$device" ] && break
    sleep 0.1
done
[ -n "$device" ] || { echo "cardrw-sim did not start" >&2; exit 1; }
echo "Simulated reader on $device"
"$ROOT/build/$program" "$device"
