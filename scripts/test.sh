#!/usr/bin/env bash
# Builds everything and runs every test: the whole project, then the tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency
# tests under ThreadSanitizer, and the fuzzers for a short while. The builds
# are the presets of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
# A second build must find nothing to do.
if ! ninja -C build -n | grep -q '^ninja: no work to do'; then
    echo "a second build would run these steps:" >&2
    ninja -C build -n -d explain 2>&1 | head -n 20 >&2
    exit 1
fi
ctest --preset default -j "$jobs"

# Qt Quick draws with the software renderer in this run (the preset says so):
# Mesa's GL driver, unloaded at exit, leaves allocations LeakSanitizer can only
# show as unknown.
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# Only the binaries labelled "concurrency" are built and run; each runs many
# threads, each several times slower, so fewer at once.
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan

# The fuzzers, briefly: a crash, a leak or an answer that is not one JSON object
# fails the run.
bash scripts/fuzz.sh 30
