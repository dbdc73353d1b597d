#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs every test: the fuzz targets for a bounded
# time, then the suite as built, then once more under AddressSanitizer and UndefinedBehaviorSanitizer.
# Each stage says how long it took. The suite runs three tests a core at once; its tests wait for
# events, never for a clock, so a loaded machine makes them slower, not fail.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
stage fuzz bash "$ROOT/scripts/fuzz.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Three tests a core: most tests wait for the simulator or a reply rather than compute, so the
# suites take half the time or less. Each waits for its events with a deadline, so a loaded machine
# makes them slower, not fail.
jobs=$(($(nproc) * 3))

stage build build_project "$ROOT/build"
stage suite bash -c "cd '$ROOT/build' && ctest --output-on-failure -j$jobs"

# The sanitizer build makes what its suite runs: no benchmarks, no manual pages. It is optimised
# less (-O1, as usual for AddressSanitizer) and carries only the line tables (-g1) that the
# sanitizers' stack traces need for their file:line; that takes 40% less time than -O2 -g.
stage sanitize-build build_project "$ROOT/build-sanitize" -DCARDRW_SANITIZE=ON -DCARDRW_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
stage sanitize-suite bash -c "cd '$ROOT/build-sanitize' && ctest --output-on-failure -j$jobs"
