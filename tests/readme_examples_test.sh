#!/usr/bin/env bash
# Every cardrw-cli example in the README, run in order against the real cardrw-sim, must succeed:
# the README cannot drift from the program. The batch example is left out: it waits for cards
# to come and go.
# Usage: readme_examples_test.sh README CARDRW_CLI CARDRW_SIM
set -uo pipefail
readme=$1
cli=$2
sim=$3

work=$(mktemp -d)
"$sim" >"$work/sim.out" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.05
done
device=$(head -n 1 "$work/sim.out")
[ -n "$device" ] || { echo "FAIL: cardrw-sim gave no device"; exit 1; }

# A directory whose cardrw-cli is the one just built.
mkdir "$work/bin"
ln -s "$(realpath "$cli")" "$work/bin/cardrw-cli"

passed=0
failed=0
while IFS= read -r example; do
    [[ $example == *" batch "* ]] && continue
    command=${example//\/dev\/ttyUSB0/$device}
    if PATH="$work/bin:$PATH" bash -c "$command" >"$work/out" 2>&1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $example"
        sed 's/^/    /' "$work/out"
    fi
done < <(sed -n 's/^    \(cardrw-cli .*\)$/\1/p' "$readme")

[ $((passed + failed)) -gt 0 ] || { echo "FAIL: no cardrw-cli example in $readme"; exit 1; }
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
