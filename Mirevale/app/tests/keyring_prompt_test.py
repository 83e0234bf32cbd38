#!/usr/bin/python3
"""SIGTERM while the keyring's unlock prompt is open (a logout with the prompt
unanswered), with the real executable in a desktop world of its own
(desktop-world.sh --keyring --xvfb): gnome-keyring holds the accounts item in
a locked collection, and its own prompter, gcr-prompter, shows the unlock
prompt on the world's X server, where nobody answers it. The program answers
its tray meanwhile and ends at once with status 0, whether it waits for the
prompt off the main thread (the start-up read) or on it ("-reset-data").
"""
import os
import signal
import time
import unittest

import dbus

import keyring_item
from desktop_session import App, Tray, visible_windows, wait_for, write_settings

PROMPT = "Unlock Login Keyring"


def lock_the_keyring():
    # The prompter is started by the bus, which was started before the X
    # server: it learns the display here, or it could show no prompt.
    dbus.SessionBus().get_object("org.freedesktop.DBus", "/org/freedesktop/DBus") \
        .UpdateActivationEnvironment({"DISPLAY": os.environ["DISPLAY"]},
                                     dbus_interface="org.freedesktop.DBus")
    keyring_item.lock()


class KeyringPromptTest(unittest.TestCase):
    def setUp(self):
        write_settings(["hasAgreedWithEULA=true"])
        keyring_item.write(b"[]")
        lock_the_keyring()
        self.tray = Tray()
        self.addCleanup(self.tray.close)

    def terminate_with_the_prompt_open(self, app):
        wait_for("the unlock prompt", lambda: visible_windows(PROMPT))
        sent = time.monotonic()
        app.process.send_signal(signal.SIGTERM)
        status = app.wait_for_exit()
        elapsed = time.monotonic() - sent
        print(f"ended {elapsed * 1000:.0f} ms after SIGTERM, the prompt still open", flush=True)
        self.assertEqual(status, 0, "\n".join(app.lines()))
        self.assertTrue(visible_windows(PROMPT), "the prompt was answered")
        self.assertEqual(app.messages()[-1], "[general] default: terminating the app...")
        # The fault waited for the prompt, which nobody answers here.
        self.assertLess(elapsed, 5.0)

    # The start-up read waits for the prompt on a thread of its own: the
    # program finishes starting and its tray menu answers meanwhile.
    def test_at_start_up(self):
        app = App()
        self.addCleanup(app.close)
        self.tray.wait_for_item()
        app.wait_until_ready()
        wait_for("the unlock prompt", lambda: visible_windows(PROMPT))
        self.assertEqual(self.tray.menu_entries()[0][1], "Search")
        self.terminate_with_the_prompt_open(app)

    # "-reset-data" removes the item on the main thread, which waits for the
    # prompt there: termination ends that wait too.
    def test_while_resetting(self):
        app = App("-reset-data")
        self.addCleanup(app.close)
        self.terminate_with_the_prompt_open(app)


if __name__ == "__main__":
    unittest.main(verbosity=2)
