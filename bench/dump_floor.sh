# Sourced by the whole-card benchmarks (bench/whole_card.sh, scripts/windows/bench-dump.sh): the
# card they dump and the wire floor they measure a dump against.

# make_card FILE KEY_FUNCTION: a card as .mct whose every sector's trailer holds key A, 7F078869
# (key B not readable, so it is a key) and key B, each key as KEY_FUNCTION A|B SECTOR prints it.
make_card() {
    local file=$1
    : >"$file"
    for s in $(seq 0 15); do
        echo "+Sector: $s" >>"$file"
        if [ "$s" = 0 ]; then echo 12345678080804006263646566676869 >>"$file"; else echo 00000000000000000000000000000000 >>"$file"; fi
        echo 00000000000000000000000000000000 >>"$file"
        echo 00000000000000000000000000000000 >>"$file"
        echo "$($2 A "$s")7F078869$($2 B "$s")" >>"$file"
    done
}

# dump_floor JSON_SUMMARY BAUD: sets requests, sent and received from cardrw-cli --json dump's
# summary, and floor to the wire-time floor in ms: every request and reply byte at BAUD (10 bit
# times a byte) plus the simulator's 12 ms of work a request.
dump_floor() {
    requests=$(sed 's/.*"requests":\([0-9]*\).*/\1/' <<<"$1")
    sent=$(sed 's/.*"bytes_sent":\([0-9]*\).*/\1/' <<<"$1")
    received=$(sed 's/.*"bytes_received":\([0-9]*\).*/\1/' <<<"$1")
    floor=$(awk -v b=$((sent + received)) -v r="$requests" -v baud="$2" 'BEGIN { printf "%.1f", b * 10 * 1000 / baud + r * 12 }')
}

# ratio MEAN FLOOR: MEAN / FLOOR to three places.
ratio() { awk -v m="$1" -v f="$2" 'BEGIN { printf "%.3f", m / f }'; }
