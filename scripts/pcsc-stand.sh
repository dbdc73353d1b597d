#!/usr/bin/env bash
# A private PC/SC service with a virtual reader (vsmartcard's vpcd), for trying cardrw with PC/SC
# readers without hardware and for the tests. It runs in the foreground until it is stopped
# (Ctrl+C, SIGTERM): stopping it is unplugging its reader.
#
#     sudo scripts/pcsc-stand.sh [--stop-on-eof] DIR PORT=NAME
#
# PORT=NAME is a vpcd reader with two slots, which PC/SC lists as two readers: "NAME 00 00",
# whose card connects to vpcd on PORT (cardrw-sim --pcsc 127.0.0.1:PORT), and "NAME 00 01" on
# PORT+1. One reader a stand: with two in one service, vpcd takes no card on the first; for more,
# start more stands, each with its own DIR. vpcd listens on every address of the machine. The service's socket is
# DIR/pcscd.comm; once it is up the stand prints the line a client needs, e.g.
#
#     export PCSCLITE_CSOCK_NAME=/tmp/stand/pcscd.comm
#
# The system's own PC/SC service (if any) is not touched: pcscd always makes its socket in
# /run/pcscd, so this one runs in a mount namespace of its own where /run/pcscd is DIR. It needs
# root, pcscd, vsmartcard-vpcd and unshare. With --stop-on-eof it also stops when its standard
# input ends (a test that started it ended, however it ended).
set -euo pipefail

VPCD=/usr/lib/pcsc/drivers/serial/libifdvpcd.so

fail() {
    echo "pcsc-stand: $*" >&2
    exit 2
}

if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
    sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
    exit 0
fi
stop_on_eof=false
if [ "${1:-}" = --stop-on-eof ]; then
    stop_on_eof=true
    shift
fi
[ $# -eq 2 ] || fail "usage: pcsc-stand.sh [--stop-on-eof] DIR PORT=NAME (one reader a stand: start another stand, with its own DIR, for another reader)"
dir=$1
shift

[ "$(id -u)" -eq 0 ] || fail "needs root (pcscd and a mount namespace of its own)"
command -v pcscd >/dev/null || fail "pcscd is not installed (Debian package pcscd)"
command -v unshare >/dev/null || fail "unshare is not installed (Debian package util-linux)"
[ -f "$VPCD" ] || fail "$VPCD is missing (Debian package vsmartcard-vpcd)"

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
conf="$dir/reader.conf"
reader=$1
port=${reader%%=*}
name=${reader#*=}
[[ "$reader" == *=* && "$port" =~ ^[0-9]+$ && "$port" -ge 1 && "$port" -le 65534 && -n "$name" ]] ||
    fail "the reader is PORT=NAME with PORT 1-65534 (its second slot takes the next), not \"$reader\""
[[ "$name" != *'"'* && "$name" != *$'\n'* ]] || fail "a reader's name holds no double quote and no line break"
hex=$(printf '0x%04X' "$port")
printf 'FRIENDLYNAME "%s"\nDEVICENAME /dev/null:%s\nLIBPATH %s\nCHANNELID %s\n' "$name" "$hex" "$VPCD" "$hex" >"$conf"

socket="$dir/pcscd.comm"
rm -f "$socket" "$dir/pcscd.pid"
# The namespace's mount point must exist outside it; an empty /run/pcscd is what pcscd makes anyway.
mkdir -p /run/pcscd

pcscd_pid=
cleanup() {
    trap - EXIT INT TERM
    if [ -n "$pcscd_pid" ]; then
        kill -TERM "$pcscd_pid" 2>/dev/null || true
        wait "$pcscd_pid" 2>/dev/null || true
    fi
    rm -f "$conf" "$socket" "$dir/pcscd.pid"
}
trap cleanup EXIT
trap 'exit 0' INT TERM

# The namespace's mounts are made its own (private). In a chroot whose root is no mount point that
# cannot be done, and they are left as they are: as good where the file system around it passes on
# no mount, which is checked once pcscd is up.
propagation=private
unshare --mount --propagation private true 2>/dev/null || propagation=unchanged

# pcscd's log goes to standard error: standard output is the readiness line alone. unshare execs
# the shell, which execs pcscd: $! is pcscd's own process.
unshare --mount --propagation "$propagation" \
    sh -c 'mount --bind "$1" /run/pcscd && exec pcscd --foreground --config "$2"' sh "$dir" "$conf" >&2 &
pcscd_pid=$!

# Up when the socket is there; a pcscd that cannot start ends, and so does the stand.
until [ -S "$socket" ]; do
    kill -0 "$pcscd_pid" 2>/dev/null || fail "pcscd ended before its socket was made (its log is above)"
    sleep 0.05
done
if [ /run/pcscd -ef "$dir" ]; then
    umount /run/pcscd 2>/dev/null || true
    fail "the stand's /run/pcscd showed outside its mount namespace (this file system passes mounts on)"
fi
echo "export PCSCLITE_CSOCK_NAME=$socket"

if $stop_on_eof; then
    # pcscd is stopped from here too, for a stand that was killed before it could stop it.
    exec 3<&0
    (
        cat <&3 >/dev/null
        kill -TERM "$pcscd_pid" $$ 2>/dev/null
    ) &
fi
wait "$pcscd_pid" || true
pcscd_pid=
fail "pcscd ended"
