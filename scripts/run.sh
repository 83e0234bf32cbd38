#!/usr/bin/env bash
# Builds Mirevale and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIREVALE_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
exec build/Mirevale/app/mirevale "$@"
