#!/usr/bin/env python3
"""Fails when an include or a QML view's use of a type points the wrong way:
up a layer, or, inside a layer, to a feature folder that is not below the
using one. The rules are the tables here; ARCHITECTURE.md draws them."""
import pathlib
import re
import sys

# Which layers a layer's own code may include. Tests and benchmarks are
# leaves that nothing includes: they may use every layer, fakes and real
# facilities alike.
LAYERS = {
    "core": {"core"},
    "viewmodels": {"viewmodels", "core"},
    "ui": {"ui", "viewmodels", "core"},
    "platform": {"platform", "core"},
    "testing": {"testing", "core"},
    "app": {"app", "ui", "viewmodels", "core", "platform"},
}
# Feature folders inside a layer, by rank: a folder includes its own headers
# and those of folders of a lower rank. Files at a layer's top rank highest.
FEATURES = {
    "core": {
        "support": 0, "json": 1, "logging": 1, "desktop": 1, "model": 2,
        "provider": 3, "settings": 3, "events": 3, "accounts": 4,
        "results": 5, "shortcuts": 5, "services": 6,
    },
    "viewmodels": {"shared": 0, "search": 1, "preferences": 1, "onboarding": 1, "panel": 2},
    "ui": {"shared": 0, "search": 1, "preferences": 1, "onboarding": 1, "tray": 1, "panel": 2,
           "engine": 3},
    "platform": {"queues": 0, "storage": 0, "desktop": 0, "shortcuts": 1, "process": 0},
}
# The provider library's packages, by the same rule; a provider's client
# ranks above the batch client it plugs into.
LIBRARY = {
    "domain": 0, "process": 0, "json": 1, "git": 2, "git/github": 3, "git/gitlab": 3,
    "git/bitbucket": 3, "bridge": 4, "account": 5, "repositories": 5, "mergerequests": 5,
    "main.cpp": 6,
}
# The library's tests, benchmark and fuzzers are leaves over it: they use its
# packages, never the application above it.
LIBRARY_LEAVES = ("tests", "bench", "fuzz")
TOP = 100
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# The QML views of ui/ name the types of the one module Mirevale, each of
# which belongs to a feature folder: that of its .qml file, or that of the C++
# header that registers it. A view uses the types of its own folder and of the
# folders below it, by the ui table above, and those of the door: the engine's
# ViewServices, the views' one way to C++ services, with the names the engine
# registers for the view models and constants it hands out.
QML_DOOR = "engine"
QML_SKIPPED = ("tests", "bench")
# Strings and comments, which may hold any word.
QML_NOISE = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|`(?:\\.|[^`\\])*`|//[^\n]*|/\*.*?\*/',
                       re.S)
# A type's name: a capitalised word that is not a member (`Text.Wrap` names Text).
QML_NAME = re.compile(r'(?<![\w.])([A-Z]\w*)')
CPP_TYPE = re.compile(r'\b(?:class|struct)\s+(\w+)')
CPP_NAMED = re.compile(r'\bQML_NAMED_ELEMENT\((\w+)\)')


def rank(layer, parts):
    if len(parts) < 2:
        return TOP
    return FEATURES.get(layer, {}).get(parts[0], TOP)


def problems(root):
    app = root / "Mirevale"
    for path in sorted(app.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h") or "build" in path.parts:
            continue
        parts = path.relative_to(app).parts
        layer = parts[0]
        if layer not in LAYERS:
            continue
        inner = parts[1:]
        in_tests = bool(inner) and inner[0] in ("tests", "bench")
        allowed = set(LAYERS) if in_tests else LAYERS[layer]
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            tparts = target.split("/")
            tlayer = tparts[0]
            if tlayer not in LAYERS:
                continue
            where = f"{path.relative_to(root)}: {target}"
            if tlayer not in allowed:
                yield f"{where}: {layer} does not depend on {tlayer}"
            elif tlayer == layer and not in_tests:
                src, dst = inner, tparts[1:]
                same = (len(src) > 1 and len(dst) > 1 and src[0] == dst[0]) or (
                    len(src) == 1 and len(dst) == 1)
                if not same and rank(layer, dst) >= rank(layer, src):
                    yield f"{where}: {layer}/{src[0] if len(src) > 1 else ''} does not depend on {layer}/{dst[0]}"


def package(parts):
    """The library package a path names: "git/github" before "git"."""
    if len(parts) > 2 and "/".join(parts[:2]) in LIBRARY:
        return "/".join(parts[:2])
    return parts[0]


def library_problems(root):
    lib = root / "libmirevale"
    for path in sorted(lib.rglob("*")):
        parts = path.relative_to(lib).parts
        if path.suffix not in (".cpp", ".hpp", ".h"):
            continue
        src = package(parts)
        if src in LIBRARY_LEAVES:
            for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if target.split("/")[0] in LAYERS:
                    yield (f"{path.relative_to(root)}: {target}: the library's {src} does not "
                           f"depend on the application")
            continue
        if src not in LIBRARY:
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            dst = package(target.split("/"))
            if dst in LIBRARY and dst != src and LIBRARY[dst] >= LIBRARY[src]:
                yield f"{path.relative_to(root)}: {target}: {src} does not depend on {dst}"


def qml_views(ui):
    for path in sorted(ui.rglob("*.qml")):
        parts = path.relative_to(ui).parts
        if len(parts) == 2 and parts[0] not in QML_SKIPPED and "build" not in path.parts:
            yield parts[0], path


def qml_type_folders(ui):
    """Each type name of the module, with the feature folder it belongs to."""
    folders = {path.stem: folder for folder, path in qml_views(ui)}
    for path in sorted(ui.glob("*/*.hpp")):
        folder = path.parent.name
        if folder in QML_SKIPPED:
            continue
        text = path.read_text(encoding="utf-8")
        # Each class or struct up to the next one: its name, or the name it
        # registers, when it registers one.
        starts = list(CPP_TYPE.finditer(text))
        for index, start in enumerate(starts):
            end = starts[index + 1].start() if index + 1 < len(starts) else len(text)
            body = text[start.start():end]
            named = CPP_NAMED.search(body)
            if named:
                folders[named.group(1)] = folder
            elif "QML_ELEMENT" in body:
                folders[start.group(1)] = folder
    return folders


def qml_problems(root):
    ui = root / "Mirevale" / "ui"
    folders = qml_type_folders(ui)
    for src, path in qml_views(ui):
        code = QML_NOISE.sub(" ", path.read_text(encoding="utf-8"))
        code = "\n".join(line for line in code.splitlines()
                         if not line.lstrip().startswith("import "))
        for name in sorted(set(QML_NAME.findall(code))):
            dst = folders.get(name)
            if dst is None or name == path.stem or dst in (src, QML_DOOR):
                continue
            if rank("ui", (dst, "")) >= rank("ui", (src, "")):
                yield f"{path.relative_to(root)}: {name}: ui/{src} does not use ui/{dst}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(problems(root)) + list(library_problems(root)) + list(qml_problems(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} includes or QML type uses point the wrong way")
        return 1
    print("every include and QML type use points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
