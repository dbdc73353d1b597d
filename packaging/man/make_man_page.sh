#!/usr/bin/env bash
# Writes PROGRAM's manual page (section 1, gzipped) from the program's own --help and --version
# through help2man, with INCLUDE, a hand-written help2man include for what --help does not say.
# With --subcommands, every subcommand listed under a help line ending in "ommands:" ("Commands:",
# "Subcommands:") gets a subsection made from "PROGRAM NAME --help", and so on one level down. The
# list is read from the program at every build, so the page cannot drift from the code.
# Usage: make_man_page.sh [--subcommands] PROGRAM INCLUDE OUTPUT
set -euo pipefail

subcommands=false
if [ "${1-}" = --subcommands ]; then
    subcommands=true
    shift
fi
if [ $# -ne 3 ]; then
    echo "usage: $0 [--subcommands] PROGRAM INCLUDE OUTPUT" >&2
    exit 2
fi
program=$1
include=$2
output=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

subcommands_of() {
    "$@" --help | awk '
        /ommands:[[:space:]]*$/ { inside = 1; next }
        inside && /^[[:space:]]+[[:alnum:]]/ { print $1; next }
        { inside = 0 }'
}

# help2man's page for "PROGRAM WORDS... --help", reduced to a subsection: its title and date
# lines go, its section headings become paragraph headings.
subsection() {
    local title
    title="$(basename "$program") $*"
    echo ".SS \"${title//-/\\-}\""
    help2man --no-info --version-string=unused --help-option="$* --help" "$program" | awk '
        /^\.\\"/ || /^\.TH / { next }
        /^\.SH NAME/ { skip = 1; next }
        skip { skip = 0; next }
        /^\.SH (SYNOPSIS|DESCRIPTION)/ { print ".PP"; next }
        /^\.S[HS] / {
            heading = substr($0, 5)
            gsub(/"/, "", heading)
            heading = substr(heading, 1, 1) tolower(substr(heading, 2))
            sub(/:?$/, ":", heading)
            print ".PP\n.B \"" heading "\""
            next
        }
        { print }'
}

command_sections() {
    local list sub
    list=$(subcommands_of "$program" "$@")
    for sub in $list; do
        subsection "$@" "$sub"
        if [ $# -eq 0 ]; then
            command_sections "$sub"
        fi
    done
}

# The commands come first among the sections that help2man does not make itself.
includes=()
if $subcommands; then
    includes+=(--include="$work/commands.h2m")
    {
        echo "[COMMANDS]"
        echo "Each command as its own \\fB\\-\\-help\\fR describes it."
        command_sections
    } >"$work/commands.h2m"
fi
# In help2man's default C locale the include files' Chinese texts would become "?".
help2man --no-info --locale=C.UTF-8 --section=1 "${includes[@]}" --include="$include" --output="$work/page.1" "$program"
gzip -9 -n -c "$work/page.1" >"$output"
