"""Writes the type stubs of the package `norve` from the built extension module itself.

    make_stubs.py PACKAGE_DIR

imports `norve` from PACKAGE_DIR (the folder holding `_norve`) and writes `_norve.pyi` and the
package's `__init__.pyi` there. Names, classes, bases, parameter lists (from each docstring's
text signature), defaults and docstrings come from the module; result types from each
docstring's closing "Returns ..." paragraph. Only what the module's text does not say is written
here: the types of parameters and properties, by name. A name the tables below do not know is
typed `Any` and listed in `render`'s second value, which tests/python/binding/test_stubs.py requires to
be empty.

The build runs this after every link of the module (the target `norve_stubs`), so the stubs
never lag behind it; `python3 -m mypy.stubtest norve` (also a test) checks them against it.
"""
import importlib
import inspect
import pathlib
import re
import sys

# Aliases the stubs use; private, so stubtest does not look for them in the module.
PREAMBLE = '''\
# Generated from the extension module by scripts/make_stubs.py; do not edit.
from collections.abc import Sequence
from typing import Any, ClassVar, TypeAlias, final

import numpy

# A point or vector: any sequence of three (or two) numbers, a NumPy array included.
_Point3: TypeAlias = Sequence[float] | numpy.ndarray[Any, Any]
_Point2: TypeAlias = Sequence[float] | numpy.ndarray[Any, Any]
_Handle: TypeAlias = Body | Shell | Face | Edge | Vertex
# A 3×3 matrix as three rows.
_Rows3: TypeAlias = tuple[tuple[float, float, float], tuple[float, float, float], tuple[float, float, float]]

class _pybind11_type(type): ...
'''

# Parameter types by name; "Class.method.name" or "function.name" where one name means two things.
PARAMETERS = {
    "body": "Body", "shell": "Shell", "face": "Face", "edge": "Edge", "vertex": "Vertex",
    "handle": "_Handle", "entity": "_Handle", "output": "_Handle", "origin": "_Point3",
    "Provenance.generated_from.origin": "_Handle | Role", "Provenance.modified_from.origin": "_Handle | Role",
    "target": "Body", "tool": "Body", "a": "Body", "b": "Body", "tools": "Sequence[Body]",
    "Model.split.x": "_Point3 | None", "Model.section.x": "_Point3 | None",
    "faces": "Sequence[Face]", "edges": "Sequence[Edge]", "keep": "Sequence[Body]", "bodies": "Sequence[Body]",
    "meshes": "Sequence[Mesh]",
    "min": "_Point3", "max": "_Point3", "axis": "_Point3", "normal": "_Point3", "translation": "_Point3",
    "x_axis": "_Point3",
    "radius": "float", "height": "float", "distance": "float", "thickness": "float", "side": "str",
    "openings": "Sequence[Face]", "angle": "float", "chord": "float", "minor_radius": "float",
    "cancel": "Cancel | None", "budget": "int | None",
    "data": "bytes", "text": "str", "name": "str", "kind": "str", "part": "str", "fields": "str | int",
    "namespace": "int", "key": "int",
    "to": "_Point2", "via": "_Point2", "center": "_Point2", "major": "_Point2", "start": "_Point2",
    "points": "Sequence[_Point2]", "ccw": "bool", "segments": "Sequence[Segment]",
    "outer": "Loop", "holes": "Sequence[Loop]", "model": "Model", "next": "Provenance",
    "profile": "Profile", "direction": "_Point3", "length": "float", "level": "str",
    "all": "bool", "u": "float", "v": "float", "point": "_Point3",
    "provenance": "Provenance | None", "length_unit": "str",
    "Model.distance.a": "_Point3 | _Handle", "Model.distance.b": "_Point3 | _Handle",
    "Model.interference.a": "Body", "Model.interference.b": "Body",
}

# Property types: "Class.name", else the name alone.
PROPERTIES = {
    "index": "int", "generation": "int", "reversed": "bool", "model": "Model",
    "Role.kind": "str", "Role.part": "str", "Role.fields": "tuple[str | int, ...]",
    "Role.namespace": "int | None", "Role.key": "int | None",
    "Segment.end": "tuple[float, float]", "Profile.outer": "Loop", "Profile.holes": "list[Loop]",
    "Provenance.generated": "list[tuple[_Handle | Role, list[_Handle]]]",
    "Provenance.modified": "list[tuple[_Handle | Role, list[_Handle]]]",
    "Provenance.deleted": "list[_Handle]",
    "Mesh.positions": "bytes", "Mesh.triangles": "bytes", "Mesh.edge_indices": "bytes",
    "Mesh.n_positions": "int", "Mesh.n_triangles": "int",
    "Mesh.faces": "list[tuple[Face, int, int]]", "Mesh.edges": "list[tuple[Edge, int, int]]",
    "EulerLine.vertices": "int", "EulerLine.edges": "int", "EulerLine.faces": "int",
    "EulerLine.loops": "int", "EulerLine.shells": "int", "EulerLine.genus": "int",
    "code": "str", "level": "str", "entity": "_Handle | str",
    "Report.ok": "bool", "Report.violations": "list[Violation]", "Report.unchecked": "list[UncheckedRow]",
    "Report.euler": "EulerLine | None",
    "Frame.origin": "tuple[float, float, float]", "Frame.x": "tuple[float, float, float]",
    "Frame.y": "tuple[float, float, float]", "Frame.z": "tuple[float, float, float]",
    "MassProperties.volume": "float", "MassProperties.area": "float",
    "MassProperties.centroid": "tuple[float, float, float]", "MassProperties.inertia": "_Rows3",
    "RayHit.entity": "_Handle", "RayHit.t": "float", "RayHit.uv": "tuple[float, float]",
    "RayHit.point": "tuple[float, float, float]", "RayHit.normal": "tuple[float, float, float]",
    "RayHit.tangent": "bool",
    "Imported.body": "Body", "Imported.version": "int",
    "StepRead.solids": "list[StepSolid]", "StepRead.products": "list[Occurrence]",
    "StepRead.face_colours": "list[tuple[int, Face, tuple[float, float, float]]]",
    "StepSolid.ok": "bool", "StepSolid.body": "Body | None", "StepSolid.provenance": "Provenance | None",
    "StepSolid.refusal": "Refusal | None", "StepSolid.file_id": "int", "StepSolid.instance": "int",
    "StepSolid.uncertainty": "float | None",
    "Refusal.kind": "str", "Refusal.entity": "int", "Refusal.message": "str",
    "Occurrence.name": "str", "Occurrence.product": "int | None", "Occurrence.placement": "list[list[float]] | None",
    "Occurrence.placement_refusal": "Refusal | None", "Occurrence.colour": "tuple[float, float, float] | None",
    "Occurrence.solids": "list[int]", "Occurrence.children": "list[Occurrence]",
    "Foot.point": "tuple[float, float, float]", "Foot.entity": "_Handle | None",
    "Foot.param": "float | tuple[float, float] | None",
    "Distance.distance": "float", "Distance.a": "Foot", "Distance.b": "Foot", "Distance.unique": "bool",
    "Distance.contained": "bool",
    "Section.sheet": "Body", "Section.area": "float", "Section.centroid": "tuple[float, float, float]",
    "Section.provenance": "Provenance",
    "Interference.kind": "str", "Interference.distance": "Distance | None", "Interference.contact": "str | None",
    "Interference.at": "tuple[float, float, float] | None", "Interference.volume": "float | None",
    "Interference.a_in_b": "bool | None", "Interference.b_in_a": "bool | None",
    "Clash.operands": "tuple[int, int]", "Clash.interference": "Interference",
}

# Results whose "Returns ..." sentence is not one of the regular forms `result_type` reads.
RESULTS = {
    "a tuple `(min, max)` of points": "tuple[tuple[float, float, float], tuple[float, float, float]]",
    "a tuple of two numpy arrays": "tuple[numpy.ndarray[Any, Any], numpy.ndarray[Any, Any]]",
    "a list of `(relation, origin)` tuples": "list[tuple[str, _Handle | Role]]",
    "a tuple `(area, (u, v))` of a `float` and a pair of `float`s": "tuple[float, tuple[float, float]]",
    "a list of handles": "list[_Handle]",
    "a list of `RayHit`": "list[RayHit]",
    "a list of `Clash`": "list[Clash]",
    "a list of `str`": "list[str]",
    "three rows of three `float`s, like `inertia`": "_Rows3",
}

# Protocol methods pybind11 defines without a text signature.
DUNDERS = {
    "__repr__": "def __repr__(self) -> str: ...",
    "__str__": "def __str__(self) -> str: ...",
    "__eq__": "def __eq__(self, other: object) -> bool: ...",
    "__hash__": "def __hash__(self) -> int: ...",
    "__bool__": "def __bool__(self) -> bool: ...",
    "__len__": "def __len__(self) -> int: ...",
}

BUILTIN_RESULTS = {"bool", "int", "float", "str", "bytes", "None"}
PY_TPFLAGS_BASETYPE = 1 << 10


class Writer:
    def __init__(self, module):
        self.module = module
        self.lines = []
        self.untyped = []

    def is_ours(self, name):
        return isinstance(getattr(self.module, name, None), type)

    # Types

    def looked_up(self, table, where, name, table_name, what):
        """The type of `name` in `table`, by its qualified name first; `Any` and a note if neither."""
        for key in (f"{where}.{name}", name):
            if key in table:
                return table[key]
        self.untyped.append(f"{what}: add it to {table_name}")
        return "Any"

    def parameter_type(self, where, name):
        return self.looked_up(PARAMETERS, where, name, "PARAMETERS", f"parameter `{name}` of {where}")

    def property_type(self, cls, name):
        return self.looked_up(PROPERTIES, cls, name, "PROPERTIES", f"property {cls}.{name}")

    def named(self, word):
        return word if word in BUILTIN_RESULTS or self.is_ours(word) else None

    def result_type(self, where, doc):
        """The type the docstring's last paragraph, "Returns ...", names."""
        paragraph = doc.strip().split("\n\n")[-1].replace("\n", " ")
        found = re.fullmatch(r"Returns (.*?)\.?", paragraph)
        if found is None:
            self.untyped.append(f"result of {where}: its docstring has no closing \"Returns ...\" paragraph")
            return "Any"
        phrase, optional = found.group(1), False
        if re.search(r", or `None` .*$", phrase):
            phrase, optional = re.sub(r", or `None` .*$", "", phrase), True
        text = self.phrase_type(phrase)
        if text is None:
            self.untyped.append(f"result of {where}: \"Returns {phrase}\" is not a form scripts/make_stubs.py "
                                "reads: add it to RESULTS")
            return "Any"
        return f"{text} | None" if optional else text

    def phrase_type(self, phrase):
        if phrase in RESULTS:
            return RESULTS[phrase]
        # `(a, b)`: the new `A` and the operation's `B`
        pair = re.fullmatch(r"`\(([^`]*)\)`: (.*)", phrase)
        if pair:
            names = [w for w in re.findall(r"`(\w+)`", pair.group(2)) if self.named(w)]
            if len(names) == len(pair.group(1).split(",")):
                return f"tuple[{', '.join(names)}]"
            return None
        found = re.fullmatch(r"(?:an? (?:new )?)?`(\w+)`(?:: .*)?", phrase)
        if found:
            return self.named(found.group(1))
        found = re.fullmatch(r"a list of `(\w+)` handles", phrase)
        if found and self.named(found.group(1)):
            return f"list[{found.group(1)}]"
        found = re.fullmatch(r"a tuple of two `(\w+)` handles", phrase)
        if found and self.named(found.group(1)):
            return f"tuple[{found.group(1)}, {found.group(1)}]"
        return None

    # Text

    def emit(self, indent, text=""):
        self.lines.append("    " * indent + text if text else "")

    def docstring(self, indent, doc):
        doc = re.sub(r"\A[^\n]*\n--\n\n", "", doc or "").strip()
        if not doc:
            return False
        doc = doc.replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
        if doc.endswith('"'):
            doc += " "
        body = doc.split("\n")
        self.emit(indent, '"""' + body[0])
        for line in body[1:]:
            self.emit(indent, line)
        self.lines[-1] += '"""'
        return True

    def parameters(self, where, function):
        """The parameter list from the text signature, each typed, with its default as written."""
        signature = inspect.signature(function)
        parts, star_seen, previous = [], False, None
        for p in signature.parameters.values():
            if previous == inspect.Parameter.POSITIONAL_ONLY and p.kind != previous:
                parts.append("/")
            if p.kind == inspect.Parameter.KEYWORD_ONLY and not star_seen:
                parts.append("*")
                star_seen = True
            previous = p.kind
            if p.name == "self":
                parts.append("self")
                continue
            kind = self.parameter_type(where, p.name)
            if p.kind == inspect.Parameter.VAR_POSITIONAL:
                parts.append(f"*{p.name}: {kind}")
                star_seen = True
                continue
            if p.default is inspect.Parameter.empty:
                parts.append(f"{p.name}: {kind}")
            else:
                parts.append(f"{p.name}: {kind} = {default_text(p.default)}")
        if previous == inspect.Parameter.POSITIONAL_ONLY:
            parts.append("/")
        return ", ".join(parts)

    def function(self, indent, where, name, function, decorator=None, result=None):
        if decorator:
            self.emit(indent, decorator)
        params = self.parameters(where, function)
        result = result or self.result_type(where, function.__doc__ or "")
        self.emit(indent, f"def {name}({params}) -> {result}:")
        if not self.docstring(indent + 1, function.__doc__):
            self.lines[-1] += " ..."

    # Module contents

    def class_(self, name, cls):
        bases = self.base_names(cls)
        if type(cls).__name__ == "pybind11_type":
            bases.append("metaclass=_pybind11_type")
        self.emit(0)
        if not cls.__flags__ & PY_TPFLAGS_BASETYPE:
            self.emit(0, "@final")
        self.emit(0, f"class {name}({', '.join(bases)}):" if bases else f"class {name}:")
        header = len(self.lines)
        self.docstring(1, cls.__doc__)
        for key, value in cls.__dict__.items():
            if key in ("__doc__", "__module__", "__dict__", "__weakref__"):
                continue
            where = f"{name}.{key}"
            if isinstance(value, property):
                self.emit(1, "@property")
                self.emit(1, f"def {key}(self) -> {self.property_type(name, key)}:")
                if not self.docstring(2, value.__doc__):
                    self.lines[-1] += " ..."
            elif isinstance(value, staticmethod):
                self.function(1, where, key, getattr(cls, key), "@staticmethod")
            elif key == "__init__" and getattr(value, "__text_signature__", None) is not None \
                    and type(value).__name__ == "instancemethod":
                self.function(1, where, key, value.__func__, result="None")
            elif key == "__init__":
                # pybind11's own, over a class that has no constructor: instances come from
                # the module's calls, and making one raises TypeError.
                self.emit(1, "def __init__(self, /, *args: Any, **kwargs: Any) -> None: ...")
            elif key == "__hash__" and value is None:
                self.emit(1, "__hash__: ClassVar[None]  # type: ignore[assignment]")
            elif key in DUNDERS:
                self.emit(1, DUNDERS[key])
            elif getattr(value, "__text_signature__", None) is not None or hasattr(value, "__func__"):
                self.function(1, where, key, getattr(value, "__func__", value))
            else:
                self.untyped.append(f"member {where} ({type(value).__name__}) is not a kind scripts/make_stubs.py "
                                    "writes")
                self.emit(1, f"{key}: Any")
        if len(self.lines) == header:
            self.emit(1, "...")

    def base_names(self, cls):
        """Bases by the names the module or builtins give them; a base the module hides behind
        a class of the same name (the plain `Interrupted`) stands for its own bases."""
        names = []
        for base in cls.__bases__:
            if base.__module__ == "builtins":
                names.append(base.__name__)
            elif getattr(self.module, base.__name__, None) is base:
                names.append(base.__name__)
            elif base.__name__ == "pybind11_object":
                continue
            else:
                names.extend(self.base_names(base))
        return names

    def write(self):
        module = self.module
        self.lines.append(PREAMBLE.rstrip("\n"))
        self.emit(0)
        self.emit(0, "__all__: list[str] = [")
        for name in module.__all__:
            self.emit(1, f'"{name}",')
        self.emit(0, "]")
        # The names of `__all__`, then the public ones outside it (`InternalFault`).
        names = list(module.__all__) + [n for n in vars(module) if not n.startswith("_") and n not in module.__all__]
        for name in names:
            value = getattr(module, name)
            if isinstance(value, type):
                self.class_(name, value)
            elif callable(value):
                self.emit(0)
                self.function(0, name, name, value)
            elif type(value).__name__ in BUILTIN_RESULTS:
                self.emit(0, f"{name}: {type(value).__name__}")
            else:
                self.untyped.append(f"module attribute {name} ({type(value).__name__})")
        return "\n".join(self.lines) + "\n"


def default_text(value):
    if value is Ellipsis:
        return "..."
    return repr(value).replace("'", '"')


def render(module):
    """`(text, untyped)`: the stub of `module` and what it could not type."""
    writer = Writer(module)
    text = writer.write()
    return text, writer.untyped


def render_package(package, module):
    """The package's stub: the module's names, its `__all__`, and the names the package adds
    from the module outside `__all__` (`InternalFault`)."""
    short = module.__name__.rpartition(".")[2]
    lines = ["# Generated from the extension module by scripts/make_stubs.py; do not edit.",
             f"from . import {short} as {short}", f"from .{short} import *"]
    for name, value in vars(package).items():
        if not name.startswith("_") and name not in package.__all__ and getattr(module, name, None) is value:
            lines.append(f"from .{short} import {name} as {name}")
    lines.append("")
    lines.append("__all__: list[str] = [")
    lines.extend(f'    "{name}",' for name in package.__all__)
    lines.append("]")
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: make_stubs.py PACKAGE_DIR")
    package = pathlib.Path(argv[1]).resolve()
    sys.path.insert(0, str(package.parent))
    module = importlib.import_module(f"{package.name}._norve")
    stubs = {"_norve.pyi": render(module)[0],
             "__init__.pyi": render_package(importlib.import_module(package.name), module)}
    for name, text in stubs.items():
        (package / name).write_text(text)


if __name__ == "__main__":
    main(sys.argv)
