#!/usr/bin/env bash
# Builds and runs the benchmarks and the full 10,000-cycle soak; prints what each measured.
# BENCHMARKS.md holds the figures and how to read them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages xvfb
build_project "$ROOT/build" >/dev/null
bench="$ROOT/build/bench"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "== 1. reply latency"
"$bench/bench_reply_latency" 200 2>/dev/null
echo "== 2. start-up"
"$bench/bench_startup_driver" "$bench/bench_startup_window" 20 2>/dev/null
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb \
    "$bench/bench_startup_driver" "$bench/bench_startup_window" 20 2>/dev/null
echo "== 3. idle"
"$bench/bench_idle_cpu" 10 2>/dev/null
echo "== 4. log append"
"$bench/bench_log_append" 2000 2>/dev/null
echo "== 5. cardrw-station: a whole-card read at 19200 baud, and the event loop's longest stall"
"$bench/bench_station_dump" "$ROOT/build/sim/cardrw-sim" 5 2>/dev/null
echo "== checking a list of 100000 records against a layout"
bash "$ROOT/bench/list_check.sh" "$ROOT/build/cli/cardrw-cli" "$ROOT/examples/badge.json" 100000
echo "== the issuance page's table read again after a card, for lists of 200, 10000 and 100000 records"
"$bench/bench_issuance_table" 200 10000 100000 2>/dev/null
echo "== a PC/SC reader: the system port over a private pcscd and a vpcd card"
"$bench/bench_pcsc_port" 10 200 2>/dev/null
echo "== soak, 10000 cycles"
SOAK_CYCLES=${SOAK_CYCLES:-10000} "$ROOT/build/tests/soak_test" 2>/dev/null | grep -E 'QINFO|Totals|FAIL'
echo "== issuing 200 records (a repeat, a swap, a lost reply) against cardrw-sim --control: the station's page, then cardrw-cli"
for poll in 200 20; do
    "$bench/bench_issuance_view" "$ROOT/build/sim/cardrw-sim" 200 "$poll" 2>&1 | grep -E '^(station|PROBLEM)'
    bash "$ROOT/bench/issue_events.sh" "$ROOT/build/cli/cardrw-cli" "$ROOT/build/sim/cardrw-sim" 200 "$poll" 2>&1 |
        grep -E '^(cardrw-cli issue|PROBLEM)'
done
