#!/usr/bin/env bash
# Builds the application optimised, as scripts/run.sh does, and prints its own
# figures from several fresh starts in a desktop world of its own
# (Mirevale/testing/desktop-world.sh: a keyring, an X server): start to ready
# (the tray set up and the event loop idle), resident memory after settling
# idle, and the time from the global shortcut's release to the search panel
# being mapped. RUNS (7) and ROUNDS (6 showings a run) change the counts.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-bench-app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIREVALE_BUILD_TESTS=OFF -DMIREVALE_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build build-bench-app --target mirevale mirevale_shortcut_probe
exec bash Mirevale/testing/desktop-world.sh --keyring --xvfb -- \
    env PYTHONPATH="$PWD/Mirevale/app/tests" MIREVALE="$PWD/build-bench-app/Mirevale/app/mirevale" \
    PROBE="$PWD/build-bench-app/Mirevale/app/bench/mirevale_shortcut_probe" \
    RUNS="${RUNS:-7}" ROUNDS="${ROUNDS:-6}" SETTLE="${SETTLE:-3}" \
    /usr/bin/python3 Mirevale/app/bench/app_bench.py
