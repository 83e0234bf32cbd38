#!/usr/bin/env bash
# Runs the first-run onboarding with the real program on an X server of its
# own (Xvfb) and saves screenshots of its steps to the given folder, for a
# reviewer to look at: onboarding-licence.png, onboarding-shortcut.png,
# onboarding-shortcut-recorded.png and panel-after-onboarding.png.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 OUTPUT-FOLDER" >&2
    exit 2
fi
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target mirevale window_snapshot
SCREENSHOT_DIR="$out" sh Mirevale/app/tests/onboarding-test.sh \
    build/Mirevale/app/mirevale build/Mirevale/app/tests/window_snapshot
