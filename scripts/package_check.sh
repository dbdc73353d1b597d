#!/usr/bin/env bash
# Builds the .deb as the README says, installs it with apt (which brings its Qt dependencies),
# checks that the installed programs start and talk to each other, then removes it again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages dpkg-dev
build_project "$ROOT/build" >/dev/null
(cd "$ROOT/build" && cpack -G DEB >/dev/null)
deb=$(ls "$ROOT"/build/cardrw_*.deb | head -n 1)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

echo "Installing $deb"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq cardrw >/dev/null' EXIT

test -f /usr/share/applications/cardrw.desktop
test -f /usr/share/icons/hicolor/scalable/apps/cardrw.svg
QT_QPA_PLATFORM=offscreen /usr/bin/cardrw --version
/usr/bin/cardrw-cli --version

sim_output=$(mktemp)
/usr/bin/cardrw-sim >"$sim_output" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_output" ] && break; sleep 0.1; done
device=$(head -n 1 "$sim_output")
/usr/bin/cardrw-cli --port "$device" serial
status=0
QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/cardrw "$device" 2>/dev/null || status=$?
kill "$sim_pid"
rm -f "$sim_output"
[ "$status" -eq 124 ] || { echo "the installed cardrw did not keep running (status $status)" >&2; exit 1; }
echo "The package installs, starts, and was removed again."
