"""The read-only queries on bodies: ray fire, mass properties and face frames, with their result
classes."""
import math
import re
import threading

import pytest

import norve


@pytest.fixture
def box():
    m = norve.Model()
    body, record = m.primitive_box((0, 0, 0), (4, 3, 2))
    return m, body, record


def test_ray_fire_gives_the_hits_by_distance_or_the_first(box):
    m, body, _ = box
    hits = m.ray_fire(body, (2, 1.5, -1), (0, 0, 2), all=True)
    assert [h.t for h in hits] == pytest.approx([1.0, 3.0], abs=1e-12)
    assert hits[1].normal == pytest.approx((0, 0, 1), abs=1e-15)
    first = m.ray_fire(body, (2, 1.5, -1), (0, 0, 2))
    assert len(first) == 1 and first[0].t == hits[0].t
    h = first[0]
    assert type(h.entity) is norve.Face and h.entity.model == m
    assert h.normal == pytest.approx((0, 0, -1), abs=1e-15) and h.tangent is False
    assert type(h.uv) is tuple and len(h.uv) == 2
    assert repr(h) == "RayHit(t=1, point=(2.0, 1.5, 0.0), tangent=false)"
    assert h.entity is not h.entity
    assert m.ray_fire(body, (9, 9, 9), (1, 0, 0), True) == []


def test_a_corner_hit_names_the_vertex(box):
    m, body, _ = box
    hit = m.ray_fire(body, (-1, -1, -1), (1, 1, 1))[0]
    assert type(hit.entity) is norve.Vertex
    assert hit.t == pytest.approx(math.sqrt(3), abs=1e-12)


@pytest.mark.parametrize("origin, direction, message", [
    ((2, 1.5, -1), (0, 0, 0), "the ray's direction has no length"),
    ((float("nan"), 0, 0), (0, 0, 1), "the ray's origin is not finite"),
    ((0, 0, 0), (0, float("inf"), 0), "the ray's direction is not finite"),
    ((-1, 0, 0), (1, 0, 0), "the ray lies in the face"),
])
def test_ray_fire_refuses_bad_rays(box, origin, direction, message):
    m, body, _ = box
    with pytest.raises(norve.OpDegenerateError, match=re.escape(message)):
        m.ray_fire(body, origin, direction, all=True)


@pytest.mark.parametrize("all_", [None, 1, "yes"])
def test_ray_fire_takes_only_a_bool_for_all(box, all_):
    m, body, _ = box
    with pytest.raises(TypeError, match="all"):
        m.ray_fire(body, (2, 1.5, -1), (0, 0, 1), all=all_)


def test_ray_fire_takes_a_numpy_bool(box):
    numpy = pytest.importorskip("numpy")
    m, body, _ = box
    assert len(m.ray_fire(body, (2, 1.5, -1), (0, 0, 1), all=numpy.bool_(True))) == 2


def test_mass_properties_of_a_box():
    m = norve.Model()
    body, _ = m.primitive_box((0, 0, 0), (1, 2, 3))
    p = m.mass_properties(body)
    assert p.volume == pytest.approx(6, abs=1e-12) and p.area == pytest.approx(22, abs=1e-12)
    assert p.centroid == (0.5, 1.0, 1.5)
    assert repr(p).endswith("centroid=(0.5, 1.0, 1.5))") and repr(p).startswith("MassProperties(volume=")
    rows = p.inertia
    assert all(rows[i][j] == rows[j][i] for i in range(3) for j in range(3))
    assert rows[0][0] == pytest.approx(6.5) and rows[1][1] == pytest.approx(5) and rows[2][2] == pytest.approx(2.5)
    assert p.inertia_about(p.centroid) == rows
    corner = p.inertia_about([0, 0, 0])
    assert corner[0][0] == pytest.approx(26) and corner[0][1] == pytest.approx(-3)
    assert p == m.mass_properties(body) and p is not m.mass_properties(body)
    with pytest.raises(TypeError):
        hash(p)
    with pytest.raises(ValueError):
        p.inertia_about((0, 0))
    with pytest.raises(TypeError, match="point"):
        p.inertia_about(5)


def test_mass_properties_stops_under_a_budget_or_a_cancel():
    m = norve.Model()
    body, _ = m.primitive_box((0, 0, 0), (1, 2, 3))
    with pytest.raises(norve.Interrupted) as stopped:
        m.mass_properties(body, budget=5)
    assert stopped.value.by == "budget"
    cancel = norve.Cancel()
    cancel.set()
    with pytest.raises(norve.Interrupted):
        m.mass_properties(body, cancel=cancel)


def test_mass_properties_of_a_cylinder_from_another_thread():
    m = norve.Model()
    body, _ = m.primitive_cylinder((0, 0, 0), (0, 0, 1), 1, 2)
    out = []
    t = threading.Thread(target=lambda: out.append(m.mass_properties(body)))
    t.start()
    t.join()
    assert out[0].volume == pytest.approx(2 * math.pi, abs=1e-12)


def test_face_frames_of_the_top_face(box):
    m, body, record = box
    top = record.generated_from(norve.Role("box", "Face", "Z", "Max"))[0]
    f = m.face_frame(top)
    assert f.z == (0.0, 0.0, 1.0)
    assert f == m.face_frame(top) and f is not m.face_frame(top)
    bottom = record.generated_from(norve.Role("box", "Face", "Z", "Min"))[0]
    assert f != m.face_frame(bottom)
    assert (f == (0, 0, 0)) is False
    with pytest.raises(TypeError):
        hash(f)
    with pytest.raises(TypeError):
        f < f  # noqa: B015
    at = m.frame_at(top, 0.5, 0.5)
    assert at.z == pytest.approx((0, 0, 1)) and at.origin[2] == 2
    assert repr(at) == "Frame(origin=(0.5, 0.5, 2.0), x=(1.0, 0.0, 0.0), y=(0.0, 1.0, 0.0), z=(0.0, 0.0, 1.0))"
    with pytest.raises(norve.OpDegenerateError, match="the point is outside the face's own domain"):
        m.frame_at(top, 5, 0.5)


def test_face_frame_refuses_a_curved_face():
    m = norve.Model()
    body, record = m.primitive_cylinder((0, 0, 0), (0, 0, 1), 1, 2)
    wall = record.generated_from(norve.Role("cylinder", "Wall"))[0]
    with pytest.raises(norve.OpDegenerateError, match="the face's surface is not a plane"):
        m.face_frame(wall)


@pytest.mark.parametrize("name", ["Frame", "MassProperties", "RayHit"])
def test_result_classes_cannot_be_made(name):
    cls = getattr(norve, name)
    assert cls.__module__ == "norve"
    with pytest.raises(TypeError):
        cls()


# Each query names the parameter a wrong argument was given for and leaves the model as it was.
@pytest.mark.parametrize("call, error, message", [
    (lambda m, body, face: m.ray_fire(face, (0, 0, 0), (0, 0, 1)), TypeError, "argument 'body'"),
    (lambda m, body, face: m.ray_fire(body, (0, 0), (0, 0, 1)), ValueError, "argument 'origin'"),
    (lambda m, body, face: m.ray_fire(body, (0, 0, 0), None), TypeError, "argument 'direction'"),
    (lambda m, body, face: m.ray_fire(body, (0, 0, 0)), TypeError, "missing required argument 'direction'"),
    (lambda m, body, face: m.mass_properties(face), TypeError, "argument 'body'"),
    (lambda m, body, face: m.mass_properties(body, budget=-1), OverflowError, "argument 'budget'"),
    (lambda m, body, face: m.mass_properties(body, cancel=5), TypeError, "argument 'cancel'"),
    (lambda m, body, face: m.mass_properties(body, body), TypeError, "positional"),
    (lambda m, body, face: m.face_frame(body), TypeError, "argument 'face'"),
    (lambda m, body, face: m.frame_at(body, 0.5, 0.5), TypeError, "argument 'face'"),
    (lambda m, body, face: m.frame_at(face, "0.5", 0.5), TypeError, "argument 'u'"),
    (lambda m, body, face: m.frame_at(face, 0.5, None), TypeError, "argument 'v'"),
    (lambda m, body, face: m.frame_at(face, 0.5), TypeError, "missing required argument 'v'"),
])
def test_query_argument_errors_name_the_parameter(box, call, error, message):
    m, body, record = box
    face = record.generated_from(norve.Role("box", "Face", "Z", "Max"))[0]
    before = m.to_native()
    with pytest.raises(error, match=re.escape(message)):
        call(m, body, face)
    assert m.to_native() == before


def test_queries_refuse_a_handle_of_another_model(box):
    m, body, record = box
    other = norve.Model()
    foreign, foreign_record = other.primitive_box((0, 0, 0), (1, 1, 1))
    foreign_face = foreign_record.generated_from(norve.Role("box", "Face", "Z", "Max"))[0]
    serials = repr(other)[6:-1], repr(m)[6:-1]
    for call, text in [
        (lambda: m.ray_fire(foreign, (0, 0, 0), (0, 0, 0)), "handle b0"),
        (lambda: m.mass_properties(foreign, budget=0), "handle b0"),
        (lambda: m.face_frame(foreign_face), "handle "),
        (lambda: m.frame_at(foreign_face, 9, 9), "handle "),
    ]:
        with pytest.raises(norve.ForeignHandleError) as info:
            call()
        assert str(info.value).startswith(text)
        assert str(info.value).endswith("belongs to model %s, not to model %s" % serials)


def test_queries_refuse_freed_handles(box):
    m, body, record = box
    top = record.generated_from(norve.Role("box", "Face", "Z", "Max"))[0]
    keep, _ = m.primitive_box((5, 5, 5), (6, 6, 6))
    m.retain([keep])
    for call in [lambda: m.ray_fire(body, (2, 1.5, -1), (0, 0, 1)), lambda: m.mass_properties(body),
                 lambda: m.face_frame(top), lambda: m.frame_at(top, 0.5, 0.5)]:
        with pytest.raises(norve.StaleHandleError) as info:
            call()
        assert str(info.value).endswith("does not resolve in this model")


def test_a_refused_query_leaves_the_model_unchanged(box):
    m, body, record = box
    wall_model = norve.Model()
    cylinder, cylinder_record = wall_model.primitive_cylinder((0, 0, 0), (0, 0, 1), 1, 2)
    wall = cylinder_record.generated_from(norve.Role("cylinder", "Wall"))[0]
    top = record.generated_from(norve.Role("box", "Face", "Z", "Max"))[0]
    for model, call, error in [
        (m, lambda: m.ray_fire(body, (-1, 0, 0), (1, 0, 0), all=True), norve.OpDegenerateError),
        (m, lambda: m.ray_fire(body, (0, 0, 0), (0, 0, 0)), norve.OpDegenerateError),
        (m, lambda: m.mass_properties(body, budget=7), norve.Interrupted),
        (m, lambda: m.frame_at(top, 9, 9), norve.OpDegenerateError),
        (wall_model, lambda: wall_model.face_frame(wall), norve.OpDegenerateError),
    ]:
        before = model.to_native()
        with pytest.raises(error):
            call()
        assert model.to_native() == before


def test_repr_numbers_that_are_not_whole():
    m = norve.Model()
    body, _ = m.primitive_box((0, 0, 0), (0.5, 0.25, 0.2))
    p = m.mass_properties(body)
    # The shortest digits that read back as the same float; none of these needs an exponent.
    assert p.volume == pytest.approx(0.025, abs=1e-15) and p.area == pytest.approx(0.55, abs=1e-15)
    assert p.centroid == pytest.approx((0.25, 0.125, 0.1), abs=1e-15)
    assert repr(p) == "MassProperties(volume=%r, area=%r, centroid=(%r, %r, %r))" % ((p.volume, p.area) + p.centroid)
    hit = m.ray_fire(body, (0.1, 0.1, -0.0625), (0, 0, 1))[0]
    assert hit.t == 0.0625
    assert repr(hit) == "RayHit(t=0.0625, point=(%r, %r, 0.0), tangent=false)" % hit.point[:2]
    out = m.ray_fire(body, (0.125, 0.1, 1e-9), (0, 0, 1), all=True)[1]
    assert 0 < out.t < 0.2 and out.t != int(out.t)
    assert repr(out) == "RayHit(t=%r, point=(%r, %r, %r), tangent=false)" % ((out.t,) + out.point)
