#!/usr/bin/python3
"""The application's own figures, with the real executable on an X server of
its own with a private session bus, a keyring and a stand-in tray
(scripts/bench-app.sh runs it in desktop-world.sh --keyring --xvfb). Several
fresh starts, each measuring:

- start to ready: from starting the process until the tray item is registered
  and the application answers a call on it, which it does only once its
  event loop has run the launch (its first turn) and is free;
- resident memory after settling idle for a few seconds (VmRSS);
- the global shortcut's release to the search panel mapped, first showing and
  later ones (mirevale_shortcut_probe).

Prints each run and the medians.
"""
import os
import statistics
import subprocess
import sys
import time

from desktop_session import CTRL_SHIFT_SPACE, App, Tray, write_settings

PROBE = os.environ["PROBE"]
RUNS = int(os.environ.get("RUNS", "7"))
ROUNDS = int(os.environ.get("ROUNDS", "6"))
SETTLE = float(os.environ.get("SETTLE", "3"))


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def one_run(tray):
    write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
    started = time.monotonic()
    app = App()
    try:
        tray.next_answering_item()
        ready = time.monotonic() - started
        assert any("app finished loading." in line for line in app.lines()), \
            "answered before launching finished"

        time.sleep(SETTLE)
        rss = resident_kib(app.process.pid)

        probe = subprocess.run([PROBE, str(ROUNDS)], capture_output=True, text=True, check=True)
        showings = [float(l.split(": ")[1].split()[0]) for l in probe.stdout.splitlines()
                    if l.startswith("showing ")]
        app.process.terminate()
        assert app.wait_for_exit() == 0
        return ready * 1000, rss, showings
    finally:
        app.close()


def main():
    tray = Tray()
    readies, rsses, firsts, laters = [], [], [], []
    try:
        for run in range(RUNS):
            ready, rss, showings = one_run(tray)
            readies.append(ready)
            rsses.append(rss)
            firsts.append(showings[0])
            laters.extend(showings[1:])
            print(f"run {run + 1}: ready {ready:.1f} ms, resident {rss / 1024:.1f} MiB, "
                  f"shortcut to panel {showings[0]:.1f} ms first, then "
                  + " ".join(f"{s:.1f}" for s in showings[1:]) + " ms", flush=True)
    finally:
        tray.close()
    print()
    print(f"start to ready (tray set up, event loop idle), median of {RUNS}: "
          f"{statistics.median(readies):.1f} ms (min {min(readies):.1f}, max {max(readies):.1f})")
    print(f"resident memory after {SETTLE:g} s idle, median of {RUNS}: "
          f"{statistics.median(rsses) / 1024:.1f} MiB")
    print(f"shortcut release to panel mapped, first showing, median of {RUNS}: "
          f"{statistics.median(firsts):.1f} ms")
    if laters:
        print(f"shortcut release to panel mapped, later showings, median of {len(laters)}: "
              f"{statistics.median(laters):.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
