#!/usr/bin/env python3
"""Fails when formgate's layers stop running one way, or when includes form a cycle.

Layers, lowest first: platform/ -> formgate/base -> request -> template -> mail -> webhook -> flow
-> driver (formgate/flow/main.cpp and formgate/flow/request_driver.*). formgate/tls/ (the TLS
library), formgate/http/ (the HTTP client: libcurl and the webhooks' OpenSSL calls),
formgate/captcha/ (the CAPTCHA verification) and formgate/store/ (the submission store) stand
beside platform, formgate/ctl/ beside the driver. Inside mail the rooms run message -> smtp ->
delivery, with dkim beside message; every
mail file lies in a room. A file may include its own layer (room) and those below it. Cycles are
looked for between headers anywhere in the sources, and between modules (a header with its .cpp)
of the layers.

check_layers.py [root]   (default: the repository holding this script)
"""
import re
import sys
from pathlib import Path

SOURCE_DIRS = ["platform", "formgate", "cabinet", "setup", "tools"]
LAYERS = ["platform", "base", "request", "template", "mail", "webhook", "flow", "driver"]
MAIL_ROOMS = {"message": 0, "dkim": 0, "smtp": 1, "delivery": 2}
DRIVER_FILES = {"formgate/flow/main", "formgate/flow/request_driver"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def module_of(path):
    return str(Path(path).with_suffix(""))


def mail_room_of(path):
    """The room of a file of formgate/mail/, None for one outside mail; "" for one in no room."""
    parts = Path(path).parts
    if parts[:2] != ("formgate", "mail"):
        return None
    return parts[2] if len(parts) > 3 and parts[2] in MAIL_ROOMS else ""


def layer_of(path):
    """(level, name) of a file of the layered part, or None outside it."""
    module = module_of(path)
    if module in DRIVER_FILES:
        return LAYERS.index("driver"), "driver"
    parts = Path(path).parts
    if parts[0] == "platform":
        return 0, "platform"
    if parts[0] == "formgate" and len(parts) > 2:
        if parts[1] in ("tls", "http", "captcha", "store"):
            return 0, parts[1]
        if parts[1] == "ctl":
            return LAYERS.index("driver"), "ctl"
        if parts[1] in LAYERS:
            return LAYERS.index(parts[1]), parts[1]
    return None


def read_includes(root):
    includes = {}
    for top in SOURCE_DIRS:
        for file in sorted((root / top).rglob("*")):
            if file.suffix in (".h", ".cpp") and file.is_file():
                relative = file.relative_to(root).as_posix()
                includes[relative] = INCLUDE.findall(file.read_text(errors="replace"))
    return includes


def find_cycle(graph):
    """One cycle of the graph as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    includes = read_includes(root)
    faults = []

    for file, targets in includes.items():
        source = layer_of(file)
        if source is None:
            continue
        room = mail_room_of(file)
        if room == "":
            faults.append(f"{file}: lies in formgate/mail/ outside its rooms ({', '.join(MAIL_ROOMS)})")
        for target in targets:
            if target == file or target not in includes:
                continue
            dest = layer_of(target)
            if dest is None:
                faults.append(f"{file}: includes {target}, which is outside the layers")
            elif source[1] in ("driver", "ctl") and dest[1] in ("driver", "ctl") and source[1] != dest[1]:
                faults.append(f"{file}: includes {target} ({dest[1]}), which stands beside {source[1]}")
            elif dest[0] > source[0]:
                faults.append(f"{file} ({source[1]}): includes {target} ({dest[1]}), a higher layer")
            elif room and mail_room_of(target) and MAIL_ROOMS[mail_room_of(target)] > MAIL_ROOMS[room]:
                faults.append(f"{file} (mail/{room}): includes {target} (mail/{mail_room_of(target)}), a higher room")

    headers = {f: {t for t in ts if t.endswith(".h") and t in includes} for f, ts in includes.items()
               if f.endswith(".h")}
    cycle = find_cycle(headers)
    if cycle:
        faults.append("header include cycle: " + " -> ".join(cycle))

    modules = {}
    for file, targets in includes.items():
        if layer_of(file) is None:
            continue
        edges = modules.setdefault(module_of(file), set())
        edges.update(module_of(t) for t in targets if t in includes and layer_of(t) and module_of(t) != module_of(file))
    cycle = find_cycle(modules)
    if cycle:
        faults.append("module include cycle: " + " -> ".join(cycle))

    for fault in faults:
        print("check_layers: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
