#!/usr/bin/python3
"""The global shortcut in a Wayland session, with the real executable and the
real desktop portal frontend (xdg-desktop-portal) on the desktop world's bus,
a backend of the test's own playing the desktop (desktop_portal.py). The
session says Wayland; the windows go to the world's X server as they would to
XWayland, and are driven through the accessibility tree.

What it shows: the shortcut is bound through the portal with the stored
combination as the preferred trigger; the desktop's release of the keys
shows and hides the panel; the recorder shows the keys in the desktop's
words, also after the user changed them there; a session the desktop ends,
and a bind it refuses, are said in the recorder and logged once, the stored
value kept; the sessions end with the program. And a desktop whose portal
has no global shortcuts: said once in the log and in the recorder, and the
tray's "Search" still opens the panel. Screenshots go to $ARTIFACTS.
"""
import unittest

import accessibility
from accessibility import key, settle
from desktop_portal import DesktopPortal
from desktop_session import (CTRL_SHIFT_SPACE, App, Tray, read_settings, remove_settings,
                             screenshot, shortcut_setting, step, visible_windows, wait_for,
                             write_settings)

CTRL_ALT_P = shortcut_setting(35, 6144)
# A Wayland session whose XWayland is the world's X server; the program
# chooses the windows' platform itself.
WAYLAND = {"XDG_SESSION_TYPE": "wayland", "QT_QPA_PLATFORM": None, **accessibility.ENVIRONMENT}
NAME = "showSearchPanel"


class WaylandPortalTest(unittest.TestCase):
    def setUp(self):
        self.bus = accessibility.AccessibilityBus()
        remove_settings()

    def start(self, portal):
        self.addCleanup(portal.close)
        tray = Tray()
        self.addCleanup(tray.close)
        app = App(environment=WAYLAND)
        self.addCleanup(app.close)
        tray.wait_for_item()
        app.wait_until_ready()
        return app, tray, self.bus.application("Mirevale")

    def quit(self, app, tray):
        tray.click("Quit")
        self.assertEqual(app.wait_for_exit(), 0, "\n".join(app.lines()))

    def general_tab(self, tray, tree):
        tray.click("Preferences")
        return tree.find("General", "frame")

    def panel_shown(self):
        return bool(visible_windows("Search"))

    def errors(self, app):
        return [line for line in app.messages() if "] error:" in line and "load results" not in line]

    def test_the_shortcut_through_the_portal(self):
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        portal = DesktopPortal()
        app, tray, tree = self.start(portal)

        step("bound through the portal, the stored combination preferred")
        bind = f"bind {NAME} preferred=CTRL+SHIFT+space description=Show the search panel"
        wait_for("the bind", lambda: bind in portal.calls())
        # No systemd user manager here: the portal knows no application id.
        self.assertEqual(portal.calls(), ["create app_id=", bind])
        self.assertIn("[general] default: global shortcuts through the desktop portal "
                      "(Wayland session, windows on xcb)", app.messages())
        wait_for("the desktop's answer", lambda: app.has(
            f"[general] debug: global shortcut {NAME} registered as Ctrl+Shift+Space, "
            "shown as Shift+Ctrl+Space by the desktop"))

        step("the release of the keys shows the panel, the next one hides it")
        portal.control.Activate(NAME)
        settle(0.5)  # a press alone must show nothing
        self.assertFalse(self.panel_shown())
        portal.control.Deactivate(NAME)
        wait_for("the panel", self.panel_shown)
        portal.control.Activate(NAME)
        portal.control.Deactivate(NAME)
        wait_for("the panel to hide", lambda: not self.panel_shown())

        step("the recorder shows the keys in the desktop's words")
        window = self.general_tab(tray, tree)
        recorder = window.find("Record shortcut", "push button")
        wait_for("the desktop's words", lambda: recorder.description == "Hotkey: Shift+Ctrl+Space")
        portal.control.ChangeKeys(NAME, "LOGO+k")
        wait_for("the keys the user chose there", lambda: recorder.description == "Hotkey: Super+K")
        self.assertFalse(self.errors(app))

        step("the desktop ends the session: said in the recorder, asked again when recorded")
        portal.control.CloseSessionOf(NAME)
        window.find("The desktop did not allow Ctrl+Shift+Space as a global shortcut")
        self.assertEqual(self.errors(app), [
            f"[general] error: global shortcut {NAME} (Ctrl+Shift+Space) not registered: "
            "the desktop closed the shortcut session"])

        step("a refused bind: said in the recorder and logged once, the value kept")
        portal.control.SetAnswer("cancel")
        recorder.click()
        key("ctrl+alt+p")
        wait_for("the new shortcut stored", lambda: CTRL_ALT_P in read_settings())
        refusal = "The desktop did not allow Ctrl+Alt+P as a global shortcut"
        window.find(refusal)
        self.assertIn(f"bind {NAME} preferred=CTRL+ALT+p description=Show the search panel",
                      portal.calls())
        settle()
        screenshot("wayland-general-refused.png")
        self.assertEqual(self.errors(app)[1:], [
            f"[general] error: global shortcut {NAME} (Ctrl+Alt+P) not registered: "
            "the desktop's dialog was cancelled"])
        self.assertIn(CTRL_ALT_P, read_settings())
        self.assertEqual(portal.sessions(), [])  # the refused one is closed too

        step("accepted the next time it is recorded")
        portal.control.SetAnswer("accept")
        recorder.click()
        key("ctrl+alt+p")
        wait_for("the desktop's answer", lambda: app.has(
            f"[general] debug: global shortcut {NAME} registered as Ctrl+Alt+P, "
            "shown as Ctrl+Alt+P by the desktop"))
        wait_for("the refusal to go", lambda: window.absent(refusal))
        self.assertEqual(len(portal.sessions()), 1)

        step("the sessions end with the program")
        self.quit(app, tray)
        wait_for("no session left", lambda: portal.sessions() == [])

    def test_a_desktop_without_global_shortcuts(self):
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        portal = DesktopPortal(global_shortcuts=False)
        app, tray, tree = self.start(portal)

        step("said once in the log")
        inactive = "[general] default: global shortcuts inactive: the desktop portal has no " \
                   "global shortcuts"
        wait_for("the portal's answer",
                 lambda: [line for line in app.messages() if line.startswith(inactive)])

        step("said in the recorder; the tray's Search still opens the panel")
        window = self.general_tab(tray, tree)
        window.find("This desktop has no global shortcuts: use Search in the tray menu")
        settle()
        screenshot("wayland-general-no-shortcuts.png")
        tray.click("Search")
        wait_for("the panel", self.panel_shown)
        self.assertEqual(len([line for line in app.messages() if line.startswith(inactive)]), 1)
        self.quit(app, tray)


if __name__ == "__main__":
    unittest.main(verbosity=2)
