#!/usr/bin/python3
"""The real executable in a Wayland session on a real compositor: weston,
as a window on the desktop world's X server (its X11 backend gives it a seat,
so keys typed there reach its focused client; the headless backend has
none), with XWayland, the desktop portal and the test's GlobalShortcuts
backend (desktop_portal.py). Another client's window is on screen first.

With XWayland, the program puts its windows there and takes the shortcut
from the portal, never from a key grab. Without XWayland its windows are
Wayland's: there the shortcut's release shows the panel above the other
window with the keyboard focus, where the compositor places it (a Wayland
client cannot place its windows). Weston's own X window manager does not map
an X11 utility window that has no transient parent, as the panel is, so the
panel through XWayland is checked by the X11 tests, not here.
"""
import os
import re
import subprocess
import tempfile
import unittest

from accessibility import settle
from desktop_portal import DesktopPortal
from desktop_session import CTRL_SHIFT_SPACE, App, Tray, step, wait_for, write_settings

SOCKET = "mirevale-weston"
SIZE = (1280, 800)
PANEL_SIZE = (680, 450)
NAME = "showSearchPanel"


class Weston:
    """weston with its debug protocol, whose scene graph says where each
    client's window is and in which order they are stacked."""

    def __init__(self):
        self.log = tempfile.NamedTemporaryFile("w+", prefix="weston-", suffix=".log")
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--socket={SOCKET}", "--xwayland",
             "--debug", "--use-pixman", f"--width={SIZE[0]}", f"--height={SIZE[1]}"],
            stdout=self.log, stderr=subprocess.STDOUT)
        socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], SOCKET)
        wait_for("weston", lambda: os.path.exists(socket) and self.xwayland_display()
                 or self.process.poll() is not None)
        assert self.process.poll() is None, self.lines()
        self.client_environment = {"WAYLAND_DISPLAY": SOCKET}
        self.others = []

    def lines(self):
        with open(self.log.name) as log:
            return log.read()

    def xwayland_display(self):
        found = re.search(r"xserver listening on display (:\d+)", self.lines())
        return found.group(1) if found else None

    def start_client(self, *command):
        self.others.append(subprocess.Popen(command, env=dict(os.environ,
                                                               **self.client_environment)))

    def views(self):
        """(title, (x, y, width, height)) of each top-level window, the top first."""
        graph = subprocess.run(["weston-debug", "-o", "/dev/stdout", "scene-graph"],
                               env=dict(os.environ, **self.client_environment),
                               capture_output=True, text=True, timeout=10).stdout
        found = re.findall(r"top-level window '([^']*)'[^\n]*\n\s*position: \((-?\d+), (-?\d+)\) "
                           r"-> \((-?\d+), (-?\d+)\)", graph)
        return [(title, (int(x1), int(y1), int(x2) - int(x1), int(y2) - int(y1)))
                for title, x1, y1, x2, y2 in found]

    def focus(self):
        """Keys typed on the world's X server go to weston's window, and on to
        its focused client."""
        window = subprocess.run(["xdotool", "search", "--class", "weston"], capture_output=True,
                                text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

    def close(self):
        for process in self.others + [self.process]:
            if process.poll() is None:
                process.terminate()
                process.wait()
        self.log.close()


class WaylandWindowTest(unittest.TestCase):
    def setUp(self):
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        self.weston = Weston()
        self.addCleanup(self.weston.close)
        self.portal = DesktopPortal()
        self.addCleanup(self.portal.close)
        self.tray = Tray()
        self.addCleanup(self.tray.close)
        self.weston.start_client("weston-flower")
        wait_for("the other window", lambda: any(title == "Flower"
                                                 for title, _ in self.weston.views()))

    def start(self, environment):
        # The session's variables, as a desktop sets them; the platform is the program's choice.
        app = App(environment=dict(environment, XDG_SESSION_TYPE="wayland", QT_QPA_PLATFORM=None))
        self.addCleanup(app.close)
        self.tray.wait_for_item()
        app.wait_until_ready()
        wait_for("the bind", lambda: any(call.startswith(f"bind {NAME}")
                                         for call in self.portal.calls()))
        return app

    def press_shortcut(self):
        self.portal.control.Activate(NAME)
        self.portal.control.Deactivate(NAME)

    def test_with_xwayland_the_windows_go_there(self):
        display = self.weston.xwayland_display()
        app = self.start({"WAYLAND_DISPLAY": SOCKET, "DISPLAY": display})
        self.assertIn("[general] default: global shortcuts through the desktop portal "
                      "(Wayland session, windows on xcb)", app.messages())

        step("the shortcut's release asks XWayland's window manager for the panel, centred")
        self.press_shortcut()
        xwayland = dict(os.environ, DISPLAY=display)

        def panel():
            found = subprocess.run(["xdotool", "search", "--name", "^Search$"], env=xwayland,
                                   capture_output=True, text=True).stdout.split()
            return found[0] if found else None
        hints = wait_for("the panel's position", lambda: re.search(
            r"user specified location: (\d+), (\d+)", subprocess.run(
                ["xprop", "-id", panel() or "0", "WM_NORMAL_HINTS"], env=xwayland,
                capture_output=True, text=True).stdout))
        self.assertEqual((int(hints.group(1)), int(hints.group(2))),
                         ((SIZE[0] - PANEL_SIZE[0]) // 2, (SIZE[1] - PANEL_SIZE[1]) // 2))
        mapped = any(title == "Search" for title, _ in self.weston.views())
        print(f"   weston's X window manager mapped the panel: {mapped}", flush=True)

    def test_without_xwayland_the_panel_is_a_wayland_window(self):
        environment = {"WAYLAND_DISPLAY": SOCKET, "DISPLAY": None}
        app = self.start(environment)
        self.assertIn("[general] default: global shortcuts through the desktop portal "
                      "(Wayland session, windows on wayland)", app.messages())

        step("the shortcut's release shows the panel above the other window")
        # Before the panel shows: weston taking the X server's focus later would
        # take the keyboard from the panel and give it back, and a panel that
        # loses the keyboard hides.
        self.weston.focus()
        self.press_shortcut()
        panel = wait_for("the panel", lambda: next(
            (view for view in self.weston.views() if view[0] == "Search"), None))
        views = self.weston.views()
        self.assertEqual([title for title, _ in views], ["Search", "Flower"])
        _, (x, y, width, height) = panel
        self.assertEqual((width, height), PANEL_SIZE)
        # Where weston places it: inside the screen, not necessarily centred.
        self.assertTrue(0 <= x and x + width <= SIZE[0] and 0 <= y and y + height <= SIZE[1],
                        panel)
        print(f"   weston placed the panel at {x},{y}; centred would be "
              f"{(SIZE[0] - width) // 2},{(SIZE[1] - height) // 2}", flush=True)

        step("with the keyboard focus: what is typed reaches the search field")
        wait_for("the panel's focus", lambda: app.has("[search] debug: show panel"))
        subprocess.run(["xdotool", "type", "--delay", "30", "abc"], check=True)
        wait_for("the query", lambda: app.has("[search] debug: search results by query <private>"))

        step("the next release hides it")
        self.press_shortcut()
        wait_for("the panel to hide", lambda: all(title != "Search"
                                                  for title, _ in self.weston.views()))
        settle()


if __name__ == "__main__":
    unittest.main(verbosity=2)
