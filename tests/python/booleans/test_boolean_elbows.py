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
ELBOW_TUBES = [
    (0.5, "along x", (-1e-6,), 1.20722519),
    (0.5, "along z", (1.5e-7,), 1.20722519),
    (1.2, "wider", (1e-6, 3e-7, -3e-7, 2e-7, -2e-7, 1e-7, -1e-7), 10.62754978),
    (1.2, "along x", (-3e-7,), 10.62754978),
    (1.2, "along z", (1.5e-7,), 10.62754978),
]


@pytest.mark.parametrize("radius, how, moves, shared", ELBOW_TUBES, ids=[f"radius {t[0]} {t[1]}" for t in ELBOW_TUBES])
def test_a_pipe_on_a_thinner_or_thicker_elbows_end_disc_moved_gives_valid_solids_or_refusals(radius, how, moves, shared):
    def make(m, d):
        origin = {"wider": (3, 0, 0), "along x": (3 + d, 0, 0), "along z": (3, 0, d)}[how]
        return elbow(m, 3, radius, math.pi / 2), cylinder(m, origin, (0, 1, 0), radius + (d if how == "wider" else 0), 3)

    area = math.pi * radius ** 2
    assert_valid_or_refused(make, area * 3 * math.pi / 2, area * 3, shared, moves, unintersected=True)


@pytest.mark.parametrize("kind, run, volume", KINDS, ids=[k[0] for k in KINDS])
def test_a_pipe_on_an_elbows_end_disc_leaving_a_sliver_of_the_tube_is_refused_naming_the_tube_and_the_pipe(
        kind, run, volume):
    # Raised by 1.5 tolerances, the pipe's wall leaves the tube along the rim in a sliver of the
    # tube no wider than the tolerance: no point of it is clear of its sides.
    m = norve.Model()
    a, b = ELBOW_PIPES[2][1](m, 1.5e-7)
    before = m.to_native()
    with pytest.raises(norve.OpDegenerateError) as info:
        run(m, a, b)
    assert info.value.reason == "the result has no thickness"
    tube_face, wall = m.faces(a)[0], m.faces(b)[0]
    assert set(info.value.entities) == {tube_face, wall}
    assert m.to_native() == before
