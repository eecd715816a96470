"""The edges of the number range: sweeps and copies whose result the doubles cannot hold, bodies
far from the origin, and lists long enough to size memory."""
import math
import os
import pathlib
import re
import resource
import subprocess
import sys

import pytest

import norve
from norve import Loop, Profile

ROOT = pathlib.Path(__file__).resolve().parents[3]


def square(side=1.0, at=0.0):
    return Profile(Loop.polygon([(at, 0), (at + side, 0), (at + side, side), (at, side)]))


def ring():
    return Profile(Loop.polygon([(1, 0), (2, 0), (2, 1), (1, 1)]))


def far_ring(m, at, angle):
    # The ring's square beside an axis `at` out along x.
    profile = Profile(Loop.polygon([(at + 1, 0), (at + 2, 0), (at + 2, 1), (at + 1, 1)]))
    return m.revolve(profile, (at, 0, 0), (0, 1, 0), angle)


def unit_box(m):
    return m.primitive_box((0, 0, 0), (1, 1, 1))[0]


NO_THICKNESS = (norve.OpDegenerateError, "the result has no thickness")
TOLERANCE = (norve.OpToleranceError, "above the model's maximum")
# A revolve has no input body to name, and the body it would make is rolled back: it names the profile.
PROFILE_TOLERANCE = (norve.OpToleranceError, r"^the profile would need tolerance \S+, above the model's maximum$")
MAX_TOLERANCE = 0.01  # the default model's
SHELLS_TOUCH = (norve.OpDegenerateError, "the result's shells would touch along an edge or at a vertex")

# Each construction on both sides of where its result stops being representable: None for a
# body that must pass the full check, else the error class and a piece of its message. A sweep
# no thicker than the tolerance is refused; one whose thinnest extent the rounding of its largest
# (2^-49 of it) reaches is refused only where the full check of the built body fails (large
# bodies pass it: faces meeting along their shared edge far out meet it within the rounding of
# their coordinates). A revolve or a copy whose coordinates' rounding passes the tolerance and
# breaks the body (a rotation or an oblique mirror rounds its vertices off their curves) is made
# again with its entities' tolerances raised, up to the model's maximum, and refused only past it.
CASES = [
    ("unit square swept 1e14", lambda m, box: m.extrude(square(), (0, 0, 1), 1e14), None),
    ("unit square swept 1e15", lambda m, box: m.extrude(square(), (0, 0, 1), 1e15), None),
    ("unit square swept 1e300", lambda m, box: m.extrude(square(), (0, 0, 1), 1e300), NO_THICKNESS),
    ("1e9 square swept 2e-6", lambda m, box: m.extrude(square(1e9), (0, 0, 1), 2e-6), None),
    ("1e9 square swept 1.7e-6", lambda m, box: m.extrude(square(1e9), (0, 0, 1), 1.7e-6), None),
    ("1e10 square swept 1e-5", lambda m, box: m.extrude(square(1e10), (0, 0, 1), 1e-5), None),
    ("1e10 square swept 1e-4", lambda m, box: m.extrude(square(1e10), (0, 0, 1), 1e-4), None),
    ("1e10 square swept 1", lambda m, box: m.extrude(square(1e10), (0, 0, 1), 1), None),
    ("1e15 square swept 1", lambda m, box: m.extrude(square(1e15), (0, 0, 1), 1), None),
    ("1e15 square swept 1.8", lambda m, box: m.extrude(square(1e15), (0, 0, 1), 1.8), None),
    ("1e15 square swept 16", lambda m, box: m.extrude(square(1e15), (0, 0, 1), 16), None),
    ("cube of side 1e12", lambda m, box: m.primitive_box((0, 0, 0), (1e12,) * 3), None),
    ("cube of side 1e13", lambda m, box: m.primitive_box((0, 0, 0), (1e13,) * 3), None),
    ("cube of side 1e14", lambda m, box: m.primitive_box((0, 0, 0), (1e14,) * 3), None),
    ("unit cube from 1e13", lambda m, box: m.primitive_box((1e13,) * 3, (1e13 + 1,) * 3), None),
    ("turn 1e-12", lambda m, box: m.revolve(ring(), (0, 0, 0), (0, 1, 0), 1e-12), NO_THICKNESS),
    ("turn 1e-7", lambda m, box: m.revolve(ring(), (0, 0, 0), (0, 1, 0), 1e-7), NO_THICKNESS),
    ("turn 1.01e-7", lambda m, box: m.revolve(ring(), (0, 0, 0), (0, 1, 0), 1.01e-7), None),
    ("turn 1e-3", lambda m, box: m.revolve(ring(), (0, 0, 0), (0, 1, 0), 1e-3), None),
    ("turn short of full by 1e-7", lambda m, box: m.revolve(ring(), (0, 0, 0), (0, 1, 0), 2 * math.pi - 1e-7), None),
    ("turn short of full by 2e-12", lambda m, box: m.revolve(ring(), (0, 0, 0), (0, 1, 0), 2 * math.pi - 2e-12),
     SHELLS_TOUCH),
    ("turn short of full by 9e-8", lambda m, box: m.revolve(ring(), (0, 0, 0), (0, 1, 0), 2 * math.pi - 9e-8),
     SHELLS_TOUCH),
    ("ring turned 1e8 out", lambda m, box: far_ring(m, 1e8, 1.0), None),
    ("ring turned fully 1e9 out", lambda m, box: far_ring(m, 1e9, 2 * math.pi), None),
    ("ring turned 1e9 out", lambda m, box: far_ring(m, 1e9, 1.0), None),
    ("ring turned fully 1e10 out", lambda m, box: far_ring(m, 1e10, 2 * math.pi), None),
    ("ring turned 1e12 out", lambda m, box: far_ring(m, 1e12, 1.0), None),
    ("ring turned 1e13 out", lambda m, box: far_ring(m, 1e13, 1.0), None),
    ("ring turned 1e15 out", lambda m, box: far_ring(m, 1e15, 1.0), PROFILE_TOLERANCE),
    ("ring turned fully 1e15 out", lambda m, box: far_ring(m, 1e15, 2 * math.pi), PROFILE_TOLERANCE),
    # Turned there, the rounding moves the box's corners against each other by 0.07: more than
    # the model's maximum tolerance can cover.
    ("turned and moved 1e15", lambda m, box: m.transform(box, translation=(1e15,) * 3, axis=(1, 1, 1), angle=1.0),
     TOLERANCE),
    ("turned and moved 1e16", lambda m, box: m.transform(box, translation=(1e16,) * 3, axis=(1, 1, 1), angle=1.0),
     TOLERANCE),
    ("turned about z and moved 1e16",
     lambda m, box: m.transform(box, translation=(1e16,) * 3, axis=(0, 0, 1), angle=0.7), NO_THICKNESS),
    ("mirrored square to the plane", lambda m, box: m.mirror(box, (1e6, 1e6, 1e6), (1, 2, 3)), None),
    ("mirrored obliquely 1e8 out", lambda m, box: m.mirror(box, (1e8, 1e8, 1e8), (1, 2, 3)), None),
    ("mirrored obliquely 1e13 out", lambda m, box: m.mirror(box, (1e13, 1e13, 1e13), (1, 2, 3)), None),
    ("mirrored obliquely 1e14 out", lambda m, box: m.mirror(box, (1e14, 1e14, 1e14), (1, 2, 3)), TOLERANCE),
    ("turned and moved 1e12", lambda m, box: m.transform(box, translation=(1e12,) * 3, axis=(1, 1, 1), angle=1.0),
     None),
    ("cylinder turned and moved 1e10",
     lambda m, box: m.transform(m.primitive_cylinder((0, 0, 0), (0, 0, 1), 1, 2)[0], translation=(1e10,) * 3,
                                axis=(1, 1, 1), angle=1.0), None),
    ("unit cylinder 1e16 high", lambda m, box: m.primitive_cylinder((0, 0, 0), (0, 0, 1), 1, 1e16), None),
]


@pytest.mark.parametrize("name, make, refusal", CASES, ids=[c[0] for c in CASES])
def test_constructions_at_the_range_edges_make_checked_bodies_or_refuse(name, make, refusal):
    m = norve.Model()
    box = unit_box(m)  # the input of the copies, and something for a refusal to leave as it was
    before = m.to_native()
    if refusal is None:
        body = make(m, box)[0]
        assert m.check(body, "full").ok, name
        return
    cls, text = refusal
    with pytest.raises(cls, match=text) as raised:
        make(m, box)
    assert m.to_native() == before
    if cls is norve.OpToleranceError:
        # Said only where the tolerance wanted is past the maximum, naming an input the caller has.
        assert raised.value.wanted > MAX_TOLERANCE, name
        assert raised.value.entity in (box, None), name


# A copy far out is checked in full, which the copy's own ticks (one per face of the box) do not
# cover: the check runs under the same budget. Near the origin the copy takes no check.
COPIES = [
    ("turned", lambda m, box, at, **kw: m.transform(box, translation=(at,) * 3, axis=(1, 1, 1), angle=1.0, **kw)),
    ("mirrored", lambda m, box, at, **kw: m.mirror(box, (0, 0, at), (0, 0, 1), **kw)),
]


@pytest.mark.parametrize("name, copy", COPIES, ids=[c[0] for c in COPIES])
def test_the_full_check_of_a_far_copy_runs_under_its_budget(name, copy):
    m = norve.Model()
    box = unit_box(m)
    copy(m, box, 0.0, budget=6)
    before = m.to_native()
    with pytest.raises(norve.Interrupted) as stopped:
        copy(m, box, 1e10, budget=6)
    assert stopped.value.by == "budget" and stopped.value.steps == 6
    assert m.to_native() == before
    assert m.check(copy(m, box, 1e10, budget=1000)[0], "full").ok


def test_the_full_check_of_a_sweep_the_rounding_reaches_runs_under_its_budget():
    # The plain sweep of a square takes 16 steps; the thin plate's check needs more than that.
    m = norve.Model()
    m.extrude(square(), (0, 0, 1), 1, budget=16)
    before = m.to_native()
    with pytest.raises(norve.Interrupted) as stopped:
        m.extrude(square(1e9), (0, 0, 1), 1.7e-6, budget=16)
    assert stopped.value.by == "budget" and stopped.value.steps == 16
    assert m.to_native() == before


def far_pair(m, offset, make):
    return make(m, offset), make(m, offset + 0.5)


def cylinder(m, at):
    return m.primitive_cylinder((at, 0, 0), (0, 0, 1), 1, 2)[0]


def box(m, at):
    return m.primitive_box((at, 0, 0), (at + 1, 1, 1))[0]


BOOLEANS = {"fuse": lambda m, a, b: m.fuse(a, b), "cut": lambda m, a, b: m.cut(a, b),
            "common": lambda m, a, b: m.common(a, b)}
# Distances between the entities of two cylinders: a wall (the second face), an edge of the caps.
ENTITY_DISTANCES = [
    ("walls'", lambda m, a, b: m.distance(m.faces(a)[1], m.faces(b)[1])),
    ("an edge's to a wall", lambda m, a, b: m.distance(m.edges(a)[0], m.faces(b)[1])),
    ("a wall's to an edge", lambda m, a, b: m.distance(m.faces(a)[1], m.edges(b)[0])),
]
# Boxes 1e15 out already met the refusal where their sections are paved; their distance is exact.
FAR = ([(f"cylinders {n}", cylinder, call) for n, call in BOOLEANS.items()] +
       [(f"boxes {n}", box, call) for n, call in BOOLEANS.items()] +
       [("cylinders distance", cylinder, lambda m, a, b: m.distance(a, b))] +
       [(f"{name} distance", cylinder, call) for name, call in ENTITY_DISTANCES])


@pytest.mark.parametrize("name, make, call", FAR, ids=[c[0] for c in FAR])
def test_far_bodies_meet_the_tolerance_refusal_not_a_kernel_fault(name, make, call):
    m = norve.Model()
    a, b = far_pair(m, 1e15, make)
    before = m.to_native()
    with pytest.raises(norve.OpToleranceError, match="above the model's maximum") as raised:
        call(m, a, b)
    named = [a, b] + [x for body in (a, b) for x in m.faces(body) + m.edges(body) + m.vertices(body)]
    assert raised.value.entity in named and raised.value.wanted > 1e-2
    assert m.to_native() == before


# Apart, the cylinders' distance classifies points against the walls, and a ray crosses one.
APART = [
    ("distance 5 apart", lambda m, a, b: m.distance(a, b)),
    ("distance 7 apart", lambda m, a, b: m.distance(b, a)),
    ("first ray hit", lambda m, a, b: m.ray_fire(a, (1e15 - 10, 0, 1), (1, 0, 0))),
    ("every ray hit", lambda m, a, b: m.ray_fire(a, (1e15 - 10, 0, 1), (1, 0, 0), all=True)),
]


@pytest.mark.parametrize("name, call", APART, ids=[c[0] for c in APART])
def test_far_cylinders_apart_meet_the_tolerance_refusal_in_queries_too(name, call):
    m = norve.Model()
    gap = 7 if "7" in name else 5
    a, b = cylinder(m, 1e15), cylinder(m, 1e15 + gap)
    before = m.to_native()
    with pytest.raises(norve.OpToleranceError, match="above the model's maximum") as raised:
        call(m, a, b)
    assert raised.value.entity in (a, b) and raised.value.wanted > 1e-2
    assert m.to_native() == before


@pytest.mark.parametrize("name, call", ENTITY_DISTANCES, ids=[c[0] for c in ENTITY_DISTANCES])
@pytest.mark.parametrize("offset", [0.0, 1e6])
def test_entity_distances_nearer_the_origin_are_measured(name, call, offset):
    m = norve.Model()
    a, b = far_pair(m, offset, cylinder)
    assert call(m, a, b).distance == pytest.approx(0, abs=1e-9)


@pytest.mark.parametrize("p, q", [
    ((0, 0, 0), (1e200, 0, 0)),
    ((-1e154, 0, 0), (1e154, 0, 0)),
    ((3e200, -4e200, 0), (0, 0, 0)),
    ((1e-200, 1e-200, 0), (0, 0, 0)),
    ((1e300, 1e300, 1e300), (-1e300, -1e300, -1e300)),
])
def test_distance_between_points_never_overflows_or_underflows(p, q):
    d = norve.Model().distance(p, q).distance
    assert math.isfinite(d) and d == pytest.approx(math.hypot(*(b - a for a, b in zip(p, q))), rel=1e-15)


def moments(m, at):
    body = m.primitive_cylinder((at, 0, 0), (0, 0, 1), 1.5, 2)[0]
    return m.mass_properties(body)


@pytest.mark.parametrize("offset", [1e9, 1e12, 1e15])
def test_mass_properties_far_out_are_those_near_the_origin_moved(offset):
    m = norve.Model()
    near, far = moments(m, 0.0), moments(m, offset)
    assert far.volume == pytest.approx(near.volume, rel=1e-12)
    assert far.centroid[0] - offset == pytest.approx(near.centroid[0], abs=1e-12 * offset)
    assert far.centroid[1:] == pytest.approx(near.centroid[1:], abs=1e-12)
    for row_far, row_near in zip(far.inertia, near.inertia):
        assert row_far == pytest.approx(row_near, rel=1e-9, abs=1e-9)


# Far out the rounding allowance of the gaps passes the maximum tolerance by itself (from 1e13);
# the box's corners are still exact there, and it reads back.
@pytest.mark.parametrize("offset", [1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15])
def test_step_text_of_a_far_box_reads_back(offset):
    m = norve.Model()
    body = m.primitive_box((offset, 0, 0), (offset + 1, 1, 1))[0]
    text = m.write_step([body])
    back = norve.Model()
    [solid] = back.read_step(text).solids
    assert solid.ok, solid.refusal
    read = solid.body
    assert back.check(read, "full").ok
    assert back.mass_properties(read).volume == pytest.approx(1, rel=1e-9)


def test_step_text_of_a_box_whose_gap_passes_the_cap_is_refused_by_its_gap():
    # A corner 0.02 off its edges' ends, 1e13 out: the gap itself, not its rounding, passes the cap.
    m = norve.Model()
    text = m.write_step([m.primitive_box((1e13, 0, 0), (1e13 + 1, 1, 1))[0]])
    point = re.search(r"VERTEX_POINT\('',#(\d+)\)", text).group(1)
    text = text.replace(f"#{point} = CARTESIAN_POINT('',(10000000000000.,0.,0.))",
                        f"#{point} = CARTESIAN_POINT('',(10000000000000.,0.02,0.))")
    [solid] = norve.Model().read_step(text).solids
    # The cap is the box's own, 0.0004 of its half diagonal: far out the rounding is allowed for at
    # the gap's points, not by lifting the cap.
    assert not solid.ok and re.search(r"a gap of 0\.020\d* past the cap of 0\.000346\d*$", str(solid.refusal)), \
        str(solid.refusal)


# A rod reaching far out along x with the corner at its near end moved off its edges: the rounding
# allowance is taken at the gap's own points, so a gap past the cap near the origin is refused by
# the gap rule however far the rod reaches, and one within it is read and holds.
ROD_GAPS = [(reach, shift) for reach in [1e12, 1e13, 1e14] for shift in [0.0, 0.005, 0.009, 0.012, 0.05, 0.1]]


@pytest.mark.parametrize("reach, shift", ROD_GAPS, ids=[f"{r:g} {s:g}" for r, s in ROD_GAPS])
def test_step_text_of_a_far_reaching_rod_with_a_gap_near_the_origin_is_judged_by_its_gap(reach, shift):
    m = norve.Model()
    text = m.write_step([m.primitive_box((0, 0, 0), (reach, 1, 1))[0]])
    [corner] = [f"#{p} = CARTESIAN_POINT('',(0.,0.,0.))" for p in re.findall(r"VERTEX_POINT\('',#(\d+)\)", text)
                if f"#{p} = CARTESIAN_POINT('',(0.,0.,0.))" in text]
    text = text.replace(corner, corner.replace("(0.,0.,0.)", f"(0.,{shift!r},0.)"))
    back = norve.Model()
    [solid] = back.read_step(text).solids
    if shift > MAX_TOLERANCE:
        assert not solid.ok and "past the cap of 0.01" in str(solid.refusal), str(solid.refusal)
        return
    assert solid.ok, solid.refusal
    report = back.check(solid.body, "full")
    assert report.ok, str(report)


def test_interference_of_one_body_listed_thousands_of_times_is_budgeted_without_listing_the_pairs():
    m = norve.Model()
    body = unit_box(m)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    # 18 million pairs: listed in full they would take about 300 MB before the first tick.
    with pytest.raises(norve.Interrupted) as stopped:
        m.interference_many([body] * 6000, budget=20)
    assert stopped.value.by == "budget"
    assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before < 100_000  # kB


# Run in a process of its own: the address-space limit that makes the kernel's allocations fail
# would fail the test runner's too. The kernel's MemoryError says "std::bad_alloc", which tells
# it from one the interpreter raises.
OUT_OF_MEMORY = """
import resource
import norve

def address_space():
    for line in open("/proc/self/status"):
        if line.startswith("VmSize"):
            return int(line.split()[1]) * 1024

m = norve.Model()
boxes = [m.primitive_box((0.5 * i, 0, 0), (0.5 * i + 1, 1, 1))[0] for i in range({count})]
before = m.to_native()
soft, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (address_space() + {spare} * 2**20, hard))
try:
    m.{call}({args})
    print("made")
except MemoryError as e:
    print(str(e))
finally:
    resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
print(m.to_native() == before, m.mass_properties(boxes[0]).volume > 0)
"""


# retain frees every other box: making the indices private, freeing the slots and rebuilding the
# indices each allocate.
@pytest.mark.parametrize("call, args, count, spare", [
    ("fuse_many", "boxes", 400, 5), ("fuse_many", "boxes", 400, 40), ("write_step", "boxes", 20000, 2),
    ("retain", "boxes[::2]", 2000, 1), ("retain", "boxes[::2]", 2000, 3)])
def test_an_allocation_that_fails_is_a_memory_error_leaving_the_model_as_it_was_and_usable(call, args, count, spare):
    code = OUT_OF_MEMORY.format(call=call, args=args, count=count, spare=spare)
    ran = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120,
                         env=dict(os.environ, PYTHONPATH=str(ROOT / "python")))
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.split() == ["std::bad_alloc", "True", "True"]
