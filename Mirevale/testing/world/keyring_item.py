#!/usr/bin/python3
"""The accounts item straight in the desktop world's keyring, past the
program: `write` stores standard input as the item (as QtKeychain stores it:
user, server and type attributes, text/plain), `read` prints the item's bytes,
`check-kept OLD ID` reads the item and checks that it is OLD with one more
entry, the account ID, after the last: every entry OLD had is still there, in
its place, byte for byte. `lock` locks the default collection."""
import json
import sys

import dbus

SERVICE = "org.freedesktop.secrets"
ATTRIBUTES = {"user": "provider-accounts", "server": "app.mirevale.Mirevale"}


def connect():
    bus = dbus.SessionBus()
    service = dbus.Interface(bus.get_object(SERVICE, "/org/freedesktop/secrets"),
                             "org.freedesktop.Secret.Service")
    _, session = service.OpenSession("plain", dbus.String("", variant_level=1))
    return bus, service, session


def write(data):
    bus, service, session = connect()
    collection = service.ReadAlias("default")
    properties = {
        "org.freedesktop.Secret.Item.Label": "Mirevale accounts (written by a test)",
        "org.freedesktop.Secret.Item.Attributes": dbus.Dictionary(
            dict(ATTRIBUTES, type="plaintext", **{"xdg:schema": "org.qt.keychain"}),
            signature="ss"),
    }
    secret = dbus.Struct((session, dbus.ByteArray(b""), dbus.ByteArray(data), "text/plain"))
    item, prompt = dbus.Interface(bus.get_object(SERVICE, collection),
                                  "org.freedesktop.Secret.Collection").CreateItem(
                                      properties, secret, True)
    assert prompt == "/", "the keyring asked for a prompt"


def read():
    _, service, session = connect()
    unlocked, locked = service.SearchItems(dbus.Dictionary(ATTRIBUTES, signature="ss"))
    assert not locked and len(unlocked) == 1, (unlocked, locked)
    secrets = service.GetSecrets(unlocked, session)
    return bytes(secrets[unlocked[0]][2])


def delete():
    """Removes the item, if there is one."""
    bus, service, _ = connect()
    unlocked, locked = service.SearchItems(dbus.Dictionary(ATTRIBUTES, signature="ss"))
    for path in list(unlocked) + list(locked):
        dbus.Interface(bus.get_object(SERVICE, path), "org.freedesktop.Secret.Item").Delete()


def lock():
    _, service, _ = connect()
    collection = service.ReadAlias("default")
    assert collection != "/", "no default collection"
    service.Lock([collection])


def check_kept(old, account_id):
    new = read()
    head = old[:-1] + b","
    if not (old.endswith(b"]") and new.startswith(head) and new.endswith(b"]")):
        sys.exit(f"the stored entries were not kept as they were: {len(old)} bytes before, "
                 f"{len(new)} after")
    added = json.loads(new[len(head):-1])
    if added.get("id") != account_id:
        sys.exit(f"the entry after the old ones is not the account added: {added.get('id')}")


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "write":
        write(sys.stdin.buffer.read())
    elif command == "read":
        sys.stdout.buffer.write(read())
    elif command == "lock":
        lock()
    elif command == "check-kept":
        with open(sys.argv[2], "rb") as file:
            check_kept(file.read(), sys.argv[3])
    else:
        sys.exit(f"unknown command {command}")
