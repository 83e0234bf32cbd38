#!/usr/bin/env bash
# Builds the library's fuzzers with clang and runs each for a bounded time from
# its seed corpus. Usage: scripts/fuzz.sh [seconds per fuzzer, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in request provider_answer; do
    mkdir -p "$work/$name"
    echo "fuzz_$name: $seconds s"
    # New inputs go to the scratch folder; the seed corpus stays as committed.
    build-fuzz/libmirevale/fuzz/fuzz_$name -max_total_time="$seconds" -max_len=8192 \
        -print_final_stats=1 "$work/$name" "libmirevale/fuzz/corpus/$name" 2>&1 | tail -n 12
done
