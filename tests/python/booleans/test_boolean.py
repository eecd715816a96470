"""The boolean methods of `Model`: results, refusals, argument checks, and the limits of a run."""
import inspect
import json
import math
import threading
import time

import pytest

import norve

FEWER = "the boolean has no tool, or fewer than two bodies, to combine"
TWICE = "a body is an operand of the boolean twice"


@pytest.fixture
def model():
    return norve.Model()


def box(model, lo, hi):
    return model.primitive_box(lo, hi)[0]


def volume(model, body):
    return model.mass_properties(body).volume


def serials(model, other):
    return repr(other)[6:-1], repr(model)[6:-1]


@pytest.mark.parametrize("method, expected", [("fuse", 12.0), ("common", 4.0), ("cut", 4.0)])
def test_two_overlapping_boxes(model, method, expected):
    a = box(model, (0, 0, 0), (2, 2, 2))
    b = box(model, (1, 0, 0), (3, 2, 2))
    result, record = getattr(model, method)(a, b)
    assert isinstance(result, norve.Body) and isinstance(record, norve.Provenance)
    assert result.model == model and not result.reversed
    assert volume(model, result) == pytest.approx(expected, rel=1e-12)
    assert model.check(result).ok
    # The operands stay in the model, their handles valid.
    assert model.contains(a) and model.contains(b)
    assert record.modified_from(a) == [result]


def test_a_cylinder_through_a_box(model):
    target = box(model, (0, 0, 0), (10, 10, 10))
    tool, _ = model.primitive_cylinder((5, 5, -1), (0, 0, 1), 2, 12)
    result, record = model.cut(target, tool)
    assert volume(model, result) == pytest.approx(1000 - 40 * math.pi, rel=1e-9)
    assert record.generated != []
    assert record.is_deleted(tool)
    # Handles compare without their orientation; the record names entities forward, the walk as used.
    assert all(f in record.deleted for f in model.faces(tool))


def test_cut_many_equals_successive_cuts_and_names_each_tool(model):
    plate = box(model, (0, 0, 0), (40, 30, 10))
    tools = [model.primitive_cylinder((x, 15, -1), (0, 0, 1), 3, 12)[0] for x in (10, 20, 30)]
    result, record = model.cut_many(plate, tools)
    assert volume(model, result) == pytest.approx(12000 - 270 * math.pi, rel=1e-9)
    one_by_one = plate
    for tool in tools:
        one_by_one, _ = model.cut(one_by_one, tool)
    assert volume(model, one_by_one) == pytest.approx(volume(model, result), rel=1e-12)
    assert len(model.faces(one_by_one)) == len(model.faces(result))
    for tool in tools:
        assert record.is_deleted(tool) and record.is_deleted(model.shells(tool)[0])
        # The hole's wall is generated from the tool's side.
        assert any(record.generated_from(f) for f in model.faces(tool))
    assert record.modified_from(plate) == [result]


def test_fuse_many_takes_a_list_or_a_tuple(model):
    bodies = [box(model, (i, 0, 0), (i + 2, 1, 1)) for i in range(3)]
    for given in (bodies, tuple(bodies)):
        result, record = model.fuse_many(given)
        assert volume(model, result) == pytest.approx(4.0, rel=1e-12)
        assert all(record.modified_from(b) == [result] for b in bodies)


def refusal(call):
    with pytest.raises(norve.OpDegenerateError) as info:
        call()
    return info.value


def test_too_few_operands_and_repeated_ones_are_refused(model):
    a = box(model, (0, 0, 0), (2, 2, 2))
    t = box(model, (1, 1, 1), (3, 3, 3))
    before = model.to_native()
    cases = [
        (lambda: model.fuse_many([]), FEWER, []),
        (lambda: model.fuse_many([a]), FEWER, [a]),
        (lambda: model.cut_many(t, []), FEWER, [t]),
        (lambda: model.cut_many(t, [t]), TWICE, [t]),
        (lambda: model.fuse(a, a), TWICE, [a]),
        (lambda: model.cut(a, a), TWICE, [a]),
        (lambda: model.common(a, a), TWICE, [a]),
        (lambda: model.fuse_many([a, t, a]), TWICE, [a]),
    ]
    for call, reason, entities in cases:
        e = refusal(call)
        assert str(e).startswith("degenerate result: " + reason)
        assert (e.reason, e.entities) == (reason, entities)
        assert model.to_native() == before


def test_nothing_left_is_a_degenerate_result(model):
    a = box(model, (0, 0, 0), (1, 1, 1))
    far = box(model, (5, 5, 5), (6, 6, 6))
    around = box(model, (-1, -1, -1), (2, 2, 2))
    before = model.to_native()
    for call in [lambda: model.common(a, far), lambda: model.cut(a, around)]:
        with pytest.raises(norve.OpDegenerateError):
            call()
        assert model.to_native() == before


def test_arguments_are_converted_before_any_handle_is_checked(model):
    other = norve.Model()
    a = box(model, (0, 0, 0), (2, 2, 2))
    b = box(model, (1, 1, 1), (3, 3, 3))
    foreign = box(other, (0, 0, 0), (1, 1, 1))
    face = model.faces(a)[0]
    for call, error, name in [
        (lambda: model.fuse(a, face), TypeError, "b"),
        (lambda: model.fuse(foreign, face), TypeError, "b"),
        (lambda: model.cut(object(), b), TypeError, "target"),
        (lambda: model.cut(foreign, b, budget=-1), OverflowError, "budget"),
        (lambda: model.common(a, foreign, cancel=object()), TypeError, "cancel"),
        (lambda: model.cut_many(a, "ab"), TypeError, "tools"),
        (lambda: model.cut_many(a, [b, face]), TypeError, "tools"),
        (lambda: model.fuse_many(iter([a, b])), TypeError, "bodies"),
        (lambda: model.fuse_many([a, b], budget=1.5), TypeError, "budget"),
    ]:
        with pytest.raises(error, match=f"argument '{name}'"):
            call()
    with pytest.raises(TypeError, match="b"):
        model.fuse(a)
    with pytest.raises(TypeError):
        model.fuse(a, b, None)  # `cancel` is keyword-only


def test_the_first_foreign_handle_in_parameter_order_is_raised(model):
    other = norve.Model()
    own = [box(model, (i, 0, 0), (i + 2, 1, 1)) for i in range(2)]
    alien = [box(other, (i, 0, 0), (i + 2, 1, 1)) for i in range(3)]
    before = model.to_native()
    text = "handle b{} belongs to model %s, not to model %s" % serials(model, other)
    for call, index in [
        (lambda: model.fuse(own[0], alien[1]), 1),
        (lambda: model.cut(alien[2], alien[1]), 2),
        (lambda: model.common(alien[1], own[0]), 1),
        (lambda: model.cut_many(alien[0], [alien[1]]), 0),
        (lambda: model.cut_many(own[0], [own[1], alien[2], alien[1]]), 2),
        (lambda: model.fuse_many([own[0], alien[1], alien[0]]), 1),
    ]:
        with pytest.raises(norve.ForeignHandleError) as info:
            call()
        assert str(info.value) == text.format(index)
    assert model.to_native() == before


def test_a_freed_operand_is_stale(model):
    a = box(model, (0, 0, 0), (2, 2, 2))
    b = box(model, (1, 1, 1), (3, 3, 3))
    model.retain([b])
    before = model.to_native()
    with pytest.raises(norve.StaleHandleError):
        model.fuse(a, b)
    assert model.to_native() == before


SIGNATURES = {
    "cut": ("(target, tool, *, cancel=None, budget=None)", "`target` with `tool` removed."),
    "fuse": ("(a, b, *, cancel=None, budget=None)", "The union of `a` and `b`."),
    "common": ("(a, b, *, cancel=None, budget=None)", "The intersection of `a` and `b`."),
    "cut_many": ("(target, tools, *, cancel=None, budget=None)",
                 "`target` with every body of `tools` removed, in one decomposition: the\n"
                 "result of cutting them one after another, made by one pass over all of\n"
                 "them, with one provenance record that names each tool."),
    "fuse_many": ("(bodies, *, cancel=None, budget=None)",
                  "The union of every body of `bodies`, in one decomposition: the result\n"
                  "of fusing them one after another, with one provenance record that\n"
                  "names each."),
}


@pytest.mark.parametrize("name", sorted(SIGNATURES))
def test_boolean_signatures_and_docstrings(model, name):
    signature, first = SIGNATURES[name]
    assert str(inspect.signature(getattr(model, name))) == signature
    assert str(inspect.signature(getattr(norve.Model, name))) == "(self, /, " + signature[1:]
    doc = getattr(norve.Model, name).__doc__
    assert doc.startswith(first + "\n\n")
    assert doc.endswith("Returns `(body, record)`: the new `Body` and the operation's `Provenance`.")


# Each boolean on fresh operands of its own model: the call with the limits given.
def two_boxes(method):
    def make(model):
        a = box(model, (0, 0, 0), (2, 2, 2))
        b = box(model, (1, 1, 1), (3, 3, 3))
        return lambda **limits: getattr(model, method)(a, b, **limits)
    return make


def cut_many_boxes(model):
    t = box(model, (0, 0, 0), (4, 4, 2))
    tools = [box(model, (x, 1, 1), (x + 1, 3, 3)) for x in (0.5, 2.5)]
    return lambda **limits: model.cut_many(t, tools, **limits)


def fuse_many_boxes(model):
    bodies = [box(model, (i, i, 0), (i + 2, i + 2, 2)) for i in range(3)]
    return lambda **limits: model.fuse_many(bodies, **limits)


def plane_run(method):
    def make(model):
        body = box(model, (0, 0, 0), (10, 10, 10))
        return lambda **limits: getattr(model, method)(body, (0, 0, 4), (0, 0, 1), **limits)
    return make


RUNS = {"fuse": two_boxes("fuse"), "common": two_boxes("common"), "cut": two_boxes("cut"),
        "cut_many": cut_many_boxes, "fuse_many": fuse_many_boxes,
        "split": plane_run("split"), "section": plane_run("section")}


def steps_to_finish(call):
    """The smallest budget with which `call` succeeds: doubled until it does, then bisected."""
    low, high = 0, 1
    while True:
        try:
            call(budget=high)
            break
        except norve.Interrupted:
            low, high = high, high * 2
    while high - low > 1:
        middle = (low + high) // 2
        try:
            call(budget=middle)
            high = middle
        except norve.Interrupted:
            low = middle
    return high


@pytest.mark.parametrize("name", sorted(RUNS))
def test_a_budget_stops_each_boolean_part_way_and_leaves_the_model_as_it_was(name):
    steps = steps_to_finish(RUNS[name](norve.Model()))
    assert steps > 8
    model = norve.Model()
    call = RUNS[name](model)
    before = model.to_native()
    for budget in sorted({0, 1, steps // 4, steps // 2, 3 * steps // 4, steps - 1}):
        with pytest.raises(norve.Interrupted) as info:
            call(budget=budget)
        assert (info.value.by, info.value.steps) == ("budget", budget)
        assert model.to_native() == before, f"budget {budget} of {steps}"
    assert call(budget=steps) is not None
    assert model.to_native() != before


@pytest.mark.parametrize("name", sorted(RUNS))
def test_a_set_token_refuses_each_boolean_until_reset(name, model):
    call = RUNS[name](model)
    token = norve.Cancel()
    token.set()
    before = model.to_native()
    with pytest.raises(norve.Interrupted) as info:
        call(cancel=token)
    assert (info.value.by, info.value.steps) == ("poll", 0)
    assert model.to_native() == before
    token.reset()
    assert call(cancel=token) is not None
    assert model.to_native() != before


def plate_and_holes(model):
    plate = box(model, (0, 0, 0), (40, 30, 10))
    tools = [model.primitive_cylinder((x, y, -1), (0, 0, 1), 1, 12)[0] for x in range(5, 40, 6) for y in (8, 22)]
    return plate, tools


THREAD_RUNS = {
    "cut_many": lambda m, plate, tools, token: m.cut_many(plate, tools, cancel=token),
    "cut": lambda m, plate, tools, token: m.cut(plate, tools[0], cancel=token),
    "split": lambda m, plate, tools, token: m.split(plate, (0, 0, 4), (1, 1, 1), cancel=token),
}


@pytest.mark.parametrize("name", sorted(THREAD_RUNS))
def test_a_token_set_from_another_thread_stops_a_running_boolean(name):
    model = norve.Model()
    plate, tools = plate_and_holes(model)
    before = model.to_native()
    for delay in (0.05, 0.01, 0.002, 0.0005, 0.0001, 0.0):
        token = norve.Cancel()
        timer = threading.Timer(delay, token.set)
        began = time.perf_counter()
        timer.start()
        try:
            THREAD_RUNS[name](model, plate, tools, token)
        except norve.Interrupted as e:
            assert e.by == "poll"
            assert model.to_native() == before
            return
        finally:
            timer.cancel()
            timer.join()
        # Finished before the token was set: the model holds the result; start again from the same state.
        assert time.perf_counter() - began < 10
        model = norve.Model.from_native(before)
        plate, *tools = model.bodies()
    pytest.skip("the boolean always finished before the token was set")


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
