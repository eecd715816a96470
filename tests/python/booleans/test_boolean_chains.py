"""Booleans on placed parts and on the results of earlier booleans: operands turned and moved as a
whole, faces mating or flush, faces an earlier boolean left split, faces one tolerance apart, and
operands sharing the entities an earlier boolean kept."""
import math
import random

import pytest

import norve


@pytest.fixture
def model():
    return norve.Model()


def box(model, lo, hi):
    return model.primitive_box(lo, hi)[0]


def cylinder(model, origin, axis, radius, height):
    return model.primitive_cylinder(origin, axis, radius, height)[0]


def volume(model, body):
    return model.mass_properties(body).volume


def assert_valid(model, body, expected):
    assert model.check(body, "full").ok
    assert volume(model, body) == pytest.approx(expected, rel=1e-9)


# Two boxes, the boolean and the closed-form volume of its result.
PAIRS = {
    "mating faces, cut": ((0, 0, 0), (4, 4, 4), (4, 0.5, -0.5), (6, 5, 2.5), "cut", 64),
    "mating faces, fuse": ((0, 0, 0), (4, 4, 4), (4, 0.5, -0.5), (6, 5, 2.5), "fuse", 64 + 2 * 4.5 * 3),
    "flush top": ((0, 0, 0), (4, 4, 4), (1, 1, 2), (3, 3, 4), "cut", 64 - 8),
    "flush bottom and side": ((2.5, 1, 2.5), (5, 3.5, 5), (1.5, 1, 2), (3, 3, 4.5), "cut", 15.625 - 2),
    "corner notch": ((0, 0, 0), (4, 4, 4), (3, 2, -1), (4, 4, 5), "cut", 56),
    "half overlap, common": ((0, 0, 0), (4, 4, 4), (2, 0, 0), (6, 4, 4), "common", 32),
}

QUARTER_TURNS = [((1, 0, 0), math.pi / 2), ((0, 1, 0), -math.pi / 2), ((0, 0, 1), math.pi), ((1, 1, 0), math.pi / 2)]


def placements(count, seed=71):
    """Exact quarter turns about the axes with no move, then turns about random axes by random
    angles with random moves, drawn from a fixed seed."""
    rng = random.Random(seed)
    out = [(axis, angle, (0, 0, 0)) for axis, angle in QUARTER_TURNS]
    while len(out) < count:
        axis = tuple(rng.uniform(-1, 1) for _ in range(3))
        out.append((axis, rng.uniform(-math.pi, math.pi), tuple(rng.uniform(-3, 3) for _ in range(3))))
    return out


@pytest.mark.parametrize("name", PAIRS)
def test_a_pair_placed_as_one_keeps_its_boolean(model, name):
    alo, ahi, blo, bhi, method, expected = PAIRS[name]
    for axis, angle, move in placements(24):
        place = lambda body: model.transform(body, move, axis=axis, angle=angle)[0]
        result = getattr(model, method)(place(box(model, alo, ahi)), place(box(model, blo, bhi)))[0]
        assert model.check(result, "full").ok, (axis, angle, move)
        assert volume(model, result) == pytest.approx(expected, rel=1e-9), (axis, angle, move)


def test_a_quarter_turned_tool_flush_with_the_target(model):
    tool = model.transform(box(model, (2.5, 2, 2.5), (5, 4, 4)), (5.5, -1, -0.5), axis=(0, 1, 0),
                           angle=-math.pi / 2)[0]
    assert_valid(model, model.cut(box(model, (2.5, 1, 2.5), (5, 3.5, 5)), tool)[0], 13.625)



def plate_halves(model):
    # Two overlapping plates: their fuse leaves the top and bottom split at x = 4 and x = 6.
    return [box(model, (0, 0, 0), (6, 4, 1)), box(model, (4, 0, 0), (10, 4, 1))]


def mirrored_halves(model):
    # A half part and its mirror image, fused back along the plane x = 0.
    half = model.fuse(box(model, (0, 0, 0), (3, 4, 1)), cylinder(model, (2, 2, 1), (0, 0, 1), 0.5, 1))[0]
    return [half, model.mirror(half, (0, 0, 0), (1, 0, 0))[0]]


# Fused in turn, then cut in turn, against fusing all at once and cutting all at once: the first
# list's bodies are fused, the second's are cut from the fuse; the closed-form volume.
CHAINS = {
    "boss across a split top": (
        lambda m: plate_halves(m) + [cylinder(m, (3.5, 2, 1), (0, 0, 1), 1, 2)], lambda m: [], 40 + 2 * math.pi),
    "three overlapping boxes": (
        lambda m: [box(m, (0, 0, 0), (2, 1, 1)), box(m, (1, 0, 0), (3, 1, 1)), box(m, (0.5, 0, 0), (2.5, 1, 1))],
        lambda m: [], 3),
    "rib over both halves": (
        lambda m: plate_halves(m) + [box(m, (2, 1.5, 1), (8, 2.5, 2))], lambda m: [], 40 + 6),
    "hole through a split edge": (
        plate_halves, lambda m: [cylinder(m, (4, 2, -1), (0, 0, 1), 0.5, 3)], 40 - 0.25 * math.pi),
    "slot and hole across both splits": (
        plate_halves,
        lambda m: [box(m, (3, 1, 0.5), (7, 3, 2)), cylinder(m, (6, 0.5, -1), (0, 0, 1), 0.25, 3)],
        40 - 4 - math.pi / 16),
    "mirrored half fused back with a rib": (
        lambda m: mirrored_halves(m) + [box(m, (-1, 1.5, 1), (1, 2.5, 1.5))], lambda m: [],
        2 * (12 + 0.25 * math.pi) + 1),
}


def chained(model, fused, cuts):
    result = fused[0]
    for body in fused[1:]:
        result = model.fuse(result, body)[0]
    for body in cuts:
        result = model.cut(result, body)[0]
    return result


def at_once(model, fused, cuts):
    result = model.fuse_many(fused)[0] if len(fused) > 1 else fused[0]
    return model.cut_many(result, cuts)[0] if cuts else result


@pytest.mark.parametrize("name", CHAINS)
def test_a_chain_gives_the_solid_of_its_one_step_boolean(model, name):
    fused, cuts, expected = CHAINS[name]
    one = chained(model, fused(model), cuts(model))
    other = at_once(model, fused(model), cuts(model))
    assert repr(model.check(one, "full")) == repr(model.check(other, "full"))
    assert len(model.shells(one)) == len(model.shells(other))
    assert_valid(model, one, expected)
    assert_valid(model, other, expected)


TOLERANCE = 1e-7  # the model's linear tolerance


# Offsets of a notch's faces past the target's: below, at and above the tolerance, and the
# doubles just either side of it.
OFFSETS = [3e-8, 0.99 * TOLERANCE, TOLERANCE, 1.01 * TOLERANCE, 2e-7]


# (where the target's corner lies, the offset, whether the notch is past both of its faces or
# flush with one): one face past at every offset, both faces past from the tolerance up.
NOTCHES = [(base, offset, False) for base in (0.0, 4.0) for offset in OFFSETS] + [
    (4.0, TOLERANCE, True), (0.0, 1.01 * TOLERANCE, True), (4.0, 1.01 * TOLERANCE, True), (0.0, 2e-7, True),
    (4.0, 2e-7, True)]


@pytest.mark.parametrize("base, offset, both", NOTCHES)
def test_faces_a_tolerance_apart_combine_either_side_of_it(model, offset, both, base):
    # The target's corner at (base, base). Within the tolerance either face may stand for the
    # other, which moves the volume by up to the offset times a face's area.
    lo = (base - 4, base - 4, 0)
    tool_lo, tool_hi = (base - 1, base - 2, -1), (base + (offset if both else 0), base + offset, 5)
    tool_volume = (tool_hi[0] - tool_lo[0]) * (tool_hi[1] - tool_lo[1]) * 6
    for method, expected in [("cut", 64 - 8), ("common", 8), ("fuse", 64 + tool_volume - 8)]:
        result = getattr(model, method)(box(model, lo, (base, base, 4)), box(model, tool_lo, tool_hi))[0]
        assert model.check(result, "full").ok
        assert volume(model, result) == pytest.approx(expected, abs=30 * offset)


def kept_and_split(model):
    """Bodies that share entities: a fuse keeps the untouched faces, edges and vertices of its
    operands, and each side of a split keeps those of its whole."""
    a = box(model, (0, 0, 0), (2, 1, 1))
    fused = model.fuse(a, box(model, (1, 0, 0), (3, 1.5, 1)))[0]
    whole = box(model, (0, 0, 0), (4, 2, 2))
    half = model.split(whole, (1, 0, 0), (1, 0, 0))[0]
    return {"fused": fused, "a": a, "whole": whole, "half": half}


SHARING = [("fuse", "fused", "a"), ("common", "fused", "a"), ("cut", "fused", "a"), ("fuse", "half", "whole"),
           ("common", "whole", "half"), ("cut", "whole", "half")]


@pytest.mark.parametrize("method, first, second", SHARING)
def test_operands_sharing_entities_combine_as_separate_copies_would(model, method, first, second):
    bodies = kept_and_split(model)
    x, y = bodies[first], bodies[second]
    copy = model.transform(y)[0]
    before = set(model.bodies())
    result, record = getattr(model, method)(x, y)
    # The copies the call made are gone: the model gained the result alone.
    assert set(model.bodies()) == before | {result}
    separate, separate_record = getattr(model, method)(x, copy)
    assert repr(model.check(result, "full")) == repr(model.check(separate, "full"))
    assert model.check(result, "full").ok
    assert len(model.shells(result)) == len(model.shells(separate))
    assert volume(model, result) == pytest.approx(volume(model, separate), rel=1e-12)
    # The record names the operands' own entities, never a freed copy's.
    assert record.is_deleted(y) == separate_record.is_deleted(copy)
    assert record.modified_from(y) == ([result] if separate_record.modified_from(copy) else [])
    named = record.deleted + [s for origin, outputs in record.modified for s in [origin] + outputs]
    assert all(model.contains(s) for s in named)


def test_interference_of_operands_sharing_entities(model):
    bodies = kept_and_split(model)
    found = model.interference(bodies["fused"], bodies["a"])
    assert found.kind == "overlapping" and found.volume == pytest.approx(2, rel=1e-12)
    assert (found.a_in_b, found.b_in_a) == (False, True)


def union_volume(cells, overlap):
    """The volume of the union of the boxes (i, j, k) to (i, j, k) + 1 + overlap, cell by cell of
    the grid their faces make."""
    axes = [sorted({c[a] + d for c in cells for d in (0, 1 + overlap)}) for a in range(3)]
    total = 0.0
    for x0, x1 in zip(axes[0], axes[0][1:]):
        for y0, y1 in zip(axes[1], axes[1][1:]):
            for z0, z1 in zip(axes[2], axes[2][1:]):
                m = (0.5 * (x0 + x1), 0.5 * (y0 + y1), 0.5 * (z0 + z1))
                if any(all(c[a] <= m[a] <= c[a] + 1 + overlap for a in range(3)) for c in cells):
                    total += (x1 - x0) * (y1 - y0) * (z1 - z0)
    return total


def grid(nx, ny, nz):
    return [(i, j, k) for i in range(nx) for j in range(ny) for k in range(nz)]


# Boxes overlapping their neighbours by 0.3: where two boxes' faces cross, a third box's edge lies
# along the crossing (box (0, 0, 0)'s edge x = y = 1.3 in the faces x = 1.3 of box (0, 1, 0) and
# y = 1.3 of box (1, 0, 0)), each of the two faces' planes holding a face of the third.
GRIDS = {
    "three boxes in an L": [(0, 0, 0), (1, 0, 0), (0, 1, 0)],
    "the L the other way": [(0, 1, 0), (1, 1, 0), (1, 0, 0)],
    "2 x 2 x 1": grid(2, 2, 1),
    "2 x 1 x 2": grid(2, 1, 2),
    "2 x 2 x 2": grid(2, 2, 2),
    "3 x 3 x 2": grid(3, 3, 2),
}


@pytest.mark.parametrize("name", GRIDS)
def test_a_grid_of_overlapping_boxes_fuses_to_one_box_at_once_and_in_turn(model, name):
    cells = GRIDS[name]
    expected = union_volume(cells, 0.3)
    for way in (at_once, chained):
        boxes = [box(model, c, tuple(x + 1.3 for x in c)) for c in cells]
        result = way(model, boxes, [])
        assert len(model.shells(result)) == 1, way.__name__
        assert_valid(model, result, expected)
