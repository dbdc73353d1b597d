#!/usr/bin/env bash
# Every cardrw-cli example in the README and in cardrw-cli's manual page, run in order against a
# real cardrw-sim (a new one per file, so each starts from a new card), must succeed: the
# documents cannot drift from the program. They run in a scratch folder, so the files they write
# start afresh, with the example files the documents name. Batch and issuance examples are left
# out: they wait for cards to come and go.
# Usage: examples_test.sh CARDRW_CLI CARDRW_SIM README MAN_INCLUDE EXAMPLES_DIR
set -uo pipefail
cli=$1
sim=$2
readme=$3
man_include=$4
examples=$5

work=$(mktemp -d)
sim_pid=
trap 'kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
# A directory whose cardrw-cli is the one just built.
mkdir "$work/bin"
ln -s "$(realpath "$cli")" "$work/bin/cardrw-cli"

passed=0
failed=0
# run_examples NAME: runs the commands on standard input, one a line, against a new simulator.
run_examples() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
    rm -rf "$work/files" && cp -r "$examples" "$work/files"
    local device example count=0
    # Its first line names the device: read as soon as it is printed, with a deadline.
    [ -z "${sim_out:-}" ] || exec {sim_out}<&-
    exec {sim_out}< <(exec "$sim" </dev/null)
    sim_pid=$!
    read -r -t 60 device <&"$sim_out" || device=
    [ -n "$device" ] || { echo "FAIL: cardrw-sim gave no device"; exit 1; }
    while IFS= read -r example; do
        count=$((count + 1))
        [[ $example == *" batch "* || $example == *" issue "* || $example == *" journal"* ]] && continue
        if (cd "$work/files" && PATH="$work/bin:$PATH" bash -c "${example//\/dev\/ttyUSB0/$device}") >"$work/out" 2>&1; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "FAIL: $1: $example"
            sed 's/^/    /' "$work/out"
        fi
    done
    [ "$count" -gt 0 ] || { failed=$((failed + 1)); echo "FAIL: $1 has no cardrw-cli example"; }
}

run_examples README < <(sed -n 's/^    \(cardrw-cli .*\)$/\1/p' "$readme")
# The manual page's examples are roff: ".B cardrw\-cli \-\-port ... \(dq...\(dq".
run_examples "cardrw-cli(1)" < <(sed -n 's/^\.B \(cardrw\\-cli .*\)$/\1/p' "$man_include" |
    sed -e 's/\\-/-/g' -e 's/\\(dq/"/g' -e "s/\\\\(aq/'/g")

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
