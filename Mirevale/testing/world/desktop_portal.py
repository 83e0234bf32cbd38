"""The real desktop portal (xdg-desktop-portal) on the desktop world's bus,
with global-shortcuts-portal.py as the desktop's GlobalShortcuts
backend, which the test steers: how binds are answered, presses and
releases, changed keys, a session the desktop closes, and what the frontend
asked of it.

The frontend finds its backends through .portal files in the folder
XDG_DESKTOP_PORTAL_DIR names, taking the one whose UseIn lists the desktop
in XDG_CURRENT_DESKTOP (xdg-desktop-portal 1.16). It is started here, before
the program asks for it; activated by the bus, it would not see this folder.
"""
import os
import subprocess
import sys
import tempfile

import dbus

from desktop_session import wait_for

FRONTEND = "/usr/libexec/xdg-desktop-portal"
BACKEND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "global-shortcuts-portal.py")
BACKEND_NAME = "org.freedesktop.impl.portal.desktop.mirevaletest"
DESKTOP = "mirevaletest"
CONTROL = "org.mirevale.test.GlobalShortcutsPortal"


class DesktopPortal:
    """The frontend, and the backend when `global_shortcuts`; without it the
    portal runs with no GlobalShortcuts interface, as on a desktop that has none."""

    def __init__(self, global_shortcuts=True):
        self.bus = dbus.SessionBus()
        folder = tempfile.mkdtemp(prefix="portals-", dir=os.environ["DESKTOP_WORLD"])
        self.backend = None
        if global_shortcuts:
            with open(os.path.join(folder, "mirevaletest.portal"), "w") as portal:
                portal.write("[portal]\n"
                             f"DBusName={BACKEND_NAME}\n"
                             "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;\n"
                             f"UseIn={DESKTOP}\n")
            self.backend = subprocess.Popen([sys.executable, BACKEND, BACKEND_NAME],
                                            stdout=subprocess.PIPE, text=True)
            assert self.backend.stdout.readline().strip() == "ready"
            self.control = dbus.Interface(
                self.bus.get_object(BACKEND_NAME, "/org/freedesktop/portal/desktop"), CONTROL)
        self.log = tempfile.NamedTemporaryFile("w+", prefix="portal-", suffix=".log")
        self.frontend = subprocess.Popen(
            [FRONTEND, "--verbose"], stdout=self.log, stderr=subprocess.STDOUT,
            env=dict(os.environ, XDG_DESKTOP_PORTAL_DIR=folder, XDG_CURRENT_DESKTOP=DESKTOP))
        wait_for("the desktop portal", lambda: self.bus.name_has_owner(
            "org.freedesktop.portal.Desktop") or self.frontend.poll() is not None)
        assert self.frontend.poll() is None, self.lines()

    def lines(self):
        with open(self.log.name) as log:
            return log.read().splitlines()

    def calls(self):
        return [str(call) for call in self.control.Calls()]

    def sessions(self):
        return [str(session) for session in self.control.Sessions()]

    def close(self):
        for process in (self.frontend, self.backend):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait()
        if self.backend is not None:
            self.backend.stdout.close()
        self.log.close()
