"""What the tests of the real executable share: the desktop world they run in
(desktop-world.sh: a fresh home, a private session bus with a keyring,
an X server of its own, a recording xdg-open) seen from Python: the program
and its log, the stand-in tray host, its windows and what they show, its
settings file, the addresses it opened, and screenshots to $ARTIFACTS.
"""
import os
import subprocess
import sys
import tempfile
import time

import dbus

MIREVALE = os.environ["MIREVALE"]
WINDOW_SNAPSHOT = os.environ.get("WINDOW_SNAPSHOT", "")
WATCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "status-notifier-watcher.py")
ARTIFACTS = os.environ.get("ARTIFACTS", "")
SETTINGS = os.path.join(os.environ["XDG_CONFIG_HOME"], "app.mirevale.Mirevale.conf")
OPENED = os.environ["OPENED_URLS"]  # what the stand-in xdg-open was asked to open

# Long enough for a loaded machine; a test fails here only when something never happens.
PATIENCE = 30.0


def shortcut_setting(key_code=49, modifiers=4608):
    """The global shortcut's line as the settings file keeps it, from its Carbon
    key code and modifiers: Ctrl+Shift+Space unless told."""
    return ('KeyboardShortcuts_showSearchPanel="{\\"carbonKeyCode\\":%d,'
            '\\"carbonModifiers\\":%d}"' % (key_code, modifiers))


CTRL_SHIFT_SPACE = shortcut_setting()


def step(text):
    print(f"-- {text}", flush=True)


def wait_for(what, condition, patience=PATIENCE):
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def _windows(*criteria):
    """The ids of the windows xdotool finds. It gives up when a window goes
    away while it walks the window tree, as happens while a program starts or
    quits: then it asks again."""
    for _ in range(20):
        result = subprocess.run(["xdotool", "search", *criteria], capture_output=True, text=True)
        if "X Error" not in result.stderr:
            break
    return result.stdout.split()


def visible_windows(name):
    return _windows("--onlyvisible", "--name", f"^{name}$")


def windows(name):
    """Every window of that name, shown or not."""
    return _windows("--name", f"^{name}$")


def visible_app_windows():
    """Every mapped window of the application; a popup menu has no WM_NAME to search by."""
    return _windows("--onlyvisible", "--classname", "^mirevale$")


def snapshot(window="0", path=None):
    """(how many colours, the commonest as "rrggbb") of what the X window
    shows, the whole screen for "0", saved to path when given. A window
    without content shows a colour or two, black until it has drawn."""
    result = subprocess.run([WINDOW_SNAPSHOT, window, *([path] if path else [])],
                            capture_output=True, text=True, check=True)
    _, _, colours, _, commonest = result.stdout.split()  # WxH colours N commonest rrggbb
    return int(colours), commonest


def show_panel_with_the_shortcut(shown=None):
    """Ctrl+Shift+Space, pressed once, and what `shown` finds once the panel
    shows, by default the panel's X window. The program must hold the shortcut
    by then: it does once it is ready (App.wait_until_ready) or has registered
    a recorded one (App.wait_until_shortcut_registered). The shortcut shows and
    hides the panel in turn, so a second press while a busy program has yet to
    show it would hide it again."""
    shown = shown or (lambda: next(iter(visible_windows("Search")), None))
    subprocess.run(["xdotool", "key", "ctrl+shift+space"], check=True)
    return wait_for("the shortcut to show the panel", shown)


def drawn(window):
    """Whether the window shows its views, not only its background."""
    return snapshot(window)[0] > 50


def write_settings(lines):
    os.makedirs(os.path.dirname(SETTINGS), exist_ok=True)
    with open(SETTINGS, "w") as file:
        file.write("[General]\n" + "".join(line + "\n" for line in lines))


def remove_settings():
    """Nothing stored, as on the first start."""
    try:
        os.remove(SETTINGS)
    except FileNotFoundError:
        pass


def read_settings():
    try:
        with open(SETTINGS) as file:
            return [line.strip() for line in file if "=" in line]
    except FileNotFoundError:
        return []


def clipboard():
    """What the X clipboard holds, or xclip's complaint when nothing does."""
    result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                            text=True, timeout=5)
    return result.stdout if result.returncode == 0 else result.stderr


def opened_urls():
    try:
        with open(OPENED) as file:
            return file.read().split()
    except FileNotFoundError:
        return []


class App:
    """The executable ($MIREVALE, or another build of it), its standard error
    read into a file; `environment` adds variables to the world's, and takes
    away those given as None."""

    def __init__(self, *arguments, environment=None, executable=MIREVALE):
        self.log = tempfile.NamedTemporaryFile("w+", prefix="mirevale-", suffix=".log")
        variables = dict(os.environ, **(environment or {}))
        self.process = subprocess.Popen([executable, *arguments], stdout=self.log,
                                        stderr=subprocess.STDOUT,
                                        env={name: value for name, value in variables.items()
                                             if value is not None})

    def lines(self):
        with open(self.log.name) as file:
            return file.read().splitlines()

    def messages(self):
        """The application's own log lines, as "[category] level: message"."""
        return [line for line in self.lines() if line.startswith("[")]

    def start_up_messages(self):
        """The log up to "app finished loading."; what the views load comes after."""
        messages = self.messages()
        return messages[:messages.index("[general] default: app finished loading.") + 1]

    def has(self, line):
        return line in self.messages()

    def wait_until_ready(self):
        wait_for("app finished loading.",
                 lambda: self.has("[general] default: app finished loading.")
                 or self.process.poll() is not None)
        assert self.process.poll() is None, "\n".join(self.lines())

    def wait_until_shortcut_registered(self, text="Ctrl+Shift+Space"):
        """Until the program holds the panel's shortcut, as one it just recorded."""
        wait_for(f"{text} registered", lambda: self.has(
            f"[general] debug: global shortcut showSearchPanel registered as {text}"))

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

    def next_item(self):
        """(bus name, path) of the next item that registers."""
        line = self.process.stdout.readline().split()
        assert line and line[0] == "item", line
        return line[1], line[2]

    def next_answering_item(self):
        """The next item that registers, once it answers a call: its program's
        event loop is free by then."""
        item = self.bus.get_object(*self.next_item(), introspect=False)
        item.Get("org.kde.StatusNotifierItem", "Title", dbus_interface=dbus.PROPERTIES_IFACE)
        return item

    def wait_for_item(self):
        name, path = self.next_item()
        self.item = self.bus.get_object(name, path)
        menu_path = self.item.Get("org.kde.StatusNotifierItem", "Menu",
                                  dbus_interface=dbus.PROPERTIES_IFACE)
        self.menu = self.bus.get_object(name, menu_path)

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


def screenshot(name, window="0"):
    """What the screen, or that X window, shows, saved to $ARTIFACTS as name."""
    if ARTIFACTS:
        os.makedirs(ARTIFACTS, exist_ok=True)
        snapshot(window, os.path.join(ARTIFACTS, name))
