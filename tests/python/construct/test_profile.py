import math
import re

import pytest

import norve
from norve import Loop, Profile, Segment


def rectangle(w, h):
    return Loop.polygon([(0, 0), (w, 0), (w, h), (0, h)])


@pytest.fixture
def model():
    return norve.Model()


def test_segments_keep_their_kind_and_end():
    via = (0.7071067811865476, 0.2928932188134524)
    assert Segment.arc(to=(1, 1), via=via) == Segment.arc((1, 1), via)
    assert Segment.line((1, 2)).end == (1.0, 2.0)
    assert type(Segment.line((1, 2)).end[0]) is float
    assert Segment.arc((3, 4), (5, 6)).end == (3.0, 4.0)
    assert Segment.ellipse_arc((7, 8), (9, 10), (1, 0), 1, True).end == (7.0, 8.0)
    assert Segment.line((1, 1)) != Segment.arc((1, 1), (1, 1))
    assert Segment.ellipse_arc((1, 0), (0, 0), (1, 0), 1, True) != Segment.ellipse_arc((1, 0), (0, 0), (1, 0), 1, False)


@pytest.mark.parametrize("value, text", [
    (Segment.line((1, 2)), "Segment(LineTo([1.0, 2.0]))"),
    (Segment.arc((0, 0), (2, 1)), "Segment(ArcTo { to: [0.0, 0.0], via: [2.0, 1.0] })"),
    (Segment.ellipse_arc((-0.5, 1e-5), (0, 0), (1e16, 0), 2, False),
     "Segment(EllipseTo { to: [-0.5, 1e-5], center: [0.0, 0.0], major: [[1e16, 0.0]], minor_radius: 2.0, ccw: false })"),
    (Loop.circle((0, 0), 2), "Loop(Circle { center: [0.0, 0.0], radius: 2.0 })"),
    (Loop.ellipse((0, 0), (3, 0), 1), "Loop(Ellipse { center: [0.0, 0.0], major: [[3.0, 0.0]], minor_radius: 1.0 })"),
    (Loop.polygon([(0, 0), (1, 0), (0, 1)]),
     "Loop(Path { start: [0.0, 0.0], segments: [LineTo([1.0, 0.0]), LineTo([0.0, 1.0]), LineTo([0.0, 0.0])] })"),
    (Loop.path((float("nan"), float("-inf")), []), "Loop(Path { start: [NaN, -inf], segments: [] })"),
    (Profile(Loop.circle((0, 0), 2), [Loop.circle((0, 0), 1)]),
     "Profile(outer=Circle { center: [0.0, 0.0], radius: 2.0 }, holes=1)"),
])
def test_reprs_show_the_kernel_values(value, text):
    assert repr(value) == text


def test_polygon_closes_back_to_its_first_point():
    assert Loop.polygon([(0, 0), (1, 0)]) == Loop.path((0, 0), [Segment.line((1, 0)), Segment.line((0, 0))])
    assert Loop.polygon([(2, 3)]) == Loop.path((2, 3), [Segment.line((2, 3))])
    assert Loop.polygon([]) == Loop.path((0, 0), [Segment.line((0, 0))])


def test_equality_is_exact_and_by_value():
    nan = float("nan")
    assert Segment.line((nan, 0)) != Segment.line((nan, 0))
    assert not (Segment.line((nan, 0)) == Segment.line((nan, 0)))
    assert Segment.line((-0.0, 0)) == Segment.line((0.0, 0))
    assert Loop.circle((0, 0), 2) != Loop.polygon([(0, 0), (4, 0), (4, 4), (0, 4)])
    assert Loop.path((0, 0), [Segment.line((1, 0))]) != Loop.path((0, 0), [Segment.line((1, 0)), Segment.line((0, 0))])
    outer = rectangle(10, 6)
    assert Profile(outer) == Profile(rectangle(10, 6), [])
    assert Profile(outer) != Profile(outer, [Loop.circle((5, 3), 1)])
    assert Profile(outer) != Profile(outer, origin=(0, 0, 1))
    assert Profile(outer) == Profile(outer, normal=(0, 0, 7), x_axis=(2, 0, 3))
    assert Profile(outer) != Profile(outer, x_axis=(0, 1, 0))
    assert (Segment.line((0, 0)) == 5) is False
    assert Segment.line((0, 0)) != "LineTo"


@pytest.mark.parametrize("value", [Segment.line((0, 0)), Loop.circle((0, 0), 1), Profile(Loop.circle((0, 0), 1))])
def test_values_are_unhashable_unordered_and_frozen(value):
    with pytest.raises(TypeError):
        hash(value)
    with pytest.raises(TypeError):
        value < value
    with pytest.raises(AttributeError):
        value.anything = 1
    cls = type(value)
    assert cls.__module__ == "norve"
    with pytest.raises(TypeError):
        class Derived(cls):
            pass


def test_only_profile_has_a_constructor():
    with pytest.raises(TypeError):
        Segment()
    with pytest.raises(TypeError):
        Loop()


def test_loops_copy_their_segments_and_profiles_hand_out_copies():
    segments = [Segment.line((1, 0)), Segment.line((0, 0))]
    loop = Loop.path((0, 0), segments)
    segments.append(Segment.line((5, 5)))
    assert loop == Loop.path((0, 0), [Segment.line((1, 0)), Segment.line((0, 0))])
    holes = [Loop.circle((5, 3), 1)]
    p = Profile(rectangle(10, 6), holes)
    holes.clear()
    assert p.holes == [Loop.circle((5, 3), 1)]
    assert type(p.holes) is list
    assert p.outer == rectangle(10, 6)
    assert p.outer is not p.outer


@pytest.mark.parametrize("make, error", [
    (lambda: Segment.line((1, 2, 3)), ValueError),
    (lambda: Segment.line(5), TypeError),
    (lambda: Segment.line(("a", 0)), TypeError),
    (lambda: Segment.arc((0, 0), None), TypeError),
    (lambda: Segment.ellipse_arc((0, 0), (0, 0), (1, 0), 1, 1), TypeError),
    (lambda: Segment.ellipse_arc((0, 0), (0, 0), (1, 0), "1", True), TypeError),
    (lambda: Loop.circle((0, 0), None), TypeError),
    (lambda: Loop.path((0, 0), "ab"), TypeError),
    (lambda: Loop.path((0, 0), [Loop.circle((0, 0), 1)]), TypeError),
    (lambda: Loop.polygon("ab"), TypeError),
    (lambda: Loop.polygon([(0, 0), (1, 2, 3)]), ValueError),
    (lambda: Profile(Segment.line((0, 0))), TypeError),
    (lambda: Profile(Loop.circle((0, 0), 1), holes="ab"), TypeError),
    (lambda: Profile(Loop.circle((0, 0), 1), (0, 0, 1)), TypeError),
    (lambda: Profile(Loop.circle((0, 0), 1), None), TypeError),
    (lambda: Profile(Loop.circle((0, 0), 1), origin=None), TypeError),
    (lambda: Profile(Loop.circle((0, 0), 1), normal=(0, 1)), ValueError),
])
def test_arguments_are_converted_or_refused(make, error):
    with pytest.raises(error):
        make()


def test_type_errors_name_the_parameter():
    with pytest.raises(TypeError, match="'via'"):
        Segment.arc((0, 0), 3)
    with pytest.raises(TypeError, match="'holes'"):
        Profile(Loop.circle((0, 0), 1), "ab")
    with pytest.raises(TypeError, match="'ccw'"):
        Segment.ellipse_arc((0, 0), (0, 0), (1, 0), 1, None)


def test_default_plane_is_the_xy_plane():
    loop = Loop.circle((0, 0), 1)
    assert Profile(loop) == Profile(loop, [], origin=(0, 0, 0), normal=(0, 0, 1), x_axis=(1, 0, 0))


@pytest.mark.parametrize("kwargs, reason", [
    ({"normal": (0, 0, 0)}, "profile plane normal must be positive, not 0"),
    ({"x_axis": (0, 0, 5)}, "profile x axis component across the normal must be positive, not 0"),
    ({"x_axis": (0, 0, 0)}, "profile x axis component across the normal must be positive, not 0"),
    ({"origin": (float("inf"), 0, 0)}, "profile plane is not finite"),
    ({"normal": (0, float("nan"), 1)}, "profile plane is not finite"),
])
def test_a_degenerate_plane_is_refused(kwargs, reason):
    with pytest.raises(norve.OpDegenerateError) as info:
        Profile(Loop.circle((0, 0), 1), **kwargs)
    assert str(info.value) == "degenerate result: " + reason
    assert info.value.entities == []
    assert info.value.reason == reason


@pytest.mark.parametrize("profile, area, centroid", [
    (Profile(rectangle(10, 6), [Loop.circle((5, 3), 1)]), 60 - math.pi, (5, 3)),
    (Profile(Loop.polygon([(0, 0), (0, 6), (10, 6), (10, 0)]), [Loop.circle((5, 3), 1)]), 60 - math.pi, (5, 3)),
    (Profile(Loop.path((0, 0), [Segment.line((2, 0)), Segment.arc((0, 0), (1, 1))])), math.pi / 2, (1, 4 / (3 * math.pi))),
    (Profile(Loop.path((3, 0), [Segment.ellipse_arc((0, 1), (0, 0), (3, 0), 1, True), Segment.line((0, 0)),
                                Segment.line((3, 0))])), 3 * math.pi / 4, (4 / math.pi, 4 / (3 * math.pi))),
    # The centroid is in the profile's own (u, v), whatever the plane.
    (Profile(Loop.ellipse((1, 2), (2, 2), 1), origin=(5, 5, 5), normal=(1, 1, 0)), math.pi * math.sqrt(8), (1, 2)),
])
def test_area_and_centroid(model, profile, area, centroid):
    a, (u, v) = profile.area_and_centroid(model)
    assert a == pytest.approx(area, abs=1e-9)
    assert (u, v) == pytest.approx(centroid, abs=1e-9)


@pytest.mark.parametrize("profile, detail", [
    (Profile(Loop.polygon([])), "loop 0 has fewer than two segments"),
    (Profile(Loop.path((0, 0), [Segment.line((1, 0)), Segment.line((1, 1)), Segment.line((0, 0.01))])),
     "loop 0 is not closed: its last segment ends 0.01 from its start"),
    (Profile(Loop.polygon([(0, 0), (1, 0), (0.5, 1e-8)])), "loop 0 encloses no area"),
    (Profile(Loop.polygon([(0, 0), (3, 2), (3, 0), (0, 1)])), "loop 0 crosses itself: segments 0 and 2"),
    (Profile(rectangle(10, 6), [Loop.circle((20, 3), 1)]), "loop 1 is a hole outside the outer loop"),
    (Profile(rectangle(10, 6), [Loop.circle((3, 3), 1), Loop.circle((3, 3), 2)]), "hole 2 contains hole 1"),
    (Profile(rectangle(10, 6), [Loop.circle((10, 3), 1)]), "loops 0 and 1 cross"),
])
def test_an_invalid_sketch_raises_its_profile_error(model, profile, detail):
    with pytest.raises(norve.OpProfileError, match="^" + re.escape("the profile is not valid: " + detail) + "$") as info:
        profile.area_and_centroid(model)
    assert info.value.detail == detail


FAR = "is too large: its loop's lengths and area would not be numbers"


@pytest.mark.parametrize("profile, detail", [
    (Profile(Loop.polygon([(0, 0), (1, 0), (math.nan, 1), (0, 1)])), "loop 0, vertex 2 is not finite"),
    (Profile(Loop.path((0, math.inf), [Segment.line((1, 0)), Segment.line((0, 1))])), "loop 0, vertex 0 is not finite"),
    (Profile(rectangle(10, 6), [Loop.polygon([(1, 1), (2, 1), (2, -math.inf)])]), "loop 1, vertex 2 is not finite"),
    (Profile(Loop.polygon([(0, 0), (1e200, 0), (1e200, 1e200), (0, 1e200)])), "loop 0, vertex 1 " + FAR),
    (Profile(Loop.polygon([(-1e151, 0), (1, 0), (1, 1)])), "loop 0, vertex 0 " + FAR),
])
def test_a_vertex_not_finite_or_too_large_is_named(model, profile, detail):
    before = model.to_native()
    for call in [lambda: profile.area_and_centroid(model), lambda: model.extrude(profile, (0, 0, 1), 1)]:
        with pytest.raises(norve.OpProfileError) as info:
            call()
        assert info.value.detail == detail
        assert model.to_native() == before
    # Within reach, the same square is measured.
    assert Profile(Loop.polygon([(0, 0), (1e150, 0), (1e150, 1e150), (0, 1e150)])).area_and_centroid(model)[0] == (
        pytest.approx(1e300, rel=1e-12))


def test_area_and_centroid_takes_only_a_model():
    with pytest.raises(TypeError, match="'model'"):
        Profile(rectangle(1, 1)).area_and_centroid(None)


def test_docstrings_begin_with_their_signatures():
    assert Segment.__doc__.startswith("One segment of a path: where it goes, and how it gets there.")
    assert Loop.__doc__.startswith("One closed loop of a profile: a full circle, a full ellipse, or a chain\n")
    assert Profile.__text_signature__ == "(outer, holes=..., *, origin=..., normal=..., x_axis=...)"
    assert Profile.__doc__.startswith(
        "A sketch: closed loops drawn in a plane, the input of `Model.extrude`\nand `Model.revolve`.")
    signatures = [
        (Segment.line, "(to)", "A straight segment to `to`, in the profile's own (u, v)."),
        (Segment.arc, "(to, via)", "A circular arc through `via` to `to`: `via` is a point on the arc\n"),
        (Segment.ellipse_arc, "(to, center, major, minor_radius, ccw)", "An arc of the ellipse of `center`, `major`"),
        (Loop.circle, "(center, radius)", "A full circle."),
        (Loop.ellipse, "(center, major, minor_radius)", "A full ellipse: `major` runs from `center`"),
        (Loop.path, "(start, segments)", "A chain of `segments` starting at `start`; the last must end there."),
        (Loop.polygon, "(points)", "The straight-sided loop through `points`, closed back to the first."),
        (Profile.area_and_centroid, "(self, /, model)", "The area the profile encloses (holes taken out) and its centroid in\n"),
    ]
    for method, signature, first in signatures:
        assert method.__text_signature__ == signature
        assert method.__doc__.startswith(first)
    assert Profile.outer.__doc__ == "The outer loop."
    assert Segment.end.__doc__ == "Where the segment ends."
