"""The edges of the number range on every construction: per construction a table of arguments
tiny, huge, far from the origin and not finite, each giving a body the full check passes or a
refusal naming the argument and its value (or, for a result the doubles cannot hold, the reason
why), never an internal error, and the model as it was after every refusal."""
import math
import re

import pytest

import norve
from norve import Loop, Profile, Segment

MADE = None
NO_THICKNESS = (norve.OpDegenerateError, "the result has no thickness")
NO_AREA = (norve.OpProfileError, "^the profile is not valid: loop 0 encloses no area$")


def degenerate(text):
    return norve.OpDegenerateError, text


def not_finite(name):
    return degenerate(f"{name} is not finite")


def not_positive(name, value):
    return degenerate(f"{name} must be positive, not {value}")


def tolerance(entity):
    return norve.OpToleranceError, rf"^{entity} would need tolerance \S+, above the model's maximum$"


def made_or_refused(m, make, outcome):
    """`make(m)` gives a body the full check passes, or `outcome`'s error with `outcome`'s text and
    the model's native bytes as they were."""
    before = m.to_native()
    if outcome is MADE:
        body = make(m)[0]
        report = m.check(body, "full")
        assert report.ok, str(report)
        return
    cls, text = outcome
    with pytest.raises(norve.NorveError) as raised:
        make(m)
    assert type(raised.value) is cls, str(raised.value)
    if cls is norve.OpDegenerateError:
        assert raised.value.reason == text
    else:
        assert re.search(text, str(raised.value)), str(raised.value)
    assert m.to_native() == before


def ids(table):
    return [row[0] for row in table]


BOXES = [
    ("x extent at the tolerance", (0, 0, 0), (1e-7, 1, 1), NO_THICKNESS),
    ("x extent just past the tolerance", (0, 0, 0), (2e-7, 1, 1), MADE),
    ("y extent zero", (0, 0, 0), (1, 0, 1), not_positive("y extent", 0)),
    ("z extent negative", (0, 0, 0), (1, 1, -2), not_positive("z extent", -2)),
    ("cube of side 1e100", (0, 0, 0), (1e100,) * 3, MADE),
    ("slab 1e15 by 1e15 by 1", (0, 0, 0), (1e15, 1e15, 1), MADE),
    ("rod 1 by 1 by 1e15", (0, 0, 0), (1, 1, 1e15), MADE),
    ("rod 1 by 1 by 1e100", (0, 0, 0), (1, 1, 1e100), MADE),
    ("edge too long to square", (0, 0, 0), (1, 1, 1e200), not_finite("edge length")),
    # The checker measures faces by twice their area and the box by its volume.
    ("cube of side 1e110: its volume overflows", (0, 0, 0), (1e110,) * 3, not_finite("volume")),
    ("cube of side 1e154", (0, 0, 0), (1e154,) * 3, not_finite("face area")),
    ("slab 1e154 by 1e154 by 1e-5: its faces' area overflows", (0, 0, 0), (1e154, 1e154, 1e-5),
     not_finite("face area")),
    ("unit cube 1e15 out", (1e15,) * 3, (1e15 + 1,) * 3, MADE),
    ("unit cube 1e16 out: its corners round together", (1e16, 0, 0), (1e16 + 1, 1, 1),
     not_positive("x extent", 0)),
    ("min not finite", (math.nan, 0, 0), (1, 1, 1), not_finite("min")),
    ("max not finite", (0, 0, 0), (1, math.inf, 1), not_finite("max")),
    ("extent overflows", (-1e308, 0, 0), (1e308, 1, 1), not_finite("x extent")),
]


@pytest.mark.parametrize("name, lo, hi, outcome", BOXES, ids=ids(BOXES))
def test_box_at_the_range_edges(name, lo, hi, outcome):
    made_or_refused(norve.Model(), lambda m: m.primitive_box(lo, hi), outcome)


CYLINDERS = [
    ("radius at the tolerance", (0, 0, 0), (0, 0, 1), 1e-7, 1, NO_THICKNESS),
    ("radius just past the tolerance", (0, 0, 0), (0, 0, 1), 2e-7, 1, MADE),
    ("height at the tolerance", (0, 0, 0), (0, 0, 1), 1, 1e-7, NO_THICKNESS),
    ("height just past the tolerance", (0, 0, 0), (0, 0, 1), 1, 2e-7, MADE),
    ("radius 1e-300", (0, 0, 0), (0, 0, 1), 1e-300, 1, NO_THICKNESS),
    ("unit rod 1e15 long", (0, 0, 0), (0, 0, 1), 1, 1e15, MADE),
    ("unit rod 1e300 long", (0, 0, 0), (0, 0, 1), 1, 1e300, NO_THICKNESS),
    ("unit rod 1e300 long, tilted", (0, 0, 0), (1, 2, 3), 1, 1e300, NO_THICKNESS),
    ("disc 1e15 wide", (0, 0, 0), (0, 0, 1), 5e14, 1, NO_THICKNESS),
    ("cylinder of radius 1e8", (0, 0, 0), (0, 0, 1), 1e8, 1, MADE),
    ("cylinder of radius 1e9", (0, 0, 0), (0, 0, 1), 1e9, 1, tolerance("the radius")),
    ("cylinder of size 1e13", (0, 0, 0), (0, 0, 1), 1e13, 1e13, tolerance("the radius")),
    ("cylinder of size 5e13", (0, 0, 0), (0, 0, 1), 5e13, 5e13, tolerance("the radius")),
    ("radius 5e8, height 1e9", (0, 0, 0), (0, 0, 1), 5e8, 1e9, tolerance("the radius")),
    ("radius 5e8, 1e9 out", (1e9, 0, 0), (0, 0, 1), 5e8, 1, tolerance("the radius")),
    ("disc 1e300 wide", (0, 0, 0), (0, 0, 1), 5e299, 1, NO_THICKNESS),
    ("disc 3e308 wide", (0, 0, 0), (0, 0, 1), 1.5e308, 1, NO_THICKNESS),
    ("cylinder of size 1e150", (0, 0, 0), (0, 0, 1), 1e150, 1e150, tolerance("the radius")),
    ("unit cylinder 1e15 out", (1e15, 0, 0), (0, 0, 1), 1, 1, MADE),
    # Tilted, its top cap and vertices round off the wall's ends by more than the maximum.
    ("unit cylinder 1e15 out, tilted", (1e15, 1e15, 1e15), (1, 2, 3), 1, 1, tolerance("the axis origin")),
    ("unit cylinder 1e16 out", (1e16, 0, 0), (0, 0, 1), 1, 1, NO_THICKNESS),
    ("origin not finite", (0, math.inf, 0), (0, 0, 1), 1, 1, not_finite("axis origin")),
    ("radius not finite", (0, 0, 0), (0, 0, 1), math.inf, 1, not_finite("radius")),
    ("height not finite", (0, 0, 0), (0, 0, 1), 1, math.nan, not_finite("height")),
    ("height negative", (0, 0, 0), (0, 0, 1), 1, -2, not_positive("height", -2)),
    ("top centre overflows", (0, 0, 1e308), (0, 0, 1), 1, 1e308, not_finite("top centre")),
]


@pytest.mark.parametrize("name, origin, axis, radius, height, outcome", CYLINDERS, ids=ids(CYLINDERS))
def test_cylinder_at_the_range_edges(name, origin, axis, radius, height, outcome):
    made_or_refused(norve.Model(), lambda m: m.primitive_cylinder(origin, axis, radius, height), outcome)


# A cylinder of radius 1 and height 2 on the axis (1, 1, 1) from (d, -d, d): the rounding of its
# coordinates puts the top cap and the vertices off the wall's own ends by up to half their spacing.
# Within the model's maximum the entities carry a tolerance that covers it, and the volume is then
# good to what that tolerance allows (the top cap lies within it of height 2); past the maximum the
# cylinder is refused. On an axis of the coordinates it is placed exactly however far out.
FAR_CYLINDERS = [
    ("tilted 1e9 out", (1e9, -1e9, 1e9), (1, 1, 1), 1e-6),
    ("tilted 1e12 out", (1e12, -1e12, 1e12), (1, 1, 1), 5e-5),
    ("tilted 1e13 out", (1e13, -1e13, 1e13), (1, 1, 1), 5e-4),
    ("tilted 1e14 out", (1e14, -1e14, 1e14), (1, 1, 1), 5e-3),
    ("tilted 1e15 out", (1e15, -1e15, 1e15), (1, 1, 1), tolerance("the axis origin")),
    ("upright 1e15 out", (1e15, -1e15, 1e15), (0, 0, 1), 1e-12),
]


@pytest.mark.parametrize("name, origin, axis, outcome", FAR_CYLINDERS, ids=ids(FAR_CYLINDERS))
def test_far_cylinder_has_its_height_or_is_refused(name, origin, axis, outcome):
    m = norve.Model()
    make = lambda m: m.primitive_cylinder(origin, axis, 1, 2)
    made_or_refused(m, make, outcome if isinstance(outcome, tuple) else MADE)
    if not isinstance(outcome, tuple):
        body = m.bodies()[-1]
        assert m.mass_properties(body).volume == pytest.approx(2 * math.pi, rel=outcome)


def square(side=1.0, at=(0.0, 0.0), **plane):
    x, y = at
    return Profile(Loop.polygon([(x, y), (x + side, y), (x + side, y + side), (x, y + side)]), **plane)


def too_far_out(loop, vertex, spacing):
    return (norve.OpProfileError, f"^the profile is not valid: loop {loop}, vertex {vertex} is too large for the "
            f"tolerance: coordinates there are {spacing} apart$")


def coarse(loop, segment, curve, spacing):
    return (norve.OpProfileError, f"^the profile is not valid: loop {loop}, segment {segment}: {curve} is too large for "
            f"the tolerance: coordinates there are {spacing} apart$")


def far_square(at, half):
    return Loop.polygon([(at - half, -half), (at + half, -half), (at + half, half), (at - half, half)])


EXTRUSIONS = [
    ("length at the tolerance", square(), 1e-7, NO_THICKNESS),
    ("length just past the tolerance", square(), 2e-7, MADE),
    ("length 1e300", square(), 1e300, NO_THICKNESS),
    ("length not finite", square(), math.inf, not_finite("length")),
    ("length negative", square(), -2, not_positive("length", -2)),
    ("square of side 2e-7", square(2e-7), 1, NO_AREA),
    ("square of side 1e-6", square(1e-6), 1, MADE),
    ("square of side 1e100", square(1e100), 1e100, MADE),
    ("unit square 1e6 out", square(1, (1e6, 1e6)), 1, MADE),
    ("unit square 1e8 out", square(1, (1e8, 1e8)), 1, MADE),
    ("unit square 1e10 out", square(1, (1e10, 1e10)), 1, MADE),
    ("unit square 1e12 out", square(1, (1e12, 1e12)), 1, MADE),
    ("unit square 1e14 out", square(1, (1e14, -1e14)), 1, MADE),
    ("unit square 1e15 out", square(1, (1e15, 1e15)), 1, MADE),
    ("unit square on a plane 1e15 out", square(1, origin=(1e15, 1e15, 0)), 1, MADE),
    ("unit square 1e15 out swept 1e15", square(1, (1e15, 1e15)), 1e15, MADE),
    # Corners the rounding puts together are named as too far out for the tolerance, with the
    # spacing of the doubles there; a segment short where the doubles are finer stays short.
    ("unit square 1e16 out: its corners round together", square(1, (1e16, 0)), 1,
     too_far_out(0, 1, 2)),
    ("unit square 1e17 up: its corners round together", square(1, (0, 1e17)), 1, too_far_out(0, 2, 16)),
    ("hole 1e16 out", Profile(Loop.polygon([(1e16 - 8, -8), (1e16 + 8, -8), (1e16 + 8, 8), (1e16 - 8, 8)]),
                              [Loop.polygon([(1e16, 0), (1e16 + 0.5, 0), (1e16, 1)])]), 1, too_far_out(1, 1, 2)),
    ("square 1e6 out with a step of 1e-8", Profile(Loop.polygon([(1e6, 0), (1e6 + 1e-8, 0), (1e6 + 1, 0),
                                                                  (1e6 + 1, 1), (1e6, 1)])), 1,
     (norve.OpProfileError, "^the profile is not valid: loop 0, segment 0 is shorter than the tolerance$")),
    ("unit square 1e9 out with a point given twice", Profile(Loop.polygon([(1e9, 0), (1e9 + 1, 0), (1e9 + 1, 0),
                                                                            (1e9 + 1, 1), (1e9, 1)])), 1,
     (norve.OpProfileError, "^the profile is not valid: loop 0, segment 1 is shorter than the tolerance$")),
    # Curves whose chords the doubles far out cannot draw are named as too large for the tolerance,
    # as corners are; a loop that crosses itself wherever it lies still crosses itself.
    ("disc of radius 1 1e15 out", Profile(Loop.circle((1e15, 0), 1)), 1, coarse(0, 0, "the circle", 0.125)),
    ("disc of radius 1 1e15 up", Profile(Loop.circle((0, -1e15), 1)), 1, coarse(0, 0, "the circle", 0.125)),
    ("ellipse 1e15 out", Profile(Loop.ellipse((1e15, 0), (2, 0), 1)), 1, coarse(0, 0, "the ellipse", 0.125)),
    ("round hole 1e15 out", Profile(far_square(1e15, 8), [Loop.circle((1e15, 0), 1)]), 1,
     coarse(1, 0, "the circle", 0.125)),
    ("half disc 1e15 out", Profile(Loop.path((1e15 - 1, 0), [Segment.line((1e15 + 1, 0)),
                                                             Segment.arc((1e15 - 1, 0), (1e15, 1))])), 1,
     coarse(0, 1, "the arc", 0.125)),
    # An elliptic arc is named as the ellipse, as its other refusals name it.
    ("half ellipse 1e15 out", Profile(Loop.path((1e15 - 2, 0), [
        Segment.line((1e15 + 2, 0)), Segment.ellipse_arc((1e15 - 2, 0), (1e15, 0), (2, 0), 1, True)])), 1,
     coarse(0, 1, "the ellipse", 0.125)),
    ("bow tie with an arc 1e10 out", Profile(Loop.path((1e10, 0), [
        Segment.line((1e10 + 2, 2)), Segment.line((1e10 + 2, 0)), Segment.line((1e10, 2)),
        Segment.arc((1e10, 0), (1e10 - 0.5, 1))])), 1,
     (norve.OpProfileError, "^the profile is not valid: loop 0 crosses itself: segments 0 and 2$")),
    ("disc of radius 1 1e9 out", Profile(Loop.circle((1e9, 0), 1)), 1, MADE),
    ("disc of radius 1e7 swept 1e7", Profile(Loop.circle((0, 0), 1e7)), 1e7, MADE),
    ("disc of radius 1e10 swept 1e10", Profile(Loop.circle((0, 0), 1e10)), 1e10, tolerance("the profile")),
    ("disc of radius 1e13 swept 1e13", Profile(Loop.circle((0, 0), 1e13)), 1e13, tolerance("the profile")),
    ("disc of radius 1e100 swept 1e100", Profile(Loop.circle((0, 0), 1e100)), 1e100, tolerance("the profile")),
]


@pytest.mark.parametrize("name, profile, length, outcome", EXTRUSIONS, ids=ids(EXTRUSIONS))
def test_extrude_at_the_range_edges(name, profile, length, outcome):
    made_or_refused(norve.Model(), lambda m: m.extrude(profile, (0, 0, 1), length), outcome)


def not_finite_in(loop, segment, value):
    return f"loop {loop}, segment {segment}: {value} is not finite"


# A number of a loop that is not finite is named, as a vertex is, whichever sketch call meets it.
NOT_FINITE_LOOPS = [
    ("circle centre NaN", Loop.circle((math.nan, 0), 1), not_finite_in(0, 0, "the circle's centre")),
    ("circle centre infinite", Loop.circle((0, -math.inf), 1), not_finite_in(0, 0, "the circle's centre")),
    ("circle radius NaN", Loop.circle((0, 0), math.nan), not_finite_in(0, 0, "the circle's radius")),
    ("circle radius infinite", Loop.circle((0, 0), math.inf), not_finite_in(0, 0, "the circle's radius")),
    ("ellipse centre NaN", Loop.ellipse((math.nan, 0), (3, 0), 1), not_finite_in(0, 0, "the ellipse's centre")),
    ("ellipse major axis infinite", Loop.ellipse((0, 0), (math.inf, 0), 1),
     not_finite_in(0, 0, "the ellipse's major axis")),
    ("ellipse minor radius NaN", Loop.ellipse((0, 0), (3, 0), math.nan),
     not_finite_in(0, 0, "the ellipse's minor radius")),
    ("arc via NaN", Loop.path((0, 0), [Segment.line((2, 0)), Segment.arc((0, 0), (1, math.nan))]),
     not_finite_in(0, 1, "the arc's via point")),
    ("elliptic arc centre infinite",
     Loop.path((1, 0), [Segment.ellipse_arc((0, 1), (math.inf, 0), (1, 0), 1, True), Segment.line((1, 0))]),
     not_finite_in(0, 0, "the ellipse's centre")),
]


@pytest.mark.parametrize("as_hole", [False, True], ids=["outer", "hole"])
@pytest.mark.parametrize("name, loop, detail", NOT_FINITE_LOOPS, ids=ids(NOT_FINITE_LOOPS))
def test_a_loop_number_not_finite_is_named(name, loop, detail, as_hole):
    profile = Profile(square(10).outer, [loop]) if as_hole else Profile(loop)
    if as_hole:
        detail = "loop 1" + detail.removeprefix("loop 0")
    m = norve.Model()
    m.primitive_box((0, 0, 0), (1, 1, 1))
    before = m.to_native()
    for call in [lambda: profile.area_and_centroid(m), lambda: m.extrude(profile, (0, 0, 1), 1),
                 lambda: m.revolve(profile, (-20, 0, 0), (0, 1, 0), 1)]:
        with pytest.raises(norve.OpProfileError) as raised:
            call()
        assert raised.value.detail == detail
        assert m.to_native() == before


REVOLVES = [
    ("turn of 1e-300", square(1, (1, 0)), (0, 0, 0), 1e-300, NO_THICKNESS),
    ("turn of 1e-6", square(1, (1, 0)), (0, 0, 0), 1e-6, MADE),
    ("angle not finite", square(1, (1, 0)), (0, 0, 0), math.inf, not_finite("angle")),
    ("angle negative", square(1, (1, 0)), (0, 0, 0), -2, not_positive("angle", -2)),
    ("square of side 1e-6 beside the axis", square(1e-6, (1, 0)), (0, 0, 0), 1, MADE),
    ("square of side 1e10 beside the axis", square(1e10, (1e10, 0)), (0, 0, 0), 1, MADE),
    ("square of side 1e100 beside the axis", square(1e100, (1e100, 0)), (0, 0, 0), 1, tolerance("the profile")),
    ("unit square 1e15 from the axis", square(1, (1e15, 0)), (0, 0, 0), 1, tolerance("the profile")),
    ("unit square next to an axis 1e15 out", square(1, (1e15 + 1, 0)), (1e15, 0, 0), 1, tolerance("the profile")),
    ("axis origin not finite", square(1, (1, 0)), (math.nan, 0, 0), 1, not_finite("axis origin")),
]


@pytest.mark.parametrize("name, profile, origin, angle, outcome", REVOLVES, ids=ids(REVOLVES))
def test_revolve_at_the_range_edges(name, profile, origin, angle, outcome):
    made_or_refused(norve.Model(), lambda m: m.revolve(profile, origin, (0, 1, 0), angle), outcome)


def unit_box(m):
    return m.primitive_box((0, 0, 0), (1, 1, 1))[0]


def unit_cylinder(m):
    return m.primitive_cylinder((0, 0, 0), (0, 0, 1), 1, 1)[0]


def plate(m):
    return m.primitive_box((0, 0, 0), (1, 1, 1e-3))[0]


TRANSFORMS = [
    ("box moved 1e15", unit_box, {"translation": (1e15,) * 3}, MADE),
    ("box moved 1e16: it rounds flat", unit_box, {"translation": (1e16, 0, 0)}, NO_THICKNESS),
    ("box moved 1e308", unit_box, {"translation": (1e308, 0, 0)}, NO_THICKNESS),
    ("box turned by 1e-300", unit_box, {"axis": (1, 1, 1), "angle": 1e-300}, MADE),
    ("box turned by 1e300", unit_box, {"axis": (1, 1, 1), "angle": 1e300}, MADE),
    ("box turned about a 1e-150 axis", unit_box, {"axis": (0, 1e-150, 0), "angle": 1}, MADE),
    ("cylinder moved 1e15", unit_cylinder, {"translation": (1e15, 0, 0)}, MADE),
    # Turned far out, the rounding moves a copy's corners against each other: made with its
    # tolerances raised to cover that, refused where it passes the model's maximum.
    ("box turned and moved 1e13", unit_box, {"translation": (1e13,) * 3, "axis": (1, 1, 1), "angle": 1}, MADE),
    ("0.1 plate turned and moved 1e14", lambda m: m.primitive_box((0, 0, 0), (1, 1, 0.1))[0],
     {"translation": (1e14,) * 3, "axis": (1, 1, 1), "angle": 1}, MADE),
    ("box turned and moved 1e15", unit_box, {"translation": (1e15,) * 3, "axis": (1, 1, 1), "angle": 1},
     tolerance(r"\+b0")),
    ("cylinder turned and moved 1e15", unit_cylinder, {"translation": (1e15,) * 3, "axis": (1, 1, 1), "angle": 1},
     tolerance(r"\+b0")),
    ("cylinder moved 1e16", unit_cylinder, {"translation": (1e16, 0, 0)}, NO_THICKNESS),
    # A copy whose vertices the rounding there can move by a tenth of an edge feature is
    # bent out of shape, though its faces still meet within the rounding the check allows.
    ("plate turned and moved 1e11", plate, {"translation": (1e11,) * 3, "axis": (1, 1, 0), "angle": 1}, MADE),
    ("plate turned and moved 1e13", plate, {"translation": (1e13, 0, 0), "axis": (1, 1, 0), "angle": math.pi / 4},
     NO_THICKNESS),
    ("plate moved 1e13", plate, {"translation": (1e13, 0, 0)}, MADE),
    ("plate moved 1e13 along z", plate, {"translation": (0, 0, 1e13)}, NO_THICKNESS),
    # 0.1 thick, it rounds to 0.125 there: a quarter more volume.
    ("0.1 plate moved 1e15 along z", lambda m: m.primitive_box((0, 0, 0), (1, 1, 0.1))[0],
     {"translation": (0, 0, 1e15)}, NO_THICKNESS),
    ("translation not finite", unit_box, {"translation": (0, math.nan, 0)}, not_finite("translation")),
    ("angle not finite", unit_box, {"angle": -math.inf}, not_finite("angle")),
]


@pytest.mark.parametrize("name, make, motion, outcome", TRANSFORMS, ids=ids(TRANSFORMS))
def test_transform_at_the_range_edges(name, make, motion, outcome):
    m = norve.Model()
    body = make(m)
    made_or_refused(m, lambda m: m.transform(body, **motion), outcome)


MIRRORS = [
    ("box in a plane 1e15 out", unit_box, (0, 0, 1e15), (0, 0, 1), MADE),
    ("box in a plane 1e16 out: it rounds flat", unit_box, (0, 0, 1e16), (0, 0, 1), NO_THICKNESS),
    ("box in a tilted plane 1e12 out", unit_box, (1e12,) * 3, (1, 2, 3), MADE),
    ("box in a tilted plane 1e15 out", unit_box, (1e15,) * 3, (1, 2, 3), tolerance(r"\+b0")),
    ("box in a plane of normal 1e-150", unit_box, (2, 0, 0), (1e-150, 0, 0), MADE),
    ("box in a plane of normal 1e300", unit_box, (2, 0, 0), (0, 1e300, 1e300), MADE),
    ("cylinder in a plane 1e15 out", unit_cylinder, (1e15, 0, 0), (1, 0, 0), MADE),
    ("cylinder in a tilted plane 1e10 out", unit_cylinder, (1e10,) * 3, (1, 2, 3), MADE),
    ("plate in a tilted plane 1e11 out", plate, (1e11,) * 3, (1, 2, 3), MADE),
    ("plate in a tilted plane 1e13 out", plate, (1e13,) * 3, (1, 2, 3), tolerance(r"\+b0")),
    ("origin not finite", unit_box, (math.inf, 0, 0), (1, 0, 0), not_finite("mirror origin")),
    ("normal of zero length", unit_box, (0, 0, 0), (0, 0, 0), not_positive("mirror normal", 0)),
]


@pytest.mark.parametrize("name, make, origin, normal, outcome", MIRRORS, ids=ids(MIRRORS))
def test_mirror_at_the_range_edges(name, make, origin, normal, outcome):
    m = norve.Model()
    body = make(m)
    made_or_refused(m, lambda m: m.mirror(body, origin, normal), outcome)


# Solids drawn in a sketch whose own coordinates are far out: each loop's area, which decides its
# sense and whether it encloses anything, is taken about the loop's own first point, in the full
# check, the face splitting of a boolean, the shell's rims and the STEP writer's outer bound. From
# 1e13 out the rounding of the booleans' section points passes the model's maximum tolerance.
def far_block(m, at, side=4.0, rise=2.0, base=0.0):
    return m.extrude(square(side, (at, at), origin=(0, 0, base)), (0, 0, 1), rise)


def far_groove(m, at):
    """A square groove 1 deep round a 4 by 4 island in the top of an 8 by 8 block at (at, at)."""
    x = y = at + 1
    outer = Loop.polygon([(x, y), (x + 6, y), (x + 6, y + 6), (x, y + 6)])
    island = Loop.polygon([(x + 1, y + 1), (x + 5, y + 1), (x + 5, y + 5), (x + 1, y + 5)])
    return m.extrude(Profile(outer, [island], origin=(0, 0, 1)), (0, 0, 1), 2)[0]


def far_top(m, at):
    body, record = far_block(m, at)
    return body, record.generated_from(norve.Role("extrude", "EndCap"))


FAR_SKETCHES = [
    ("extruded", lambda m, at: (), lambda m, at: far_block(m, at), 32, False),
    ("cut through by a bar", lambda m, at: (far_block(m, at)[0], far_block(m, at + 1.5, 1.0, 4.0, -1.0)[0]),
     lambda m, at, a, b: m.cut(a, b), 32 - 2, True),
    ("fused with a block beside it", lambda m, at: (far_block(m, at)[0], far_block(m, at + 2)[0]),
     lambda m, at, a, b: m.fuse(a, b), 32 + 32 - 8, True),
    # The bar's hole in the island lies within the block's outline and the island's both: it goes to
    # the smaller by area.
    ("grooved round an island holed by a bar",
     lambda m, at: (far_block(m, at, 8.0)[0], far_groove(m, at), far_block(m, at + 3.5, 1.0, 4.0, -1.0)[0]),
     lambda m, at, block, groove, bar: m.cut_many(block, [groove, bar]), 128 - 20 - 2, True),
    ("hollowed with its top open", far_top, lambda m, at, body, top: m.shell(body, top, 0.5), 32 - 3 * 3 * 1.5, False),
    ("its top moved out", far_top, lambda m, at, body, top: m.offset_faces(body, top, 0.5), 32 + 8, False),
]


@pytest.mark.parametrize("at", [1e8, 1e10, 1e12, 1e13, 1e15])
@pytest.mark.parametrize("name, operands, make, volume, rounds", FAR_SKETCHES, ids=ids(FAR_SKETCHES))
def test_solids_sketched_far_out_are_made_sound_or_refused_by_the_tolerance(name, operands, make, volume, rounds, at):
    m = norve.Model()
    args = operands(m, at)
    if rounds and at >= 1e13:
        before = m.to_native()
        with pytest.raises(norve.OpToleranceError) as raised:
            make(m, at, *args)
        assert raised.value.wanted > 0.01
        assert m.to_native() == before
        return
    body = make(m, at, *args)[0]
    report = m.check(body, "full")
    assert report.ok, str(report)
    assert m.mass_properties(body).volume == pytest.approx(volume, rel=1e-9)


def far_holed_block(m, at):
    return m.cut(far_block(m, at)[0], far_block(m, at + 1.5, 1.0, 4.0, -1.0)[0])


# The holed block's cut is refused from 1e13 out (above); the block reads back at every offset.
FAR_STEP = ([("block", far_block, 32, at) for at in [1e8, 1e10, 1e12, 1e13, 1e15]] +
            [("holed block", far_holed_block, 30, at) for at in [1e8, 1e10, 1e12]])


@pytest.mark.parametrize("name, make, volume, at", FAR_STEP, ids=[f"{r[0]} {r[3]:g}" for r in FAR_STEP])
def test_step_text_of_a_solid_sketched_far_out_reads_back_or_is_refused_by_its_gap(name, make, volume, at):
    m, back = norve.Model(), norve.Model()
    [solid] = back.read_step(m.write_step([make(m, at)[0]])).solids
    assert solid.ok, solid.refusal
    assert back.check(solid.body, "full").ok
    assert back.mass_properties(solid.body).volume == pytest.approx(volume, rel=1e-9)
