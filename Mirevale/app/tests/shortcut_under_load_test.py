#!/usr/bin/python3
"""The global shortcut of the real executable on a busy machine (in a desktop
world: desktop-world.sh --keyring --xvfb): beside one busy worker per core
(stress-ng), with the X server's auto-repeat on and quick (a held key repeats
after 150 ms, every 20 ms), the shortcut is tapped and held down in turn,
several times over, and each press shows or hides the panel exactly once, as
the program's log of the panel's toggles says. While the key is down the
server repeats it, and tells the shown panel that it lost the focus to the
shortcut's key grab; on a busy machine the program handles all of it late,
and none of it may count as a press of its own or hide the panel early.
"""
import os
import shutil
import signal
import subprocess
import time
import unittest

from desktop_session import (CTRL_SHIFT_SPACE, App, Tray, step, visible_windows, wait_for,
                             write_settings)

ROUNDS = 6
REPEAT_DELAY_MS = 150
REPEAT_RATE_HZ = 50
# Long enough for a dozen repeats, on a loaded machine too.
HOLD_SECONDS = REPEAT_DELAY_MS / 1000 + 0.35
# The load ends by itself after this, should the test be killed before it ends it.
LOAD_LIMIT_SECONDS = 600

SHOWN = "[search] debug: show panel"
HIDDEN = "[search] debug: hide panel"


def xset(*arguments):
    return subprocess.run(["xset", *arguments], capture_output=True, text=True,
                          check=True).stdout


class CpuLoad:
    """One busy worker per core, in a process group of its own, so that every
    worker can be ended by the group's id."""

    def __init__(self):
        assert shutil.which("stress-ng"), "stress-ng is missing (scripts/setup.sh installs it)"
        workers = os.cpu_count() or 1
        self.process = subprocess.Popen(
            ["stress-ng", "--cpu", str(workers), "--timeout", f"{LOAD_LIMIT_SECONDS}s", "--quiet"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, process_group=0)
        self.group = self.process.pid
        self.stopped = False
        wait_for("the load's workers", lambda: self.members() > workers)

    def members(self):
        """How many processes the group holds (the parent and its workers)."""
        count = 0
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue  # ended while it was read
            if int(fields[2]) == self.group and fields[0] != "Z":
                count += 1
        return count

    def stop(self):
        """Ends every process of the group and waits until none is left."""
        if self.stopped:
            return  # the group's id may belong to another group by now
        for stop_signal in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.group, stop_signal)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                continue
            try:
                wait_for("the load's workers to end", lambda: self.members() == 0, patience=10)
                self.stopped = True
                return
            except AssertionError:
                continue
        raise AssertionError("the load's workers did not end")


class ShortcutUnderLoadTest(unittest.TestCase):
    def setUp(self):
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        xset("r", "on")
        xset("r", "rate", str(REPEAT_DELAY_MS), str(REPEAT_RATE_HZ))
        keyboard = xset("q")
        self.assertIn("auto repeat:  on", keyboard)
        self.assertIn(f"auto repeat delay:  {REPEAT_DELAY_MS}", keyboard)

    def toggles(self, app):
        return [line for line in app.messages() if line in (SHOWN, HIDDEN)]

    def said(self):
        # The program's last words, for a toggle too many: what it heard and did.
        return ("one toggle per press; the presses: " + ", ".join(self.presses) +
                "\nthe end of the program's log:\n" + "\n".join(self.app.lines()[-80:]))

    def press(self, app, expected, hold):
        """One press of the shortcut, a tap or held past the repeat delay, and
        the toggle it makes; the toggles logged before must be one per press."""
        self.assertEqual(self.toggles(app), expected, self.said())
        self.presses.append("held" if hold else "tapped")
        wanted = HIDDEN if expected and expected[-1] == SHOWN else SHOWN
        if hold:
            subprocess.run(["xdotool", "keydown", "ctrl+shift+space"], check=True)
            time.sleep(HOLD_SECONDS)  # the server repeats the key meanwhile
            self.assertEqual(self.toggles(app), expected, self.said() + " (still down)")
            subprocess.run(["xdotool", "keyup", "ctrl+shift+space"], check=True)
        else:
            subprocess.run(["xdotool", "key", "ctrl+shift+space"], check=True)
        expected.append(wanted)
        wait_for(wanted.split(": ")[1], lambda: len(self.toggles(app)) >= len(expected))

    def test_one_toggle_per_press_beside_a_busy_worker_per_core(self):
        tray = Tray()
        self.addCleanup(tray.close)
        app = App()
        self.app = app
        self.addCleanup(app.close)
        tray.wait_for_item()
        app.wait_until_ready()

        load = CpuLoad()
        self.addCleanup(load.stop)
        self.presses = []
        expected = []
        for round_number in range(1, ROUNDS + 1):
            step(f"round {round_number} of {ROUNDS}: tapped, then held")
            for hold in (False, False, True, True):
                self.press(app, expected, hold)
        load.stop()
        self.assertEqual(visible_windows("Search"), [])  # an even number of presses

        # Once more after the program has quit, for a late toggle of the last press.
        tray.click("Quit")
        self.assertEqual(app.wait_for_exit(), 0)
        self.assertEqual(self.toggles(app), expected, self.said())


if __name__ == "__main__":
    unittest.main(verbosity=2)
