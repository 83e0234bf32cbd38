"""The test case of the tests that drive the real program through its tray
menu and the accessibility tree (desktop-world.sh --accessibility): the
stand-in tray host and the accessibility bus for each case, the program
started until it is ready, its Accounts tab opened from the tray, and the
program quit from the tray with no secret in its log.
"""
import unittest

import accessibility
from desktop_session import App, Tray


class ProgramTestCase(unittest.TestCase):
    def setUp(self):
        self.bus = accessibility.AccessibilityBus()
        self.tray = Tray()
        self.addCleanup(self.tray.close)

    def start(self, *arguments):
        """The program, once its tray item is up and it has finished loading,
        and its node on the accessibility tree."""
        app = App(*arguments, environment=accessibility.ENVIRONMENT)
        self.addCleanup(app.close)
        self.tray.wait_for_item()
        app.wait_until_ready()
        return app, self.bus.application("Mirevale")

    def accounts_tab(self, tree):
        """The preferences, opened from the tray menu, on their Accounts tab."""
        self.tray.click("Preferences")
        tree.find("General", "frame").find("Accounts", "push button").click()
        return tree.find("Accounts", "frame")

    def quit(self, app, secrets):
        """Quits from the tray menu: the program ends with 0, and none of the
        secrets (tokens, passwords, e-mail addresses) is in its log."""
        self.tray.click("Quit")
        status = app.wait_for_exit()
        log = "\n".join(app.lines())
        # Which ones by place in `secrets`: a failure never prints a secret.
        leaked = [index for index, secret in enumerate(secrets) if secret in log]
        self.assertEqual(leaked, [], "a credential reached the log")
        self.assertEqual(status, 0, self.shown_log(log))

    def shown_log(self, log):
        """What a failed quit shows of the log."""
        return log
