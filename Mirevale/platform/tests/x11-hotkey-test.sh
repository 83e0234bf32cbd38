#!/bin/sh
# Runs the hot-key test on an X server of its own: Xvfb on a display it
# picks itself (-displayfd), stopped when the test ends however it ends.
# Usage: x11-hotkey-test.sh <path of the test program> [QtTest arguments]
set -eu

program=$(realpath "$1")
shift
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

TEST_TMP=$(mktemp -d)
xvfb=""
cleanup() {
    status=$?
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$TEST_TMP"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$TEST_TMP/home" "$TEST_TMP/runtime"
chmod 700 "$TEST_TMP/runtime"

# Short repeat delays, so a held key repeats soon.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset -ardelay 150 -arinterval 30 \
    3>"$TEST_TMP/display" >"$TEST_TMP/xvfb.log" 2>&1 &
xvfb=$!
tries=0
until [ -s "$TEST_TMP/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$TEST_TMP/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
display=":$(head -n 1 "$TEST_TMP/display")"

env -i PATH="$PATH" LANG=C.UTF-8 HOME="$TEST_TMP/home" XDG_RUNTIME_DIR="$TEST_TMP/runtime" \
    DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_FORCE_STDERR_LOGGING=1 \
    "$program" "$@"
