#!/usr/bin/env bash
# Builds the application optimised, as scripts/run.sh does, and prints its own
# figures from several fresh starts in a desktop world of its own
# (Mirevale/testing/world/desktop-world.sh: a keyring, an X server): start to ready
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
exec bash Mirevale/testing/world/desktop-world.sh --keyring --xvfb -- \
    env PYTHONPATH="$PWD/Mirevale/testing/world" MIREVALE="$PWD/build-bench-app/Mirevale/app/mirevale" \
    PROBE="$PWD/build-bench-app/Mirevale/app/bench/mirevale_shortcut_probe" \
    RUNS="${RUNS:-7}" ROUNDS="${ROUNDS:-6}" SETTLE="${SETTLE:-3}" \
    /usr/bin/python3 Mirevale/app/bench/app_bench.py
