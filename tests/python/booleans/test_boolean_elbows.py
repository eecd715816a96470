"""A pipe standing on an elbow's end disc, moved by one to ten tolerances: each boolean gives a
solid that passes the full check (conftest.py asserts it) with the volume the closed form gives,
or a refusal naming the faces where the kernel cannot decide the result."""
import math

import pytest

import norve
from test_boolean_contacts import ELBOW_PIPES, KINDS, assert_valid_or_refused, cylinder, elbow


# The same on elbows of a thinner and a thicker tube, bent at 3: the tube's radius, how the pipe is
# moved by d (made wider, moved along x or along z), the moves, and the volume the pipe shares
# with the tube (the integral by the elbow tables of test_boolean_contacts.py).
# Made wider or narrower by 1.5 tolerances, the pipe's end disc or the elbow's keeps a ring
# between the two rims: wider than a face holds, but narrower than twice the clearance, so no
# point of it is clear of both rims and the pair of end discs is refused.
ELBOW_TUBES = [
    (0.5, "along x", (-1e-6, -1.5e-7, -3e-7), 1.20722519),
    # Raised by two or three tolerances, the tube's seam touches the pipe's wall at the end disc and
    # crosses it a few tolerances on, where the section crosses the seam.
    (0.5, "along z", (1.5e-7, 2e-7, 3e-7, -3e-7, 1e-6, -1e-6), 1.20722519),
    (0.5, "wider", (1.5e-7, -1.5e-7, -1e-7), 1.20722519),
    (0.8, "wider", (-1.5e-7,), 3.96991215),
    (1.2, "wider", (1e-6, 3e-7, -3e-7, 2e-7, -2e-7, 1.5e-7, -1.5e-7, 1e-7, -1e-7), 10.62754978),
    (1.2, "along x", (-3e-7, -2e-7, -1.5e-7), 10.62754978),
    (1.2, "along z", (1.5e-7, 1e-6, -1e-6), 10.62754978),
]


@pytest.mark.parametrize("radius, how, moves, shared", ELBOW_TUBES, ids=[f"radius {t[0]} {t[1]}" for t in ELBOW_TUBES])
def test_a_pipe_on_a_thinner_or_thicker_elbows_end_disc_moved_gives_valid_solids_or_refusals(radius, how, moves, shared):
    def make(m, d):
        origin = {"wider": (3, 0, 0), "along x": (3 + d, 0, 0), "along z": (3, 0, d)}[how]
        return elbow(m, 3, radius, math.pi / 2), cylinder(m, origin, (0, 1, 0), radius + (d if how == "wider" else 0), 3)

    area = math.pi * radius ** 2
    assert_valid_or_refused(make, area * 3 * math.pi / 2, area * 3, shared, moves, unintersected=True)


# The pipe made wider, narrower or moved along x by the tolerance: its wall and the tube's torus
# share their radius within the tolerance, and the section is traced that far off the wall. Where
# the tube's seam (the thinner tube) or the pipe's far rim (the thicker) meets the wall, the hit
# lies a little more than the tolerance from the trace, yet the section must stop there, as the
# hit took the edge as crossing the face. The tube's radius, the move, and the volume shared.
ELBOW_PIPES_TRACED_OFF_THE_WALL = [
    (0.5, "wider", 1e-7, 1.20722519),
    (0.5, "along x", 1e-7, 1.20722519),
    (0.5, "along x", -1e-7, 1.20722519),
    (0.8, "wider", 1e-7, 3.96991215),
    (0.8, "wider", -1e-7, 3.96991215),
    (0.8, "along x", -1e-7, 3.96991215),
]


@pytest.mark.parametrize("radius, how, d, shared", ELBOW_PIPES_TRACED_OFF_THE_WALL,
                         ids=[f"radius {t[0]} {t[1]} {t[2]:+.0e}" for t in ELBOW_PIPES_TRACED_OFF_THE_WALL])
@pytest.mark.parametrize("kind, run, volume", KINDS, ids=[k[0] for k in KINDS])
def test_a_pipe_whose_section_with_the_tube_is_traced_a_tolerance_off_its_wall_gives_valid_solids(
        kind, run, volume, radius, how, d, shared):
    m = norve.Model()
    origin = (3 + d, 0, 0) if how == "along x" else (3, 0, 0)
    a = elbow(m, 3, radius, math.pi / 2)
    b = cylinder(m, origin, (0, 1, 0), radius + (d if how == "wider" else 0), 3)
    body = run(m, a, b)[0]
    area = math.pi * radius ** 2
    assert m.mass_properties(body).volume == pytest.approx(volume(area * 3 * math.pi / 2, area * 3, shared), abs=1e-4)


# The pipe moved two or three tolerances across the rim (along x, along z, or along x and z at
# once): the tube's wall and the pipe's cross where their rims cross, as nearly tangent there as
# the move over the radius, and the section edges end at those points. Every kind returned a body
# the full check refused: the rim circles' crossing merged with the pipe's seam vertex a move's
# half away, and the pcurves of the two rims on each end disc ended a move's half apart there.
# Where the section edges end that nearly tangent the result is checked, and a body the check
# refuses is the pair's refusal. The tube's radius, the move's direction in (x, z), the moves, and
# the volume the pipe and the tube share.
ELBOW_PIPES_GRAZING_THE_RIM = [
    (0.8, (1, 0), (3e-7,), 3.96991215),
    (0.8, (0, 1), (2e-7, 3e-7), 3.96991215),
    (0.8, (-math.sqrt(0.5), math.sqrt(0.5)), (2e-7,), 3.96991215),
    (1.2, (0, 1), (2e-7, 3e-7), 10.62754978),
]


@pytest.mark.parametrize("radius, across, moves, shared", ELBOW_PIPES_GRAZING_THE_RIM,
                         ids=[f"radius {t[0]} across {t[1][0]:.2f} {t[1][1]:.2f}" for t in ELBOW_PIPES_GRAZING_THE_RIM])
def test_a_pipe_on_an_elbows_end_disc_moved_across_its_rim_by_a_few_tolerances_gives_valid_solids_or_refusals(
        radius, across, moves, shared):
    def make(m, d):
        origin = (3 + d * across[0], 0, d * across[1])
        return elbow(m, 3, radius, math.pi / 2), cylinder(m, origin, (0, 1, 0), radius, 3)

    area = math.pi * radius ** 2
    assert_valid_or_refused(make, area * 3 * math.pi / 2, area * 3, shared, moves, unintersected=True)


def assert_refused_for_the_end_discs(m, a, b, run):
    # The refusal names the two end discs, one of each operand, and leaves the model as it was.
    before = m.to_native()
    with pytest.raises(norve.OpUnsupportedError) as info:
        run(m, a, b)
    assert {info.value.a, info.value.b} == {m.faces(a)[0], m.faces(b)[0]}
    assert (info.value.a_kind, info.value.b_kind) == ("plane surface", "plane surface")
    assert m.to_native() == before


@pytest.mark.parametrize("kind, run, volume", KINDS, ids=[k[0] for k in KINDS])
def test_a_pipe_on_an_elbows_end_disc_leaving_a_sliver_of_the_disc_is_refused_naming_the_two_discs(kind, run, volume):
    # Raised by 1.5 tolerances, the pipe's end leaves a sliver of the elbow's end disc no wider
    # than the tolerance: no point of it is clear of its sides, so which side it lies on is not
    # known. The result is no sheet, and the common of the two overlaps (an interference), so the
    # refusal is the pair's, not one of no thickness.
    m = norve.Model()
    a, b = ELBOW_PIPES[2][1](m, 1.5e-7)
    assert_refused_for_the_end_discs(m, a, b, run)


@pytest.mark.parametrize("how", ["along x", "along z"])
def test_a_pipe_on_an_elbows_end_disc_moved_by_one_and_a_half_tolerances_is_refused_alike_by_every_kind(how):
    # The sliver on one face and the touching on another are the same contact: which the split
    # meets first is only the order of the operands, so every kind gives the same refusal.
    refusals = set()
    for kind, run, volume in KINDS:
        m = norve.Model()
        d = 1.5e-7 if how == "along x" else -1.5e-7
        a, b = ELBOW_PIPES[1 if how == "along x" else 2][1](m, d)
        with pytest.raises(norve.OpError) as info:
            run(m, a, b)
        refusals.add((type(info.value).__name__, getattr(info.value, "reason", None)))
    assert refusals == {("OpDegenerateError", "the faces touch along a curve interior to both result faces")}


def test_the_interference_of_a_pipe_leaving_a_sliver_of_the_elbows_end_disc_is_refused_not_a_touching():
    # The two overlap by most of the pipe: the common's sliver must not read as a touching face.
    m = norve.Model()
    a, b = ELBOW_PIPES[2][1](m, 1.5e-7)
    with pytest.raises(norve.OpUnsupportedError):
        m.interference(a, b)


@pytest.mark.parametrize("radius, d", [(0.5, 1.5e-7), (0.5, -1.5e-7), (0.8, -1.5e-7), (1.2, 1.5e-7), (1.2, -1.5e-7)])
@pytest.mark.parametrize("kind, run, volume", KINDS, ids=[k[0] for k in KINDS])
def test_a_ring_of_an_end_disc_between_the_rims_no_point_of_which_is_clear_of_both_is_refused_naming_the_two_discs(
        kind, run, volume, radius, d):
    # The ring is 1.5 tolerances wide: its area is more than a face needs, yet every point of it
    # lies within the clearance of one rim, so which side of the other operand it lies on is not
    # known, as for a sliver thinner than a face.
    m = norve.Model()
    a, b = elbow(m, 3, radius, math.pi / 2), cylinder(m, (3, 0, 0), (0, 1, 0), radius + d, 3)
    assert_refused_for_the_end_discs(m, a, b, run)


@pytest.mark.parametrize("radius, d", [(0.5, 1.8e-7), (0.8, 1.2e-7), (0.8, -1.8e-7), (0.8, 2.2e-7)])
def test_the_interference_of_a_pipe_whose_section_with_the_tube_cannot_be_traced_is_the_booleans_refusal(radius, d):
    # Wider or narrower than the tube by one to two tolerances, the pipe meets the tube's torus in
    # a section whose turning points cannot be told apart. Every boolean refuses the pair; the
    # interference asks the distance first, which traces the same section, and must refuse it alike.
    m = norve.Model()
    a, b = elbow(m, 3, radius, math.pi / 2), cylinder(m, (3, 0, 0), (0, 1, 0), radius + d, 3)
    before = m.to_native()
    pairs = set()
    for kind, run, volume in KINDS:
        with pytest.raises(norve.OpUnsupportedError) as info:
            run(m, a, b)
        pairs.add(frozenset((info.value.a, info.value.b)))
    with pytest.raises(norve.OpUnsupportedError) as info:
        m.interference(a, b)
    pairs.add(frozenset((info.value.a, info.value.b)))
    assert pairs == {frozenset((m.faces(a)[2], m.faces(b)[1]))}
    assert m.to_native() == before
