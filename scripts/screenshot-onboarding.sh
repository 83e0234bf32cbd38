#!/usr/bin/env bash
# Runs a new user's first day with the real program (the first-day test, in a
# desktop world of its own) and saves its screenshots to the given folder, for
# a reviewer to look at: the onboarding's steps (onboarding-licence.png,
# onboarding-shortcut.png, onboarding-shortcut-recorded.png), then the
# preferences as accounts are added and the panel with results.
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
bash Mirevale/testing/world/desktop-world.sh --keyring --xvfb --accessibility -- \
    env PYTHONPATH="$PWD/Mirevale/testing/world" MIREVALE="$PWD/build/Mirevale/app/mirevale" \
    WINDOW_SNAPSHOT="$PWD/build/Mirevale/app/tests/window_snapshot" ARTIFACTS="$out" \
    /usr/bin/python3 Mirevale/app/tests/first_day_test.py FirstDayTest.test_first_day
