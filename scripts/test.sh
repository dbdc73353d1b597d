#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs every test: the fuzz targets for a bounded
# time, then the suite as built, then once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
bash "$ROOT/scripts/fuzz.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

build_project "$ROOT/build"
(cd "$ROOT/build" && ctest --output-on-failure -j2)

build_project "$ROOT/build-sanitize" -DCARDRW_SANITIZE=ON
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd "$ROOT/build-sanitize" && ctest --output-on-failure -j2)
