#!/usr/bin/python3
"""Mirevale beside the tray tools people already run, in one sitting on one X
server (scripts/bench-peers.sh runs it in desktop-world.sh --keyring --xvfb):
Mirevale, CopyQ's server (a Qt Widgets tray tool) and a Qt Quick floor (a tray
item whose window lists 10,000 rows, built when first shown; GL and Qt Quick's
software renderer). Each round starts every program once, in an order that
turns from round to round, and measures:

- start to ready: from starting the process until its tray item is registered
  and answers a call, which it does only once its event loop is free;
- one load of 10,000 results, then 60 s idle (IDLE), then resident memory
  (VmRSS), unique memory (USS: Private_Clean + Private_Dirty of
  /proc/PID/smaps_rollup) and private dirty memory (Private_Dirty alone). A
  library's pages count as unique while no other process maps them, so USS
  moves with whatever else runs on the machine (Qt 6 programs of other
  users); private dirty memory does not. The load: Mirevale's first panel showing fetches
  10,000 repositories of one GitHub account from a loopback server, followed
  by later showings; CopyQ takes 10,000 items into its history and shows and
  hides its window; the floor shows and hides its list;
- for Mirevale, the shortcut's release to the panel's first frame with its
  content, first showing and later ones (mirevale_shortcut_probe reads the
  panel's pixels from the X server; "mapped" is the window's map).

Each program runs alone: started, loaded, left idle, measured and ended before
the next starts, so a round takes about IDLE times the programs. OVERLAP=1 lets
a program idle while the next ones start (a round takes about IDLE plus the
starts; each Mirevale has a shortcut of its own), for a quick look: unique
memory then counts as shared the pages of a library that another program maps.
Prints every run, then the medians and the ratios to CopyQ.

PROGRAMS (default "mirevale copyq floor-gl floor-software") picks the programs;
"mirevale-gl" and "mirevale-software" force a renderer on Mirevale; COMPARE
("label=/path/to/mirevale ...") adds other builds of Mirevale to the sitting.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from desktop_session import (MIREVALE, App, Tray, shortcut_setting, visible_windows, wait_for,
                             write_settings)
from provider_servers import GitHubServer

PROBE = os.environ["PROBE"]
FLOOR = os.environ["FLOOR"]
SEED = os.environ["SEED"]
ROUNDS = int(os.environ.get("ROUNDS", "5"))
IDLE = float(os.environ.get("IDLE", "60"))
SHOWINGS = int(os.environ.get("SHOWINGS", "5"))
# Idling side by side saves time, but pages of a library that another program
# of the sitting maps count as shared then, not unique: USS holds only alone.
OVERLAP = os.environ.get("OVERLAP", "") not in ("", "0")
RESULTS = 10000
TOKEN = "ghp_benchmark-throwaway"

# Each Mirevale has Ctrl+Shift and a key of its own: (Carbon key code, X keysym).
KEYS = [(49, "0x20"), (96, "0xffc2"), (97, "0xffc3"), (98, "0xffc4"), (100, "0xffc5")]
CONTROL_SHIFT = 4608


class RepositoryServer(GitHubServer):
    """GitHub with 10,000 repositories, 100 a page, and no pull requests."""
    PAGE = 100

    def __init__(self):
        super().__init__(TOKEN)
        self.repositories = [
            {"id": f"R_{n}", "nameWithOwner": f"team-{n % 97}/repository-{n}",
             "url": f"https://github.test/team-{n % 97}/repository-{n}"}
            for n in range(RESULTS)]
        self.pull_requests = []


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def rollup_kib(pid, *fields):
    total = 0
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith(tuple(field + ":" for field in fields)):
                total += int(line.split()[1])
    return total


def unique_kib(pid):
    return rollup_kib(pid, "Private_Clean", "Private_Dirty", "Private_Hugetlb")


def dirty_kib(pid):
    """What the process wrote itself: heaps, stacks, relocations. Unlike USS it
    does not move with what other processes happen to map at the moment."""
    return rollup_kib(pid, "Private_Dirty", "Private_Hugetlb")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def settle(pid, quiet=0.5, patience=60):
    """Waits until the process has used no CPU for `quiet` seconds."""
    deadline = time.monotonic() + patience
    last = cpu_ticks(pid)
    while time.monotonic() < deadline:
        time.sleep(quiet)
        now = cpu_ticks(pid)
        if now == last:
            return
        last = now
    raise AssertionError("the program did not settle")


def probe(showings, keysym):
    result = subprocess.run([PROBE, str(showings), keysym], capture_output=True, text=True,
                            check=True)
    runs = []
    for line in result.stdout.splitlines():
        if line.startswith("showing "):
            figures = line.split(": ")[1].split(", ")
            runs.append(tuple(float(figure.split()[0]) for figure in figures))
    return runs  # (mapped, content) each


class Program:
    """One program of the sitting and its figures over the rounds."""

    def __init__(self, label):
        self.label = label
        self.figures = {}

    def add(self, name, value):
        self.figures.setdefault(name, []).append(value)

    def median(self, name):
        values = self.figures.get(name)
        return statistics.median(values) if values else None


class Mirevale(Program):
    def __init__(self, label, executable, key, environment=None):
        super().__init__(label)
        self.executable = executable
        self.key_code, self.keysym = key
        self.environment = environment or {}

    def start(self):
        write_settings(["hasAgreedWithEULA=true", shortcut_setting(self.key_code, CONTROL_SHIFT)])
        self.app = App(executable=self.executable, environment=self.environment)
        return self.app.process

    def read_log(self):
        return "\n".join(self.app.lines())

    def check_ready(self, process):
        assert "app finished loading." in self.read_log(), "answered before launching finished"

    def load(self, process, server):
        mapped, content = probe(1, self.keysym)[0]
        self.add("first mapped", mapped)
        self.add("first content", content)
        wait_for("the repositories", lambda: "[search] info: finished loading results" in
                 self.read_log(), patience=60)
        settle(process.pid)
        for mapped, content in probe(SHOWINGS, self.keysym):
            self.add("later mapped", mapped)
            self.add("later content", content)
        settle(process.pid)

    def stop(self, process):
        process.terminate()
        assert self.app.wait_for_exit() == 0
        self.app.close()


class CopyQ(Program):
    def start(self):
        self.log = tempfile.TemporaryFile("w+")
        return subprocess.Popen(["copyq"], stdout=self.log, stderr=subprocess.STDOUT)

    def check_ready(self, process):
        pass

    def client(self, *arguments):
        subprocess.run(["copyq", *arguments], check=True, capture_output=True, timeout=120)

    def load(self, process, server):
        self.client("config", "maxitems", str(RESULTS))
        self.client("eval", "var items = [];"
                            f"for (var n = 0; n < {RESULTS}; ++n)"
                            " items.push('team-' + (n % 97) + '/repository-' + n);"
                            "add.apply(this, items);")
        self.client("show")
        settle(process.pid)
        self.client("hide")
        settle(process.pid)

    def stop(self, process):
        try:
            self.client("exit")
            process.wait(30)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            self.log.close()


class Floor(Program):
    def __init__(self, label, environment):
        super().__init__(label)
        self.environment = environment

    def start(self):
        return subprocess.Popen([FLOOR], env=dict(os.environ, **self.environment))

    def check_ready(self, process):
        pass

    def activate(self):
        self.item.Activate(0, 0, dbus_interface="org.kde.StatusNotifierItem")

    def load(self, process, server):
        self.activate()
        wait_for("the floor's window", lambda: visible_windows("Floor"), patience=60)
        settle(process.pid)
        self.activate()
        settle(process.pid)

    def stop(self, process):
        process.terminate()
        process.wait(30)


def programs():
    chosen = os.environ.get("PROGRAMS", "mirevale copyq floor-gl floor-software").split()
    keys = iter(KEYS)
    made = []
    for name in chosen:
        if name == "mirevale":
            made.append(Mirevale("Mirevale", MIREVALE, next(keys)))
        elif name == "mirevale-gl":
            made.append(Mirevale("Mirevale GL", MIREVALE, next(keys), {"QSG_RHI_BACKEND": "opengl"}))
        elif name == "mirevale-software":
            made.append(Mirevale("Mirevale software", MIREVALE, next(keys),
                                 {"QT_QUICK_BACKEND": "software"}))
        elif name == "copyq":
            made.append(CopyQ("CopyQ"))
        elif name == "floor-gl":
            made.append(Floor("floor GL", {"QSG_RHI_BACKEND": "opengl"}))
        elif name == "floor-software":
            made.append(Floor("floor software", {"QT_QUICK_BACKEND": "software"}))
        else:
            raise SystemExit(f"unknown program {name}")
    for pair in os.environ.get("COMPARE", "").split():
        label, path = pair.split("=", 1)
        made.append(Mirevale("Mirevale " + label, path, next(keys)))
    return made


def measure(number, program, process):
    program.add("rss", status_kib(process.pid, "VmRSS") / 1024)
    program.add("uss", unique_kib(process.pid) / 1024)
    program.add("dirty", dirty_kib(process.pid) / 1024)
    program.stop(process)
    line = (f"round {number}: {program.label}: ready {program.figures['ready'][-1]:.0f} ms, "
            f"RSS {program.figures['rss'][-1]:.1f} MiB, USS {program.figures['uss'][-1]:.1f} MiB, "
            f"private dirty {program.figures['dirty'][-1]:.1f} MiB")
    if isinstance(program, Mirevale):
        line += (f", shortcut to content {program.figures['first content'][-1]:.0f} ms first, "
                 "later " + " ".join(f"{v:.0f}" for v in program.figures["later content"][-SHOWINGS:])
                 + " ms")
    print(line, flush=True)


def one_round(number, order, tray, server):
    idling = []
    try:
        for program in order:
            started = time.monotonic()
            process = program.start()
            idling.append((None, program, process))
            program.item = tray.next_answering_item()
            program.add("ready", (time.monotonic() - started) * 1000)
            program.check_ready(process)
            settle(process.pid)
            program.load(process, server)
            idling[-1] = (time.monotonic() + IDLE, program, process)
            if not OVERLAP:
                time.sleep(IDLE)
                measure(number, program, process)
        if OVERLAP:
            for deadline, program, process in idling:
                time.sleep(max(0.0, deadline - time.monotonic()))
                measure(number, program, process)
    finally:
        for _, program, process in idling:
            if process.poll() is None:
                process.kill()
                process.wait()


def load_average():
    with open("/proc/loadavg") as loadavg:
        return " ".join(loadavg.read().split()[:3])


def report(made):
    copyq = next((p for p in made if isinstance(p, CopyQ)), None)

    def ratio(program, name):
        if not copyq or program is copyq or not copyq.median(name):
            return ""
        return f" ({program.median(name) / copyq.median(name):.2f}x)"

    print()
    print(f"medians of {ROUNDS} rounds{' (overlapping)' if OVERLAP else ''}; {RESULTS} results; {IDLE:g} s idle; "
          f"ratios to CopyQ in brackets; load average now {load_average()}")
    header = (f"{'':24} | {'ready ms':>16} | {'RSS MiB':>16} | {'USS MiB':>16} | "
              f"{'dirty MiB':>16} | {'first frame ms':>16} | {'later frame ms':>22}")
    print(header)
    print("-" * len(header))
    for program in made:
        def cell(name, digits):
            value = program.median(name)
            return f"{value:.{digits}f}{ratio(program, name)}" if value is not None else "-"

        first = later = "-"
        if isinstance(program, Mirevale):
            first = f"{program.median('first content'):.0f} (map {program.median('first mapped'):.0f})"
            later = f"{program.median('later content'):.0f} (map {program.median('later mapped'):.0f})"
            values = sorted(program.figures["later content"])
            later += f" p90 {values[int(0.9 * (len(values) - 1) + 0.5)]:.0f}"
        print(f"{program.label:24} | {cell('ready', 0):>16} | {cell('rss', 1):>16} | "
              f"{cell('uss', 1):>16} | {cell('dirty', 1):>16} | {first:>16} | {later:>22}")


def main():
    made = programs()
    server = RepositoryServer()
    subprocess.run([SEED, TOKEN, server.base_url], check=True)
    tray = Tray()
    print(f"peer benchmark: {ROUNDS} rounds{' (overlapping)' if OVERLAP else ''}, {RESULTS} results, {IDLE:g} s idle, "
          f"{SHOWINGS} later showings; load average {load_average()}", flush=True)
    try:
        for number in range(ROUNDS):
            turn = number % len(made)
            one_round(number + 1, made[turn:] + made[:turn], tray, server)
    finally:
        tray.close()
        server.close()
    report(made)
    return 0


if __name__ == "__main__":
    sys.exit(main())
