#!/usr/bin/env bash
# Shows the search panel on an X server of its own (Xvfb) and saves a
# screenshot of that screen to the given PNG file, for a reviewer to look at.
# With --popover help or --popover errors, that popover of the search bar is
# open (errors: the repositories tab failed for three accounts); --query TEXT
# types TEXT into the search field first.
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 [--popover help|errors] [--query TEXT] OUTPUT.png" >&2
    exit 2
fi
options=("${@:1:$#-1}")
out=$(realpath -m "${@: -1}")
cd "$(dirname "$0")/.."
bash scripts/setup.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target search_panel_screenshot
QT_QPA_PLATFORM=xcb XVFB_SCREEN=1280x800x24 \
    sh Mirevale/testing/with-xvfb.sh build/Mirevale/app/tests/search_panel_screenshot "${options[@]}" "$out"
