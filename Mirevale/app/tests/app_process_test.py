#!/usr/bin/python3
"""The real executable on an X server of its own, with a private session bus,
a keyring and a fresh home (app-process-test.sh sets them up): it starts,
stays in the tray (a stand-in tray host on the bus) or, without a tray, says
so once and still answers its shortcut; its tray menu works from the bus; it
quits with exit code 0 on SIGTERM, SIGINT and "Quit", logging
"terminating the app...". Screenshots of the tray menu and the About window
go to $ARTIFACTS when it is set.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import dbus

MIREVALE = os.environ["MIREVALE"]
WATCHER = os.environ["WATCHER"]
SCREEN_GRAB = os.environ["SCREEN_GRAB"]
ARTIFACTS = os.environ.get("ARTIFACTS", "")
SETTINGS = os.path.join(os.environ["XDG_CONFIG_HOME"], "app.mirevale.Mirevale.conf")
OPENED = os.environ["OPENED_URLS"]  # what the stand-in xdg-open was asked to open

# Long enough for a loaded machine; a test fails here only when something never happens.
PATIENCE = 30.0

SHORTCUT = '"{\\"carbonKeyCode\\":49,\\"carbonModifiers\\":4608}"'  # Ctrl+Shift+Space

MENU = ["Search", "-", "Website", "Report a bug", "Request a feature", "-", "About",
        "Check for updates...", "Preferences", "-", "Quit"]


def wait_for(what, condition):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def visible_windows(name):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                            capture_output=True, text=True)
    return result.stdout.split()


def visible_app_windows():
    """Every mapped window of the application; a popup menu has no WM_NAME to search by."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "^mirevale$"],
                            capture_output=True, text=True)
    return result.stdout.split()


def write_settings(lines):
    os.makedirs(os.path.dirname(SETTINGS), exist_ok=True)
    with open(SETTINGS, "w") as file:
        file.write("[General]\n" + "".join(line + "\n" for line in lines))


def read_settings():
    try:
        with open(SETTINGS) as file:
            return [line.strip() for line in file if "=" in line]
    except FileNotFoundError:
        return []


def opened_urls():
    try:
        with open(OPENED) as file:
            return file.read().split()
    except FileNotFoundError:
        return []


class App:
    """The executable, its standard error read into a file."""

    def __init__(self, *arguments):
        self.log = tempfile.NamedTemporaryFile("w+", prefix="mirevale-", suffix=".log")
        self.process = subprocess.Popen([MIREVALE, *arguments], stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def lines(self):
        with open(self.log.name) as file:
            return file.read().splitlines()

    def messages(self):
        """The application's own log lines, as "[category] level: message"."""
        return [line for line in self.lines() if line.startswith("[")]

    def has(self, line):
        return line in self.messages()

    def wait_until_ready(self):
        wait_for("app finished loading.",
                 lambda: self.has("[general] default: app finished loading.")
                 or self.process.poll() is not None)
        assert self.process.poll() is None, "\n".join(self.lines())

    def wait_for_exit(self):
        try:
            return self.process.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class Tray:
    """The stand-in tray host, and the application's item on it."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, WATCHER], stdout=subprocess.PIPE,
                                        text=True)
        assert self.process.stdout.readline().strip() == "ready"
        self.bus = dbus.SessionBus()

    def wait_for_item(self):
        line = self.process.stdout.readline().split()
        assert line[0] == "item", line
        self.item = self.bus.get_object(line[1], line[2])
        menu_path = self.item.Get("org.kde.StatusNotifierItem", "Menu",
                                  dbus_interface=dbus.PROPERTIES_IFACE)
        self.menu = self.bus.get_object(line[1], menu_path)

    def menu_entries(self):
        """(id, label or "-", properties) of each top-level entry, in order."""
        self.menu.AboutToShow(0, dbus_interface="com.canonical.dbusmenu")
        _, layout = self.menu.GetLayout(0, -1, [], dbus_interface="com.canonical.dbusmenu")
        entries = []
        for child in layout[2]:
            identifier, properties, _ = child
            label = "-" if properties.get("type") == "separator" else str(properties["label"])
            entries.append((int(identifier), label, dict(properties)))
        return entries

    def click(self, label):
        for identifier, entry, _ in self.menu_entries():
            if entry == label:
                self.menu.Event(identifier, "clicked", dbus.Int32(0), dbus.UInt32(0),
                                dbus_interface="com.canonical.dbusmenu")
                return
        raise AssertionError(f"no entry {label}")

    def close(self):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()


def screenshot(name):
    if ARTIFACTS:
        os.makedirs(ARTIFACTS, exist_ok=True)
        subprocess.run([SCREEN_GRAB, os.path.join(ARTIFACTS, name)], check=True)


class AppProcessTest(unittest.TestCase):
    def setUp(self):
        # Past the onboarding, which has a test of its own.
        write_settings(["hasAgreedWithEULA=true"])
        self.cleanups = []

    def tearDown(self):
        for cleanup in reversed(self.cleanups):
            cleanup()

    def start(self, *arguments):
        app = App(*arguments)
        self.cleanups.append(app.close)
        return app

    def start_tray(self):
        tray = Tray()
        self.cleanups.append(tray.close)
        return tray

    def assert_terminates_cleanly(self, app):
        self.assertEqual(app.wait_for_exit(), 0, "\n".join(app.lines()))
        self.assertEqual(app.messages()[-1], "[general] default: terminating the app...")
        self.assertEqual(app.messages().count("[general] default: terminating the app..."), 1)

    # Without a tray host: one error line; the application runs on and its
    # shortcut shows the panel; SIGTERM ends it cleanly.
    def test_without_a_tray(self):
        write_settings(["hasAgreedWithEULA=true", "KeyboardShortcuts_showSearchPanel=" + SHORTCUT])
        app = self.start()
        app.wait_until_ready()
        messages = app.messages()
        started = messages[:messages.index("[general] default: app finished loading.") + 1]
        errors = [line for line in started if "] error:" in line]
        self.assertEqual(errors,
                         ["[general] error: system tray unavailable: the status menu is not shown"])
        self.assertEqual([line for line in started if "] debug:" not in line][-4:], [
            "[general] default: load controllers...", "[accounts] info: load accounts",
            "[search] info: load main view", "[general] default: app finished loading."])
        self.assertEqual(visible_windows("Search"), [])
        subprocess.run(["xdotool", "key", "ctrl+shift+space"], check=True)
        wait_for("the search panel", lambda: visible_windows("Search"))
        app.process.send_signal(signal.SIGTERM)
        self.assert_terminates_cleanly(app)

    def test_sigint_quits_cleanly(self):
        app = self.start()
        app.wait_until_ready()
        app.process.send_signal(signal.SIGINT)
        self.assert_terminates_cleanly(app)

    # With a tray: the item is on the bus with the menu of eleven entries; a
    # left click shows that menu; each entry works; "Quit" ends the process.
    def test_in_the_tray(self):
        tray = self.start_tray()
        app = self.start()
        tray.wait_for_item()
        app.wait_until_ready()
        self.assertFalse([line for line in app.messages() if "] error:" in line])

        entries = tray.menu_entries()
        self.assertEqual([label for _, label, _ in entries], MENU)
        for _, label, properties in entries:
            self.assertNotEqual(properties.get("enabled"), False, label)
            self.assertNotEqual(properties.get("visible"), False, label)
            self.assertFalse(properties.get("shortcut"), label)
        self.assertEqual(tray.item.Get("org.kde.StatusNotifierItem", "ItemIsMenu",
                                       dbus_interface=dbus.PROPERTIES_IFACE), False)

        # A left click: the same menu, where the pointer is.
        subprocess.run(["xdotool", "mousemove", "900", "40"], check=True)
        self.assertEqual(visible_app_windows(), [])
        tray.item.Activate(900, 40, dbus_interface="org.kde.StatusNotifierItem")
        wait_for("the menu", visible_app_windows)
        time.sleep(0.3)
        screenshot("tray-menu.png")
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        wait_for("the menu to close", lambda: not visible_app_windows())

        tray.click("Website")
        tray.click("Report a bug")
        tray.click("Check for updates...")
        wait_for("three addresses", lambda: len(opened_urls()) == 3)
        self.assertEqual(opened_urls(), [
            "https://mirevale.app/", "https://github.com/mirevale/mirevale/issues",
            "https://github.com/mirevale/mirevale/releases"])

        tray.click("About")
        wait_for("the About window", lambda: visible_windows("About Mirevale"))
        time.sleep(0.3)
        screenshot("about.png")

        tray.click("Preferences")
        # The window is titled after the tab it shows, General when it opens.
        wait_for("the preferences window", lambda: visible_windows("General"))
        time.sleep(0.5)
        screenshot("preferences.png")

        tray.click("Search")
        wait_for("the search panel", lambda: visible_windows("Search"))

        tray.click("Quit")
        self.assert_terminates_cleanly(app)

    # "-reset-data" as a whole argument empties the settings; a longer one does not.
    def test_reset_data(self):
        stored = ["hasAgreedWithEULA=true", "KeyboardShortcuts_showSearchPanel=" + SHORTCUT,
                  "pinnedResults.repository=aWQ="]
        write_settings(stored)
        app = self.start("-reset-data1")
        app.wait_until_ready()
        app.process.send_signal(signal.SIGTERM)
        self.assert_terminates_cleanly(app)
        self.assertNotIn("[general] default: reset app state.", app.messages())
        self.assertEqual(len(read_settings()), 3)

        app = self.start("-reset-data")
        app.wait_until_ready()
        self.assertIn("[general] default: reset app state.", app.messages())
        self.assertEqual(read_settings(), [])
        app.process.send_signal(signal.SIGTERM)
        self.assert_terminates_cleanly(app)


if __name__ == "__main__":
    unittest.main(verbosity=2)
