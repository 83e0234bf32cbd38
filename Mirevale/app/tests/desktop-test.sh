#!/bin/sh
# Runs a Python test of the real executable in a clean world of its own: a
# fresh home, a private session bus with an unlocked keyring daemon, its own
# Xvfb, and an xdg-open (also the BROWSER) that only writes down what it was
# asked to open. Nothing outlives the test.
# Usage: desktop-test.sh <test.py> <mirevale> <screen_grab> [artifact folder]
set -eu

if [ "${1:-}" = "--on-private-bus" ]; then
    printf '%s' "throw-away-$$" |
        gnome-keyring-daemon --foreground --unlock --components=secrets \
            >"$TEST_TMP/keyring.log" 2>&1 &
    daemon=$!
    trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ] || ! kill -0 "$daemon" 2>/dev/null; then
            echo "the keyring daemon did not start:" >&2
            cat "$TEST_TMP/keyring.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    /usr/bin/python3 "$TEST_SCRIPT"
    exit $?
fi

test_script=$(realpath "$1")
mirevale=$(realpath "$2")
screen_grab=$(realpath "$3")
artifacts=""
[ $# -ge 4 ] && artifacts=$(realpath -m "$4")
here=$(dirname "$(realpath "$0")")
self=$(realpath "$0")
for tool in dbus-run-session dbus-send gnome-keyring-daemon Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

TEST_TMP=$(mktemp -d)
trap 'rm -rf "$TEST_TMP"' EXIT
mkdir -p "$TEST_TMP/home" "$TEST_TMP/config" "$TEST_TMP/data" "$TEST_TMP/cache" \
    "$TEST_TMP/runtime" "$TEST_TMP/bin"
chmod 700 "$TEST_TMP/runtime"
cat >"$TEST_TMP/bin/xdg-open" <<'OPEN'
#!/bin/sh
printf '%s\n' "$1" >>"$OPENED_URLS"
OPEN
chmod +x "$TEST_TMP/bin/xdg-open"

env -i PATH="$TEST_TMP/bin:$PATH" LANG=C.UTF-8 TEST_TMP="$TEST_TMP" \
    HOME="$TEST_TMP/home" XDG_CONFIG_HOME="$TEST_TMP/config" XDG_DATA_HOME="$TEST_TMP/data" \
    XDG_CACHE_HOME="$TEST_TMP/cache" XDG_RUNTIME_DIR="$TEST_TMP/runtime" \
    OPENED_URLS="$TEST_TMP/opened" ARTIFACTS="$artifacts" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-}" \
    MIREVALE="$mirevale" SCREEN_GRAB="$screen_grab" \
    WATCHER="$here/../../testing/status-notifier-watcher.py" \
    TEST_SCRIPT="$test_script" BROWSER="$TEST_TMP/bin/xdg-open" \
    QT_QPA_PLATFORM=xcb QT_FORCE_STDERR_LOGGING=1 MIREVALE_LOG_STDERR=1 \
    XVFB_SCREEN=1280x800x24 \
    dbus-run-session -- sh "$here/../../testing/with-xvfb.sh" sh "$self" --on-private-bus
