"""`Model.fillet` and `Model.chamfer`: the kernel's refusals as Python sees them, and the binding's own checks."""
import math

import pytest

import norve


@pytest.fixture
def cube():
    model = norve.Model()
    body, record = model.primitive_box((0, 0, 0), (2, 2, 2))
    return model, body, record


def test_blend_refusals_leave_the_model_as_it_was(cube):
    model, body, _ = cube
    e, f = model.edges(body)[:2]
    other, _ = model.primitive_box((5, 0, 0), (6, 1, 1))
    g = model.edges(other)[0]
    before = model.to_native()
    cases = [
        (model.fillet, [], math.nan, "radius is not finite", [body]),
        (model.chamfer, [e], -math.inf, "distance is not finite", [body]),
        (model.fillet, [e], 0.0, "radius must be positive, not 0", [body]),
        (model.fillet, [e], -0.0, "radius must be positive, not -0", [body]),
        (model.chamfer, [e], -0.5, "distance must be positive, not -0.5", [body]),
        (model.fillet, [], 0.2, "no edges were given to blend", [body]),
        (model.chamfer, [e, f, e], 0.2, "an edge is listed twice", [e]),
        (model.fillet, [e, g], 0.2, "the edge is not an edge of the body", [g, body]),
    ]
    for call, edges, value, reason, entities in cases:
        with pytest.raises(norve.OpDegenerateError) as info:
            call(body, edges, value)
        assert info.value.reason == reason
        assert info.value.entities == entities
        assert model.to_native() == before


def test_a_freed_edge_passes_the_binding_and_is_stale(cube):
    model, body, _ = cube
    other, _ = model.primitive_box((5, 0, 0), (6, 1, 1))
    g = model.edges(other)[0]
    model.retain([body])
    before = model.to_native()
    for call in (model.fillet, model.chamfer):
        with pytest.raises(norve.StaleHandleError) as info:
            call(body, [g, g], 0.2)
        assert info.value.entity == g
        assert model.to_native() == before


def serials(*models):
    return tuple(int(repr(m)[len("Model("):-1]) for m in models)


def test_blends_check_their_arguments_in_parameter_order(cube):
    model, body, _ = cube
    e = model.edges(body)[0]
    alien_model = norve.Model()
    alien, _ = alien_model.primitive_box((0, 0, 0), (1, 1, 1))
    a, b = alien_model.edges(alien)[:2]
    before = model.to_native()
    text = "handle {} belongs to model %s, not to model %s" % serials(alien_model, model)
    for call in (model.fillet, model.chamfer):
        # The body before the list, the first foreign edge in list order.
        with pytest.raises(norve.ForeignHandleError) as info:
            call(alien, [e], 0.2)
        assert str(info.value) == text.format(f"b{alien.index}")
        with pytest.raises(norve.ForeignHandleError) as info:
            call(body, [e, b, a], 0.2)
        assert str(info.value) == text.format(f"e{b.index}")
        for edges, value in [("edges", 0.2), ([model.faces(body)[0]], 0.2), ((e,), "0.2"), (iter([e]), 0.2)]:
            with pytest.raises(TypeError):
                call(body, edges, value)
    assert model.to_native() == before


@pytest.mark.parametrize("method, volume", [
    ("fillet", 8 - (1 - math.pi / 4) * 0.2 ** 2 * 2),
    ("chamfer", 8 - 0.5 * 0.2 ** 2 * 2),
])
def test_a_blend_of_one_cube_edge_removes_its_closed_form_volume(cube, method, volume):
    model, body, _ = cube
    edge = model.edges(body)[0]
    result, record = getattr(model, method)(body, [edge], 0.2)
    assert isinstance(result, norve.Body) and isinstance(record, norve.Provenance)
    assert model.check(result, "full").ok
    assert model.mass_properties(result).volume == pytest.approx(volume, rel=1e-12)
    assert model.mass_properties(body).volume == pytest.approx(8.0, rel=1e-12)


def test_blends_stop_on_the_budget(cube):
    model, body, _ = cube
    before = model.to_native()
    for call in (model.fillet, model.chamfer):
        with pytest.raises(norve.Interrupted) as info:
            call(body, model.edges(body), 0.2, budget=3)
        assert info.value.by == "budget"
        assert model.to_native() == before
