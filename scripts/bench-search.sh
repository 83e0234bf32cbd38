#!/usr/bin/env bash
# Builds the search benchmark optimised, as the application is built, and runs
# it: the one-off costs of a load's answer (the library writing it, the
# application reading it, the view model folding the names) and the cost of a
# keystroke at 10,000 and 100,000 results, beside fzf when it is installed.
# The generated names are left in build-bench-search/names.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-bench-search -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIREVALE_BUILD_TESTS=ON -DMIREVALE_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build build-bench-search --target mirevale_search_bench
exec build-bench-search/Mirevale/viewmodels/bench/mirevale_search_bench \
    build-bench-search/names "$@"
