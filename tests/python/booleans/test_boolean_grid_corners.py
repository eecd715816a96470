"""The grid box (2, 1, 0)-(3, 3.5, 0.5) with a cylinder along y whose wall passes its corner edge
(x = 3, z = 0.5) a hair more than the tolerance inside, its centre round the corner at an angle:
each boolean gives a solid that passes the full check (conftest.py asserts it) with the volume the
closed form gives, or a refusal naming where the result would fail."""
import math

import pytest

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
]


@pytest.mark.parametrize("angle, radius, tilt, moves", GRAZING,
                         ids=[f"{g[0]} degrees, radius {g[1]}, tilt {g[2]}" for g in GRAZING])
def test_a_cylinders_wall_cutting_a_grid_boxs_corner_by_a_hair_past_the_tolerance_gives_valid_solids_or_refusals(
        angle, radius, tilt, moves):
    # What the box and cylinder share is a sliver of at most 1e-13: the volumes are theirs.
    assert_valid_or_refused(grazing(angle, radius, tilt), 1.25, 5 * math.pi * radius ** 2, 0.0, moves)
