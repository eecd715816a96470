#!/usr/bin/env python3
"""Checks that includes point down the layer graph and down the order inside each layer, that only a
family's entry headers are included from outside it, and that no headers include each other in a circle.

The layers form a graph: platform < math < geom < topo < check < {ops, mesh} < io < py. A file under src/L/
may include headers of L and of the layers below it; ops and mesh never include each other, and ops never
includes io. A test under tests/L/ may include what L may, and the layers its suite also links (mesh's suite
builds its bodies with ops, check's loads its bodies through io); a shared test header under tests/support/
counts for everything it includes, one under tests/support/L/ for L too, and the latter may include only
what a test of L may.
The link-time guard of the CMake targets misses header-only templates; this does not.

Inside a layer, the folders below one parent (siblings) are ordered, lowest first, by the block under
"## Order inside each layer" in docs/ARCHITECTURE.md, one line per parent:

    geom: algebra < nurbs < region < pcurve < trace < intersect < extrema

A source file may include an earlier sibling of the folder it lies in (or anything inside it), never a later
one; a folder and its own sub-folders may include each other. Every folder with sub-folders has its line,
naming exactly its sub-folders. Each folder of src/ that holds sources has a row in the map table of the same
file, whose "entry headers" column lists, in backticks, the headers that files outside the folder may
include; a row naming a folder not made yet says "planned". Tests may include any header they may reach.

Also refuses a pybind11 caster in a binding source outside the shared caster headers (CASTER_HEADERS).

Usage: check_includes.py [ROOT]   (ROOT defaults to the checkout holding this script). Exit status 1 lists
every refusal, each as path:line, the include and the rule it breaks.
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

DOC = os.path.join("docs", "ARCHITECTURE.md")
ORDER_HEADING = "## Order inside each layer"
TICKED = re.compile(r"`([^`]+)`")
ORDER_LINE = re.compile(r"^([a-z0-9_/]+):\s*(.*)$")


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


def layer_errors(root):
    """Includes under src/ and tests/ that point to a layer not below the file's own."""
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
    return errors


def caster_errors(root):
    errors = []
    for kind in ("src", "tests"):
        for path in sources(os.path.join(root, kind, "py")):
            rel = os.path.relpath(path, root)
            if rel in CASTER_HEADERS:
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    if CASTER.search(line):
                        errors.append(f"{rel}:{number}: a pybind11 caster outside the binding's shared caster headers")
    return errors


def folders(root):
    """The folders of the layers under src/ (paths relative to src/, the layers' own included), each with
    whether it holds sources itself and its sub-folders that hold sources somewhere below."""
    src = os.path.join(root, "src")
    found = {}
    for layer in BELOW:
        top = os.path.join(src, layer)
        for folder, subdirs, names in os.walk(top):
            rel = os.path.relpath(folder, src).replace(os.sep, "/")
            holds = any(n.endswith((".h", ".cpp")) for n in names)
            found[rel] = (holds, sorted(subdirs))
    alive = {}

    def live(rel):
        if rel not in alive:
            holds, subdirs = found[rel]
            alive[rel] = holds | any([live(f"{rel}/{d}") for d in subdirs])
        return alive[rel]

    return {rel: (holds, [d for d in subdirs if live(f"{rel}/{d}")])
            for rel, (holds, subdirs) in found.items() if live(rel)}


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def read_doc(root):
    """The order and the entry headers written in the architecture notes: ({parent: ([children], line)},
    {folder: (entries or None when planned, line)}, errors). Without the notes, or without the order
    block, that alone is reported (as None for what is missing)."""
    path = os.path.join(root, DOC)
    if not os.path.isfile(path):
        return None, None, [f"{DOC}: missing; it holds the order inside each layer and the entry headers"]
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    errors = []
    entries = {}
    columns = None
    for number, line in enumerate(lines, 1):
        if not line.lstrip().startswith("|"):
            columns = None
            continue
        row = cells(line)
        if columns is None:
            names = [c.lower() for c in row]
            columns = (names.index("folder"), names.index("entry headers")) \
                if "folder" in names and "entry headers" in names else ()
            continue
        if not columns or set("".join(row)) <= set("-: "):
            continue
        folder_cell, entry_cell = (row[i] if i < len(row) else "" for i in columns)
        named = TICKED.findall(folder_cell)
        if not any(n.startswith("src/") for n in named):
            continue
        if len(named) != 1:
            errors.append(f"{DOC}:{number}: a row of the map names one folder of src/, not {len(named)}")
            continue
        folder = named[0].strip("/")[len("src/"):]
        if folder in entries:
            errors.append(f"{DOC}:{number}: a second row for src/{folder}/")
            continue
        if entry_cell.strip().lower() == "planned":
            entries[folder] = (None, number)
            continue
        listed = TICKED.findall(entry_cell)
        for name in listed:
            if "/" in name:
                errors.append(f"{DOC}:{number}: {name} is not a header of src/{folder}/ itself; "
                              "a sub-folder's headers go in its own row")
        entries[folder] = ({n for n in listed if "/" not in n}, number)

    order = {}
    heading = next((i for i, line in enumerate(lines) if line.strip() == ORDER_HEADING), None)
    fence = None
    if heading is not None:
        fence = next((i for i in range(heading + 1, len(lines)) if lines[i].startswith("```")), None)
    if fence is None:
        errors.append(f'{DOC}: no "{ORDER_HEADING}" section with the order in a ``` block')
        return None, entries, errors
    for i in range(fence + 1, len(lines)):
        line = lines[i].strip()
        if line.startswith("```"):
            break
        if not line:
            continue
        m = ORDER_LINE.match(line)
        if not m:
            errors.append(f"{DOC}:{i + 1}: an order line reads `parent: first < second < ...`")
            continue
        parent, children = m.group(1).strip("/"), [c.strip() for c in m.group(2).split("<")]
        if parent in order:
            errors.append(f"{DOC}:{i + 1}: a second order line for {parent}")
            continue
        for child in children:
            if children.count(child) > 1:
                errors.append(f"{DOC}:{i + 1}: the order of {parent} names {child} twice")
                break
        order[parent] = (children, i + 1)
    return order, entries, errors


def doc_errors(root, tree, order, entries):
    """The order and the map against the folders there are."""
    errors = []
    if order is None or entries is None:
        return errors
    for parent, (children, line) in sorted(order.items()):
        if parent not in tree:
            errors.append(f"{DOC}:{line}: the order names {parent}, which is not a folder of src/")
            continue
        for child in children:
            if child not in tree[parent][1]:
                errors.append(f"{DOC}:{line}: the order of {parent} names {child}, "
                              f"which is not a folder of src/{parent}/")
    for folder, (holds, subdirs) in sorted(tree.items()):
        listed = order.get(folder, ([], 0))[0]
        for sub in subdirs:
            if sub not in listed:
                errors.append(f"src/{folder}/{sub}/: a folder missing from the order of {folder} in {DOC}")
        if holds and folder not in entries:
            errors.append(f"src/{folder}/: a folder with sources and no row in the map table of {DOC}")
    src = os.path.join(root, "src")
    for folder, (names, line) in sorted(entries.items()):
        exists = folder in tree
        if names is None:
            if exists:
                errors.append(f"{DOC}:{line}: src/{folder}/ exists, so its row lists its entry headers, "
                              "not 'planned'")
            continue
        if not exists:
            errors.append(f"{DOC}:{line}: the map names src/{folder}/, which does not exist")
            continue
        for name in sorted(names):
            if not os.path.isfile(os.path.join(src, folder, name)):
                errors.append(f"{DOC}:{line}: the entry header src/{folder}/{name} does not exist")
    return errors


def order_errors(root, order, entries):
    """Includes under src/ that run back up the order of siblings, or reach past a family's entry headers."""
    src = os.path.join(root, "src")
    errors = []
    for path in sources(src):
        rel = os.path.relpath(path, root)
        here = os.path.dirname(os.path.relpath(path, src)).replace(os.sep, "/")
        for number, inc in includes(path):
            if not os.path.isfile(os.path.join(src, inc)):
                continue
            there = os.path.dirname(inc)
            a, b = here.split("/"), there.split("/")
            common = 0
            while common < min(len(a), len(b)) and a[common] == b[common]:
                common += 1
            if 0 < common < min(len(a), len(b)):
                parent, mine, theirs = "/".join(a[:common]), a[common], b[common]
                listed = order.get(parent, ([], 0))[0]
                if mine in listed and theirs in listed and listed.index(theirs) > listed.index(mine):
                    errors.append(f"{rel}:{number}: {inc}: {mine} may not include {theirs}, "
                                  f"a later sibling in the order of {parent}")
            inside = here == there or here.startswith(there + "/")
            names = entries.get(there, (None, 0))[0]
            if not inside and names is not None and os.path.basename(inc) not in names:
                shown = ", ".join(sorted(names)) or "none"
                errors.append(f"{rel}:{number}: {inc} is not an entry header of src/{there}/ "
                              f"(its entry headers: {shown}), so files outside it may not include it")
    return errors


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    errors = layer_errors(root) + caster_errors(root)
    tree = folders(root)
    # The notes describe the folders of src/; a tree with none (only tests) needs none.
    order, entries, read = read_doc(root) if tree else ({}, {}, [])
    errors += read + doc_errors(root, tree, order, entries)
    errors += order_errors(root, order or {}, entries or {})
    for cycle in find_cycles(root):
        errors.append("include circle: " + " -> ".join(cycle))
    for e in errors:
        print(e)
    if errors:
        print(f"{len(errors)} refusal(s) of the layer graph, the order inside a layer or the entry headers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
