#!/bin/sh
# Runs the keychain steps against a real Secret Service, each step its own
# process, with items written and read straight through the Secret Service
# (keyring_item.py): in a desktop world with a keyring daemon unlocked with the
# throw-away password in TEST_KEYRING_PASSWORD and no display
# (testing/world/desktop-world.sh --keyring). Usage: real-keychain-test.sh <check program>
set -eu
check="$1"
item_tool="$(dirname "$0")/../../testing/world/keyring_item.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${TEST_KEYRING_PASSWORD:-}" ] || { echo "run me in desktop-world.sh --keyring" >&2; exit 2; }

# A locked item makes QtKeychain ask the daemon for an unlock prompt. With
# no display here the prompter cannot start and the prompt is dismissed at
# once; the time limit keeps a step from waiting on a prompt regardless.
step() {
    echo "step: $*"
    timeout 120 "$check" "$@"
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
echo "lock the keyring"
timeout 30 /usr/bin/python3 "$item_tool" lock
step add-while-locked 4 2 3 1
step expect 2 3 1 4
step clear
step expect-none

# An item of three entries whose middle one is not an account: the other two
# are read, and after an add the item is what it was with the new account
# after it, byte for byte.
unreadable_entry() {
    echo "entry that cannot be read: $1"
    printf '[%s,%s,%s]' "$("$check" json 1)" "$2" "$("$check" json 2)" >"$work/item"
    /usr/bin/python3 "$item_tool" write <"$work/item"
    step add-keeping 3 1 2
    /usr/bin/python3 "$item_tool" check-kept "$work/item" 6F1C2D3E-0000-4000-8000-000000000003
}
unreadable_entry "unknown provider" \
    '{"id":"6f1c2d3e-0000-4000-8000-000000000009","provider":"gitea","url":"https://git.example.test","token":"t9","username":"u9"}'
unreadable_entry "bad address" \
    '{ "id": "6F1C2D3E-0000-4000-8000-000000000009", "provider": "github", "url": "http://[::1", "token": "t9", "username": "u9" }'
unreadable_entry "missing key" \
    '{"id":"6f1c2d3e-0000-4000-8000-000000000009","provider":"gitlab","url":"https://gitlab.example.test","username":"u9"}'

# An item that is not JSON at all is never written over.
echo "item that is not JSON"
printf '[{"id":"6f1c2d3e-0000-4000-8000-000000000009","provider":"git' >"$work/item"
/usr/bin/python3 "$item_tool" write <"$work/item"
step add-refused 3
/usr/bin/python3 "$item_tool" read >"$work/after"
cmp "$work/item" "$work/after" || { echo "the item that is not JSON was changed" >&2; exit 1; }
step clear
echo "all steps passed"
