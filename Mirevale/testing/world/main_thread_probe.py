"""How long the program's main thread goes without getting to its events,
measured from outside while a test drives it."""
import os
import threading
import time

import dbus


class MainThreadProbe:
    """Asks the program's tray item for its title, again and again, on a bus
    connection of its own: the program answers on its main thread, so the
    time one answer takes is how long the main thread did not get to its
    events."""

    def __init__(self, item):
        connection = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
        self.item = connection.get_object(item.bus_name, item.object_path, introspect=False)
        self.samples = []  # (asked at, seconds until answered)
        self.lock = threading.Lock()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopped.is_set():
            asked = time.monotonic()
            try:
                self.item.Get("org.kde.StatusNotifierItem", "Title",
                              dbus_interface=dbus.PROPERTIES_IFACE, timeout=3600)
            except dbus.DBusException:
                return  # the program has ended
            with self.lock:
                self.samples.append((asked, time.monotonic() - asked))
            self.stopped.wait(0.01)

    def longest_since(self, start):
        with self.lock:
            return max((took for asked, took in self.samples if asked >= start), default=0.0)

    def caught_up(self, patience=3600):
        """Waits until the program answers a call asked from now on, so that a
        stall under way counts whole; a stall longer than the patience fails."""
        now = time.monotonic()
        deadline = now + patience
        while time.monotonic() < deadline:
            with self.lock:
                if any(asked >= now for asked, _ in self.samples):
                    return
            if not self.thread.is_alive():
                return  # the program has ended
            time.sleep(0.01)
        raise AssertionError("the program stopped answering")

    def report(self, what, start):
        self.caught_up()
        print(f"longest main-thread stall, {what}: {self.longest_since(start) * 1000:.0f} ms",
              flush=True)

    def stop(self):
        self.stopped.set()
        self.thread.join(10)
