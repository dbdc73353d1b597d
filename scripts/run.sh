#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and starts cardrw. With no DEVICE it starts the
# simulated reader cardrw-sim on a pseudo-terminal and offers that in the port box; the
# simulator stops when the window closes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
build_project "$ROOT/build" >/dev/null

if [ $# -gt 0 ]; then
    exec "$ROOT/build/cardrw" "$@"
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
"$ROOT/build/cardrw" "$device"
