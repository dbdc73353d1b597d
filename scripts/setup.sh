#!/usr/bin/env bash
# Installs what the build needs (Debian packages, as root or through sudo) and builds into build/.
# Sourced by run.sh and test.sh; BUILD_DIR and CMAKE_ARGS may be set by the caller.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PACKAGES=(cmake g++ make libcli11-dev libgtest-dev libgmock-dev qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite fonts-wqy-zenhei)
# The manual pages are made at build time; the completion test uses bash-completion's helpers.
PACKAGES+=(help2man bash-completion)
# The station's translations: Qt's CMake functions for them and lupdate/lrelease.
PACKAGES+=(qt6-tools-dev qt6-l10n-tools)
# Qt's own texts (OK, Cancel, the file dialogs) in Chinese, which the windows and their tests load.
PACKAGES+=(qt6-translations-l10n)
# PC/SC readers: pcsc-lite to build against (found with pkg-config), its service and the driver of
# USB desk readers to use them, and vpcd's virtual readers, which the tests' private service holds.
PACKAGES+=(pkg-config libpcsclite-dev pcscd libccid vsmartcard-vpcd)

install_missing_packages() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    # In CI no service starts as its package is installed (pcscd above all: the tests start a PC/SC
    # service of their own); policy-rc.d is how Debian's package scripts are told (invoke-rc.d(8)).
    local policy=/usr/sbin/policy-rc.d held=false status=0
    if [ "${CI:-}" = true ] && [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
        "${sudo[@]}" chmod 755 "$policy"
        held=true
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
        status=$?
    if $held; then "${sudo[@]}" rm -f "$policy"; fi
    return $status
}

# stage NAME COMMAND...: runs a stage of a script and says when it started and how long it took.
stage() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name: started $(date -u +%T)"
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

build_project() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" -j"$(nproc)"
}
