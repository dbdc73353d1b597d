#!/usr/bin/env bash
# The manual pages: the built ones hold every subcommand that cardrw-cli's --help lists, the
# include files' Chinese texts intact and cardrw-station's keys and key profiles; the generator
# also reads CLI11's help layout, with subcommands of subcommands (cli11_style_cli.sh).
# Usage: man_page_test.sh MAKE_MAN_PAGE CARDRW_CLI PAGES_DIR
set -uo pipefail
make_man_page=$1
cli=$2
pages=$3
here=$(dirname "${BASH_SOURCE[0]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
# expect NAME PAGE TEXT: the page's roff source holds the line TEXT.
expect() {
    # Not grep -q: it may stop reading early, and zcat's broken pipe would fail the pipeline.
    if zcat "$2" | grep -xF -- "$3" >/dev/null; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $1: $(basename "$2") has no line '$3'"
    fi
}
subsection() { echo ".SS \"${1//-/\\-}\""; }

subcommands=$("$cli" --help | awk '/ommands:[[:space:]]*$/ { inside = 1; next }
    inside && /^[[:space:]]+[[:alnum:]]/ { print $1; next } { inside = 0 }')
[ -n "$subcommands" ] || { echo "FAIL: cardrw-cli --help lists no subcommands"; exit 1; }
for name in $subcommands; do
    expect "a section per subcommand" "$pages/cardrw-cli.1.gz" "$(subsection "cardrw-cli $name")"
done
expect "Chinese texts kept" "$pages/cardrw.1.gz" 'The window (caption \(lq串口读写器\(rq) has the port box with the baud rate, the parity and the'
for page in cardrw cardrw-cli cardrw-sim cardrw-station; do
    expect "hand-written part" "$pages/$page.1.gz" ".SH \"SEE ALSO\""
done
for key in Ctrl+O Ctrl+S Ctrl+R Ctrl+W Ctrl+D Ctrl+E Esc Ctrl+L; do
    expect "the station's keys" "$pages/cardrw-station.1.gz" ".B $key"
done
expect "the station's key profiles" "$pages/cardrw-station.1.gz" '.I ~/.config/cardrw/key\-profiles/*.keys.json'

printf '[NAME]\ncardrw-cli \\- test page\n' >"$work/include.h2m"
if "$make_man_page" --subcommands "$here/cli11_style_cli.sh" "$work/include.h2m" "$work/cli11.1.gz"; then
    for name in read batch "batch read"; do
        expect "CLI11 layout" "$work/cli11.1.gz" "$(subsection "cli11_style_cli.sh $name")"
    done
    expect "CLI11 subcommand's option" "$work/cli11.1.gz" '\fB\-\-count\fR UINT'
else
    failed=$((failed + 1))
    echo "FAIL: no page from CLI11's help layout"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
