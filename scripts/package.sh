#!/usr/bin/env bash
# Builds the Debian package on a fresh Debian machine: installs what the build and the packaging
# need (file for CPack's Debian generator, dpkg-dev for the dependency list, help2man for the
# manual pages), builds into build/ and writes build/cardrw_VERSION_ARCH.deb, whose path it prints.
# With --install it then installs the package with apt, which brings its Qt dependencies.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install=false
case "${1-}" in
    "") ;;
    --install) install=true ;;
    *)
        echo "usage: $0 [--install]" >&2
        exit 2
        ;;
esac

install_missing_packages file dpkg-dev help2man
build_project "$ROOT/build" >/dev/null
rm -f "$ROOT"/build/cardrw_*.deb
(cd "$ROOT/build" && cpack -G DEB >/dev/null)
deb=$(ls "$ROOT"/build/cardrw_*.deb)
if $install; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
    echo "Installed $deb" >&2
fi
echo "$deb"
