#!/usr/bin/env bash
# Builds the application optimised, as scripts/run.sh does, and prints its own
# figures from several fresh starts on an X server of its own: start to ready
# (the tray set up and the event loop idle), resident memory after settling
# idle, and the time from the global shortcut's release to the search panel
# being mapped. RUNS (7) and ROUNDS (6 showings a run) change the counts.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
cmake --preset bench-app >/dev/null
cmake --build --preset bench-app
exec sh Mirevale/app/bench/app-bench.sh build-bench-app/Mirevale/app/mirevale \
    build-bench-app/Mirevale/app/bench/mirevale_shortcut_probe
