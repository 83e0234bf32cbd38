#!/usr/bin/env bash
# Builds everything and runs every test: the whole project, then the tests of
# the library and the application core again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and their concurrency tests under
# ThreadSanitizer, and the fuzzers for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIREVALE_BUILD_APP=ON -DMIREVALE_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake --build build-asan -j "$jobs"
# Qt Quick draws with the software renderer here: Mesa's GL driver, unloaded
# at exit, leaves allocations LeakSanitizer can only show as unknown.
QT_QUICK_BACKEND=software ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300

# The tests where the library's threads meet: overlapping C calls, the batch
# client's workers, many threads on the one transport thread, and connections
# kept and reused across calls, and the transfer loop's failure paths.
concurrency='^(BatchClient\.|TransferLoopTest\.|CInterface\.Overlapping|HttpClientTest\.(ServesManyThreadsAtOnce|ConsecutiveRequestsAndCallsReuseOneConnection|ABurstOfTransfers))'
# And where the application's threads meet: the task queues, the publisher and
# its cancel, the loaders, and a load through the library on the real queues.
app_concurrency='^app\.(task_queue|one_shot_publisher|result_data_loader|any_data_loader|loader_library)_test$'
# Only the binaries that hold these tests are built.
tsan_targets=(batch_client_test c_interface_test http_client_test
    task_queue_test one_shot_publisher_test result_data_loader_test any_data_loader_test loader_library_test)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIREVALE_BUILD_APP=ON -DMIREVALE_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="-fsanitize=thread -O1 -g" -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g"
cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
# Fewer at once: each of these runs many threads, each several times slower.
TSAN_OPTIONS="suppressions=$PWD/libmirevale/tests/tsan.supp second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j 4 --timeout 300 -R "$concurrency"
TSAN_OPTIONS="suppressions=$PWD/Mirevale/testing/tsan.supp second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j 4 --timeout 300 -R "$app_concurrency"

# The fuzzers, briefly: a crash, a leak or an answer that is not one JSON object
# fails the run.
bash scripts/fuzz.sh 30
