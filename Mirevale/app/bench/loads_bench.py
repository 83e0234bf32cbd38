#!/usr/bin/python3
"""What the program's result loads ask of slow providers (scripts/bench-loads.sh
runs it in desktop-world.sh --keyring --xvfb): one GitHub account in the
keyring, the search panel shown, and Tab pressed many times in its field,

- against a GitHub that never answers a list: the loads the program started,
  the list requests that reached GitHub, the most open at once, and how long
  requests kept coming after the last key (until none came for QUIET
  seconds, longer than the library's time limit);
- against one that answers each list after DELAY seconds: the same counts.

Figures, not a test: nothing is asserted. MIREVALE is the executable
measured; SWITCHES (200), SLOW_SWITCHES (30), DELAY (2.5) and QUIET (15)
change the runs.
"""
import json
import os
import subprocess
import sys
import time

from desktop_session import (CTRL_SHIFT_SPACE, App, remove_settings, show_panel_with_the_shortcut,
                             wait_for, write_settings)
from provider_servers import Providers

import keyring_item

SWITCHES = int(os.environ.get("SWITCHES", "200"))
SLOW_SWITCHES = int(os.environ.get("SLOW_SWITCHES", "30"))
DELAY = float(os.environ.get("DELAY", "2.5"))
QUIET = float(os.environ.get("QUIET", "15"))
TOKEN = "ghp-bench-loads"
LOAD_STARTED = "[search] default: load results (loader: "


def list_arrivals(server):
    with server.lock:
        return [moment for moment, kind in server.arrivals if kind in server.LISTS]


def run(switches, hold, delay):
    """One fresh program; the figures of one row."""
    providers = Providers(TOKEN, "glpat-unused", "carl@example.com", "ATATT-unused")
    github = providers.github
    github.PAGE = 100  # one request a list
    github.delay = delay
    if hold:
        github.hold()
    remove_settings()
    write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
    keyring_item.write(json.dumps([{
        "id": "5F0C2A9E-7B41-4C8D-9E2F-3A6B1D4C8E70", "provider": "github",
        "url": github.base_url, "token": TOKEN, "username": "ana"}]).encode())
    app = App()
    try:
        app.wait_until_ready()
        show_panel_with_the_shortcut()
        time.sleep(1)  # the first showing's load has started
        subprocess.run(["xdotool", "key", "--delay", "50", *["Tab"] * switches], check=True)
        last_key = time.monotonic()
        # Until no request has come for QUIET seconds.
        while True:
            arrivals = list_arrivals(github)
            latest = max(arrivals[-1] if arrivals else last_key, last_key)
            if time.monotonic() - latest > QUIET:
                break
            time.sleep(0.5)
        loads = len([line for line in app.messages() if line.startswith(LOAD_STARTED)])
        arrivals = list_arrivals(github)
        after = max(0.0, arrivals[-1] - last_key) if arrivals else 0.0
        return (loads, len(arrivals), max(github.most_open_at_once(kind) for kind in github.LISTS),
                after)
    finally:
        github.release()
        app.close()
        providers.close()
        keyring_item.delete()


def main():
    print(f"program: {os.environ['MIREVALE']}", flush=True)
    for title, switches, hold, delay in (
            (f"{SWITCHES} tab switches, GitHub never answers", SWITCHES, True, 0.0),
            (f"{SLOW_SWITCHES} tab switches, GitHub answers each list in {DELAY:g} s",
             SLOW_SWITCHES, False, DELAY)):
        loads, requests, most_open, after = run(switches, hold, delay)
        print(f"{title}: {loads} loads started, {requests} list requests reached GitHub, "
              f"at most {most_open} of a kind open at once, the last {after:.1f} s after the "
              f"last key", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
