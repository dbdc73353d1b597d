#!/bin/bash
# How long `cardrw-cli layout preview` takes to check a list of ROWS records against the example
# badge layout (every cell encoded, GB18030 names among them), and its peak memory: once with every
# row sound, once with a third of the names too long, so that every third row is a problem placed by
# line and column.
#   bench/list_check.sh CLI LAYOUT [ROWS]
set -euo pipefail
cli=$1 layout=$2 rows=${3:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v n="$rows" 'BEGIN {
    split("张三,李四,王五,Ann Smith,Zoë Müller,欧阳娜娜", names, ",")
    print "employee,name,expiry,balance" > "'"$work"'/sound.csv"
    print "employee,name,expiry,balance" > "'"$work"'/faulty.csv"
    for (i = 1; i <= n; i++) {
        name = names[i % 6 + 1] (i % 97)
        printf "%d,%s,2027-12-31,%d\n", i, name, i * 3 > "'"$work"'/sound.csv"
        long = (i % 3 == 0) ? name " with a name far too long for the badge" : name
        printf "%d,%s,2027-12-31,%d\n", i, long, i * 3 > "'"$work"'/faulty.csv"
    }
}'
for list in sound faulty; do
    /usr/bin/time -f "$list: $rows rows in %e s, peak %M KB" "$cli" layout preview "$layout" \
        --from "$work/$list.csv" --record "$rows" >/dev/null 2>"$work/err" || true
    tail -1 "$work/err"
done
