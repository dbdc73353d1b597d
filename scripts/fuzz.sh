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
# Each target runs on a core of its own, both at once where there are two cores or more.
targets=(receive codecs)
run() {
    local target=$1 status=0
    mkdir -p "$work/$target"
    # New inputs go to the scratch folder; the seeds in the repository are only read.
    "$ROOT/build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/$target-" "$work/$target" "$ROOT/tests/fuzz/corpus/$target" >"$work/$target.log" 2>&1 ||
        status=$?
    echo "$status" >"$work/$target.status"
}
if [ "$(nproc)" -ge ${#targets[@]} ]; then
    for target in "${targets[@]}"; do run "$target" & done
    wait
else
    for target in "${targets[@]}"; do run "$target"; done
fi
for target in "${targets[@]}"; do
    echo "fuzz_$target: ${seconds}s"
    status=$(cat "$work/$target.status")
    tail -n 30 "$work/$target.log" | grep -E 'Done|stat::|ERROR|SUMMARY|runtime error' || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$work/$target.log" >&2
        echo "fuzz_$target found a fault; the input:" >&2
        { ls "$work/$target"-crash-* "$work/$target"-leak-* "$work/$target"-timeout-* 2>/dev/null || true; } | head -n 1 |
            xargs -r xxd | head -n 40 >&2
        exit "$status"
    fi
done
