#!/usr/bin/env bash
# Builds the library optimised and runs the fan-out benchmark; the arguments go
# to the benchmark (--help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
exec build-bench/libmirevale/bench/libmirevale_bench "$@"
