#!/bin/sh
# Runs the application benchmark in a clean world of its own: a fresh home, a
# private session bus with an unlocked keyring daemon and its own Xvfb.
# Usage: app-bench.sh <mirevale> <mirevale_shortcut_probe>
set -eu

if [ "${1:-}" = "--on-private-bus" ]; then
    printf '%s' "throw-away-$$" |
        gnome-keyring-daemon --foreground --unlock --components=secrets \
            >"$BENCH_TMP/keyring.log" 2>&1 &
    daemon=$!
    trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ] || ! kill -0 "$daemon" 2>/dev/null; then
            echo "the keyring daemon did not start:" >&2
            cat "$BENCH_TMP/keyring.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    /usr/bin/python3 "$BENCH_SCRIPT"
    exit $?
fi

mirevale=$(realpath "$1")
probe=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
self=$(realpath "$0")

BENCH_TMP=$(mktemp -d)
trap 'rm -rf "$BENCH_TMP"' EXIT
mkdir -p "$BENCH_TMP/home" "$BENCH_TMP/config" "$BENCH_TMP/data" "$BENCH_TMP/cache" \
    "$BENCH_TMP/runtime"
chmod 700 "$BENCH_TMP/runtime"

env -i PATH="$PATH" LANG=C.UTF-8 BENCH_TMP="$BENCH_TMP" \
    HOME="$BENCH_TMP/home" XDG_CONFIG_HOME="$BENCH_TMP/config" XDG_DATA_HOME="$BENCH_TMP/data" \
    XDG_CACHE_HOME="$BENCH_TMP/cache" XDG_RUNTIME_DIR="$BENCH_TMP/runtime" \
    MIREVALE="$mirevale" PROBE="$probe" WATCHER="$here/../../testing/status-notifier-watcher.py" \
    BENCH_SCRIPT="$here/app_bench.py" RUNS="${RUNS:-7}" ROUNDS="${ROUNDS:-6}" \
    QT_QPA_PLATFORM=xcb MIREVALE_LOG_STDERR=1 XVFB_SCREEN=1280x800x24 \
    dbus-run-session -- sh "$here/../../testing/with-xvfb.sh" sh "$self" --on-private-bus
