#!/bin/sh
# Runs the keychain steps against a real Secret Service, each step its own
# process: in a desktop world with a keyring daemon unlocked with the
# throw-away password in TEST_KEYRING_PASSWORD and no display
# (testing/desktop-world.sh --keyring). Usage: real-keychain-test.sh <check program>
set -eu
check="$1"
[ -n "${TEST_KEYRING_PASSWORD:-}" ] || { echo "run me in desktop-world.sh --keyring" >&2; exit 2; }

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
