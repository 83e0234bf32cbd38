#!/bin/sh
# Runs the keychain steps against a real Secret Service: a private session bus
# and a gnome-keyring daemon unlocked with a throw-away password, in a
# throw-away home. Each step is its own process. Neither daemon outlives the
# test. Usage: real-keychain-test.sh <path of the check program>
set -eu

if [ "${1:-}" = "--on-private-bus" ]; then
    check="$2"
    # The check program unlocks the keyring with it after locking it.
    TEST_KEYRING_PASSWORD="throw-away-$$"
    export TEST_KEYRING_PASSWORD
    printf '%s' "$TEST_KEYRING_PASSWORD" |
        gnome-keyring-daemon --foreground --unlock --components=secrets \
            >"$TEST_TMP/keyring.log" 2>&1 &
    daemon=$!
    echo "$daemon" >"$TEST_TMP/keyring.pid"
    trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT

    # Wait until the daemon owns the Secret Service name; a call before that
    # would start a second, locked daemon through bus activation.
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

    # A locked item makes QtKeychain ask the daemon for an unlock prompt. With
    # no display here the prompter cannot start and the prompt is dismissed at
    # once; the time limit keeps a step from waiting on a prompt regardless.
    step() {
        echo "step: $*"
        timeout 120 "$check" "$@"
    }
    lock_keyring() {
        echo "lock the keyring"
        collection=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets \
            /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default |
            sed -n 's/^ *object path "\(.*\)"$/\1/p')
        [ -n "$collection" ] && [ "$collection" != "/" ] || { echo "no default collection" >&2; exit 1; }
        timeout 30 dbus-send --session --print-reply --dest=org.freedesktop.secrets \
            /org/freedesktop/secrets org.freedesktop.Secret.Service.Lock \
            "array:objpath:$collection" >/dev/null
    }
    step expect-none
    step add 1
    step expect 1
    step add 2
    step expect 1 2
    step remove 1
    step expect 2
    step add 3
    step expect 2 3
    step add 1
    step expect 2 3 1
    # With the keyring locked a load, an add and a removal all fail, and an
    # add once it is unlocked keeps every stored account.
    lock_keyring
    step add-while-locked 4 2 3 1
    step expect 2 3 1 4
    step clear
    step expect-none
    echo "all steps passed"
    exit 0
fi

check=$(realpath "$1")
self=$(realpath "$0")
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

TEST_TMP=$(mktemp -d)
cleanup() {
    status=$?
    if [ -f "$TEST_TMP/keyring.pid" ] && kill -0 "$(cat "$TEST_TMP/keyring.pid")" 2>/dev/null; then
        echo "the keyring daemon outlived the test" >&2
        kill "$(cat "$TEST_TMP/keyring.pid")" 2>/dev/null || true
        status=1
    fi
    rm -rf "$TEST_TMP"
    exit "$status"
}
trap cleanup EXIT
mkdir -p "$TEST_TMP/home" "$TEST_TMP/config" "$TEST_TMP/data" "$TEST_TMP/cache" "$TEST_TMP/runtime"
chmod 700 "$TEST_TMP/runtime"

# A clean environment: no desktop session, no user keyring, no outside bus.
env -i PATH="$PATH" LANG=C.UTF-8 TEST_TMP="$TEST_TMP" \
    HOME="$TEST_TMP/home" XDG_CONFIG_HOME="$TEST_TMP/config" XDG_DATA_HOME="$TEST_TMP/data" \
    XDG_CACHE_HOME="$TEST_TMP/cache" XDG_RUNTIME_DIR="$TEST_TMP/runtime" \
    dbus-run-session -- sh "$self" --on-private-bus "$check"
