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
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
cmake --preset default >/dev/null
cmake --build --preset default --target mirevale_search_view_bench
bench=build/Mirevale/ui/bench/mirevale_search_view_bench
if [ "${QT_QPA_PLATFORM:-xcb}" = offscreen ]; then
    exec "$bench" "$@"
fi
exec bash Mirevale/testing/world/desktop-world.sh --xvfb -- "$bench" "$@"
