#!/usr/bin/env python3
"""Checks that the sources of one library can be compiled in one translation unit.

The layer libraries and the binding are compiled in batches (CMake's unity build): the sources of a batch are
included one after the other into one file, so a name one source keeps to itself (in an anonymous namespace, or
`static` at namespace scope) is seen by every source after it in its batch. Two such names in one namespace would
then collide, or worse, overload each other and change which function a call picks. Which sources share a batch
changes as files are added, so this looks at every pair of sources of a library, not only today's batches: a name
kept to one source must not be kept to another source of the same library in the same namespace, nor be a name the
library's own headers declare in that namespace (a batch may put the source after one that includes the header).
Also refuses a bare `namespace {` in a test source (they wrap their names in `namespace NORVE_TEST_NAMESPACE`).

Usage: check_unity_names.py [ROOT]   (ROOT defaults to the checkout holding this script). Exit status 1 lists
every name kept to more than one source of a library, with the sources, every name kept to a source that a
header of its library declares, with both, and every bare namespace in a test.
"""
import os
import re
import sys

TOKEN = re.compile(r'R"([^(\s]*)\((?:.|\n)*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|'
                   r'//[^\n]*|/\*(?:.|\n)*?\*/|^[ \t]*#(?:\\\n|[^\n])*|'
                   r'[A-Za-z_]\w*|\d[\w.\']*|::|==|!=|<=|>=|->|&&|\|\||\S', re.M)
KEYWORDS = {"const", "constexpr", "consteval", "constinit", "inline", "static", "extern", "thread_local",
            "volatile", "mutable", "typename", "template", "noexcept", "final", "override", "auto", "decltype"}


def tokens(text):
    for m in TOKEN.finditer(text):
        t = m.group(0)
        if t.startswith(("//", "/*", "#", '"', "'", 'R"')) and not t[0].isalnum() or t.startswith('R"'):
            continue
        yield t, text.count("\n", 0, m.start()) + 1


def skip_template(head):
    """`head` without a leading `template <...>` and attributes."""
    while head:
        if head[0] == "template" and len(head) > 1 and head[1] == "<":
            depth, i = 0, 1
            while i < len(head):
                depth += {"<": 1, ">": -1}.get(head[i], 0)
                i += 1
                if depth == 0:
                    break
            head = head[i:]
        elif head[0] == "[" and len(head) > 1 and head[1] == "[":
            i = 2
            while i < len(head) - 1 and not (head[i] == "]" and head[i + 1] == "]"):
                i += 1
            head = head[i + 2:]
        else:
            return head
    return head


def declared_name(head):
    """The name a namespace-scope declaration whose tokens before its body, `=` or `;` are `head` declares."""
    head = skip_template(head)
    if not head:
        return None
    for i, t in enumerate(head):
        if t in ("struct", "class", "union", "enum", "concept"):
            rest = [x for x in head[i + 1:] if x not in ("class", "struct")]
            rest = skip_template(rest)
            if len(rest) > 1 and rest[1] == "::":
                return None     # a class of another namespace, or a specialisation of one
            return rest[0] if rest and re.match(r"[A-Za-z_]", rest[0]) else None
        if t == "using":
            # An alias (`using X = ...`) or a using-declaration (`using math::kPi;`), not a using-directive.
            if len(head) == i + 2 or head[i + 2] == "=":
                return head[i + 1]
            return head[-1] if head[i + 1] not in ("namespace", "enum") and re.match(r"[A-Za-z_]", head[-1]) else None
        if t in ("static_assert", "namespace"):
            return None
    depth = 0
    for i, t in enumerate(head):
        if t in ("(", "[") and depth == 0 and i > 0:
            name = head[i - 1]
            if t == "[" or "operator" in head[max(0, i - 3):i]:
                if t == "[":
                    break
                return None
            return name if re.match(r"[A-Za-z_]\w*$", name) and name not in KEYWORDS else None
        depth += {"(": 1, ")": -1, "[": 1, "]": -1}.get(t, 0)
    names = [t for t in head if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS]
    # A variable: its name is the last identifier before its initializer or array bounds.
    cut = head.index("[") if "[" in head else len(head)
    names = [t for t in head[:cut] if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS]
    return names[-1] if len(names) > 1 else None


def qualified(head, name):
    """Whether `name` is declared in `head` as `X::name` (a member or a name of another namespace)."""
    i = head.index(name)
    return i > 0 and head[i - 1] == "::"


def kind_of(head, scopes):
    """How a namespace-scope declaration is seen: "using" (a using-declaration), "internal" (kept to its source, in
    an anonymous namespace or `static`) or "public"."""
    body = skip_template(head)
    if body[:1] == ["using"] and "=" not in body:
        return "using"
    return "internal" if "" in scopes or "static" in head[:3] else "public"


def declarations(path):
    """(namespace, name, line, kind) of every name the file declares at namespace scope: kind as `kind_of` says, or
    "namespace" for a namespace's name. Members defined outside their class are left out."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = []
    scopes = []     # one entry per open brace: a namespace's name, "" for an anonymous one, None for anything else
    head, named, parens, line0 = [], False, 0, 0
    kind = None         # the kind of the declaration being read, once its first name is found
    after_comma = None  # after a comma between declarators: None, "," or the (name, line) that may follow it
    initializer = False     # whether the body being skipped is a braced initializer (`= {...}`), not a body

    def close_head():
        # The declaration `head` begins has reached its body, its initializer or its end.
        nonlocal named, kind
        if not named and head:
            name = declared_name(head)
            kind = kind_of(head, scopes)
            if name and (kind == "using" or not qualified(head, name)):
                found.append(("::".join(s for s in scopes if s), name, line0, kind))
            else:
                kind = None
        named = True

    for t, line in tokens(text):
        if scopes and scopes[-1] is None:
            # Inside a body: only its braces matter.
            if t == "{":
                scopes.append(None)
            elif t == "}":
                scopes.pop()
                if (not scopes or scopes[-1] is not None) and parens == 0 and not initializer:
                    head, named, kind = [], False, None
            continue
        # `constexpr Route P = ..., T = ...;` declares T too.
        if after_comma == ",":
            after_comma = (t, line) if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS else None
        elif after_comma:
            if t in ("=", ";", ",", "{", "["):
                found.append(("::".join(s for s in scopes if s), after_comma[0], after_comma[1], kind))
            after_comma = None
        if t == "," and parens == 0 and named and kind:
            after_comma = ","
        if t == "}":
            if scopes:
                scopes.pop()
            head, named, parens, kind = [], False, 0, None
            continue
        if t == "{" and parens == 0 and head[:1] == ["namespace"] and "=" not in head:
            parts = [x for x in head[1:] if x not in ("::", "inline")]
            for i, part in enumerate(parts):
                found.append(("::".join([s for s in scopes if s] + parts[:i]), part, line0, "namespace"))
            scopes.append("::".join(parts))
            head, named = [], False
            continue
        if t == "{":
            initializer = parens == 0 and head[-1:] == ["="]
            if parens == 0:
                close_head()
            scopes.append(None)
            continue
        if t == "(":
            parens += 1
        elif t == ")":
            parens -= 1
        elif t == ";" and parens == 0:
            close_head()
            head, named, kind = [], False, None
            continue
        elif t == "=" and parens == 0 and head[:1] != ["namespace"]:
            close_head()
        if not head:
            line0 = line
        head.append(t)
    return found


def libraries(root):
    """Each library's name, its sources and its headers: one per folder under src/ (the binding without
    extension.cpp)."""
    src = os.path.join(root, "src")
    for layer in sorted(os.listdir(src)):
        sources, headers = [], []
        for folder, _, files in os.walk(os.path.join(src, layer)):
            sources += [os.path.join(folder, f) for f in files if f.endswith(".cpp")]
            headers += [os.path.join(folder, f) for f in files if f.endswith(".h")]
        sources = [s for s in sources if os.path.relpath(s, src) != os.path.join("py", "extension.cpp")]
        if sources:
            yield layer, sorted(sources), sorted(headers)


BARE = re.compile(r"^\s*namespace\s*\{", re.M)


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    for layer, sources, headers in libraries(root):
        places = {}     # (namespace, name) -> kind -> {file: line}
        for path in sources + headers:
            for space, name, line, kind in declarations(path):
                places.setdefault((space, name), {}).setdefault(kind, {}).setdefault(os.path.relpath(path, root), line)
        for (space, name), kinds in sorted(places.items()):
            full = f"{space + '::' if space else ''}{name}"

            def where(*chosen, leave=()):
                return ", ".join(f"{p}:{n}" for k in chosen for p, n in sorted(kinds.get(k, {}).items())
                                 if p not in leave)

            kept = kinds.get("internal", {})
            if len(kept) > 1:
                problems.append(f"{layer}: {full} is kept to more than one source: {where('internal')}")
            others = where("public", "using", "namespace", leave=kept)
            if kept and others:
                # A batch may put the source beside one that declares the name or includes a header that does.
                problems.append(f"{layer}: {full} is kept to {where('internal')} but declared by {others}")
            elif "namespace" in kinds and ("public" in kinds or "using" in kinds):
                problems.append(f"{layer}: {full} is a namespace in {where('namespace')} and declared by "
                                f"{where('public', 'using')}")
    for folder, _, files in os.walk(os.path.join(root, "tests")):
        if os.path.relpath(folder, root).startswith(os.path.join("tests", "oracle")):
            continue   # the oracle is a program of its own, one source, not batched
        for f in sorted(files):
            if f.endswith(".cpp"):
                path = os.path.join(folder, f)
                with open(path, encoding="utf-8") as fh:
                    text = fh.read()
                for m in BARE.finditer(text):
                    problems.append(f"{os.path.relpath(path, root)}:{text.count(chr(10), 0, m.start()) + 1}: "
                                    "a test wraps its names in `namespace NORVE_TEST_NAMESPACE {`, not `namespace {`")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
