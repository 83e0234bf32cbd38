#!/usr/bin/python3
"""The real executable on an X server of its own, with a private session bus,
a keyring and a fresh home (desktop-world.sh --keyring --xvfb): it starts,
stays in the tray (a stand-in tray host on the bus) or, without a tray, says
so once and still answers its shortcut; its tray menu works from the bus; its
"Search" leaves a showing panel as it is, under the tray host's menu and
under its own; it quits with exit code 0 on SIGTERM, SIGINT and "Quit",
logging "terminating the app...". Screenshots of the tray menu and the About
window go to $ARTIFACTS when it is set.
"""
import re
import signal
import subprocess
import time
import unittest

import dbus

from desktop_session import (CTRL_SHIFT_SPACE, App, Tray, opened_urls, read_settings, screenshot,
                             show_panel_with_the_shortcut, visible_app_windows, visible_windows,
                             wait_for, windows, write_settings)

MENU = ["Search", "-", "Website", "Report a bug", "Request a feature", "-", "About",
        "Check for updates...", "Preferences", "-", "Quit"]


class AppProcessTest(unittest.TestCase):
    def setUp(self):
        # Past the onboarding, which has a test of its own.
        write_settings(["hasAgreedWithEULA=true"])

    def start(self, *arguments):
        app = App(*arguments)
        self.addCleanup(app.close)
        return app

    def start_tray(self):
        tray = Tray()
        self.addCleanup(tray.close)
        return tray

    def assert_terminates_cleanly(self, app):
        self.assertEqual(app.wait_for_exit(), 0, "\n".join(app.lines()))
        self.assertEqual(app.messages()[-1], "[general] default: terminating the app...")
        self.assertEqual(app.messages().count("[general] default: terminating the app..."), 1)

    # Without a tray host: one error line; the application runs on and its
    # shortcut shows the panel; SIGTERM ends it cleanly.
    def test_without_a_tray(self):
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        app = self.start()
        app.wait_until_ready()
        started = app.start_up_messages()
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
        # The panel's first load, without accounts, may have failed by now: that is no start-up error.
        self.assertFalse([line for line in app.start_up_messages() if "] error:" in line])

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

        # One after the other: each opens through an xdg-open process of its
        # own, and two of those may write in either order.
        expected = []
        for label, address in [("Website", "https://mirevale.app/"),
                               ("Report a bug", "https://github.com/mirevale/mirevale/issues"),
                               ("Check for updates...",
                                "https://github.com/mirevale/mirevale/releases")]:
            tray.click(label)
            expected.append(address)
            wait_for(f"{label} opened", lambda: len(opened_urls()) == len(expected))
        self.assertEqual(opened_urls(), expected)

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

    # "Search" in the tray menu while the panel shows. From the host's own
    # menu (as the stand-in's D-Bus click): nothing changes. From the menu the
    # program opens on a left click: the panel stays shown and key under it,
    # and "Search" changes nothing either. A host whose menu takes the focus
    # hides the panel; "Search" then shows it again once, centred.
    def test_search_on_a_showing_panel(self):
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        tray = self.start_tray()
        app = self.start()
        tray.wait_for_item()
        app.wait_until_ready()
        panel = show_panel_with_the_shortcut()
        wait_for("the panel to appear", lambda: self.panel_events(app) == ["show", "appear"])

        tray.click("Search")
        time.sleep(0.5)  # what the click would do happens within a turn or two
        self.assertEqual(visible_windows("Search"), [panel])
        self.assertEqual(self.panel_events(app), ["show", "appear"])

        subprocess.run(["xdotool", "mousemove", "900", "40"], check=True)
        tray.item.Activate(900, 40, dbus_interface="org.kde.StatusNotifierItem")
        menu = wait_for("the menu", lambda: next(iter(
            set(visible_app_windows()) - set(visible_windows("Search"))), None))
        time.sleep(0.5)
        self.assertEqual(visible_windows("Search"), [panel], "the menu hid the panel")
        self.assertIn(menu, visible_app_windows(), "the menu closed with the panel")
        screenshot("tray-menu-over-the-panel.png")
        self.click_first_entry(menu)  # "Search"
        wait_for("the menu to close", lambda: menu not in visible_app_windows())
        wait_for("the panel to have the focus again", lambda: self.focused_window() == panel)
        self.assertEqual(visible_windows("Search"), [panel])
        self.assertEqual(self.panel_events(app), ["show", "appear"])
        self.assertEqual(self.place(panel), ((1280 - 680) // 2, (800 - 450) // 2))

        # The menu open, another application takes the focus: menu and panel go.
        tray.item.Activate(900, 40, dbus_interface="org.kde.StatusNotifierItem")
        menu = wait_for("the menu", lambda: next(iter(
            set(visible_app_windows()) - set(visible_windows("Search"))), None))
        other = self.other_application()
        subprocess.run(["xdotool", "windowfocus", "--sync", other], check=True)
        wait_for("the panel to hide", lambda: not visible_windows("Search"))
        wait_for("the menu to close", lambda: menu not in visible_app_windows())
        wait_for("the panel to disappear", lambda: len(self.panel_events(app)) == 4)
        self.assertEqual(self.panel_events(app), ["show", "appear", "hide", "disappear"])

        # A host's menu that took the focus hid the panel: "Search" shows it
        # once, in the middle of the screen.
        subprocess.run(["xdotool", "mousemove", "100", "100"], check=True)
        tray.click("Search")
        wait_for("the panel", lambda: visible_windows("Search"))
        wait_for("the panel to appear", lambda: len(self.panel_events(app)) == 6)
        time.sleep(0.3)
        self.assertEqual(self.panel_events(app),
                         ["show", "appear", "hide", "disappear", "show", "appear"])
        self.assertEqual(self.place(panel), ((1280 - 680) // 2, (800 - 450) // 2))
        app.process.send_signal(signal.SIGTERM)
        self.assert_terminates_cleanly(app)

    @staticmethod
    def panel_events(app):
        """The panel's showing and hiding and its two notifications, as logged."""
        def event(line):
            if line.startswith("[search] debug: save last activity:"):
                return "disappear"  # the time of last activity, recorded as it disappears
            return {"[search] debug: show panel": "show", "[search] debug: hide panel": "hide",
                    "[search] debug: search panel did appear, reset focus on field": "appear",
                    }.get(line)
        return [name for name in map(event, app.messages()) if name]

    @staticmethod
    def focused_window():
        return subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                              check=True).stdout.strip()

    @staticmethod
    def place(window):
        geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True,
                                  text=True, check=True).stdout
        return tuple(map(int, re.search(r"Position: (-?\d+),(-?\d+)", geometry).groups()))

    def click_first_entry(self, menu):
        x, y = self.place(menu)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + 30), str(y + 12), "click", "1"],
                       check=True)

    def other_application(self):
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another application"])
        self.addCleanup(lambda: (other.kill(), other.wait()))
        return wait_for("the other window", lambda: windows("xmessage"))[0]

    # "-reset-data" as a whole argument empties the settings; a longer one does not.
    def test_reset_data(self):
        stored = ["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE,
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
