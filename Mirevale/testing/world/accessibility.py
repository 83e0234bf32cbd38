"""The desktop accessibility tree (AT-SPI) on the accessibility bus of the
test's desktop world (desktop-world.sh --accessibility): find the program's
controls by their accessible names, and click them where they are with xdotool.

Seen with Qt 6.4: the "Press" action does not click a Qt Quick button, so
controls are clicked at their extents; a disabled button says it is enabled;
a control first read while hidden has no extents until its cached interfaces
are read again.
"""
import subprocess
import time

import dbus

from desktop_session import show_panel_with_the_shortcut, visible_windows, wait_for

# What the program needs to put its controls on the tree: it starts no
# accessibility without an assistive tool asking, except when told to.
ENVIRONMENT = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

class AccessibilityBus:
    """The world's accessibility bus, which its launcher started with the world."""

    def __init__(self):
        assert dbus.SessionBus().name_has_owner("org.a11y.Bus"), \
            "no accessibility bus: run the test in desktop-world.sh --accessibility"
        # Imported only now: the library connects when it is loaded.
        import pyatspi
        self.pyatspi = pyatspi

    def application(self, name):
        """The program's node on the tree, once it registered."""
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                child = desktop.getChildAtIndex(index)
                if child is not None and child.name == name:
                    return child
            return None
        return Node(self, wait_for(f"{name} on the accessibility tree", find))


class Node:
    """One accessible object of the program."""

    def __init__(self, bus, accessible):
        self.bus = bus
        self.accessible = accessible

    @property
    def name(self):
        return self.accessible.name or ""

    @property
    def role(self):
        return self.accessible.getRoleName()

    @property
    def description(self):
        return self.accessible.description or ""

    def __repr__(self):
        return f"<{self.role} {self.name!r}>"

    def children(self):
        result = []
        try:
            count = self.accessible.childCount
            for index in range(count):
                child = self.accessible.getChildAtIndex(index)
                if child is not None:
                    result.append(Node(self.bus, child))
        except Exception:  # a node that went away while it was read
            pass
        return result

    def descendants(self):
        pending = [self]
        while pending:
            node = pending.pop(0)
            yield node
            pending.extend(node.children())

    def showing(self):
        try:
            return self.accessible.getState().contains(self.bus.pyatspi.STATE_SHOWING)
        except Exception:
            return False

    def selected(self):
        try:
            return self.accessible.getState().contains(self.bus.pyatspi.STATE_SELECTED)
        except Exception:
            return False

    def find_all(self, name=None, role=None, description=None, showing=True):
        return [node for node in self.descendants()
                if (name is None or node.name == name) and (role is None or node.role == role)
                and (description is None or node.description == description)
                and (not showing or node.showing())]

    def find(self, name=None, role=None, description=None, showing=True):
        """The first such node, waited for; the shown tree is in the failure."""
        what = f"{role or 'node'} {name or description!r}"
        try:
            return wait_for(what, lambda: next(iter(
                self.find_all(name, role, description, showing)), None))
        except AssertionError as failure:
            raise AssertionError(f"{failure} in\n{self.outline()}") from None

    def outline(self):
        """The shown nodes below this one, one a line, indented by depth."""
        lines = []

        def walk(node, depth):
            for child in node.children():
                if child.showing():
                    lines.append("  " * depth + f"{child!r} {child.description!r}")
                    walk(child, depth + 1)
        walk(self, 0)
        return "\n".join(lines)

    def absent(self, name=None, role=None, description=None):
        return not self.find_all(name, role, description)

    def extents(self):
        try:
            component = self.accessible.queryComponent()
        except NotImplementedError:
            # Qt lists no component for a control that is hidden when it is
            # first read, and the library keeps that answer: ask again.
            self.accessible.clear_cache()
            component = self.accessible.queryComponent()
        box = component.getExtents(self.bus.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def centre(self):
        x, y, width, height = self.extents()
        return x + width // 2, y + height // 2

    def click(self):
        """A click of the mouse at the middle of the control, where the user would."""
        x, y = self.centre()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       check=True)

    def text(self):
        """What a text field holds, or a label shows (Qt names a label by its text)."""
        try:
            text = self.accessible.queryText()
            return text.getText(0, text.characterCount) or self.name
        except NotImplementedError:
            return self.name


def show_panel(tree):
    """The panel shown with the shortcut, as its node on the program's tree."""
    return show_panel_with_the_shortcut(lambda: visible_windows("Search") and next(
        iter(tree.find_all("Search", "frame")), None))


def result_names(panel):
    """The names of the panel's shown result rows, sorted; empty while rows come and go."""
    try:
        lists = panel.find_all("Results", "list")
        return sorted(node.name for node in lists[0].children()
                      if node.role == "list item" and node.showing()) if lists else []
    except Exception:  # a row that went away while it was read
        return []


def wait_for_results(panel, names):
    """Until the panel shows result rows of these names, in any order."""
    try:
        wait_for("the results", lambda: result_names(panel) == sorted(names))
    except AssertionError:
        raise AssertionError(f"the results are {result_names(panel)}, not {names}") from None


def result_rows(panel):
    """The shown result list, top down: (section, name, selected) of each
    row; empty while rows come and go under the reading."""
    try:
        lists = panel.find_all("Results", "list")
        if not lists:
            return []
        nodes = [(node.extents()[1], node.role, node.name, node.selected())
                 for node in lists[0].children() if node.showing()]
    except Exception:  # a row that went away while it was read
        return []
    rows = []
    section = ""
    for _, role, name, selected in sorted(nodes, key=lambda node: node[0]):
        if role == "label":
            section = name
        elif role == "list item":
            rows.append((section, name, selected))
    return rows


def wait_for_rows(panel, expected, ordered=True):
    """Waits until the list shows these (section, name) rows."""
    def shown():
        rows = [(section, name) for section, name, _ in result_rows(panel)]
        return rows if (rows == expected if ordered else sorted(rows) == sorted(expected)) \
            else None
    try:
        return wait_for("the results", shown)
    except AssertionError:
        raise AssertionError(f"the results are {result_rows(panel)}, not {expected}") from None


def selected_result(panel):
    selected = [name for _, name, chosen in result_rows(panel) if chosen]
    return selected[0] if len(selected) == 1 else None


def add_keys(*keysyms):
    """Puts keys for these symbols on the keyboard map for good. xdotool types a
    symbol that has no key by mapping one for the moment, and a busy program
    may read the key press after the map has changed back."""
    for keysym in keysyms:
        subprocess.run(["xmodmap", "-e", f"keycode any = {keysym}"], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "50", *keys], check=True)


def fill(window, name, text):
    """Types the text over what the window's text field of that name holds, and
    waits until the field holds it."""
    field = window.find(name, "text")
    field.click()
    key("ctrl+a")
    type_text(text)
    wait_for(f"{name} typed", lambda: field.text() == text)


def settle(seconds=0.3):
    """A short pause for a frame to be drawn before a screenshot; never to wait for a state."""
    time.sleep(seconds)
