"""The plane methods of `Model`, `split` and `section`: results, the plane's checks, refusals and signatures."""
import inspect
import json
import math

import pytest

import norve


@pytest.fixture
def model():
    return norve.Model()


def box(model, lo, hi):
    return model.primitive_box(lo, hi)[0]


def volume(model, body):
    return model.mass_properties(body).volume


def serials(model, other):
    return repr(other)[6:-1], repr(model)[6:-1]


def refusal(call):
    with pytest.raises(norve.OpDegenerateError) as info:
        call()
    return info.value


CUBE = ((0, 0, 0), (10, 10, 10))
SLAB = ((0, 0, 0), (10, 6, 4))
NOT_CROSSING = "the plane does not cross the body, so one side would be empty"


def test_split_returns_the_side_the_normal_points_to_first(model):
    body = box(model, *CUBE)
    count = len(model.bodies())
    positive, negative, record = model.split(body, (0, 0, 4), (0, 0, 1))
    assert isinstance(record, norve.Provenance)
    assert volume(model, positive) == pytest.approx(600, rel=1e-12)
    assert volume(model, negative) == pytest.approx(400, rel=1e-12)
    # The scratch solid that cut the body is freed again; the input stays.
    assert len(model.bodies()) == count + 2 and model.contains(body)
    for side, cap in [(positive, "Positive"), (negative, "Negative")]:
        caps = record.generated_from(norve.Role("split", "Cap", cap))
        assert caps and set(caps) <= set(model.faces(side)) | set(model.edges(side)) | set(model.vertices(side))
        assert any(f in caps for f in model.faces(side))


def native_after(call):
    """The model's bytes after `call(model, body)` on a fresh model holding the cube."""
    m = norve.Model()
    call(m, box(m, *CUBE))
    return m.to_native()


@pytest.mark.parametrize("name", ["split", "section"])
def test_only_the_directions_of_the_normal_and_x_matter(name):
    plain = native_after(lambda m, b: getattr(m, name)(b, (0, 0, 4), (0, 0, 1)))
    assert native_after(lambda m, b: getattr(m, name)(b, (0, 0, 4), (0, 0, 5))) == plain
    assert native_after(lambda m, b: getattr(m, name)(b, (0, 0, 4), (0, 0, 1), x=None)) == plain
    along_y = native_after(lambda m, b: getattr(m, name)(b, (0, 0, 4), (0, 0, 1), (0, 1, 0)))
    assert native_after(lambda m, b: getattr(m, name)(b, (0, 0, 4), (0, 0, 1), (0, 7, 2))) == along_y
    assert along_y != plain


@pytest.mark.parametrize("name", ["split", "section"])
@pytest.mark.parametrize("origin, normal, x", [
    ((1e300, 0, 4), (0, 0, 1), None),
    ((0, -1e300, 4), (0, 0, 3), None),
    ((-1e300, 1e300, 4), (0, 0, 1), (0, 1, 0)),
    ((3, -7, 4), (0, 0, 1), (0, 1, 0)),
])
def test_the_origin_only_fixes_the_plane(name, origin, normal, x):
    # However far along the plane the given origin lies, the result is the one through (0, 0, 4).
    near = native_after(lambda m, b: getattr(m, name)(b, (0, 0, 4), (0, 0, 1), x))
    assert native_after(lambda m, b: getattr(m, name)(b, origin, normal, x)) == near
    m = norve.Model()
    body = box(m, *CUBE)
    if name == "split":
        positive, negative, _ = m.split(body, origin, normal, x)
        assert (volume(m, positive), volume(m, negative)) == pytest.approx((600, 400), rel=1e-12)
    else:
        assert m.section(body, origin, normal, x).area == pytest.approx(100, rel=1e-12)


@pytest.mark.parametrize("name", ["split", "section"])
@pytest.mark.parametrize("origin, normal, x, reason", [
    ((0, 0, 4), (0, 0, 0), None, "plane normal must be positive, not 0"),
    ((0, 0, 4), (1e-200, 0, 0), None, "plane normal must be positive, not 0"),
    ((0, 0, 4), (0, 0, 1), (0, 0, -3), "the plane x's part across the normal must be positive, not 0"),
    ((0, 0, 4), (0, 0, 1), (0, 0, 0), "the plane x's part across the normal must be positive, not 0"),
    ((0, math.nan, 4), (0, 0, 1), None, "plane origin is not finite"),
    ((math.nan, 0, 4), (0, 0, 0), None, "plane origin is not finite"),
    ((0, 0, 4), (0, math.inf, 1), None, "plane normal is not finite"),
    ((0, 0, 4), (0, 0, 1), (1, math.nan, 0), "plane x is not finite"),
    # The origin is checked before the normal, the normal before x.
    ((0, 0, 4), (0, 0, 0), (1, math.nan, 0), "plane normal must be positive, not 0"),
    ((0, 0, math.inf), (0, 0, 1), (0, 0, 1), "plane origin is not finite"),
])
def test_a_bad_plane_is_refused_before_anything_runs(model, name, origin, normal, x, reason):
    body = box(model, *CUBE)
    before = model.to_native()
    e = refusal(lambda: getattr(model, name)(body, origin, normal, x, budget=0))
    assert str(e) == "degenerate result: " + reason
    assert (e.reason, e.entities) == (reason, [])
    assert model.to_native() == before


@pytest.mark.parametrize("name", ["split", "section"])
def test_the_plane_methods_check_the_body_then_the_plane(model, name):
    other = norve.Model()
    foreign = box(other, *CUBE)
    with pytest.raises(norve.ForeignHandleError) as info:
        getattr(model, name)(foreign, (0, 0, 4), (0, 0, 0))
    assert str(info.value) == "handle b0 belongs to model %s, not to model %s" % serials(model, other)
    own = box(model, *CUBE)
    for call, error, param in [
        (lambda: getattr(model, name)(model.faces(own)[0], (0, 0, 4), (0, 0, 1)), TypeError, "body"),
        (lambda: getattr(model, name)(foreign, (0, 0), (0, 0, 1)), ValueError, "origin"),
        (lambda: getattr(model, name)(own, (0, 0, 4), "abc"), TypeError, "normal"),
        (lambda: getattr(model, name)(foreign, (0, 0, 4), (0, 0, 1), 5), TypeError, "x"),
        (lambda: getattr(model, name)(foreign, (0, 0, 4), (0, 0, 0), budget=-1), OverflowError, "budget"),
    ]:
        with pytest.raises(error, match=f"argument '{param}'"):
            call()


def test_split_refuses_a_plane_that_misses_or_only_touches_the_body(model):
    body = box(model, *CUBE)
    before = model.to_native()
    for origin in [(0, 0, 12), (0, 0, 10), (0, 0, 0), (1e300, 0, 12), (0, -1e300, 10)]:
        e = refusal(lambda: model.split(body, origin, (0, 0, 1)))
        assert (e.reason, e.entities) == (NOT_CROSSING, [body])
        assert model.to_native() == before


def loose_bottom(tolerance):
    """A 10 x 10 x 10 box read back from its body stream with its bottom face, the face's edges and
    their vertices at `tolerance`."""
    source = norve.Model()
    body, _ = source.primitive_box((0, 0, 0), (10, 10, 10))
    stream = json.loads(source.write_body_json(body))
    entities = stream["model"]
    [bottom] = [f["value"] for f in entities["faces"]
                if entities["surfaces"][f["value"]["surface"]["index"]]["value"]["Plane"]["frame"]["origin"][2] == 0
                and entities["surfaces"][f["value"]["surface"]["index"]]["value"]["Plane"]["frame"]["z"][2] == -1]
    bottom["tolerance"] = tolerance
    for coedge in (c for loop in bottom["loops"] for c in loop["coedges"]):
        edge = entities["edges"][coedge["edge"]["index"]]["value"]
        edge["tolerance"] = tolerance
        for end in ("start", "end"):
            entities["vertices"][edge[end]["index"]]["value"]["tolerance"] = tolerance
    model = norve.Model()
    return model, model.read_body_json(json.dumps(stream)).body


@pytest.mark.parametrize("depth", [1e-4, 5e-4, 2e-3])
def test_a_loose_face_does_not_keep_a_plane_from_splitting_near_another(depth):
    # The bottom face is loose (1e-3); a plane just below the tight top face still splits.
    model, body = loose_bottom(1e-3)
    assert model.check(body, "full").ok
    positive, negative, _ = model.split(body, (0, 0, 10 - depth), (0, 0, 1))
    assert model.mass_properties(positive).volume == pytest.approx(100 * depth, rel=1e-6)
    assert model.mass_properties(negative).volume == pytest.approx(1000 - 100 * depth, rel=1e-9)


def test_section_of_a_slab(model):
    body = box(model, *SLAB)
    count = len(model.bodies())
    section = model.section(body, (0, 0, 1.5), (0, 0, 1))
    assert isinstance(section, norve.Section)
    assert section.area == pytest.approx(60, rel=1e-12)
    assert section.centroid == pytest.approx((5, 3, 1.5), rel=1e-12)
    assert repr(section) == "Section(area=%s)" % ("60" if section.area == 60 else repr(section.area))
    sheet = section.sheet
    assert sheet == section.sheet and sheet is not section.sheet
    assert len(model.faces(sheet)) == 1 and len(model.bodies()) == count + 1
    assert section.provenance == section.provenance and section.provenance is not section.provenance
    assert model.face_frame(model.faces(sheet)[0]).z == pytest.approx((0, 0, 1))
    # The solid is unchanged, and the sheet is not one.
    assert volume(model, body) == pytest.approx(240, rel=1e-12)
    before = model.to_native()
    e = refusal(lambda: model.section(sheet, (0, 0, 1.5), (1, 0, 0)))
    assert (e.reason, e.entities) == ("the body is not a solid", [sheet])
    assert model.to_native() == before


def test_the_section_class():
    model = norve.Model()
    cls = norve.Section
    assert cls.__module__ == "norve"
    assert cls.__doc__.startswith("What a plane cuts out of a solid, from `Model.section`.")
    with pytest.raises(TypeError):
        cls()
    for member, doc in [("sheet", "The sheet body of the section's faces."),
                        ("area", "The total area of the sheet's faces."),
                        ("centroid", "The area centroid of the sheet's faces, on the plane."),
                        ("provenance", "Where the sheet's entities lie on the solid.")]:
        assert getattr(cls, member).__doc__ == doc
    body = box(model, *SLAB)
    section = model.section(body, (0, 0, 1.5), (0, 0, 1))
    # Every section edge of the slab lies on one side face of the box.
    sides = [f for f in model.faces(body) if abs(model.face_frame(f).z[2]) < 0.5]
    generated = dict(section.provenance.generated)
    from_sides = [generated[f] for f in sides]
    assert all(len(edges) == 1 for edges in from_sides)
    assert sorted(e.index for [e] in from_sides) == sorted(e.index for e in model.edges(section.sheet))
    # The section keeps its model alive after the caller drops it.
    del model
    assert len(section.sheet.model.faces(section.sheet)) == 1


@pytest.mark.parametrize("height", [9, 4, 0, -1])
def test_a_plane_that_cuts_nothing_gives_none_and_leaves_the_model(model, height):
    body = box(model, *SLAB)
    before = model.to_native()
    assert model.section(body, (0, 0, height), (0, 0, 1)) is None
    assert model.to_native() == before


PLANE_SIGNATURES = {
    "split": ("`body` cut by the plane through `origin` with the given `normal` into\n"
              "the solid on each side: `(positive, negative, record)`, `positive`\n"
              "the one the normal points to.",
              "Returns `(positive, negative, record)`: the new `Body` on the normal's side, the new `Body` "
              "on the other side and the operation's `Provenance`."),
    "section": ("What the plane through `origin` with the given `normal` cuts out of\n"
                "the solid `body`, without changing it: a `Section`, or `None` when the\n"
                "plane misses the body or only touches it (along a face, an edge or a\n"
                "point).",
                "Returns a `Section`, or `None` when the plane cuts nothing out of the body."),
}


@pytest.mark.parametrize("name", sorted(PLANE_SIGNATURES))
def test_plane_method_signatures_and_docstrings(model, name):
    first, last = PLANE_SIGNATURES[name]
    assert str(inspect.signature(getattr(model, name))) == \
        "(body, origin, normal, x=None, *, cancel=None, budget=None)"
    doc = getattr(norve.Model, name).__doc__
    assert doc.startswith(first + "\n\n") and doc.endswith(last)
