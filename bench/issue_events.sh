#!/bin/bash
# Cards per minute of `cardrw-cli issue` against `cardrw-sim --control`, the cards presented by
# control commands as bench_issuance_view presents them to the station's page (bench/issuance_plan.h):
# RECORDS records to sector 2, card n taking record n; the first card presented again after the
# second (skipped); the fifth swapped for B0000001 between poll and write (B0000001 takes the
# write and, polled next in the same turn, is read back and issued the record); the tenth card's
# write reply lost on the line after the card took it (in doubt), the card then presented again
# and read back. Each card stays until the run has printed its lines; then the field is emptied
# and the next card comes once the reader has polled the empty field twice. Every step waits for
# the simulator's acknowledgement or the run's line, never for a clock. Prints the figure against
# the simulator's ceiling and checks the journal's export against the simulator's card files.
#   bench/issue_events.sh CLI SIM [RECORDS] [POLL_MS]
set -euo pipefail
export LC_ALL=C # the clock's decimal point
cli=$1 sim=$2 records=${3:-200} poll=${4:-200}
wait_ms=1000 # the answer window: a lost reply costs it, then as long again of a quiet line
deadline=60  # seconds any one line may take
[ "$records" -ge 10 ] || { echo "at least 10 records" >&2; exit 2; }
work=$(mktemp -d)
sim_pid='' cli_pid=''
trap 'kill $sim_pid $cli_pid 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/cards"
mkfifo "$work/sim.in" "$work/sim.out" "$work/cli.out"
hex48() { for ((b = 0; b < 48; b++)); do printf '%02X' $((($1 * 7 + b) & 255)); done; }
{ echo "record,data"; for ((i = 1; i <= records; i++)); do printf 'R%03d,%s\n' "$i" "$(hex48 "$i")"; done; } \
    >"$work/run.csv"

"$sim" --control --card "$work/cards" <"$work/sim.in" >"$work/sim.out" &
sim_pid=$!
exec 3>"$work/sim.in" 4<"$work/sim.out"
said=() # what the simulator printed besides the acknowledgements awaited
# Waits for the simulator to print LINE; an error line or the deadline ends the run.
await() {
    local line
    while IFS= read -r -t "$deadline" line <&4; do
        [ "$line" = "$1" ] && return 0
        case $line in error:*) echo "cardrw-sim: $line" >&2; exit 1 ;; esac
        said+=("$line")
    done
    echo "cardrw-sim did not say '$1'" >&2
    exit 1
}
# Sends a command and waits for its acknowledgement (the command itself unless ACK is given).
control() {
    echo "$1" >&3
    await "${2:-$1}"
}
IFS= read -r -t "$deadline" port <&4

# The turns: the card to present, the lines the run prints for it, and whether its write's reply is lost.
turns=() lines=() lose=()
turn() { turns+=("$1") lines+=("${2:-1}") lose+=("${3:-}"); }
card() { printf 'A%07d' "$1"; }
turn "$(card 1)"
turn "$(card 2)"
turn "$(card 1)"
for ((n = 3; n <= records; n++)); do
    if ((n == 5)); then turn "$(card 5)>B0000001" 2; continue; fi
    if ((n == 10)); then turn "$(card 10)" 1 lose; fi
    turn "$(card "$n")"
done

printed=0
# Waits until the run has printed N lines in all (kept in out.txt).
await_lines() {
    local line
    while ((printed < $1)); do
        IFS= read -r -t "$deadline" line <&5 || { echo "cardrw-cli printed $printed lines of $1" >&2; exit 1; }
        echo "$line" >>"$work/out.txt"
        printed=$((printed + 1))
    done
}
start=$EPOCHREALTIME
"$cli" --port "$port" --timeout 5 --wait "$wait_ms" issue --from "$work/run.csv" --sector 2 \
    --journal "$work/j.sqlite" --poll "$poll" >"$work/cli.out" &
cli_pid=$!
exec 5<"$work/cli.out"
# Each turn's times, taken without starting a process between the steps: present, its lines, gone.
presented=() answered=() gone=()
expected=0
for i in "${!turns[@]}"; do
    expected=$((expected + lines[i]))
    [ -z "${lose[i]}" ] || control "lose write"
    presented+=("$EPOCHREALTIME")
    control "present ${turns[i]}"
    await_lines "$expected"
    answered+=("$EPOCHREALTIME")
    control "absent; polls 2" absent
    await "polls 2"
    gone+=("$EPOCHREALTIME")
done
status=0
wait "$cli_pid" || status=$?
cli_pid=''
end=$EPOCHREALTIME
# 1: a card of the run was not issued (the swapped one, the lost reply's first attempt), as planned.
case $status in 0 | 1) ;; *) echo "issue failed: $status" >&2; tail "$work/out.txt" >&2; exit 1 ;; esac

problems=0
problem() { echo "PROBLEM: $*" >&2; problems=$((problems + 1)); }
issued=$(grep -c ' issued\(: .*\)\?$' "$work/out.txt" || true)
[ "$issued" -eq "$records" ] || problem "$issued cards issued, not $records"
grep -q "^R005 A0000005 unknown: write: the reader answered for card B0000001" "$work/out.txt" ||
    problem "the swap's line is not as planned"
grep -q "^R005 B0000001 issued" "$work/out.txt" || problem "the card slid in was not issued R005"
grep -q "^R010 A0000010 unknown" "$work/out.txt" || problem "the lost reply's line is not as planned"
[ "$(grep -c '^R001 A0000001 ' "$work/out.txt")" -eq 2 ] || problem "the first card was not seen twice"
printf '%s\n' "${said[@]}" | grep -qx 'swapped A0000005>B0000001' || problem "the simulator never swapped"
printf '%s\n' "${said[@]}" | grep -qx 'lost write' || problem "the simulator never lost a reply"
"$cli" journal --journal "$work/j.sqlite" --export "$work/issued.csv" >/dev/null
[ "$(tail -n +2 "$work/issued.csv" | wc -l)" -eq "$records" ] || problem "the export does not hold $records records"
[ "$(tail -n +2 "$work/issued.csv" | cut -d, -f2 | sort -u | wc -l)" -eq "$records" ] ||
    problem "a card holds more than one record"
while IFS=, read -r record uid _ result _; do
    n=$((10#${record#R}))
    held=$(od -An -tx1 -j 128 -N 48 "$work/cards/$uid.bin" 2>/dev/null | tr -d ' \n' | tr a-f A-F)
    if [ "$result" != issued ] || [ "$held" != "$(hex48 "$n")" ]; then problem "card $uid does not hold $record's bytes"; fi
done < <(tail -n +2 "$work/issued.csv" | tr -d '\r')
[ ! -e "$work/cards/A0000005.bin" ] || problem "the card swapped out between poll and write was written"

cards=$(wc -l <"$work/out.txt")
polls=$((3 * ${#turns[@]} + 2 - 1)) # as issuance_plan.h counts: three a card, two more for the swap, the first at once
for i in "${!turns[@]}"; do echo "${presented[i]} ${answered[i]} ${gone[i]} ${lose[i]:-kept}"; done >"$work/times.txt"
awk -v n="$cards" -v r="$records" -v s="$start" -v e="$end" -v p="$poll" -v polls="$polls" -v w="$wait_ms" \
    -v bad="$problems" '{
        if ($4 == "lose") lost += ($2 - $1) * 1000; else { card += ($2 - $1) * 1000; kept++ }
        departure += ($3 - $2) * 1000; turns++
    } END {
    printf "cardrw-cli issue, %d records, poll %d ms: %d cards in %.1f s: %.1f cards a minute; ceiling %.1f cards a minute (3 polls a card); the plan'"'"'s floor %.1f s (%d poll intervals); a turn %.1f ms present to line, %.1f ms absent to two empty polls, the lost reply %.1f ms; %s\n",
        r, p, n, e - s, n * 60 / (e - s), 60000 / (3 * p), (polls * p + 2 * w) / 1000, polls, card / kept,
        departure / turns, lost, bad == 0 ? "checked: one issued line per record, the export equal to the card files" : "PROBLEMS (above)" }' "$work/times.txt"
[ "$problems" -eq 0 ]
