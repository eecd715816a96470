"""How every function and method of the package is called: signatures that accept their own
defaults, docstrings that say what comes back, and argument errors that name the parameter."""
import inspect
import math
import re
import types

import pytest

import norve

PAIR = "`(body, record)`: the new `Body` and the operation's `Provenance`"


def made():
    """A model with a box, its record, a face, an edge, a vertex and a mesh of it."""
    m = norve.Model()
    box, record = m.primitive_box((0, 0, 0), (1, 2, 3))
    return types.SimpleNamespace(
        model=m, box=box, record=record, face=m.faces(box)[0], edge=m.edges(box)[0],
        vertex=m.vertices(box)[0], mesh=m.tessellate(box, 0.5), cancel=norve.Cancel(),
        top=norve.Role("box", "Face", "Z", "Max"),
        square=norve.Profile(norve.Loop.polygon([(0, 0), (1, 0), (1, 1), (0, 1)])))


def is_pair(v, f):
    return type(v) is tuple and len(v) == 2 and type(v[0]) is norve.Body and type(v[1]) is norve.Provenance


def overlapping(f):
    """A second body of the model, overlapping half of `f.box`."""
    return f.model.primitive_box((0.5, 0, 0), (2, 2, 3))[0]


def handles_of(cls):
    return lambda v, f: type(v) is list and v and all(type(h) is cls for h in v)


# (owner, name, what the call is made on, required arguments, what the docstring says comes back,
# what the value must be). Every function and method of the package has its row.
CALLS = [
    ("Model", "contains", lambda f: f.model, lambda f: (f.box,), "a `bool`", lambda v, f: v is True),
    ("Model", "retain", lambda f: f.model, lambda f: ([f.box],), "an `int`: how many entities were freed",
     lambda v, f: type(v) is int and v == 0),
    ("Model", "primitive_box", lambda f: f.model, lambda f: ((0, 0, 0), (1, 1, 1)), PAIR, is_pair),
    ("Model", "primitive_cylinder", lambda f: f.model, lambda f: ((0, 0, 0), (0, 0, 1), 1, 2), PAIR, is_pair),
    ("Model", "extrude", lambda f: f.model, lambda f: (f.square, (0, 0, 1), 1), PAIR, is_pair),
    ("Model", "revolve", lambda f: f.model, lambda f: (f.square, (-1, 0, 0), (0, 1, 0), math.pi), PAIR, is_pair),
    ("Model", "transform", lambda f: f.model, lambda f: (f.box,), PAIR, is_pair),
    ("Model", "mirror", lambda f: f.model, lambda f: (f.box, (0, 0, 0), (1, 0, 0)), PAIR, is_pair),
    ("Model", "cut", lambda f: f.model, lambda f: (f.box, overlapping(f)), PAIR, is_pair),
    ("Model", "fuse", lambda f: f.model, lambda f: (f.box, overlapping(f)), PAIR, is_pair),
    ("Model", "common", lambda f: f.model, lambda f: (f.box, overlapping(f)), PAIR, is_pair),
    ("Model", "cut_many", lambda f: f.model, lambda f: (f.box, [overlapping(f)]), PAIR, is_pair),
    ("Model", "fuse_many", lambda f: f.model, lambda f: ([f.box, overlapping(f)],), PAIR, is_pair),
    ("Model", "fillet", lambda f: f.model, lambda f: (f.box, [f.edge], 0.2), PAIR, is_pair),
    ("Model", "chamfer", lambda f: f.model, lambda f: (f.box, [f.edge], 0.2), PAIR, is_pair),
    ("Model", "offset_faces", lambda f: f.model, lambda f: (f.box, f.record.generated_from(f.top), 0.5), PAIR,
     is_pair),
    ("Model", "shell", lambda f: f.model, lambda f: (f.box, f.record.generated_from(f.top), 0.25), PAIR, is_pair),
    ("Model", "split", lambda f: f.model, lambda f: (f.box, (0, 0, 1), (0, 0, 1)),
     "`(positive, negative, record)`: the new `Body` on the normal's side, the new `Body` on the other side and "
     "the operation's `Provenance`",
     lambda v, f: type(v) is tuple and [type(x) for x in v] == [norve.Body, norve.Body, norve.Provenance]),
    ("Model", "section", lambda f: f.model, lambda f: (f.box, (0, 0, 1), (0, 0, 1)),
     "a `Section`, or `None` when the plane cuts nothing out of the body",
     lambda v, f: type(v) is norve.Section and abs(v.area - 2) < 1e-12),
    ("Model", "tessellate", lambda f: f.model, lambda f: (f.box, 0.5), "a `Mesh`",
     lambda v, f: type(v) is norve.Mesh and v.n_triangles == 12),
    ("Model", "tessellate_faces", lambda f: f.model, lambda f: (f.box, [f.face], 0.5), "a `Mesh`",
     lambda v, f: type(v) is norve.Mesh and v.n_triangles == 2),
    ("Model", "bodies", lambda f: f.model, lambda f: (), "a list of `Body` handles",
     lambda v, f: v == [f.box]),
    ("Model", "shells", lambda f: f.model, lambda f: (f.box,), "a list of `Shell` handles",
     handles_of(norve.Shell)),
    ("Model", "faces", lambda f: f.model, lambda f: (f.box,), "a list of `Face` handles", handles_of(norve.Face)),
    ("Model", "edges", lambda f: f.model, lambda f: (f.box,), "a list of `Edge` handles", handles_of(norve.Edge)),
    ("Model", "vertices", lambda f: f.model, lambda f: (f.box,), "a list of `Vertex` handles",
     handles_of(norve.Vertex)),
    ("Model", "edges_of", lambda f: f.model, lambda f: (f.face,), "a list of `Edge` handles",
     lambda v, f: handles_of(norve.Edge)(v, f) and len(v) == 4),
    ("Model", "vertices_of", lambda f: f.model, lambda f: (f.edge,), "a tuple of two `Vertex` handles",
     lambda v, f: type(v) is tuple and len(v) == 2 and all(type(h) is norve.Vertex for h in v)),
    ("Model", "faces_of", lambda f: f.model, lambda f: (f.box, f.edge), "a list of `Face` handles",
     lambda v, f: handles_of(norve.Face)(v, f) and len(v) == 2),
    ("Model", "edges_at", lambda f: f.model, lambda f: (f.box, f.vertex), "a list of `Edge` handles",
     lambda v, f: handles_of(norve.Edge)(v, f) and len(v) == 3),
    ("Model", "check", lambda f: f.model, lambda f: (f.box,), "a `Report`",
     lambda v, f: type(v) is norve.Report and v.ok and v.euler.faces == 6),
    ("Model", "ray_fire", lambda f: f.model, lambda f: (f.box, (0.5, 1, -1), (0, 0, 1)), "a list of `RayHit`",
     lambda v, f: type(v) is list and len(v) == 1 and type(v[0]) is norve.RayHit),
    ("Model", "distance", lambda f: f.model, lambda f: (f.box, (0.5, 1, 5)), "a `Distance`",
     lambda v, f: type(v) is norve.Distance and abs(v.distance - 2) < 1e-12 and type(v.a.entity) is norve.Face),
    ("Model", "interference", lambda f: f.model, lambda f: (f.box, f.box), "an `Interference`",
     lambda v, f: type(v) is norve.Interference and v.kind == "overlapping" and abs(v.volume - 6) < 1e-12),
    ("Model", "interference_many", lambda f: f.model, lambda f: ([f.box, f.box],), "a list of `Clash`",
     lambda v, f: type(v) is list and len(v) == 1 and type(v[0]) is norve.Clash and v[0].operands == (0, 1)),
    ("Model", "mass_properties", lambda f: f.model, lambda f: (f.box,), "a `MassProperties`",
     lambda v, f: type(v) is norve.MassProperties and abs(v.volume - 6) < 1e-12),
    ("Model", "face_frame", lambda f: f.model, lambda f: (f.face,), "a `Frame`", lambda v, f: type(v) is norve.Frame),
    ("Model", "frame_at", lambda f: f.model, lambda f: (f.record.generated_from(f.top)[0], 0.25, 0.25), "a `Frame`",
     lambda v, f: type(v) is norve.Frame),
    ("MassProperties", "inertia_about", lambda f: f.model.mass_properties(f.box), lambda f: ((0, 0, 0),),
     "three rows of three `float`s, like `inertia`", lambda v, f: type(v) is tuple and len(v) == 3),
    ("Model", "write_step", lambda f: f.model, lambda f: ([f.box],), "a `str`",
     lambda v, f: type(v) is str and v.startswith("ISO-10303-21;\n") and "MANIFOLD_SOLID_BREP" in v),
    ("Model", "read_step", lambda f: norve.Model(), lambda f: (f.model.write_step([f.box]),), "a `StepRead`",
     lambda v, f: type(v) is norve.StepRead and [s.ok for s in v.solids] == [True]),
    ("Model", "to_native", lambda f: f.model, lambda f: (), "`bytes`", lambda v, f: type(v) is bytes),
    ("Model", "to_native_json", lambda f: f.model, lambda f: (), "a `str`",
     lambda v, f: type(v) is str and v.startswith('{"version":1')),
    ("Model", "from_native", lambda f: norve.Model, lambda f: (f.model.to_native(),), "a new `Model`",
     lambda v, f: type(v) is norve.Model and v != f.model and len(v.bodies()) == 1),
    ("Model", "from_native_json", lambda f: norve.Model, lambda f: (f.model.to_native_json(),), "a new `Model`",
     lambda v, f: type(v) is norve.Model and v != f.model and len(v.bodies()) == 1),
    ("Model", "write_body", lambda f: f.model, lambda f: (f.box,), "`bytes`",
     lambda v, f: type(v) is bytes and v[:9] == b"NORVEBDY\x01"),
    ("Model", "write_body_json", lambda f: f.model, lambda f: (f.box,), "a `str`",
     lambda v, f: type(v) is str and v.startswith('{"magic":"NORVEBDY","version":1,')),
    ("Model", "read_body", lambda f: norve.Model(), lambda f: (f.model.write_body(f.box, f.record),), "an `Imported`",
     lambda v, f: type(v) is norve.Imported and v.version == 1),
    ("Model", "read_body_json", lambda f: norve.Model(), lambda f: (f.model.write_body_json(f.box, f.record),),
     "an `Imported`", lambda v, f: type(v) is norve.Imported and v.version == 1),
    ("Imported", "foreign", lambda f: norve.Model().read_body(f.model.write_body(f.box, f.record)), lambda f: (),
     "a list of `str`", lambda v, f: v == []),
    ("Imported", "translated", lambda f: norve.Model().read_body(f.model.write_body(f.box, f.record)), lambda f: (),
     "a new `Provenance`", lambda v, f: type(v) is norve.Provenance and len(v.generated) == len(f.record.generated)),
    ("Cancel", "set", lambda f: f.cancel, lambda f: (), "`None`", lambda v, f: v is None and f.cancel.is_set()),
    ("Cancel", "reset", lambda f: f.cancel, lambda f: (), "`None`", lambda v, f: v is None and not f.cancel.is_set()),
    ("Cancel", "is_set", lambda f: f.cancel, lambda f: (), "a `bool`", lambda v, f: v is False),
    ("Role", "consumer", lambda f: norve.Role, lambda f: (3, 4), "a `Role`",
     lambda v, f: type(v) is norve.Role and (v.namespace, v.key) == (3, 4)),
    ("Segment", "line", lambda f: norve.Segment, lambda f: ((1, 2),), "a `Segment`",
     lambda v, f: type(v) is norve.Segment and v.end == (1.0, 2.0)),
    ("Segment", "arc", lambda f: norve.Segment, lambda f: ((1, 2), (0, 1)), "a `Segment`",
     lambda v, f: type(v) is norve.Segment and v.end == (1.0, 2.0)),
    ("Segment", "ellipse_arc", lambda f: norve.Segment, lambda f: ((0, 1), (0, 0), (2, 0), 1, True), "a `Segment`",
     lambda v, f: type(v) is norve.Segment and v.end == (0.0, 1.0)),
    ("Loop", "circle", lambda f: norve.Loop, lambda f: ((0, 0), 1), "a `Loop`", lambda v, f: type(v) is norve.Loop),
    ("Loop", "ellipse", lambda f: norve.Loop, lambda f: ((0, 0), (2, 0), 1), "a `Loop`",
     lambda v, f: type(v) is norve.Loop),
    ("Loop", "path", lambda f: norve.Loop, lambda f: ((0, 0), [norve.Segment.line((0, 0))]), "a `Loop`",
     lambda v, f: v == norve.Loop.polygon([])),
    ("Loop", "polygon", lambda f: norve.Loop, lambda f: ([(0, 0), (1, 0), (0, 1)],), "a `Loop`",
     lambda v, f: type(v) is norve.Loop),
    ("Profile", "area_and_centroid", lambda f: norve.Profile(norve.Loop.polygon([(0, 0), (2, 0), (2, 1), (0, 1)])),
     lambda f: (f.model,), "a tuple `(area, (u, v))` of a `float` and a pair of `float`s",
     lambda v, f: type(v[0]) is float and math.isclose(v[0], 2.0) and v[1] == pytest.approx((1.0, 0.5))),
    ("Provenance", "generated_from", lambda f: f.record, lambda f: (f.top,), "a list of handles",
     lambda v, f: handles_of(norve.Face)(v, f) and len(v) == 1),
    ("Provenance", "modified_from", lambda f: f.record, lambda f: (f.box,), "a list of handles",
     lambda v, f: v == []),
    ("Provenance", "is_deleted", lambda f: f.record, lambda f: (f.face,), "a `bool`", lambda v, f: v is False),
    ("Provenance", "origins", lambda f: f.record, lambda f: (f.face,), "a list of `(relation, origin)` tuples",
     lambda v, f: type(v) is list and v[0][0] == "generated" and type(v[0][1]) is norve.Role),
    ("Provenance", "then", lambda f: f.record, lambda f: (f.record,), "a `Provenance`",
     lambda v, f: type(v) is norve.Provenance),
    ("Mesh", "is_closed", lambda f: f.mesh, lambda f: (), "a `bool`", lambda v, f: v is True),
    ("Mesh", "signed_volume", lambda f: f.mesh, lambda f: (), "a `float`, or `None` when the mesh is not closed",
     lambda v, f: type(v) is float and math.isclose(v, 6.0)),
    ("Mesh", "area", lambda f: f.mesh, lambda f: (), "a `float`", lambda v, f: type(v) is float and math.isclose(v, 22.0)),
    ("Mesh", "bounds", lambda f: f.mesh, lambda f: (), "a tuple `(min, max)` of points, or `None` for an empty mesh",
     lambda v, f: v == ((0.0, 0.0, 0.0), (1.0, 2.0, 3.0))),
    ("Mesh", "to_numpy", lambda f: f.mesh, lambda f: (), "a tuple of two numpy arrays",
     lambda v, f: type(v) is tuple and [a.shape for a in v] == [(8, 3), (12, 3)]),
    (None, "weld", lambda f: norve, lambda f: ([f.mesh],), "a `Mesh`", lambda v, f: type(v) is norve.Mesh),
    (None, "stl_binary", lambda f: norve, lambda f: ([f.mesh],), "`bytes`",
     lambda v, f: type(v) is bytes and v[:5] == b"norve"),
    (None, "stl_ascii", lambda f: norve, lambda f: ([f.mesh],), "a `str`",
     lambda v, f: type(v) is str and v.startswith("solid norve")),
    (None, "obj", lambda f: norve, lambda f: ([f.mesh],), "a `str`", lambda v, f: type(v) is str and "\nf " in v),
]

ROWS = [pytest.param(*row, id=f"{row[0] or 'norve'}.{row[1]}") for row in CALLS]


def public_callables():
    """(owner, name) of every function of the package and every method of its classes."""
    found = set()
    for name in norve.__all__:
        value = getattr(norve, name)
        if isinstance(value, type):
            if issubclass(value, BaseException):
                continue
            for attr, member in vars(value).items():
                if not attr.startswith("__") and callable(getattr(value, attr)) and not isinstance(member, property):
                    found.add((name, attr))
        elif callable(value):
            found.add((None, name))
    return found


def test_every_callable_has_its_row():
    assert public_callables() == {(owner, name) for owner, name, *_ in CALLS}


@pytest.mark.parametrize("owner, name, target, required, returns, check", ROWS)
def test_a_call_made_from_the_signature_with_every_default_applied_works(owner, name, target, required, returns,
                                                                          check):
    f = made()
    call = getattr(target(f), name)
    bound = inspect.signature(call).bind(*required(f))
    bound.apply_defaults()
    assert check(call(*bound.args, **bound.kwargs), f)


@pytest.mark.parametrize("owner, name, target, required, returns, check", ROWS)
def test_the_docstring_ends_by_saying_what_comes_back(owner, name, target, required, returns, check):
    doc = getattr(target(made()), name).__doc__
    paragraphs = doc.split("\n\n")
    assert paragraphs[-1] == f"Returns {returns}."
    assert sum(p.startswith("Returns ") for p in paragraphs) == 1


def test_transform_takes_ellipsis_as_its_default():
    f = made()
    m = f.model
    left_out, _ = m.transform(f.box)
    spelled, _ = m.transform(f.box, ..., axis=..., angle=0.0)
    assert m.tessellate(left_out, 0.5).bounds() == m.tessellate(spelled, 0.5).bounds() == ((0, 0, 0), (1, 2, 3))
    turned, _ = m.transform(f.box, ..., axis=(0, 0, 1), angle=math.pi)
    (lo, hi) = m.tessellate(turned, 0.5).bounds()
    assert lo == pytest.approx((-1, -2, 0)) and hi == pytest.approx((0, 0, 3), abs=1e-15)
    assert str(inspect.signature(m.transform)) == \
        "(body, translation=Ellipsis, *, axis=Ellipsis, angle=0.0, cancel=None, budget=None)"


@pytest.mark.parametrize("call, error, message", [
    # Missing, surplus, unknown and repeated arguments.
    (lambda f: f.model.primitive_box((1, 1, 1)), TypeError, "primitive_box() missing required argument 'max'"),
    (lambda f: f.model.tessellate(f.box), TypeError, "tessellate() missing required argument 'chord'"),
    (lambda f: f.model.faces(), TypeError, "faces() missing required argument 'body'"),
    (lambda f: norve.Model.from_native(), TypeError, "from_native() missing required argument 'data'"),
    (lambda f: f.record.generated_from(), TypeError, "generated_from() missing required argument 'origin'"),
    (lambda f: norve.stl_ascii(), TypeError, "stl_ascii() missing required argument 'meshes'"),
    (lambda f: norve.Role("box"), TypeError, "Role() missing required argument 'part'"),
    (lambda f: f.model.primitive_box((0, 0, 0), (1, 1, 1), (2, 2, 2)), TypeError,
     "primitive_box() takes at most 3 positional arguments (4 given)"),
    (lambda f: f.model.transform(f.box, (0, 0, 0), (0, 0, 1)), TypeError,
     "transform() takes at most 3 positional arguments (4 given)"),
    (lambda f: f.model.primitive_box((0, 0, 0), (1, 1, 1), colour=1), TypeError,
     "primitive_box() got an unexpected keyword argument 'colour'"),
    (lambda f: f.model.primitive_box((0, 0, 0), (1, 1, 1), self=1), TypeError,
     "primitive_box() got an unexpected keyword argument 'self'"),
    (lambda f: f.model.primitive_box((0, 0, 0), min=(1, 1, 1), max=(2, 2, 2)), TypeError,
     "primitive_box() got multiple values for argument 'min'"),
    (lambda f: norve.Role("box", "Face", "Z", part="Face"), TypeError, "Role() got multiple values for argument 'part'"),
    # The binding's own range refusals name the parameter.
    (lambda f: f.model.primitive_box((0, 0, 0), (1, 1, 1), budget=-1), OverflowError,
     "argument 'budget': expected an integer from 0 to 18446744073709551615, not -1"),
    (lambda f: f.model.primitive_box((0, 0, 0), (1, 1, 1), budget=2**64), OverflowError,
     "argument 'budget': expected an integer from 0 to 18446744073709551615, not 18446744073709551616"),
    (lambda f: norve.Role.consumer(2**32, 1), OverflowError,
     "argument 'namespace': expected an integer from 0 to 4294967295, not 4294967296"),
    (lambda f: f.model.transform(f.box, None), TypeError, "argument 'translation': expected a sequence of 3 numbers, "
     "not NoneType"),
    (lambda f: f.model.transform(f.box, angle=None), TypeError, "argument 'angle': must be real number, not NoneType"),
    (lambda f: f.model.transform(f.box, angle=...), TypeError, "argument 'angle': must be real number, not ellipsis"),
    (lambda f: f.model.primitive_box((0, 0, 0), (1, 1, 1), budget=1.5), TypeError,
     "argument 'budget': 'float' object cannot be interpreted as an integer"),
    (lambda f: f.model.extrude(f.square, (0, 0, 1)), TypeError, "extrude() missing required argument 'length'"),
    (lambda f: f.model.revolve(f.square, (0, 0, 0), (0, 1, 0), None), TypeError,
     "argument 'angle': must be real number, not NoneType"),
    (lambda f: f.model.extrude(f.box, (0, 0, 1), 1), TypeError, "argument 'profile': expected a norve.Profile, not norve.Body"),
    (lambda f: f.model.extrude(f.square, (0, 1), 1), ValueError,
     "argument 'direction': expected 3 numbers, not 2"),
])
def test_argument_errors_name_the_parameter(call, error, message):
    f = made()
    before = f.model.to_native()
    with pytest.raises(error) as info:
        call(f)
    assert type(info.value) is error and str(info.value) == message
    assert f.model.to_native() == before


class _Raising:
    """A number whose conversions raise `error`, and a sequence whose length does."""

    def __init__(self, error):
        self.error = error

    def __float__(self):
        raise self.error

    def __index__(self):
        raise self.error

    def __len__(self):
        raise self.error

    def __getitem__(self, i):
        raise self.error


# Only a TypeError raised while converting an argument is named for its parameter; an error of any
# other class, the platform's or the caller's own, passes as raised.
@pytest.mark.parametrize("call, error, message", [
    (lambda f: f.model.primitive_cylinder((0, 0, 0), (0, 0, 1), 10**400, 1), OverflowError,
     "int too large to convert to float"),
    (lambda f: f.model.primitive_box((0, 0, 0), (1, 1, 10**400)), OverflowError, "int too large to convert to float"),
    (lambda f: f.model.transform(f.box, angle=10**400), OverflowError, "int too large to convert to float"),
    (lambda f: norve.Loop.polygon([(0, 0), (1, 10**400), (1, 1)]), OverflowError, "int too large to convert to float"),
    (lambda f: f.model.read_step("ISO-10303-21;\ud800"), UnicodeEncodeError,
     "'utf-8' codec can't encode character '\\ud800' in position 13: surrogates not allowed"),
])
def test_a_conversion_error_of_another_class_than_type_error_passes_unchanged(call, error, message):
    f = made()
    before = f.model.to_native()
    with pytest.raises(error) as info:
        call(f)
    assert type(info.value) is error and str(info.value) == message
    assert f.model.to_native() == before


@pytest.mark.parametrize("call", [
    lambda f, x: f.model.primitive_cylinder((0, 0, 0), (0, 0, 1), x, 1),
    lambda f, x: f.model.primitive_box((0, 0, 0), (1, 1, x)),
    lambda f, x: f.model.primitive_box((0, 0, 0), x),
    lambda f, x: f.model.primitive_box((0, 0, 0), (1, 1, 1), budget=x),
    lambda f, x: f.model.fuse_many(x),
    lambda f, x: norve.Loop.polygon(x),
], ids=["float", "point item", "point", "budget", "list", "points"])
@pytest.mark.parametrize("error", [ValueError("not this one"), OverflowError("nor this")], ids=["value", "overflow"])
def test_the_caller_s_own_error_in_a_conversion_passes_as_the_very_object(call, error):
    f = made()
    before = f.model.to_native()
    with pytest.raises(type(error)) as info:
        call(f, _Raising(error))
    assert info.value is error
    assert f.model.to_native() == before


def test_no_call_shows_the_binding_library_s_overload_listing():
    f = made()
    for owner, name, target, *_ in CALLS:
        with pytest.raises(TypeError) as info:
            getattr(target(f), name)(object(), object(), object(), object(), object(), object(), object())
        assert re.fullmatch(rf"{name}\(\) takes at most \d+ positional arguments? \(\d+ given\)", str(info.value))


class _Claiming:
    """A sequence whose length claims `size` items while it holds only `items`; past them it raises `error`."""

    def __init__(self, size, items=(), error=IndexError("past the items held")):
        self.size, self.items, self.error = size, list(items), error

    def __len__(self):
        return self.size

    def __getitem__(self, i):
        if i < len(self.items):
            return self.items[i]
        raise self.error


LIST_PARAMETERS = [
    (lambda f, s: f.model.fuse_many(s), "bodies"),
    (lambda f, s: f.model.cut_many(f.box, s), "tools"),
    (lambda f, s: f.model.interference_many(s), "bodies"),
    (lambda f, s: f.model.write_step(s), "bodies"),
    (lambda f, s: f.model.retain(s), "keep"),
    (lambda f, s: norve.Loop.polygon(s), "points"),
    (lambda f, s: norve.weld(s), "meshes"),
    (lambda f, s: f.model.tessellate_faces(f.box, s, 0.5), "faces"),
    (lambda f, s: f.model.offset_faces(f.box, s, 0.1), "faces"),
    (lambda f, s: f.model.shell(f.box, s, 0.1), "openings"),
    (lambda f, s: f.model.fillet(f.box, s, 0.1), "edges"),
    (lambda f, s: f.model.chamfer(f.box, s, 0.1), "edges"),
    (lambda f, s: norve.Loop.path((0, 0), s), "segments"),
    (lambda f, s: norve.Profile(norve.Loop.circle((0, 0), 1), s), "holes"),
    (lambda f, s: norve.stl_binary(s), "meshes"),
    (lambda f, s: norve.stl_ascii(s), "meshes"),
    (lambda f, s: norve.obj(s), "meshes"),
]


@pytest.mark.parametrize("call, param", LIST_PARAMETERS)
def test_a_sequence_too_long_to_hold_is_refused_naming_its_argument(call, param):
    f = made()
    before = f.model.to_native()
    text = f"argument '{param}': a sequence of {2 ** 62} items is too long"
    with pytest.raises(ValueError, match=re.escape(text)):
        call(f, _Claiming(2 ** 62))
    assert f.model.to_native() == before


# A length past what an index holds (CPython's own OverflowError for such a __len__) is a sequence
# too long all the same.
@pytest.mark.parametrize("call, param", LIST_PARAMETERS)
@pytest.mark.parametrize("size", [2 ** 63, 2 ** 100])
def test_a_length_no_index_holds_is_refused_as_too_long_naming_its_argument(call, param, size):
    f = made()
    before = f.model.to_native()
    text = f"argument '{param}': a sequence of more than {2 ** 63 - 1} items is too long"
    with pytest.raises(ValueError) as info:
        call(f, _Claiming(size))
    assert type(info.value) is ValueError and str(info.value) == text
    assert f.model.to_native() == before


# A sequence that holds fewer items than it claims raises its own error; the user's error, not the
# kernel's, it passes as raised, unless it is a TypeError, which is named for the argument.
@pytest.mark.parametrize("call, param", LIST_PARAMETERS)
@pytest.mark.parametrize("size", [2 ** 50, 1])
@pytest.mark.parametrize("error", [IndexError("past the items held"), RuntimeError("the sequence broke")])
def test_a_sequence_s_own_error_for_an_item_it_lacks_passes_unchanged(call, param, size, error):
    f = made()
    before = f.model.to_native()
    with pytest.raises(type(error)) as info:
        call(f, _Claiming(size, error=error))
    assert info.value is error
    assert f.model.to_native() == before


@pytest.mark.parametrize("call, param", LIST_PARAMETERS)
def test_a_sequence_s_own_type_error_for_an_item_is_named_for_its_argument(call, param):
    f = made()
    before = f.model.to_native()
    with pytest.raises(TypeError) as info:
        call(f, _Claiming(2 ** 50, error=TypeError("no such item")))
    assert str(info.value) == f"argument '{param}': no such item"
    assert f.model.to_native() == before


@pytest.mark.parametrize("call, claimed", [
    (lambda s: norve.Loop.polygon(s), _Claiming(4, [(0, 0), (1, 0), (1, 1)])),
    (lambda s: norve.Loop.polygon([(0, 0), s, (1, 1)]), _Claiming(2, [1.0])),
])
def test_the_sequence_s_own_error_after_the_items_it_holds_passes_unchanged(call, claimed):
    with pytest.raises(IndexError) as info:
        call(claimed)
    assert info.value is claimed.error
