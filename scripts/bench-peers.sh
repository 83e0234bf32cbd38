#!/usr/bin/env bash
# Mirevale beside CopyQ (Debian's copyq, its server process) and a Qt Quick
# floor, in one sitting on one X server with a keyring and a loopback GitHub
# (Mirevale/testing/world/desktop-world.sh): start to ready, resident and unique
# memory after one load of 10,000 results and 60 s idle, and Mirevale's
# shortcut to the panel's first frame with content; medians over interleaved
# rounds and the ratios to CopyQ. Installs copyq when it is missing (a
# benchmark's need, not the build's). ROUNDS (5), IDLE (60 s), SHOWINGS (5),
# PROGRAMS, COMPARE and OVERLAP change the sitting: Mirevale/app/bench/peers_bench.py.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if ! command -v copyq >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends copyq
fi
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
cmake --preset bench-app >/dev/null
cmake --build --preset bench-app
bin="$PWD/build-bench-app/Mirevale/app"
exec bash Mirevale/testing/world/desktop-world.sh --keyring --xvfb -- \
    env PYTHONPATH="$PWD/Mirevale/testing/world" MIREVALE="$bin/mirevale" \
    PROBE="$bin/bench/mirevale_shortcut_probe" SEED="$bin/bench/mirevale_seed_accounts" \
    FLOOR="$bin/bench/mirevale_quick_floor" \
    ROUNDS="${ROUNDS:-5}" IDLE="${IDLE:-60}" SHOWINGS="${SHOWINGS:-5}" \
    PROGRAMS="${PROGRAMS:-mirevale copyq floor-gl floor-software}" COMPARE="${COMPARE:-}" OVERLAP="${OVERLAP:-}" \
    /usr/bin/python3 Mirevale/app/bench/peers_bench.py
