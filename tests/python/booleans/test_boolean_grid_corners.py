"""The grid box (2, 1, 0)-(3, 3.5, 0.5) with a cylinder along y whose wall passes its corner edge
(x = 3, z = 0.5) a hair more than the tolerance inside, its centre round the corner at an angle:
each boolean gives a solid that passes the full check (conftest.py asserts it) with the volume the
closed form gives, or a refusal naming where the result would fail."""
import math

import pytest

import norve

from test_boolean_contacts import assert_valid_or_refused, cylinder


def grazing(angle, radius, tilt=0.0):
    """The box, and the cylinder whose wall passes the box's corner edge d inside, its centre at
    `angle` degrees round the corner from straight above it, its axis turned by `tilt` toward x
    about the box's middle section."""
    s, c = math.sin(math.radians(angle)), math.cos(math.radians(angle))

    def make(m, d):
        centre = (3 + (radius - d) * s, 2.25, 0.5 + (radius - d) * c)
        axis = (tilt, 1.0, 0.0)
        n = math.hypot(tilt, 1.0)
        origin = (centre[0] - 3.25 * tilt / n, centre[1] - 3.25 / n, centre[2])
        return m.primitive_box((2, 1, 0), (3, 3.5, 0.5))[0], cylinder(m, origin, axis, radius, 5)

    return make


# The centre's angle round the corner, the radius, the tilt and the depths d. Between the
# tolerance and about 1.4 tolerances in, the wall's arc across each of the box's ends runs within
# the tolerance of its side edge, then of its top edge, and cuts the corner between them farther
# than the tolerance from the corner vertex: no run of boundary edges carries it there.
GRAZING = [
    (30, 1.0, 0.0, (1.05e-7, 1.2e-7, 1.3e-7)),
    (40, 1.0, 0.0, (1.000001e-7, 1.2e-7, 1.4e-7)),
    (60, 1.0, 0.0, (1.1e-7, 1.3e-7)),
    (0, 0.01, 0.0, (1.000001e-7,)),
    (50, 0.01, 0.0, (1.05e-7, 1.3e-7)),
    # Within the tolerance of the corner edge, the wall crosses the top face (at 10 and 20 degrees)
    # or the side face (at 80) beyond it: the strip of the wall between that section and the edge
    # is too narrow for the probes beside the edge, which found the edge only touching the wall.
    (10, 1.0, 0.0, (9e-8, 5e-8)),
    (20, 1.0, 0.0, (9e-8,)),
    (80, 1.0, 0.0, (9e-8, 5e-8)),
    # At the tolerance, the wall crosses both faces beyond the edge: the strip lies between the two
    # sections, which bound it without the edge.
    (10, 100.0, 0.0, (1e-7,)),
    (30, 0.01, 0.0, (1e-7,)),
]


@pytest.mark.parametrize("angle, radius, tilt, moves", GRAZING,
                         ids=[f"{g[0]} degrees, radius {g[1]}, tilt {g[2]}" for g in GRAZING])
def test_a_cylinders_wall_cutting_a_grid_boxs_corner_by_a_hair_past_the_tolerance_gives_valid_solids_or_refusals(
        angle, radius, tilt, moves):
    # What the box and cylinder share is a sliver of at most 1e-13: the volumes are theirs.
    assert_valid_or_refused(grazing(angle, radius, tilt), 1.25, 5 * math.pi * radius ** 2, 0.0, moves)


def notched(angle, radius=1.0):
    """An L-shaped prism along y, its arms x in [2, 3] up to z = 2.5 and z in [0, 0.5] out to x = 5,
    and a cylinder along y in the notch whose wall passes the reflex edge (x = 3, z = 0.5) d outside
    the prism, its centre at `angle` degrees round that edge from straight above it."""
    s, c = math.sin(math.radians(angle)), math.cos(math.radians(angle))

    def make(m, d):
        outline = norve.Loop.polygon([(2, 0), (5, 0), (5, 0.5), (3, 0.5), (3, 2.5), (2, 2.5)])
        profile = norve.Profile(outline, origin=(0, 1, 0), normal=(0, -1, 0), x_axis=(1, 0, 0))
        prism = m.extrude(profile, (0, 1, 0), 2.5)[0]
        return prism, cylinder(m, (3 + (radius + d) * s, -1, 0.5 + (radius + d) * c), (0, 1, 0), radius, 5)

    return make


def segment(h):
    """The area of a unit disc beyond a chord h from its centre."""
    return math.acos(h) - h * math.sqrt(1 - h * h)


# The centre's angle round the reflex edge and the depths d. The wall's arc across each end of the
# prism crosses its two edges at the reflex corner a little beyond the corner vertex and runs
# between them outside the end face, within the tolerance of both edges: it bounds nothing there.
# At d = 0 the prism and the cylinder share the two segments the reflex edge's planes cut off.
NOTCHED = [
    (20, (1.05e-7, 1.2e-7)),
    (45, (1.05e-7, 1.2e-7, 1.35e-7)),
    (60, (1.05e-7, 1.2e-7)),
    # Just within the tolerance the arc crosses both edges beyond the reflex one and bounds the
    # strip of the wall between them alone.
    (30, (9e-8, 1e-7)),
]


@pytest.mark.parametrize("angle, moves", NOTCHED, ids=[f"{n[0]} degrees" for n in NOTCHED])
def test_a_cylinders_wall_passing_a_reflex_edge_by_a_hair_past_the_tolerance_gives_valid_solids(angle, moves):
    s, c = math.sin(math.radians(angle)), math.cos(math.radians(angle))
    assert_valid_or_refused(notched(angle), 8.75, 5 * math.pi, 2.5 * (segment(s) + segment(c)), moves)
