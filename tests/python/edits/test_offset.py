"""`Model.offset_faces`: moved faces and their volumes, the kernel's refusals as Python sees them, and the binding's
own checks."""
import math

import pytest

import norve


@pytest.fixture
def cube():
    model = norve.Model()
    body, record = model.primitive_box((0, 0, 0), (2, 2, 2))
    return model, body, record


def box_face(record, axis, side):
    return record.generated_from(norve.Role("box", "Face", axis, side))[0]


@pytest.mark.parametrize("faces, distance, volume", [
    ([("Z", "Max")], 0.5, 10.0),
    ([("Z", "Max")], -0.5, 6.0),
    ([("X", "Min"), ("Y", "Max")], 0.25, 2.25 * 2.25 * 2),
])
def test_offset_faces_moves_faces_to_the_closed_form_volume(cube, faces, distance, volume):
    model, body, record = cube
    result, provenance = model.offset_faces(body, [box_face(record, *f) for f in faces], distance)
    assert isinstance(result, norve.Body) and isinstance(provenance, norve.Provenance)
    assert model.check(result).ok
    assert model.mass_properties(result).volume == pytest.approx(volume, rel=1e-12)
    assert model.mass_properties(body).volume == pytest.approx(8.0, rel=1e-12)


def test_offset_faces_refusals_leave_the_model_as_it_was(cube):
    model, body, record = cube
    top = box_face(record, "Z", "Max")
    other, other_record = model.primitive_box((5, 0, 0), (6, 1, 1))
    g = box_face(other_record, "Z", "Max")
    before = model.to_native()
    cases = [
        ([top], 0.0, "|distance| must be positive, not 0", [body]),
        ([top], -0.0, "|distance| must be positive, not 0", [body]),
        ([], math.nan, "distance is not finite", [body]),
        ([], 0.5, "no faces were given to offset", [body]),
        ([top, top], 0.5, "a face is listed twice", [top]),
        ([g, g], 0.5, "the face is not a face of the body", [g, body]),
        ([top], -2.0, "the offset would make the edge or face vanish or turn inside out", None),
    ]
    for faces, distance, reason, entities in cases:
        with pytest.raises(norve.OpDegenerateError) as info:
            model.offset_faces(body, faces, distance)
        assert info.value.reason == reason
        if entities is not None:
            assert info.value.entities == entities
        assert model.to_native() == before


def test_offset_faces_checks_its_arguments_in_parameter_order(cube):
    model, body, record = cube
    top = box_face(record, "Z", "Max")
    alien_model = norve.Model()
    alien, alien_record = alien_model.primitive_box((0, 0, 0), (1, 1, 1))
    with pytest.raises(norve.ForeignHandleError):
        model.offset_faces(alien, [box_face(alien_record, "Z", "Max")], 0.5)
    with pytest.raises(norve.ForeignHandleError) as info:
        model.offset_faces(body, [top, box_face(alien_record, "Z", "Min")], 0.5)
    assert "belongs to model" in str(info.value)
    with pytest.raises(TypeError):
        model.offset_faces(body, "faces", 0.5)
    with pytest.raises(TypeError):
        model.offset_faces(body, [body], 0.5)
    result, _ = model.offset_faces(body=body, faces=(top,), distance=0.5)
    assert model.mass_properties(result).volume == pytest.approx(10.0, rel=1e-12)


def test_offset_faces_stops_on_the_budget(cube):
    model, body, record = cube
    before = model.to_native()
    with pytest.raises(norve.Interrupted) as info:
        model.offset_faces(body, [box_face(record, "Z", "Max")], 0.5, budget=3)
    assert info.value.by == "budget"
    assert model.to_native() == before
