"""Sweeps of profiles: `Model.extrude` and `Model.revolve`."""
import math

import pytest

import norve
from norve import Loop, Profile, Role, Segment


@pytest.fixture
def model():
    return norve.Model()


def rectangle(w=4, h=3):
    return Profile(Loop.polygon([(0, 0), (w, 0), (w, h), (0, h)]))


def counts(model, body):
    return [len(model.shells(body)), len(model.faces(body)), len(model.edges(body)), len(model.vertices(body))]


def test_extrude_makes_the_solid_the_sketch_sweeps(model):
    body, record = model.extrude(rectangle(), (0, 0, 1), 2)
    assert counts(model, body) == [1, 6, 12, 8]
    mesh = model.tessellate(body, 0.1)
    assert mesh.is_closed() and mesh.signed_volume() == pytest.approx(24)
    assert mesh.bounds() == ((0, 0, 0), (4, 3, 2))
    [side] = record.generated_from(Role("extrude", "Side", 0, 0))
    assert record.origins(side) == [("generated", Role("extrude", "Side", 0, 0))]
    assert record.generated_from(Role("extrude", "Body")) == [body]
    assert record.generated_from(Role("extrude", "Shell")) == model.shells(body)
    [rise] = record.generated_from(Role("extrude", "Rise", 0, 2))
    assert model.vertices_of(rise)[0] in record.generated_from(Role("extrude", "StartVertex", 0, 2))


@pytest.mark.parametrize("direction, bounds", [
    ((0, 0, -5), ((0, 0, -2), (4, 3, 0))),
    ((0, 0, 1e200), ((0, 0, 0), (4, 3, 2))),
    ((0, 0, -1e-150), ((0, 0, -2), (4, 3, 0))),
])
def test_the_direction_only_chooses_the_side(model, direction, bounds):
    body, _ = model.extrude(rectangle(), direction, 2)
    assert model.tessellate(body, 0.1).bounds() == bounds


def test_holes_and_arcs_sweep_their_own_faces(model):
    disc = Profile(Loop.circle((0, 0), 10), [Loop.circle((5, 5), 1.5), Loop.circle((-5, -5), 1.5)])
    body, record = model.extrude(disc, (0, 0, 1), 1)
    assert counts(model, body) == [1, 5, 9, 6]
    assert model.tessellate(body, 0.001).signed_volume() == pytest.approx(math.pi * (100 - 4.5), rel=2e-3)
    assert len(record.generated_from(Role("extrude", "Side", 2, 0))) == 1
    half = Profile(Loop.path((0, 0), [Segment.line((2, 0)), Segment.arc((0, 0), (1, 1))]))
    body, _ = model.extrude(half, (0, 0, 1), 1)
    assert model.tessellate(body, 0.001).signed_volume() == pytest.approx(math.pi / 2, rel=2e-3)


def test_a_profile_in_another_plane_sweeps_along_its_normal(model):
    tilted = Profile(Loop.polygon([(0, 0), (4, 0), (4, 3), (0, 3)]), origin=(1, 2, 3), normal=(0, 1, 0))
    body, _ = model.extrude(tilted, (0, -3, 0), 2)
    (lo, hi) = model.tessellate(body, 0.1).bounds()
    assert lo[1] == pytest.approx(0) and hi[1] == pytest.approx(2)


@pytest.mark.parametrize("direction, length, message", [
    ((0, math.nan, 1), 2, "extrude direction is not finite"),
    ((0, 0, 0), 2, "extrude direction must be positive, not 0"),
    ((1e-170, 0, 0), 2, "extrude direction must be positive, not 0"),
    ((0, 0, 1), 0, "length must be positive, not 0"),
    ((0, 0, 1), -1, "length must be positive, not -1"),
    ((0, 0, 1), math.inf, "length is not finite"),
    ((0, 0, 1), 1e-7, "the result has no thickness"),
    ((1, 0, 0), 2, "the extrude direction is not the profile plane's normal"),
    ((1e-6, 0, 1), 2, "the extrude direction is not the profile plane's normal"),
])
def test_extrude_refusals(model, direction, length, message):
    with pytest.raises(norve.OpDegenerateError) as info:
        model.extrude(rectangle(), direction, length)
    assert str(info.value) == "degenerate result: " + message
    assert info.value.reason == message and info.value.entities == []
    assert model.retain([]) == 0


def test_an_invalid_sketch_is_a_profile_error(model):
    with pytest.raises(norve.OpProfileError):
        model.extrude(Profile(Loop.polygon([(0, 0), (1, 0)])), (0, 0, 1), 1)
    assert model.retain([]) == 0


def test_extrude_honours_the_budget(model):
    with pytest.raises(norve.Interrupted) as info:
        model.extrude(rectangle(), (0, 0, 1), 2, budget=15)
    assert (info.value.by, info.value.steps) == ("budget", 15)
    assert model.retain([]) == 0
    body, _ = model.extrude(rectangle(), (0, 0, 1), 2, budget=16)
    assert counts(model, body) == [1, 6, 12, 8]


def square():
    return Profile(Loop.polygon([(1, 0), (2, 0), (2, 1), (1, 1)]))


@pytest.mark.parametrize("angle, faces, volume", [
    (2 * math.pi, 4, 3 * math.pi),
    (math.pi, 6, 1.5 * math.pi),
    (2 * math.pi + 1e-12, 4, 3 * math.pi),
])
def test_revolve_turns_the_sketch_about_the_axis(model, angle, faces, volume):
    body, record = model.revolve(square(), (0, 0, 0), (0, 5, 0), angle)
    assert len(model.faces(body)) == faces and len(model.shells(body)) == 1
    assert model.tessellate(body, 0.001).signed_volume() == pytest.approx(volume, rel=2e-3)
    assert len(record.generated_from(Role("revolve", "Side", 0, 1))) == 1
    assert record.generated_from(Role("revolve", "Body")) == [body]


def test_a_full_turn_of_a_half_annulus_has_a_cavity(model):
    half = Profile(Loop.path((0, -2), [Segment.arc((0, 2), (2, 0)), Segment.line((0, 1)), Segment.arc((0, -1), (1, 0)),
                                       Segment.line((0, -2))]))
    body, record = model.revolve(half, (0, 0, 0), (0, 1, 0), 2 * math.pi)
    outer, inner = model.shells(body)
    assert record.generated_from(Role("revolve", "Shell")) == [outer]
    assert record.generated_from(Role("revolve", "Cavity", 0, 2)) == [inner]


@pytest.mark.parametrize("origin, axis, angle, message", [
    ((math.nan, 0, 0), (0, 1, 0), math.pi, "axis origin is not finite"),
    ((0, 0, 0), (0, math.inf, 0), math.pi, "axis direction is not finite"),
    ((0, 0, 0), (0, 0, 0), math.pi, "axis direction must be positive, not 0"),
    ((0, 0, 0), (0, 1, 0), 0, "angle must be positive, not 0"),
    ((0, 0, 0), (0, 1, 0), math.nan, "angle is not finite"),
    ((0, 0, 0), (0, 1, 0), 2 * math.pi + 1e-9, "the revolve angle is above a full turn"),
    ((0, 0, 1), (0, 1, 0), math.pi, "the revolve axis does not lie in the profile's plane"),
    ((1.5, 0, 0), (0, 1, 0), math.pi, "the profile crosses the revolve axis"),
])
def test_revolve_refusals(model, origin, axis, angle, message):
    with pytest.raises(norve.OpDegenerateError) as info:
        model.revolve(square(), origin, axis, angle)
    assert str(info.value) == "degenerate result: " + message
    assert info.value.reason == message and info.value.entities == []
    assert model.retain([]) == 0


def test_revolve_honours_the_budget(model):
    with pytest.raises(norve.Interrupted) as info:
        model.revolve(square(), (0, 0, 0), (0, 1, 0), math.pi, budget=9)
    assert (info.value.by, info.value.steps) == ("budget", 9)
    assert model.retain([]) == 0
    with pytest.raises(norve.OpProfileError):
        model.revolve(Profile(Loop.polygon([(1, 0), (2, 0)])), (0, 0, 0), (0, 1, 0), math.pi)
