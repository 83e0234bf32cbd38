#!/usr/bin/python3
"""A desktop's global shortcuts behind the real desktop portal, for tests.

Implements the backend interface org.freedesktop.impl.portal.GlobalShortcuts
(and the sessions' org.freedesktop.impl.portal.Session) under the bus name
given as the first argument; the real xdg-desktop-portal frontend finds it
through a .portal file naming that bus name. It plays the desktop's part:
sessions, binding (the answer the test chose), the keys' description in its
own words, presses and releases, changed keys, and closing a session.

The test steers it through org.mirevale.test.GlobalShortcutsPortal on the
same object, and reads what the frontend asked in Calls().
"ready" is printed once the name is owned. Runs until it is terminated.
"""
import signal
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
SESSION = "org.freedesktop.impl.portal.Session"
CONTROL = "org.mirevale.test.GlobalShortcutsPortal"
PATH = "/org/freedesktop/portal/desktop"

# The desktop's own words for the keys: Shift first, as some desktops write
# them, so that a test sees whose words a program shows.
MODIFIER_WORDS = [("SHIFT", "Shift"), ("CTRL", "Ctrl"), ("ALT", "Alt"), ("LOGO", "Super")]


def describe(trigger):
    """"CTRL+SHIFT+space" in this desktop's words: "Shift+Ctrl+Space"."""
    parts = trigger.split("+")
    modifiers, key = parts[:-1], parts[-1]
    words = [word for name, word in MODIFIER_WORDS if name in modifiers]
    return "+".join(words + [key[:1].upper() + key[1:]])


def shortcut_list(shortcuts):
    return dbus.Array([dbus.Struct((identifier, dbus.Dictionary(properties, signature="sv")))
                       for identifier, properties in shortcuts], signature="(sa{sv})")


class Session(dbus.service.Object):
    def __init__(self, portal, path):
        super().__init__(portal.bus, path)
        self.portal = portal
        self.path = path
        self.bound = []  # (id, properties) as answered

    @dbus.service.method(SESSION)
    def Close(self):
        self.portal.record(f"close {self.path}")
        self.portal.forget(self)

    @dbus.service.signal(SESSION)
    def Closed(self):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.sessions = {}
        self.calls = []
        self.answer = "accept"

    def record(self, call):
        self.calls.append(call)

    def forget(self, session):
        self.sessions.pop(session.path, None)
        session.remove_from_connection()

    def session_with(self, shortcut_id):
        """The newest live session that bound the shortcut."""
        for session in reversed(list(self.sessions.values())):
            if any(identifier == shortcut_id for identifier, _ in session.bound):
                return session
        raise dbus.exceptions.DBusException(f"no session binds {shortcut_id}")

    # -- the backend interface, as the frontend calls it

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.record(f"create app_id={app_id}")
        self.sessions[str(session_handle)] = Session(self, str(session_handle))
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(IMPL, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        for identifier, properties in shortcuts:
            self.record(f"bind {identifier} preferred={properties.get('preferred_trigger', '')} "
                        f"description={properties.get('description', '')}")
        session = self.sessions.get(str(session_handle))
        if session is None or self.answer == "cancel":
            return dbus.UInt32(1), dbus.Dictionary({}, signature="sv")
        if self.answer == "none":
            session.bound = []
        else:
            session.bound = [(str(identifier), {
                "description": str(properties.get("description", "")),
                "trigger_description": describe(str(properties.get("preferred_trigger", ""))),
            }) for identifier, properties in shortcuts]
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": shortcut_list(session.bound)},
                                               signature="sv")

    @dbus.service.method(IMPL, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        session = self.sessions.get(str(session_handle))
        bound = session.bound if session else []
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": shortcut_list(bound)}, signature="sv")

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return dbus.UInt32(1)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"version": dbus.UInt32(1)}

    # -- the test's controls

    @dbus.service.method(CONTROL, out_signature="as")
    def Calls(self):
        return self.calls

    @dbus.service.method(CONTROL, out_signature="as")
    def Sessions(self):
        return list(self.sessions)

    @dbus.service.method(CONTROL, in_signature="s")
    def SetAnswer(self, answer):
        """How the next binds are answered: "accept", "cancel" (the user said
        no) or "none" (accepted, but nothing bound)."""
        self.answer = str(answer)

    @dbus.service.method(CONTROL, in_signature="s")
    def Activate(self, shortcut_id):
        self.Activated(self.session_with(shortcut_id).path, shortcut_id, dbus.UInt64(1), {})

    @dbus.service.method(CONTROL, in_signature="s")
    def Deactivate(self, shortcut_id):
        self.Deactivated(self.session_with(shortcut_id).path, shortcut_id, dbus.UInt64(2), {})

    @dbus.service.method(CONTROL, in_signature="ss")
    def ChangeKeys(self, shortcut_id, trigger):
        """The user chose other keys in the desktop's settings."""
        session = self.session_with(shortcut_id)
        session.bound = [(identifier, dict(properties, trigger_description=describe(trigger)))
                         if identifier == shortcut_id else (identifier, properties)
                         for identifier, properties in session.bound]
        self.ShortcutsChanged(session.path, shortcut_list(session.bound))

    @dbus.service.method(CONTROL, in_signature="s")
    def CloseSessionOf(self, shortcut_id):
        """The desktop ends the session itself."""
        session = self.session_with(shortcut_id)
        self.record(f"closed by the desktop {session.path}")
        session.Closed()
        self.forget(session)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    name = dbus.service.BusName(sys.argv[1], bus, do_not_queue=True)
    loop = GLib.MainLoop()
    signal.signal(signal.SIGTERM, lambda *_: loop.quit())
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
