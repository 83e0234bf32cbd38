#!/usr/bin/env bash
# Shows the search panel on an X server of its own (Xvfb) and saves a
# screenshot of that screen to the given PNG file, for a reviewer to look at.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 OUTPUT.png" >&2
    exit 2
fi
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
bash scripts/setup.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target search_panel_screenshot
QT_QPA_PLATFORM=xcb XVFB_SCREEN=1280x800x24 \
    sh Mirevale/testing/with-xvfb.sh build/Mirevale/app/tests/search_panel_screenshot "$out"
