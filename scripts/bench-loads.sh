#!/usr/bin/env bash
# Builds the program optimised, as scripts/bench-app.sh does, and prints what
# its result loads ask of slow providers (Mirevale/app/bench/loads_bench.py):
# tab switches against a loopback GitHub that never answers and one that
# answers late. MIREVALE=path measures another build of the program instead;
# SWITCHES, SLOW_SWITCHES, DELAY and QUIET change the runs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${MIREVALE:-}" ]; then
    bash scripts/setup.sh
    if command -v ccache >/dev/null; then
        export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    fi
    cmake --preset bench-app >/dev/null
    cmake --build --preset bench-app
    MIREVALE="$PWD/build-bench-app/Mirevale/app/mirevale"
fi
exec bash Mirevale/testing/desktop-world.sh --keyring --xvfb -- \
    env PYTHONPATH="$PWD/Mirevale/app/tests:$PWD/Mirevale/platform/tests" MIREVALE="$MIREVALE" \
    SWITCHES="${SWITCHES:-200}" SLOW_SWITCHES="${SLOW_SWITCHES:-30}" DELAY="${DELAY:-2.5}" \
    QUIET="${QUIET:-15}" /usr/bin/python3 Mirevale/app/bench/loads_bench.py
