import inspect
import math
import re

import pytest

import norve

BOX = ((0, 0, 0), (1, 2, 3))


@pytest.fixture
def model():
    return norve.Model()


def test_a_box_meshes_closed_with_its_volume(model):
    body, _ = model.primitive_box(*BOX)
    mesh = model.tessellate(body, 1e-3)
    assert (mesh.n_positions, mesh.n_triangles) == (8, 12)
    assert len(mesh.edges) == 12
    assert mesh.is_closed()
    assert mesh.signed_volume() == pytest.approx(6, abs=1e-9)
    positions, triangles = mesh.to_numpy()
    assert positions.shape == (8, 3) and triangles.shape == (12, 3)


@pytest.mark.parametrize("method", ["is_closed", "signed_volume", "area", "bounds", "to_numpy"])
@pytest.mark.parametrize("other", [object(), 1, None])
def test_mesh_methods_refuse_another_object_as_self(method, other):
    with pytest.raises(TypeError, match="expected a norve.Mesh"):
        getattr(norve.Mesh, method)(other)


def test_faces_of_a_box_weld_into_the_whole(model):
    body, _ = model.primitive_box(*BOX)
    faces = model.faces(body)
    two = model.tessellate_faces(body, faces[:2], 1e-3)
    assert two.n_triangles == 4
    assert not two.is_closed()
    assert two.signed_volume() is None
    parts = [model.tessellate_faces(body, [f], 1e-3) for f in reversed(faces)]
    welded = norve.weld(parts)
    assert welded.n_triangles == 12 and welded.is_closed()
    assert welded.signed_volume() == pytest.approx(6, abs=1e-9)
    # Order and repeats of the list do not matter; an empty list gives an empty mesh.
    again = model.tessellate_faces(body, (faces[1], faces[0], faces[1]), 1e-3)
    assert again.positions == two.positions and again.triangles == two.triangles
    assert model.tessellate_faces(body, [], 1e-3).n_triangles == 0


def test_weld_counts_a_mesh_listed_again_once(model):
    body, _ = model.primitive_box(*BOX)
    whole = model.tessellate(body, 1e-3)
    front, back = (model.tessellate_faces(body, faces, 1e-3) for faces in (model.faces(body)[:3], model.faces(body)[3:]))
    halves = norve.weld([front, back])
    for meshes, expected in [([whole, whole], whole), ([whole] * 3, whole),
                             ([front, back, front], halves), ([front, front, back, back], halves)]:
        welded = norve.weld(meshes)
        assert (welded.positions, welded.triangles, welded.edge_indices) == \
            (expected.positions, expected.triangles, expected.edge_indices)
        assert len(welded.faces) == 6 and welded.is_closed()
        assert welded.signed_volume() == pytest.approx(6, abs=1e-9)


def test_a_cylinder_meshes_closed(model):
    body, _ = model.primitive_cylinder((0, 0, 0), (0, 0, 1), 2, 5)
    volumes = []
    for chord in (1e-2, 1e-3):
        mesh = model.tessellate(body, chord=chord)
        assert mesh.is_closed()
        volumes.append(mesh.signed_volume())
        welded = norve.weld([model.tessellate_faces(body, [f], chord) for f in model.faces(body)])
        assert welded.is_closed() and welded.signed_volume() == mesh.signed_volume()
    exact = math.pi * 4 * 5
    assert volumes[0] < volumes[1] < exact


@pytest.mark.parametrize("chord, text", [
    (0, "chord tolerance 0 is not finite and positive"),
    (-0.0, "chord tolerance -0 is not finite and positive"),
    (-1, "chord tolerance -1 is not finite and positive"),
    (math.nan, "chord tolerance NaN is not finite and positive"),
    (math.inf, "chord tolerance inf is not finite and positive"),
])
def test_a_bad_chord_is_refused(model, chord, text):
    body, _ = model.primitive_box(*BOX)
    with pytest.raises(norve.MeshChordError) as info:
        model.tessellate(body, chord)
    assert str(info.value) == text
    with pytest.raises(norve.MeshChordError):
        model.tessellate_faces(body, model.faces(body), chord)


@pytest.mark.parametrize("radius, chord", [(2, 1e-9), (2, 1e-10), (1000, 1e-7)])
def test_a_chord_finer_than_an_edge_can_follow_is_refused(model, radius, chord):
    body, _ = model.primitive_cylinder((0, 0, 0), (0, 0, 1), radius, 5)
    with pytest.raises(norve.MeshChordError) as info:
        model.tessellate(body, chord)
    assert info.value.chord == chord and info.value.edge in model.edges(body)
    finest = radius * (2 * math.pi / 65536) ** 2 / 8
    match = re.fullmatch(r"e(\d+) needs more than 65536 segments at chord tolerance ([0-9.]+); "
                         r"the finest chord tolerance its segment cap allows is ([0-9.]+)", str(info.value))
    assert match and int(match[1]) == info.value.edge.index and float(match[2]) == chord
    assert float(match[3]) == pytest.approx(finest, rel=1e-12)
    assert "finer than an edge can follow" in norve.Model.tessellate.__doc__


def test_foreign_faces_and_faces_of_other_bodies(model):
    body, _ = model.primitive_box(*BOX)
    other_body, _ = model.primitive_box((5, 5, 5), (6, 6, 6))
    stranger = model.faces(other_body)[1]
    with pytest.raises(norve.MeshNotInBodyError) as info:
        model.tessellate_faces(body, [model.faces(body)[0], stranger, model.faces(other_body)[0]], 1e-3)
    assert str(info.value) == "f%d is not a face of +b0" % stranger.index
    assert (info.value.face, info.value.body) == (stranger, body)
    other = norve.Model()
    foreign, _ = other.primitive_box(*BOX)
    serials = repr(other)[6:-1], repr(model)[6:-1]
    with pytest.raises(norve.ForeignHandleError) as info:
        model.tessellate_faces(body, [model.faces(body)[0], other.faces(foreign)[2]], 1e-3)
    assert str(info.value) == "handle f2 belongs to model %s, not to model %s" % serials
    with pytest.raises(norve.ForeignHandleError):
        model.tessellate(foreign, 1e-3)


@pytest.mark.parametrize("call, param", [
    (lambda m, b: m.tessellate(m.faces(b)[0], 1e-3), "body"),
    (lambda m, b: m.tessellate(b, "fine"), "chord"),
    (lambda m, b: m.tessellate_faces(b, "faces", 1e-3), "faces"),
    (lambda m, b: m.tessellate_faces(b, [b], 1e-3), "faces"),
    (lambda m, b: m.tessellate(b, 1e-3, budget="many"), "budget"),
])
def test_arguments_are_checked_by_name(model, call, param):
    body, _ = model.primitive_box(*BOX)
    with pytest.raises(TypeError, match="argument '%s'" % param):
        call(model, body)


def test_budget_and_cancel_stop_it(model):
    body, _ = model.primitive_box(*BOX)
    with pytest.raises(norve.Interrupted) as info:
        model.tessellate(body, 1e-3, budget=0)
    assert (info.value.by, info.value.steps) == ("budget", 0)
    # Stopped inside a face: the operation's count, not the face's.
    with pytest.raises(norve.Interrupted) as info:
        model.tessellate(body, 1e-3, budget=27)
    assert (info.value.by, info.value.steps) == ("budget", 27)
    token = norve.Cancel()
    token.set()
    with pytest.raises(norve.Interrupted) as info:
        model.tessellate_faces(body, model.faces(body), 1e-3, cancel=token)
    assert (info.value.by, info.value.steps) == ("poll", 0)


def test_signatures_and_docstrings():
    assert str(inspect.signature(norve.Model.tessellate)) == "(self, /, body, chord, *, cancel=None, budget=None)"
    assert str(inspect.signature(norve.Model.tessellate_faces)) == (
        "(self, /, body, faces, chord, *, cancel=None, budget=None)")
    assert norve.Model.tessellate.__doc__.startswith(
        "The triangle mesh of `body`: every position within `chord` of the surface it stands on, "
        "closed along shared edges, every triangle counter-clockwise seen from outside.")
    assert norve.Model.tessellate_faces.__doc__.startswith(
        "The triangle mesh of some of `body`'s faces, `faces` in any order")
