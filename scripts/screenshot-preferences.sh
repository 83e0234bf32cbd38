#!/usr/bin/env bash
# Opens the preferences window on an X server of its own (Xvfb) and saves
# pictures of its states (both tabs, the provider popover, each sign-in sheet,
# a failure text, the loading layer) into the given folder, for a reviewer.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 OUTPUT-FOLDER" >&2
    exit 2
fi
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
bash scripts/setup.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target preferences_screenshots
QT_QPA_PLATFORM=xcb XVFB_SCREEN=1280x800x24 \
    sh Mirevale/testing/with-xvfb.sh build/Mirevale/app/tests/preferences_screenshots "$out"
