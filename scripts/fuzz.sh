#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 10) from the
# seed corpus in tests/fuzz/corpus; any crash, leak or sanitizer report fails the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages clang libclang-rt-dev
CC=clang CXX=clang++ build_project "$ROOT/build-fuzz" -DCARDRW_FUZZ=ON -DCARDRW_TESTS=OFF >/dev/null

seconds=${FUZZ_SECONDS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in receive codecs; do
    mkdir -p "$work/$target"
    echo "fuzz_$target: ${seconds}s"
    # New inputs go to the scratch folder; the seeds in the repository are only read.
    status=0
    "$ROOT/build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/$target" "$ROOT/tests/fuzz/corpus/$target" >"$work/log" 2>&1 || status=$?
    tail -n 30 "$work/log" | grep -E 'Done|stat::|ERROR|SUMMARY|runtime error' || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$work/log" >&2
        echo "fuzz_$target found a fault; the input:" >&2
        ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* 2>/dev/null | head -n 1 | xargs -r xxd | head -n 40 >&2
        exit "$status"
    fi
done
