#!/usr/bin/env bash
# Builds the Debian package on a fresh Debian machine: installs what the build and the packaging
# need (file for CPack's Debian generator, dpkg-dev for the dependency list, help2man for the
# manual pages), builds into build/ and writes build/cardrw_VERSION_ARCH.deb, whose path it prints.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages file dpkg-dev help2man
build_project "$ROOT/build" >/dev/null
rm -f "$ROOT"/build/cardrw_*.deb
(cd "$ROOT/build" && cpack -G DEB >/dev/null)
ls "$ROOT"/build/cardrw_*.deb
