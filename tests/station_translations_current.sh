#!/usr/bin/env bash
# The station's committed translations are current: lupdate over the sources, with the options
# the build's update_translations target uses, neither adds a text (it would be unfinished) nor
# drops one (it vanished from the sources), and the committed files have no unfinished, vanished
# or obsolete entry. Locations are not compared: they move with every edit of the sources.
# Usage: station_translations_current.sh LUPDATE INCLUDE_DIR TS_DIR -- LUPDATE_OPTIONS -- SOURCES...
set -uo pipefail
lupdate=$1
include=$2
ts_dir=$3
shift 3
[ "$1" = "--" ] || { echo "usage: $0 LUPDATE INCLUDE_DIR TS_DIR -- OPTIONS -- SOURCES..."; exit 2; }
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
done
shift
sources=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
fail() {
    echo "FAIL: $*"
    failed=$((failed + 1))
}

# check TS_FILE [EXTRA_OPTION]
check() {
    local ts=$ts_dir/$1
    shift
    [ -f "$ts" ] || { fail "$ts is missing"; return; }
    local bad
    bad=$(grep -cE 'type="(unfinished|vanished|obsolete)"' "$ts")
    [ "$bad" -eq 0 ] || fail "$ts has $bad unfinished, vanished or obsolete entries"
    cp "$ts" "$work/current.ts"
    if ! "$lupdate" "${options[@]}" "$@" -I "$include" "${sources[@]}" -ts "$work/current.ts" >"$work/lupdate.log" 2>&1; then
        cat "$work/lupdate.log"
        fail "lupdate failed on $ts"
        return
    fi
    if ! diff <(grep -v '<location' "$ts") <(grep -v '<location' "$work/current.ts") >"$work/diff"; then
        cat "$work/diff"
        fail "$ts is not current with the sources: build the update_translations target and translate what is new"
    fi
}

check cardrw-station_zh_CN.ts
check cardrw-station_en.ts -pluralonly
[ "$failed" -eq 0 ] && echo "The translations are current." && exit 0
exit 1
