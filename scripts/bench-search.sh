#!/usr/bin/env bash
# Builds the search benchmark optimised, as the application is built, and runs
# it: the one-off costs of a load's answer (the library writing it, the
# application reading it, the view model folding the names) and the cost of a
# keystroke at 10,000 and 100,000 results, beside fzf when it is installed.
# The generated names are left in build/names.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
cmake --preset default >/dev/null
cmake --build --preset default --target mirevale_search_bench
exec build/Mirevale/viewmodels/bench/mirevale_search_bench \
    build/names "$@"
