"""Unit boxes sharing faces, one moved by the tolerance (1e-7) across its shared faces: the faces
are taken as one, and an edge laid onto its neighbour's face there ends that far off the vertex
the next edge starts on. Each fuse gives a solid that passes the full check (conftest.py asserts
it) with the boxes' volume, or the refusal of a face pair of the operands."""
import pytest

import norve

L = [(1, 0, 0), (0, 1, 0), (0, 0, 0)]
GRID = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)]

# The layout, the box moved, its axis and whether the fuse is chained; each moved by -1e-7.
MOVED = [
    ("L", 1, 2, False), ("L", 2, 0, False), ("L", 2, 1, False), ("L", 2, 2, False),
    ("grid", 1, 1, False), ("grid", 1, 2, False), ("grid", 2, 0, False), ("grid", 2, 2, False),
    ("grid", 3, 2, False),
    ("grid", 1, 1, True), ("grid", 1, 2, True), ("grid", 2, 0, True), ("grid", 2, 2, True), ("grid", 3, 2, True),
]


def boxes(m, corners, moved, axis, d):
    out = []
    for i, lo in enumerate(corners):
        lo = list(lo)
        if i == moved:
            lo[axis] += d
        out.append(m.primitive_box(tuple(lo), tuple(x + 1 for x in lo))[0])
    return out


@pytest.mark.parametrize("layout, moved, axis, chained", MOVED,
                         ids=[f"{r[0]} box {r[1]} along {'xyz'[r[2]]}{' chained' if r[3] else ''}" for r in MOVED])
def test_fusing_face_sharing_boxes_one_moved_by_the_tolerance_gives_a_valid_solid_or_a_refusal(
        layout, moved, axis, chained):
    corners = L if layout == "L" else GRID
    m = norve.Model()
    operands = boxes(m, corners, moved, axis, -1e-7)
    calls = [(m.fuse_many, operands)] if not chained else [(m.fuse, [None, b]) for b in operands[1:]]
    body = operands[0]
    for run, bodies in calls:
        bodies = [body if b is None else b for b in bodies]
        try:
            body = run(bodies)[0] if run == m.fuse_many else run(*bodies)[0]
        except norve.OpUnsupportedError as e:
            # The refusal names a face of each of two operands of the call.
            owners = [next(i for i, b in enumerate(bodies) if f in set(m.faces(b))) for f in (e.a, e.b)]
            assert owners[0] != owners[1], str(e)
            return
    assert m.mass_properties(body).volume == pytest.approx(len(corners), abs=1e-5)
