#!/usr/bin/env bash
# Builds the result list benchmark optimised, as the application is built, and
# runs it on an X server of its own (a desktop world's Xvfb): 10,000 and 100,000 results in the
# real tab view, the time from a new query to the list updated and to the next
# frame on screen, beside the view model's own share (scripts/bench-search.sh
# has the view model's figures in detail). QT_QPA_PLATFORM=offscreen runs it
# without an X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-bench-search -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIREVALE_BUILD_TESTS=ON -DMIREVALE_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build build-bench-search --target mirevale_search_view_bench
bench=build-bench-search/Mirevale/ui/bench/mirevale_search_view_bench
if [ "${QT_QPA_PLATFORM:-xcb}" = offscreen ]; then
    exec "$bench" "$@"
fi
exec bash Mirevale/testing/desktop-world.sh --xvfb -- "$bench" "$@"
