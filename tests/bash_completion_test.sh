#!/usr/bin/env bash
# cardrw-cli's bash completion against the built program and a running cardrw-sim: what it offers
# comes from the program's own --help, serial devices follow --port, files follow the file options.
# The same help readers are checked against CLI11's help layout with cli11_style_cli.sh.
# Usage: bash_completion_test.sh COMPLETION CARDRW_CLI CARDRW_SIM
set -uo pipefail
completion=$1
cli=$2
sim=$3

helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "FAIL: $helpers is missing (Debian's bash-completion package)"; exit 1; }
# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Runs the completion as bash would for a line made of these words, the cursor after the last.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_LINE=${COMP_LINE// = /=} # bash splits "--port=X" into "--port", "=", "X"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _cardrw_cli 2>/dev/null
}

passed=0
failed=0
offered() {
    local offer
    for offer in "${COMPREPLY[@]}"; do [ "$offer" = "$1" ] && return 0; done
    return 1
}
# check NAME has|lacks|only|none [WORD...]: the last completion offers every WORD / none of the
# WORDs / exactly the WORDs, in any order / nothing.
check() {
    local name=$1 how=$2 word ok=true
    shift 2
    case $how in
        has) for word in "$@"; do offered "$word" || ok=false; done ;;
        lacks) for word in "$@"; do offered "$word" && ok=false; done ;;
        only) [ "$(printf '%s\n' "${COMPREPLY[@]}" | sort)" = "$(printf '%s\n' "$@" | sort)" ] || ok=false ;;
        none) [ ${#COMPREPLY[@]} -eq 0 ] || ok=false ;;
    esac
    if $ok; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name: expected $how $*; offered: $(printf '[%s] ' "${COMPREPLY[@]}")"
    fi
}

# The subcommands are those that the program's --help lists, and nothing else.
complete_words "$cli" ""
check "subcommands" has serial read write batch access keys dump restore readers
check "no option where a subcommand goes" lacks --port --json
complete_words "$cli" rea
check "subcommand prefix" only read readers

# Options: the global ones from --help, a subcommand's from its own --help.
complete_words "$cli" --p
check "global options" has --port --parity
complete_words "$cli" serial --se
check "no option of another subcommand" lacks --sector
complete_words "$cli" --port serial read --se
check "a value of --port is not a subcommand" has --sector
complete_words "$cli" --baud ""
check "a value the help cannot describe" none

# Serial devices after --port: the simulator's pseudo-terminal is one.
# Its first line names the device: read as soon as it is printed, with a deadline.
exec {sim_out}< <(exec "$sim" </dev/null)
sim_pid=$!
read -r -t 60 device <&"$sim_out" || device=
[[ $device == /dev/pts/* ]] || { echo "FAIL: cardrw-sim gave no device"; exit 1; }
complete_words "$cli" --port ""
check "devices" has "$device"
check "nothing but devices" lacks read --json /dev/pts/ptmx
complete_words "$cli" --port /dev/pts/
check "device prefix" has "$device"
for offer in "${COMPREPLY[@]}"; do
    [[ $offer == /dev/pts/* ]] || check "device prefix holds" lacks "$offer"
done
complete_words "$cli" read --port = /dev/pts/
check "--port=DEVICE" has "$device"
check "--port=DEVICE offers devices, not files" lacks /dev/pts/ptmx

# A PC/SC reader's profile by its id, as readers --help lists them; the readers themselves as
# PC/SC lists them, none here: the PC/SC service's socket names nothing.
complete_words "$cli" --profile ""
check "profiles" has standard acr122u
complete_words "$cli" serial --profile acr
check "profile prefix" has acr122u
check "profile prefix holds" lacks standard
export PCSCLITE_CSOCK_NAME=$work/no-pcscd.comm
complete_words "$cli" --reader ""
check "no PC/SC reader" none
complete_words "$cli" --port ""
check "no PC/SC reader among the devices" has "$device"
unset PCSCLITE_CSOCK_NAME

# Files after the file options and as a subcommand's positional argument.
touch "$work/card image.bin" "$work/keys.txt"
for option in --from --out --keys --card --journal --layout --image --audit --export; do
    complete_words "$cli" read "$option" "$work/"
    check "files after $option" has "$work/card image.bin" "$work/keys.txt"
done
complete_words "$cli" --out "$work/k"
check "file prefix" only "$work/keys.txt"
complete_words "$cli" --port "$device" read "$work/k"
check "positional file" has "$work/keys.txt"

# CLI11's help layout: "Subcommands:", "--port TEXT", "-h,--help", subcommands of a subcommand.
cli11=$(dirname "${BASH_SOURCE[0]}")/cli11_style_cli.sh
complete_words "$cli11" ""
check "CLI11 subcommands" only read batch
complete_words "$cli11" --p
check "CLI11 global options" only --port
complete_words "$cli11" -
check "CLI11 -h,--help" has --help --json
complete_words "$cli11" --port read batch ""
check "CLI11 subcommand of a subcommand" has read
complete_words "$cli11" read --sector 2 --
check "CLI11 subcommand options" has --sector --key-type --port
complete_words "$cli11" batch read --s
check "CLI11 options two levels down" only --sector
complete_words "$cli11" read --key-type ""
check "CLI11 value" none

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
