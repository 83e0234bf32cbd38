#!/usr/bin/env bash
# Builds Mirevale and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target mirevale
exec build/Mirevale/app/mirevale "$@"
