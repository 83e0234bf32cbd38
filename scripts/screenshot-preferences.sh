#!/usr/bin/env bash
# Opens the preferences window on an X server of its own (a desktop world's
# Xvfb) and saves pictures of its states (both tabs, a stored entry it cannot
# read, long and broken stored names, the provider popover, each sign-in
# sheet, failure texts, the loading layer) for a reviewer: drawn with the
# light palette into OUTPUT-FOLDER/light and with a dark one into
# OUTPUT-FOLDER/dark.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 OUTPUT-FOLDER" >&2
    exit 2
fi
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target preferences_screenshots
bash Mirevale/testing/world/desktop-world.sh --xvfb -- \
    build/Mirevale/app/tests/preferences_screenshots "$out/light"
bash Mirevale/testing/world/desktop-world.sh --xvfb -- \
    build/Mirevale/app/tests/preferences_screenshots "$out/dark" --dark
