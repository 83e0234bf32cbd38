#!/usr/bin/env bash
# Builds the library optimised and runs the fan-out benchmark; the arguments go
# to the benchmark (--help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIREVALE_BUILD_APP=OFF \
    -DMIREVALE_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target libmirevale_bench
exec build-bench/libmirevale/bench/libmirevale_bench "$@"
