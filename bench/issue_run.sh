#!/bin/bash
# Cards per minute of `cardrw-cli issue` against `cardrw-sim --cards`: CARDS distinct cards (plus
# one presented again, which is skipped, and the fifth swapped for another between poll and write,
# which takes the record and is read back for it, with a spare at the end), each in the field
# PRESENT ms with the field empty ABSENT ms between them. Prints the figure and checks that every
# record was issued once. SECTORS 2 writes each record to sectors 2 and 3 through a layout, each
# sector read back before the card counts as issued.
#   bench/issue_run.sh CLI SIM [CARDS] [PRESENT] [ABSENT] [SECTORS]
set -euo pipefail
cli=$1 sim=$2 cards=${3:-200} present=${4:-250} absent=${5:-100} sectors=${6:-1}
work=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/cards"
hex48() { for ((b = 0; b < 48; b++)); do printf '%02X' $((($1 * 7 + b + $2) & 255)); done; }
if [ "$sectors" -eq 2 ]; then
    echo '{"cardrw_layout": 1, "fields": [
      {"column": "s2", "sector": 2, "block": 0, "length": 48, "type": "hex"},
      {"column": "s3", "sector": 3, "block": 0, "length": 48, "type": "hex"}]}' >"$work/layout.json"
    target=(--layout "$work/layout.json")
    { echo "record,s2,s3"; for ((i = 1; i <= cards; i++)); do
        printf 'R%03d,%s,%s\n' "$i" "$(hex48 "$i" 0)" "$(hex48 "$i" 100)"; done; } >"$work/run.csv"
else
    target=(--sector 2)
    { echo "record,data"; for ((i = 1; i <= cards; i++)); do printf 'R%03d,%s\n' "$i" "$(hex48 "$i" 0)"; done; } \
        >"$work/run.csv"
fi
uids=()
for ((i = 1; i <= cards + 1; i++)); do uids+=("$(printf 'A%07d' "$i")"); done
uids[4]="${uids[4]}>B0000001"                       # taken away after its poll, another slid in
uids=("${uids[@]:0:2}" "${uids[0]}" "${uids[@]:2}") # the first card comes back once
uids+=(B0000001)                                    # in case its turn ended before it was read back
coproc SIM { exec "$sim" --cards "$(IFS=,; echo "${uids[*]}")" --card "$work/cards" --present "$present" --absent "$absent"; }
sim_pid=$SIM_PID
read -r port <&"${SIM[0]}"
start=$(date +%s.%N)
"$cli" --port "$port" --timeout 5 --wait 1000 issue --from "$work/run.csv" "${target[@]}" --journal "$work/j.sqlite" \
    --poll 20 >"$work/out.txt" || status=$?
# 1: the swapped write left its record in doubt until the card slid in was read back, as planned; 11:
# with two sectors the swap is met by the check of the second sector, before any write.
case "${status:-0}" in 0 | 1 | 11) ;; *) echo "issue failed: $status"; tail "$work/out.txt"; exit 1 ;; esac
end=$(date +%s.%N)
issued=$(grep -c ' issued\(: .*\)\?$' "$work/out.txt" || true)
swapped=$(grep -c ' \(unknown\|swapped\): .*the reader answered for card B0000001' "$work/out.txt" || true)
seen=$(($(wc -l <"$work/out.txt") - swapped)) # the card swapped out and the one slid in share a turn
awk -v n="$seen" -v i="$issued" -v s="$start" -v e="$end" -v p="$present" -v a="$absent" 'BEGIN {
    printf "%d cards presented (%d issued) in %.1f s: %.1f cards a minute (present %d ms, absent %d ms)\n",
           n, i, e - s, n * 60 / (e - s), p, a }'
[ "$issued" -eq "$cards" ] && [ "$swapped" -ge 1 ]
