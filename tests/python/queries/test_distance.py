"""`Model.distance` and its result classes `Distance` and `Foot`."""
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


def revolved(m, c, corners):
    """The solid of a polygon in the xy plane turned a full turn about the vertical axis x = c."""
    profile = norve.Profile(norve.Loop.polygon([(x + c, y) for x, y in corners]))
    body, _ = m.revolve(profile, (c, 0, 0), (0, 1, 0), 2 * math.pi)
    return body


def cone(m, c):
    return revolved(m, c, [(0, 0), (1, 0), (0, 2)])


@pytest.mark.parametrize("point, distance, on_box, entity, contained", [
    ((1, 1, 5), 3, (1, 1, 2), norve.Face, False),
    ((1, 1, 1), 0, (1, 1, 1), None, True),
    ((5, 1.5, 3), math.sqrt(2), (4, 1.5, 2), norve.Edge, False),
    ((5, 4, 3), math.sqrt(3), (4, 3, 2), norve.Vertex, False),
])
def test_a_point_against_a_box(box, point, distance, on_box, entity, contained):
    m, body, _ = box
    d = m.distance(point, body)
    assert type(d) is norve.Distance
    assert d.distance == pytest.approx(distance, abs=1e-12)
    assert d.unique is True and d.contained is contained
    assert d.a.entity is None and d.a.param is None and d.a.point == tuple(float(x) for x in point)
    assert d.b.point == pytest.approx(on_box, abs=1e-12)
    if entity is None:
        assert d.b.entity is None and d.b.param is None
    else:
        assert type(d.b.entity) is entity and d.b.entity.model == m
    if entity is norve.Face:
        assert type(d.b.param) is tuple and len(d.b.param) == 2
    if entity is norve.Edge:
        assert type(d.b.param) is float
    # Named the other way round, the ends change places.
    back = m.distance(body, point)
    assert back.a.point == d.b.point and back.b.point == d.a.point and back.distance == d.distance


def test_the_result_classes(box):
    m, body, record = box
    top = record.generated_from(norve.Role("box", "Face", "Z", "Max"))[0]
    d = m.distance([1, 1, 5], body)
    assert repr(d) == "Distance(distance=3, unique=true, contained=false)"
    assert repr(d.a) == "Foot(point=(1.0, 1.0, 5.0))"
    assert repr(d.b) == "Foot(point=(1.0, 1.0, 2.0))"
    assert d.a is not d.a and d.b.entity is not d.b.entity
    assert d.b.entity == top
    assert repr(m.distance((1, 1, 1), body)) == "Distance(distance=0, unique=true, contained=true)"
    for cls in (norve.Distance, norve.Foot):
        assert cls.__module__ == "norve"
        with pytest.raises(TypeError):
            cls()
    assert norve.Foot.__doc__.startswith("One end of a `Distance`: a point on an operand.")
    assert norve.Distance.__doc__.startswith("The minimum distance between two operands, from `Model.distance`.")
    assert norve.Foot.param.__doc__ == \
        "The entity's parameter at the point: a `float` on an edge, a\n`(u, v)` on a face, `None` otherwise."


def test_two_points_and_a_vertex(box):
    m, body, _ = box
    d = m.distance((0, 0, 0), (3, 4, 0))
    assert (d.distance, d.unique, d.contained) == (5.0, True, False)
    assert d.a.entity is None and d.b.entity is None
    corner = min(m.vertices(body), key=lambda v: m.distance(v, (9, 9, 9)).distance)
    v = m.distance(corner, (4, 3, 5))
    assert v.a.entity == corner and v.a.point == (4.0, 3.0, 2.0) and v.distance == 3.0


def test_two_boxes_apart_are_not_unique(box):
    m, a, _ = box
    b, _ = m.primitive_box((10, 0, 0), (12, 3, 2))
    d = m.distance(a, b)
    assert d.distance == pytest.approx(6, abs=1e-12)
    assert d.contained is False and d.unique is False
    assert d.b.point[0] == pytest.approx(10, abs=1e-12)
    assert type(d.a.entity) is norve.Vertex and type(d.b.entity) is norve.Vertex


@pytest.mark.parametrize("offset", [0.0, 1e-12, -1e-12, 1e-9])
def test_a_point_equally_near_two_faces_is_not_unique(offset):
    # A point in a slot between two walls, nearer one of them by twice `offset`, far below the
    # tolerance: both walls hold a nearest foot, on either side.
    m = norve.Model()
    block, _ = m.primitive_box((0, 0, 0), (3, 1, 1))
    slot, _ = m.primitive_box((1.4, -1, 0.5), (1.6, 2, 2))
    body, _ = m.cut(block, slot)
    point = (1.5 - offset, 0.5, 0.9)
    for d in (m.distance(body, point), m.distance(point, body)):
        assert d.distance == pytest.approx(0.1, abs=1e-7)
        assert d.unique is False and d.contained is False


def test_a_body_inside_another_is_contained():
    m = norve.Model()
    big, _ = m.primitive_box((0, 0, 0), (10, 10, 10))
    small, _ = m.primitive_box((2, 2, 2), (3, 3, 3))
    d = m.distance(big, small)
    assert (d.distance, d.contained, d.unique) == (0.0, True, True)
    assert d.a.entity is None and type(d.b.entity) is norve.Vertex and d.a.point == d.b.point


def test_two_cylinders_and_a_point_against_a_cylinder():
    m = norve.Model()
    c0, _ = m.primitive_cylinder((0, 0, 0), (0, 0, 1), 1, 2)
    c1, _ = m.primitive_cylinder((5, 0, 0), (0, 0, 1), 1, 2)
    assert m.distance(c0, c1).distance == pytest.approx(3, abs=1e-9)
    d = m.distance((0, 4, 1), c0)  # off the seam, which lies at x = 1
    assert d.distance == pytest.approx(3, abs=1e-12) and d.unique is True and type(d.b.entity) is norve.Face
    assert m.distance((0, 0, 1), c0).contained is True


def test_faces_and_edges_as_operands(box):
    m, body, record = box
    top = record.generated_from(norve.Role("box", "Face", "Z", "Max"))[0]
    other, other_record = m.primitive_box((0, 0, 5), (4, 3, 6))
    bottom = other_record.generated_from(norve.Role("box", "Face", "Z", "Min"))[0]
    plates = m.distance(top, bottom)
    assert plates.distance == pytest.approx(3, abs=1e-12) and plates.unique is False
    assert type(plates.a.entity) is norve.Vertex and type(plates.b.entity) is norve.Vertex
    edge = m.edges_of(bottom)[0]
    d = m.distance(edge, body)
    assert d.distance == pytest.approx(3, abs=1e-12) and d.contained is False


def test_cones_without_a_closed_form():
    m = norve.Model()
    a = cone(m, 0)
    b = cone(m, 2.5)
    with pytest.raises(norve.OpUnsupportedError, match=re.escape("(cone surface) against")) as raised:
        m.distance(a, b)
    assert raised.value.a_kind == "cone surface" and raised.value.b_kind == "cone surface"
    assert type(raised.value.a) is norve.Face and type(raised.value.b) is norve.Face
    # Behind a nearer pair, the cones' pair is ruled out.
    stepped = revolved(m, 2.5, [(0.5, 1), (0.25, 2), (0, 2), (0, 0), (1, 0), (1, 1)])
    assert m.distance(a, stepped).distance == pytest.approx(0.5, abs=1e-9)


@pytest.mark.parametrize("operand, first, message", [
    ("shell", True, "degenerate result: only a point, a vertex, an edge, a face or a solid has a distance (+s0)"),
    ((float("nan"), 0, 0), True, "degenerate result: the point a = {NaN, 0, 0} is not finite"),
    ((0, float("inf"), 0), True, "degenerate result: the point a = {0, inf, 0} is not finite"),
    ((2.5, 0, -float("inf")), False, "degenerate result: the point b = {2.5, 0, -inf} is not finite"),
])
def test_refusals(box, operand, first, message):
    m, body, _ = box
    if operand == "shell":
        operand = m.shells(body)[0]
    before = m.to_native()
    with pytest.raises(norve.OpDegenerateError, match=re.escape(message)) as raised:
        m.distance(operand, body) if first else m.distance(body, operand)
    assert str(raised.value) == message
    assert m.to_native() == before


def test_a_stale_handle_and_arguments_of_the_wrong_kind(box):
    m, body, _ = box
    other = norve.Model()
    foreign, _ = other.primitive_box((0, 0, 0), (1, 1, 1))
    with pytest.raises(norve.ForeignHandleError):
        m.distance(body, foreign)
    with pytest.raises(TypeError, match="argument 'a'"):
        m.distance("box", body)
    with pytest.raises(TypeError, match="argument 'b'"):
        m.distance(body, (1, 2))
    gone, _ = m.primitive_box((5, 5, 5), (6, 6, 6))
    m.retain([body])
    with pytest.raises(norve.StaleHandleError):
        m.distance(body, gone)


def test_distance_stops_under_a_budget_or_a_cancel(box):
    m, a, _ = box
    b, _ = m.primitive_box((10, 0, 0), (12, 3, 2))
    with pytest.raises(norve.Interrupted) as stopped:
        m.distance(a, b, budget=3)
    assert stopped.value.by == "budget" and stopped.value.steps == 3
    cancel = norve.Cancel()
    cancel.set()
    with pytest.raises(norve.Interrupted) as polled:
        m.distance(a, b, cancel=cancel)
    assert polled.value.by == "poll"


def test_distance_from_another_thread(box):
    m, a, _ = box
    b, _ = m.primitive_box((10, 0, 0), (12, 3, 2))
    out = []
    t = threading.Thread(target=lambda: out.append(m.distance(a, b)))
    t.start()
    t.join()
    assert out[0].distance == pytest.approx(6, abs=1e-12)
