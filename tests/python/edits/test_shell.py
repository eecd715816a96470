"""`Model.shell`: hollowed cubes and their volumes, the side argument, and the refusals as Python sees them."""
import pytest

import norve


@pytest.fixture
def cube():
    model = norve.Model()
    body, record = model.primitive_box((0, 0, 0), (10, 10, 10))
    return model, body, record.generated_from(norve.Role("box", "Face", "Z", "Max"))[0]


@pytest.mark.parametrize("open_top, side, volume, faces, shells", [
    (True, "inward", 1000 - 8 * 8 * 9, 11, 1),
    (True, "outward", 12 * 12 * 11 - 1000, 11, 1),
    (False, "inward", 1000 - 8 * 8 * 8, 12, 2),
])
def test_shell_hollows_the_cube(cube, open_top, side, volume, faces, shells):
    model, body, top = cube
    result, record = model.shell(body, [top] if open_top else [], 1.0, side)
    assert isinstance(record, norve.Provenance) and model.check(result, "full").ok
    assert model.mass_properties(result).volume == pytest.approx(volume, rel=1e-12)
    assert (len(model.faces(result)), len(model.shells(result))) == (faces, shells)


@pytest.mark.parametrize("side", ["Inward", " inward", "sideways", "in\"ward\n"])
def test_shell_refuses_a_side_before_anything_else(cube, side):
    model, _, _ = cube
    alien, _ = norve.Model().primitive_box((0, 0, 0), (1, 1, 1))
    with pytest.raises(ValueError) as info:
        model.shell(alien, [], 1.0, side)
    assert str(info.value).endswith(' is not a shell side ("inward" or "outward")')
    assert str(info.value).startswith('"')


def test_shell_refusals_leave_the_model_as_it_was(cube):
    model, body, top = cube
    before = model.to_native()
    for openings, thickness, reason, entities in [
        ([], 0.0, "thickness must be positive, not 0", [body]),
        ([top, top], 1.0, "an opening is listed twice", [top]),
        (model.faces(body), 1.0, "every face is an opening, so no wall is left", [body]),
    ]:
        with pytest.raises(norve.OpDegenerateError) as info:
            model.shell(body, openings, thickness)
        assert info.value.reason == reason and info.value.entities == entities
        assert model.to_native() == before
    with pytest.raises(TypeError):
        model.shell(body, [top], 1.0, None)


@pytest.mark.parametrize("open_top, volume, faces, shells", [
    # The outer shell opened at its top: one cup; the cavity's shell gains its skin 0.1 into the wall.
    (True, 8 - 1.8 * 1.8 * 1.9 + (1.7 ** 3 - 1.5 ** 3), 11 + 12, 3),
    (False, 8 - 1.8 ** 3 + (1.7 ** 3 - 1.5 ** 3), 12 + 12, 4),
])
def test_shell_of_a_hollow_body_merges_only_the_opened_shell(open_top, volume, faces, shells):
    model = norve.Model()
    body, record = model.primitive_box((0, 0, 0), (2, 2, 2))
    top = record.generated_from(norve.Role("box", "Face", "Z", "Max"))[0]
    hollow, _ = model.shell(body, [], 0.25)
    assert len(model.shells(hollow)) == 2
    result, _ = model.shell(hollow, [top] if open_top else [], 0.1)
    assert model.check(result, "full").ok
    assert model.mass_properties(result).volume == pytest.approx(volume, rel=1e-12)
    assert (len(model.faces(result)), len(model.shells(result))) == (faces, shells)
    assert model.mass_properties(hollow).volume == pytest.approx(8 - 1.5 ** 3, rel=1e-12)


def holed_block(model):
    """A 4 × 4 × 2 block with a 1 × 1 hole through its middle: a box cut by a box."""
    block, _ = model.primitive_box((0, 0, 0), (4, 4, 2))
    tool, _ = model.primitive_box((1.5, 1.5, -1), (2.5, 2.5, 3))
    return model.cut(block, tool)[0]


def face_nearest(model, body, point):
    return min(model.faces(body), key=lambda face: model.distance(point, face).distance)


def holed_cup_inward(t):
    # The cavity runs out through the open side at x = 0 and up through the top; the hole's walls
    # grow t into the block.
    return 30 - (2 - t) * ((4 - t) * (4 - 2 * t) - (1 + 2 * t) ** 2)


def holed_cup_outward(t):
    # The skin grows t outside every wall but the open side and top; the hole narrows by 2t.
    return (4 + t) * (4 + 2 * t) * (2 + t) - (1 - 2 * t) ** 2 * (2 + t) - 30


@pytest.mark.parametrize("t, side, volume", [
    (0.1, "inward", holed_cup_inward(0.1)),
    (0.3, "inward", holed_cup_inward(0.3)),
    (0.1, "outward", holed_cup_outward(0.1)),
    (0.3, "outward", holed_cup_outward(0.3)),
])
def test_shell_of_a_holed_block_open_at_its_top_and_one_outer_side(t, side, volume):
    # The top's rim splits into a ring round the hole and a U along the three walls left, the U
    # ending at the pieces of the edge the two openings share.
    model = norve.Model()
    body = holed_block(model)
    openings = [face_nearest(model, body, p) for p in [(1, 1, 2), (0, 1, 1)]]
    result, _ = model.shell(body, openings, t, side)
    assert model.check(result, "full").ok
    assert model.mass_properties(result).volume == pytest.approx(volume, rel=1e-12)
    assert len(model.shells(result)) == 1


@pytest.mark.parametrize("side", ["inward", "outward"])
def test_shell_of_a_holed_block_open_at_its_top_and_one_hole_wall_is_refused(side):
    # The wall's skin passes beyond the opened hole wall on both sides, so that opening's rim
    # crosses itself: the full check refuses the rim face, and the model is as it was.
    model = norve.Model()
    body = holed_block(model)
    openings = [face_nearest(model, body, p) for p in [(1, 1, 2), (1.5, 2, 1)]]
    before = model.to_native()
    with pytest.raises(norve.OpDegenerateError) as info:
        model.shell(body, openings, 0.1, side)
    assert info.value.reason == "the offset body's faces run into each other"
    assert len(info.value.entities) == 1
    assert model.to_native() == before



def pocket_block(model):
    """A 4 × 4 × 2 block with a 1 × 1 pocket 1 deep sunk in the middle of its top."""
    block, _ = model.primitive_box((0, 0, 0), (4, 4, 2))
    tool, _ = model.primitive_box((1.5, 1.5, 1), (2.5, 2.5, 3))
    return model.cut(block, tool)[0]


TOP, SIDE = (1, 1, 2), (1, 0, 1)


@pytest.mark.parametrize("shape, points, t, side, volume, shells", [
    # The top's rim is a band along the outer walls and a ring round the hole: two faces.
    (holed_block, [TOP], 0.1, "inward", lambda t: 30 - (4 - 2 * t) ** 2 * (2 - t) + (1 + 2 * t) ** 2 * (2 - t), 1),
    (holed_block, [TOP], 0.3, "outward", lambda t: (4 + 2 * t) ** 2 * (2 + t) - (1 - 2 * t) ** 2 * (2 + t) - 30, 1),
    # With the top opened the pocket's thickened walls and floor hang free: a lump of their own.
    (pocket_block, [TOP], 0.1, "inward", lambda t: 31 - (4 - 2 * t) ** 2 * (2 - t) + (1 + 2 * t) ** 2 * (1 + t), 2),
    (pocket_block, [TOP], 0.3, "outward", lambda t: (4 + 2 * t) ** 2 * (2 + t) - 31 - (1 - 2 * t) ** 2 * (1 - t), 2),
    (pocket_block, [TOP, SIDE], 0.1, "inward",
     lambda t: 31 - (4 - 2 * t) * (4 - t) * (2 - t) + (1 + 2 * t) ** 2 * (1 + t), 2),
    (pocket_block, [TOP, SIDE], 0.3, "outward",
     lambda t: (4 + 2 * t) * (4 + t) * (2 + t) - 31 - (1 - 2 * t) ** 2 * (1 - t), 2),
])
def test_shell_of_a_block_whose_top_has_a_hole(shape, points, t, side, volume, shells):
    model = norve.Model()
    body = shape(model)
    result, _ = model.shell(body, [face_nearest(model, body, p) for p in points], t, side)
    assert model.check(result, "full").ok
    assert model.mass_properties(result).volume == pytest.approx(volume(t), rel=1e-12)
    assert len(model.shells(result)) == shells
