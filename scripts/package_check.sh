#!/usr/bin/env bash
# Builds the .deb as the README says, lints it (lintian: no error and no warning; each override in
# packaging/lintian-overrides says why), installs it with apt (which brings its Qt dependencies),
# validates the installed desktop entries (cardrw's and cardrw-station's) and AppStream metadata,
# checks that the manual pages and the bash completion are in place and that the installed programs
# start and talk to each other, then removes it again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages lintian desktop-file-utils appstream bash-completion
deb=$(bash "$ROOT/scripts/package.sh" | tail -n 1)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

echo "lintian $deb"
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)

echo "Installing $deb"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq cardrw >/dev/null' EXIT

# Both windows, cardrw and cardrw-station: an icon, a desktop entry and AppStream metadata each.
for window in cardrw cardrw-station; do
    test -x "/usr/bin/$window"
    test -f "/usr/share/icons/hicolor/scalable/apps/$window.svg"
    desktop-file-validate "/usr/share/applications/$window.desktop"
    grep -qx "<launchable type=\"desktop-id\">$window.desktop</launchable>" \
        <(sed 's/^ *//' /usr/share/metainfo/*cardrw*.metainfo.xml) ||
        { echo "no AppStream metadata launches $window.desktop" >&2; exit 1; }
done
appstreamcli validate --no-net /usr/share/metainfo/*cardrw*.metainfo.xml
QT_QPA_PLATFORM=offscreen /usr/bin/cardrw --version
QT_QPA_PLATFORM=offscreen /usr/bin/cardrw-station --version
QT_QPA_PLATFORM=offscreen /usr/bin/cardrw-station --help | grep -F DEVICE >/dev/null ||
    { echo "the installed cardrw-station --help names no DEVICE" >&2; exit 1; }
/usr/bin/cardrw-cli --version

# The manual pages, cardrw-cli's with a section for every subcommand its help lists.
for program in cardrw cardrw-cli cardrw-sim cardrw-station; do
    zcat "/usr/share/man/man1/$program.1.gz" | grep '^\.SH EXAMPLES' >/dev/null ||
        { echo "the manual page of $program is missing or has no examples" >&2; exit 1; }
done
zcat /usr/share/man/man1/cardrw.1.gz | grep '串口读写器' >/dev/null ||
    { echo "cardrw(1) lost its Chinese texts" >&2; exit 1; }
zcat /usr/share/man/man1/cardrw-station.1.gz | grep '^\.SH KEYS' >/dev/null ||
    { echo "cardrw-station(1) has no section on its keys" >&2; exit 1; }
subcommands=$(/usr/bin/cardrw-cli --help | awk '/ommands:[[:space:]]*$/ { inside = 1; next }
    inside && /^[[:space:]]+[[:alnum:]]/ { print $1; next } { inside = 0 }')
[ -n "$subcommands" ] || { echo "cardrw-cli --help lists no subcommands" >&2; exit 1; }
for name in $subcommands; do
    zcat /usr/share/man/man1/cardrw-cli.1.gz | grep -F ".SS \"cardrw\\-cli ${name//-/\\-}\"" >/dev/null ||
        { echo "cardrw-cli(1) has no section for $name" >&2; exit 1; }
done

# bash-completion finds the completion by the command's name and offers the subcommands.
offered=$(bash -c 'source /usr/share/bash-completion/bash_completion
    _completion_loader cardrw-cli
    COMP_WORDS=(cardrw-cli ""); COMP_CWORD=1; COMP_LINE="cardrw-cli "; COMP_POINT=11
    $(complete -p cardrw-cli | sed "s/.*-F \([^ ]*\).*/\1/") 2>/dev/null
    echo "${COMPREPLY[*]}"')
[ "$(echo $offered)" = "$(echo $subcommands)" ] ||
    { echo "the installed completion offers '$offered', not the subcommands" >&2; exit 1; }

sim_output=$(mktemp)
/usr/bin/cardrw-sim >"$sim_output" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_output" ] && break; sleep 0.1; done
device=$(head -n 1 "$sim_output")
/usr/bin/cardrw-cli --port "$device" serial
status=0
QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/cardrw "$device" 2>/dev/null || status=$?
station_status=0
QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/cardrw-station "$device" 2>/dev/null || station_status=$?
kill "$sim_pid"
rm -f "$sim_output"
[ "$status" -eq 124 ] || { echo "the installed cardrw did not keep running (status $status)" >&2; exit 1; }
[ "$station_status" -eq 124 ] ||
    { echo "the installed cardrw-station did not keep running (status $station_status)" >&2; exit 1; }
echo "The package installs, starts, and was removed again."
