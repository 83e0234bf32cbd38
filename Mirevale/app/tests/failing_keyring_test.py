#!/usr/bin/python3
"""A keyring that fails every call with an error text of a megabyte (a line,
then lines without a space under a right-to-left override), with the real
program, in a desktop world without a keyring daemon
(testing/desktop-world.sh --xvfb --accessibility), where failing_keyring.py
plays the Secret Service. The Accounts tab says why the stored accounts
could not be read, on one line of bounded length as a screen reader reads it,
drawn inside its box; the failure's log line is bounded the same way. The
longest wait for the main thread while the tab opens is printed beside that
of an error text of 100 characters, never asserted. Screenshots go to
$ARTIFACTS.
"""
import re
import time
import unittest

from accessibility import settle
from desktop_session import CTRL_SHIFT_SPACE, screenshot, step, wait_for, write_settings
from failing_keyring import FailingKeyring
from main_thread_probe import MainThreadProbe
from program_test_case import ProgramTestCase

# The bound the program shows and logs outside texts at (core/support/DisplayText).
TEXT_LENGTH = 1024
PROBLEM = "Stored accounts could not be read from the keyring ("
FAILED_LOAD = "[accounts] error: failed to load accounts: keychain get failed (status "
# The error text's start as one line shows it: the line break a space, the
# right-to-left override gone.
SHOWN_START = "the keyring failed " + "x" * 60
CONTROLS = re.compile("[\x00-\x1f\x7f-\x9f\u2028\u2029\u202a-\u202e\u2066-\u2069]")


class FailingKeyringTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])

    def shown_log(self, log):
        return log[-3000:]

    def open_the_accounts_tab(self, error_length, what):
        """The program over a keyring failing with a text of that length, its
        Accounts tab opened, and the tab's placeholder; the longest stall of
        the main thread while the tab opened is printed."""
        keyring = FailingKeyring(error_length)
        self.addCleanup(keyring.close)
        app, tree = self.start()
        wait_for("the failed read in the log", lambda: [
            line for line in app.messages() if line.startswith(FAILED_LOAD)])

        step("the accounts tab")
        probe = MainThreadProbe(self.tray.item)
        self.addCleanup(probe.stop)
        started = time.monotonic()
        window = self.accounts_tab(tree)
        label = wait_for("the storage problem", lambda: next(iter(
            node for node in window.find_all(role="label") if node.name.startswith(PROBLEM)),
            None))
        settle()
        probe.report(f"opening the accounts tab with a keyring error of {what}", started)
        return app, window, label

    def assert_shown_in_its_box(self, window, label):
        """Shown inside the tab's box, below the tab bar, however long the text."""
        _, window_y, _, window_height = window.extents()
        _, tab_y, _, tab_height = window.find("Accounts", "push button").extents()
        _, y, _, height = label.extents()
        self.assertGreaterEqual(y, tab_y + tab_height)
        self.assertLessEqual(y + height, window_y + window_height)

    def logged_reason(self, app):
        """The keyring's text in the one log line of the failed read."""
        failures = [line for line in app.messages() if line.startswith(FAILED_LOAD)]
        self.assertEqual(len(failures), 1, [line[:200] for line in failures])
        return failures[0][failures[0].index("): ") + 3:]

    def test_an_error_text_of_a_megabyte(self):
        app, window, label = self.open_the_accounts_tab(1 << 20, "1 MB")
        screenshot("failing-keyring-accounts.png")
        text = label.name
        self.assertTrue(text.startswith(PROBLEM + SHOWN_START), text[:200])
        self.assertTrue(text.endswith("x\u2026"), text[-100:])
        self.assertLessEqual(len(text), TEXT_LENGTH)
        self.assertIsNone(CONTROLS.search(text), "a control is shown")
        self.assert_shown_in_its_box(window, label)

        step("the log line: one line, the error text bounded")
        reason = self.logged_reason(app)
        self.assertTrue(reason.startswith(SHOWN_START), reason[:200])
        self.assertTrue(reason.endswith("x\u2026"), reason[-100:])
        self.assertLessEqual(len(reason), TEXT_LENGTH)
        self.assertFalse([line for line in app.lines() if line.startswith("\u202ex")],
                         "the error text's lines are lines of the log")
        self.quit(app, [])

    # The reference for the stall: a short text, shown and logged whole.
    def test_an_error_text_of_100_characters(self):
        app, window, label = self.open_the_accounts_tab(100, "100 characters")
        shown = "the keyring failed " + "x" * 80
        self.assertEqual(label.name, PROBLEM + shown + ").")
        self.assert_shown_in_its_box(window, label)
        self.assertEqual(self.logged_reason(app), shown)
        self.quit(app, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
