#!/usr/bin/env python3
"""Checks that includes point down the layer graph and that no headers of a layer include each other in a circle.

The layers form a graph: platform < math < geom < topo < check < {ops, mesh} < io < py. A file under src/L/
may include headers of L and of the layers below it; ops and mesh never include each other, and ops never
includes io. A test under tests/L/ may include what L may, and the layers its suite also links (mesh's suite
builds its bodies with ops, check's loads its bodies through io); a shared test header under tests/support/
counts for everything it includes, one under tests/support/L/ for L too, and the latter may include only
what a test of L may.
The link-time guard of the CMake targets misses header-only templates; this does not.
Also refuses a pybind11 caster in a binding source outside the shared caster headers (CASTER_HEADERS).

Usage: check_includes.py [ROOT]   (ROOT defaults to the checkout holding this script). Exit status 1 lists
every offending include as path:line.
"""
import os
import re
import sys

BELOW = {
    "platform": [],
    "math": ["platform"],
    "geom": ["math"],
    "topo": ["geom"],
    "check": ["topo"],
    "ops": ["check"],
    "mesh": ["check"],
    "io": ["ops", "mesh"],
    "py": ["io"],
}
# Layers a layer's test suite links beside its own (cmake: TESTS_ALSO).
TESTS_ALSO = {"mesh": ["ops"], "check": ["io"]}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# The binding's sources are compiled in batches, so a pybind11 caster seen by one source of a batch
# would be seen by the others too, and a type could convert one way in one source and another way
# in a source of another batch. Casters (pybind11's optional headers, PYBIND11_MAKE_OPAQUE, a
# type_caster specialisation) may therefore appear only in the headers listed here, which every
# binding source includes first.
CASTER = re.compile(r'^\s*#\s*include\s*<pybind11/(stl|stl_bind|functional|complex|chrono|numpy|eigen)\b|'
                    r'PYBIND11_MAKE_OPAQUE|type_caster\s*<')
CASTER_HEADERS = set()


def reach(layer, seen=None):
    """The layers `layer` may include: itself and everything below it."""
    seen = set() if seen is None else seen
    if layer not in seen:
        seen.add(layer)
        for lower in BELOW[layer]:
            reach(lower, seen)
    return seen


def includes(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def sources(top):
    for folder, _, names in os.walk(top):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(folder, name)


def layer_of(include):
    head = include.split("/", 1)[0]
    return head if head in BELOW and "/" in include else None


def support_layer(key):
    """The layer a shared test header's folder names ("support/L/x.h"), or None for one at the top."""
    parts = key.split("/")
    return parts[1] if len(parts) > 2 and parts[1] in BELOW else None


def support_needs(root):
    """For each shared test header ("support/x.h", "support/L/x.h"), the layers it reaches, through other
    shared headers too; one kept under a layer's folder reaches that layer whatever it includes, so a
    test of a lower layer cannot take it."""
    direct = {}
    support = os.path.join(root, "tests", "support")
    for path in sources(support):
        key = os.path.relpath(path, os.path.join(root, "tests"))
        direct[key] = [inc for _, inc in includes(path)]
    needs = {}

    def need(key, stack=()):
        if key in needs:
            return needs[key]
        out = {support_layer(key)} - {None}
        for inc in direct.get(key, []):
            if layer_of(inc):
                out.add(layer_of(inc))
            elif inc in direct and inc not in stack:
                out |= need(inc, stack + (key,))
        needs[key] = out
        return out

    for key in direct:
        need(key)
    return needs


def find_cycles(root):
    """Circles of includes among the headers of src/, each as a list of headers."""
    graph = {}
    src = os.path.join(root, "src")
    for path in sources(src):
        if path.endswith(".h"):
            key = os.path.relpath(path, src)
            graph[key] = [inc for _, inc in includes(path) if os.path.isfile(os.path.join(src, inc))]
    cycles, state = [], {}

    def visit(node, stack):
        state[node] = "open"
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                cycles.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    return cycles


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    needs = support_needs(root)
    errors = []
    for kind in ("src", "tests"):
        for layer in BELOW:
            allowed = reach(layer)
            if kind == "tests":
                for extra in TESTS_ALSO.get(layer, []):
                    allowed = allowed | reach(extra)
            tops = [os.path.join(root, kind, layer)]
            if kind == "tests":
                tops.append(os.path.join(root, "tests", "support", layer))
            for path in (p for top in tops for p in sources(top)):
                rel = os.path.relpath(path, root)
                for number, inc in includes(path):
                    target = layer_of(inc)
                    reached = {target} if target else needs.get(inc, set())
                    for t in sorted(reached - allowed):
                        errors.append(f"{rel}:{number}: {layer} includes {inc} of layer {t}")
    for kind in ("src", "tests"):
        for path in sources(os.path.join(root, kind, "py")):
            rel = os.path.relpath(path, root)
            if rel in CASTER_HEADERS:
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    if CASTER.search(line):
                        errors.append(f"{rel}:{number}: a pybind11 caster outside the binding's shared caster headers")
    for cycle in find_cycles(root):
        errors.append("include circle: " + " -> ".join(cycle))
    for e in errors:
        print(e)
    if errors:
        print(f"{len(errors)} include(s) against the layer graph")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
