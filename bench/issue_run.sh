#!/bin/bash
# Cards per minute of `cardrw-cli issue` against `cardrw-sim --cards`: CARDS distinct cards (plus
# one presented again, which is skipped, and the fifth swapped for another between poll and write,
# which takes the record and is read back for it, with a spare at the end), each in the field
# PRESENT ms with the field empty ABSENT ms between them. Prints the figure and checks that every
# record was issued once.
#   bench/issue_run.sh CLI SIM [CARDS] [PRESENT] [ABSENT]
set -euo pipefail
cli=$1 sim=$2 cards=${3:-200} present=${4:-250} absent=${5:-100}
work=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/cards"
{
    echo "record,data"
    for ((i = 1; i <= cards; i++)); do
        printf 'R%03d,' "$i"
        for ((b = 0; b < 48; b++)); do printf '%02X' $(((i * 7 + b) & 255)); done
        echo
    done
} >"$work/run.csv"
uids=()
for ((i = 1; i <= cards + 1; i++)); do uids+=("$(printf 'A%07d' "$i")"); done
uids[4]="${uids[4]}>B0000001"                       # taken away after its poll, another slid in
uids=("${uids[@]:0:2}" "${uids[0]}" "${uids[@]:2}") # the first card comes back once
uids+=(B0000001)                                    # in case its turn ended before it was read back
coproc SIM { exec "$sim" --cards "$(IFS=,; echo "${uids[*]}")" --card "$work/cards" --present "$present" --absent "$absent"; }
sim_pid=$SIM_PID
read -r port <&"${SIM[0]}"
start=$(date +%s.%N)
"$cli" --port "$port" --timeout 5 --wait 1000 issue --from "$work/run.csv" --sector 2 --journal "$work/j.sqlite" \
    --poll 20 >"$work/out.txt" || status=$?
# 1: the swapped attempt left its record in doubt until the card slid in was read back, as planned.
[ "${status:-0}" -eq 0 ] || [ "${status:-0}" -eq 1 ] || { echo "issue failed: $status"; tail "$work/out.txt"; exit 1; }
end=$(date +%s.%N)
issued=$(grep -c ' issued\(: checked: .*\)\?$' "$work/out.txt" || true)
swapped=$(grep -c ' unknown: write: the reader answered for card B0000001' "$work/out.txt" || true)
seen=$(($(wc -l <"$work/out.txt") - swapped)) # the card swapped out and the one slid in share a turn
awk -v n="$seen" -v i="$issued" -v s="$start" -v e="$end" -v p="$present" -v a="$absent" 'BEGIN {
    printf "%d cards presented (%d issued) in %.1f s: %.1f cards a minute (present %d ms, absent %d ms)\n",
           n, i, e - s, n * 60 / (e - s), p, a }'
[ "$issued" -eq "$cards" ] && [ "$swapped" -ge 1 ]
