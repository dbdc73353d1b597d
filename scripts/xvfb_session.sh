# Sourced by the screenshot scripts: a work folder and the background programs started from them,
# all gone when the script exits, and an Xvfb display of its own.

work=$(mktemp -d)
pids=()
cleanup() {
    exec 4>&- || true # a control pipe to cardrw-sim, when the script opened one
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# start_xvfb WIDTHxHEIGHT: starts Xvfb with a screen of that size and exports its DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
}
