import inspect
import math
import re

import pytest

import norve
from norve import Role

BOX = ((0, 0, 0), (1, 2, 3))


@pytest.fixture
def model():
    return norve.Model()


def slots(model, keep):
    """Slots a retain of `keep` frees: 0 exactly when nothing but `keep` was ever added."""
    return model.retain(keep)


@pytest.mark.parametrize("args, message", [
    (((0, 0, 0), (1, 0, 1)), "y extent must be positive, not 0"),
    (((0, 0, 0), (-1, 1, 1)), "x extent must be positive, not -1"),
    (((0, 0, 0), (1, 1, -0.5)), "z extent must be positive, not -0.5"),
    (((math.nan, 0, 0), (1, 1, 1)), "min is not finite"),
    (((0, 0, 0), (1, math.inf, 1)), "max is not finite"),
    (((-1e308, 0, 0), (1e308, 1, 1)), "x extent is not finite"),
])
def test_box_refuses_bad_corners(model, args, message):
    with pytest.raises(norve.OpDegenerateError) as info:
        model.primitive_box(*args)
    e = info.value
    assert str(e) == "degenerate result: " + message
    assert e.args == (str(e),) and e.reason == message and e.entities == []
    assert slots(model, []) == 0


def test_box_result(model):
    body, record = model.primitive_box(*BOX)
    assert isinstance(body, norve.Body) and isinstance(record, norve.Provenance)
    assert body.model == model and not body.reversed
    assert [len(model.shells(body)), len(model.faces(body)), len(model.edges(body)),
            len(model.vertices(body))] == [1, 6, 12, 8]
    assert record.generated_from(Role("box", "Shell")) == model.shells(body)


def test_points_accept_any_sequence_of_numbers(model):
    model.primitive_box([0, 0, 0], (1, 2.5, 3))
    with pytest.raises(ValueError, match="argument 'max'"):
        model.primitive_box((0, 0, 0), (1, 2))
    for bad in ["abc", 3, None]:
        with pytest.raises(TypeError, match="argument 'min'"):
            model.primitive_box(bad, (1, 1, 1))


def test_budget_and_token_stop_before_the_first_step(model):
    with pytest.raises(norve.Interrupted) as info:
        model.primitive_box(*BOX, budget=0)
    assert (info.value.by, info.value.steps) == ("budget", 0)
    assert str(info.value) == "interrupted: the budget of 0 steps is spent"
    assert isinstance(info.value, InterruptedError)
    token = norve.Cancel()
    token.set()
    with pytest.raises(norve.Interrupted) as info:
        model.primitive_box(*BOX, cancel=token)
    assert (info.value.by, info.value.steps) == ("poll", 0)
    assert str(info.value) == "interrupted by the caller's poll after 0 steps"
    # The kernel's own checks come before its first step.
    with pytest.raises(norve.OpDegenerateError):
        model.primitive_box((math.nan, 0, 0), (1, 1, 1), budget=0)
    assert slots(model, []) == 0
    model.primitive_box(*BOX, budget=1, cancel=None)


@pytest.mark.parametrize("kwargs, exc", [
    ({"budget": -1}, OverflowError), ({"budget": 2**64}, OverflowError), ({"budget": 1.5}, TypeError),
    ({"cancel": object()}, TypeError), ({"cancel": 1}, TypeError),
])
def test_limits_are_converted(model, kwargs, exc):
    with pytest.raises(exc):
        model.primitive_box(*BOX, **kwargs)


def test_cylinder(model):
    body, record = model.primitive_cylinder((1, 2, 3), (0, 0, 5), 1.5, 2)
    assert [len(model.faces(body)), len(model.edges(body)), len(model.vertices(body))] == [3, 3, 2]
    assert record.generated_from(Role("cylinder", "Body")) == [body]
    [wall] = record.generated_from(Role("cylinder", "Wall"))
    [seam] = record.generated_from(Role("cylinder", "Seam"))
    assert record.origins(wall) == [("generated", Role("cylinder", "Wall"))]
    assert model.faces_of(body, seam) == [wall]  # a seam's face is listed once
    assert model.edges(body).count(seam) == 1
    assert model.edges_of(wall).count(seam) == 1


@pytest.mark.parametrize("args, message", [
    (((math.nan, 0, 0), (0, 0, 1), 1, 1), "axis origin is not finite"),
    (((0, 0, 0), (0, math.inf, 1), 1, 1), "axis direction is not finite"),
    (((0, 0, 0), (0, 0, 0), 1, 1), "axis direction must be positive, not 0"),
    (((0, 0, 0), (1e-170, 0, 0), 1, 1), "axis direction must be positive, not 0"),
    (((0, 0, 0), (0, 0, 1), 0, 1), "radius must be positive, not 0"),
    (((0, 0, 0), (0, 0, 1), 1, -2), "height must be positive, not -2"),
    (((0, 0, 0), (0, 0, 1), math.nan, 1), "radius is not finite"),
])
def test_cylinder_refusals(model, args, message):
    with pytest.raises(norve.OpDegenerateError) as info:
        model.primitive_cylinder(*args)
    assert str(info.value) == "degenerate result: " + message and info.value.entities == []
    assert slots(model, []) == 0


def test_cylinder_axis_length_does_not_matter(model):
    for axis in [(0, 0, 1), (0, 0, 5), (0, 0, 1e-150), (0, 0, 1e300)]:
        body, _ = model.primitive_cylinder((0, 0, 0), axis, 1, 2)
        assert len(model.faces(body)) == 3


def test_mirror_and_transform_copy_the_body(model):
    body, _ = model.primitive_box(*BOX)
    for copy, record in [model.mirror(body, (0, 0, 0), (1, 0, 0)), model.transform(body, (10, 0, 0)),
                         model.transform(body), model.transform(body, axis=(1e200, 0, 0), angle=1.0)]:
        assert copy != body and model.contains(body)
        assert record.modified_from(body) == [copy]
        assert len(model.faces(copy)) == 6 and len(model.edges(copy)) == 12
        assert {f for f in model.faces(copy)} == {p for f in model.faces(body) for p in record.modified_from(f)}


@pytest.mark.parametrize("call, message", [
    (lambda m, b: m.transform(b, axis=(0, 0, 0)), "rotation axis must be positive, not 0"),
    (lambda m, b: m.transform(b, axis=(0, 0, 1e-200), angle=1), "rotation axis must be positive, not 0"),
    (lambda m, b: m.transform(b, (math.nan, 0, 0)), "translation is not finite"),
    (lambda m, b: m.transform(b, axis=(0, math.inf, 0)), "rotation axis is not finite"),
    (lambda m, b: m.transform(b, angle=math.inf), "angle is not finite"),
    (lambda m, b: m.mirror(b, (0, math.nan, 0), (1, 0, 0)), "mirror origin is not finite"),
    (lambda m, b: m.mirror(b, (0, 0, 0), (1, 0, -math.inf)), "mirror normal is not finite"),
    (lambda m, b: m.mirror(b, (0, 0, 0), (0, 0, 0)), "mirror normal must be positive, not 0"),
])
def test_moved_copy_refusals(model, call, message):
    body, _ = model.primitive_box(*BOX)
    with pytest.raises(norve.OpDegenerateError) as info:
        call(model, body)
    assert str(info.value) == "degenerate result: " + message and info.value.entities == []
    assert slots(model, [body]) == 0


def test_explicit_none_selects_no_default(model):
    body, _ = model.primitive_box(*BOX)
    for kwargs, param in [({"translation": None}, "translation"), ({"axis": None}, "axis"),
                          ({"angle": None}, "angle")]:
        with pytest.raises(TypeError, match=f"argument '{param}'"):
            model.transform(body, **kwargs)
    with pytest.raises(TypeError):
        model.transform(body, (0, 0, 0), (0, 0, 1))  # `axis` is keyword-only


def test_the_model_check_comes_before_the_vector_checks(model):
    other = norve.Model()
    foreign, _ = other.primitive_box(*BOX)
    serials = repr(other)[6:-1], repr(model)[6:-1]
    for call in [lambda: model.mirror(foreign, (math.nan, 0, 0), (1, 0, 0)),
                 lambda: model.transform(foreign, (math.nan, 0, 0))]:
        with pytest.raises(norve.ForeignHandleError) as info:
            call()
        assert str(info.value) == "handle b0 belongs to model %s, not to model %s" % serials
    own, _ = model.primitive_box(*BOX)
    for wrong in [model.faces(own)[0], object()]:
        with pytest.raises(TypeError, match="argument 'body'"):
            model.mirror(wrong, (0, 0, 0), (1, 0, 0))


def test_a_freed_body_is_stale(model):
    body, _ = model.primitive_box(*BOX)
    keep, _ = model.primitive_box(*BOX)
    model.retain([keep])
    for call in [lambda: model.transform(body), lambda: model.mirror(body, (0, 0, 0), (0, 0, 1))]:
        with pytest.raises(norve.StaleHandleError) as info:
            call()
        assert str(info.value) == "b0 does not resolve in this model"
        assert info.value.entity == body and isinstance(info.value.entity, norve.Body)
        assert model.contains(info.value.entity) is False


def test_moved_copies_honour_the_limits(model):
    body, _ = model.primitive_box(*BOX)
    for budget, steps in [(0, 0), (3, 3)]:
        with pytest.raises(norve.Interrupted) as info:
            model.transform(body, (1, 0, 0), budget=budget)
        assert (info.value.by, info.value.steps) == ("budget", steps)
    model.transform(body, budget=6)
    assert slots(model, [body]) > 0


SIGNATURES = {
    "primitive_box": ("(min, max, *, cancel=None, budget=None)",
                      "A box with corners `min` and `max`, every face, edge and vertex\n"
                      "named by a `Role` in the returned `Provenance`."),
    "primitive_cylinder": ("(origin, axis, radius, height, *, cancel=None, budget=None)",
                           "A cylinder whose bottom cap is centred on `origin`, rising `height`\n"
                           "along `axis` with the given `radius`."),
    "extrude": ("(profile, direction, length, *, cancel=None, budget=None)",
                "The solid `profile` sweeps along `direction` for `length`: caps from\n"
                "the profile's face and a side face for each of its segments, every\n"
                "entity named by the part of the sketch it came from\n"
                "(`Role(\"extrude\", \"Side\", loop, segment)`)."),
    "revolve": ("(profile, origin, axis, angle, *, cancel=None, budget=None)",
                "The solid `profile` sweeps turning by `angle` radians (a full turn\n"
                "is `2π`) about the line through `origin` along `axis`; the axis must\n"
                "lie in the profile's plane."),
    "mirror": ("(body, origin, normal, *, cancel=None, budget=None)",
               "A copy of `body` reflected in the plane through `origin` with the\n"
               "given `normal`; its faces face outward again."),
    "transform": ("(body, translation=Ellipsis, *, axis=Ellipsis, angle=0.0, cancel=None, budget=None)",
                  "A copy of `body` turned by `angle` radians about the line through\n"
                  "the origin along `axis`, then moved by `translation`."),
}


@pytest.mark.parametrize("name", sorted(SIGNATURES))
def test_construction_signatures_and_docstrings(model, name):
    signature, first = SIGNATURES[name]
    assert str(inspect.signature(getattr(model, name))) == signature
    assert str(inspect.signature(getattr(norve.Model, name))) == "(self, /, " + signature[1:]
    assert getattr(norve.Model, name).__doc__.startswith(first)
