#!/usr/bin/python3
"""A Secret Service that fails every call, as a broken or hostile keyring
could: it owns org.freedesktop.secrets on the world's session bus (a world
without --keyring, so no keyring daemon holds the name) and answers each
method call with an error whose text is `error_text(length)`: a line, then
lines of a quarter of a megabyte without a space, each under a right-to-left
override. Run as a script with the length, it serves until terminated and
prints "ready" once it owns the name.
"""
import signal
import subprocess
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib

NAME = "org.freedesktop.secrets"
ERROR = "org.freedesktop.DBus.Error.Failed"
FIRST_LINE = "the keyring failed\n"
# A line that a text layout can break only between characters, all of it
# under a right-to-left override.
LINE = "\u202e" + "x" * 262_000 + "\n"


def error_text(length):
    """The error text of that many characters: the first line, then lines of
    a quarter of a megabyte."""
    lines = length // len(LINE) + 1
    return (FIRST_LINE + LINE * lines)[:length]


class FailingKeyring:
    """The service in a process of its own, for as long as the test needs it."""

    def __init__(self, length):
        self.process = subprocess.Popen([sys.executable, __file__, str(length)],
                                        stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().strip() == "ready"

    def close(self):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()


def serve(length):
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    text = error_text(length)

    # A filter sees every call before any object would: each one fails.
    def fail(connection, message):
        if message.get_type() != dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL:
            return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
        if not message.get_no_reply():
            connection.send_message(dbus.lowlevel.ErrorMessage(message, ERROR, text))
        return dbus.lowlevel.HANDLER_RESULT_HANDLED

    bus.add_message_filter(fail)
    owned = bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if owned != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        sys.exit(f"{NAME} is taken: run in a world without a keyring")
    loop = GLib.MainLoop()
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    serve(int(sys.argv[1]))
