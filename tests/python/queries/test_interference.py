"""`Model.interference` and `Model.interference_many`, and their result classes `Interference` and
`Clash`."""
import inspect
import re
import threading

import pytest

import norve


def boxes(m, corners):
    return [m.primitive_box(lo, hi)[0] for lo, hi in corners]


@pytest.fixture
def pairs():
    """The box a = (0, 0, 0)-(2, 2, 2) and the boxes that meet it in each way."""
    m = norve.Model()
    a, over, flush, edge, corner, far = boxes(m, [
        ((0, 0, 0), (2, 2, 2)), ((1, 1, 1), (3, 3, 3)), ((2, 0, 0), (4, 2, 2)), ((2, 2, 0), (4, 4, 2)),
        ((2, 2, 2), (4, 4, 4)), ((9, 0, 0), (11, 2, 2))])
    return m, a, over, flush, edge, corner, far


def test_apart_touching_and_overlapping(pairs):
    m, a, over, flush, edge, corner, far = pairs
    apart = m.interference(a, far)
    assert type(apart) is norve.Interference and apart.kind == "apart"
    assert type(apart.distance) is norve.Distance and apart.distance.distance == pytest.approx(7, abs=1e-12)
    assert apart.distance.b.point[0] == pytest.approx(9, abs=1e-12)
    assert [apart.contact, apart.at, apart.volume, apart.a_in_b, apart.b_in_a] == [None] * 5
    assert repr(apart) == "Interference(apart, distance=7)"

    for other, contact in [(flush, "face"), (edge, "curve"), (corner, "point")]:
        t = m.interference(a, other)
        assert (t.kind, t.contact) == ("touching", contact)
        assert [t.distance, t.volume, t.a_in_b, t.b_in_a] == [None] * 4
        # A point of the contact: on the first box, and at its distance answer's end.
        assert t.at == m.distance(a, other).a.point
        assert all(0 <= c <= 2 for c in t.at) and max(t.at) == 2
    t = m.interference(a, flush)
    x, y, z = t.at
    assert repr(t) == f"Interference(touching, contact=\"face\", at=({x:.1f}, {y:.1f}, {z:.1f}))"

    o = m.interference(a, over)
    assert o.kind == "overlapping" and o.volume == pytest.approx(1, abs=1e-12)
    assert (o.a_in_b, o.b_in_a) == (False, False)
    assert [o.distance, o.contact, o.at] == [None] * 3
    assert repr_volume(o, "false", "false") == pytest.approx(1, abs=1e-12)


def repr_volume(interference, a_in_b, b_in_a):
    """The volume an overlapping repr shows, in plain form, with the two flags as given."""
    found = re.fullmatch(rf"Interference\(overlapping, volume=(\d+(?:\.\d+)?), a_in_b={a_in_b}, b_in_a={b_in_a}\)",
                         repr(interference))
    assert found, repr(interference)
    return float(found.group(1))


def test_containment_and_a_body_against_itself():
    m = norve.Model()
    big, small = boxes(m, [((0, 0, 0), (4, 4, 4)), ((1, 1, 1), (2, 2, 3))])
    inside = m.interference(small, big)
    assert inside.volume == pytest.approx(2, abs=1e-12) and (inside.a_in_b, inside.b_in_a) == (True, False)
    around = m.interference(big, small)
    assert (around.a_in_b, around.b_in_a) == (False, True)
    same = m.interference(big, big)
    assert same.volume == pytest.approx(64, abs=1e-12) and (same.a_in_b, same.b_in_a) == (True, True)
    assert repr_volume(same, "true", "true") == same.volume


def test_the_model_is_never_written():
    m = norve.Model()
    a, b = boxes(m, [((0, 0, 0), (2, 2, 2)), ((1, 1, 1), (3, 3, 3))])
    before = m.to_native()
    assert m.interference(a, b).kind == "overlapping"
    assert m.interference_many([a, b, a]) != []
    assert m.to_native() == before and m.bodies() == [a, b]


def test_a_budget_stop_leaves_the_model_byte_identical():
    m = norve.Model()
    a, b = boxes(m, [((0, 0, 0), (2, 2, 2)), ((1, 1, 1), (3, 3, 3))])
    before = m.to_native()
    enough = least_budget(lambda n: m.interference(a, b, budget=n))
    for budget in range(0, enough, max(1, enough // 8)):
        with pytest.raises(norve.Interrupted) as stopped:
            m.interference(a, b, budget=budget)
        assert stopped.value.by == "budget" and stopped.value.steps == budget
        assert m.to_native() == before
    assert m.interference(a, b, budget=enough).volume == pytest.approx(1, abs=1e-12)
    assert m.to_native() == before
    cancel = norve.Cancel()
    cancel.set()
    with pytest.raises(norve.Interrupted) as stopped:
        m.interference_many([a, b], cancel=cancel)
    assert stopped.value.by == "poll" and stopped.value.steps == 0
    assert m.to_native() == before


def test_interference_many_screens_an_assembly():
    m = norve.Model()
    row = boxes(m, [((x, 0, 0), (x + 2, 2, 2)) for x in (0, 1, 10)])
    clashes = m.interference_many(row)
    assert type(clashes) is list and len(clashes) == 1
    c = clashes[0]
    assert type(c) is norve.Clash and c.operands == (0, 1)
    assert c.interference.kind == "overlapping" and c.interference.volume == pytest.approx(4, abs=1e-12)
    assert c.interference is not c.interference
    assert repr(c) == f"Clash(operands=(0, 1), {c.interference!r})"
    assert m.interference_many([]) == [] and m.interference_many(row[:1]) == []
    assert m.interference_many((row[2], row[1])) == []

    # A body listed twice clashes with itself; the lower index is always the first solid.
    twice = m.interference_many([row[0], row[2], row[0]])
    assert [t.operands for t in twice] == [(0, 2)]
    assert twice[0].interference.volume == pytest.approx(8, abs=1e-12)
    assert repr(twice[0]).startswith("Clash(operands=(0, 2), Interference(overlapping, volume=")
    assert repr(twice[0]).endswith(", a_in_b=true, b_in_a=true))")
    flipped = m.interference_many([row[1], row[0]])
    assert flipped[0].operands == (0, 1) and flipped[0].interference.volume == pytest.approx(4, abs=1e-12)


def test_interference_many_tells_only_pairs_whose_boxes_meet():
    m = norve.Model()
    # Two cubes and a cylinder far off: pairs with the cylinder are never told, so a budget of
    # one step is enough for the screening, and the one told pair has the whole budget of its own.
    a, b = boxes(m, [((0, 0, 0), (2, 2, 2)), ((1, 0, 0), (3, 2, 2))])
    far, _ = m.primitive_cylinder((50, 0, 0), (0, 0, 1), 1, 2)
    enough = least_budget(lambda n: m.interference(a, b, budget=n))
    assert [c.operands for c in m.interference_many([a, far, b], budget=enough)] == [(0, 2)]
    with pytest.raises(norve.Interrupted) as stopped:
        m.interference_many([a, far, b], budget=enough - 1)
    assert stopped.value.steps == enough - 1


def least_budget(call):
    """The least budget under which `call(budget)` is not interrupted."""
    def succeeds(n):
        try:
            call(n)
        except norve.Interrupted:
            return False
        return True
    hi = 1
    while not succeeds(hi):
        hi *= 2
    lo = hi // 2  # interrupted, or 0
    while hi - lo > 1:
        mid = (lo + hi) // 2
        lo, hi = (lo, mid) if succeeds(mid) else (mid, hi)
    return hi


def test_the_result_classes():
    for cls, first in [(norve.Interference, "How two solids interfere, from `Model.interference`."),
                       (norve.Clash, "One pair of bodies of an assembly that is not apart, from\n"
                                     "`Model.interference_many`.")]:
        assert cls.__module__ == "norve" and cls.__doc__.startswith(first)
        with pytest.raises(TypeError):
            cls()
    assert norve.Interference.kind.__doc__ == "`\"apart\"`, `\"touching\"` or `\"overlapping\"`."
    assert norve.Interference.contact.__doc__ == \
        "The dimension of a touching pair's contact, `\"point\"`, `\"curve\"` or\n`\"face\"`; `None` otherwise."
    assert norve.Clash.interference.__doc__ == "How they interfere: `\"touching\"` or `\"overlapping\"`."
    assert str(inspect.signature(norve.Model.interference)) == "(self, /, a, b, *, cancel=None, budget=None)"
    assert str(inspect.signature(norve.Model.interference_many)) == "(self, /, bodies, *, cancel=None, budget=None)"
    assert norve.Model.interference.__doc__.startswith(
        "How solid `a` interferes with solid `b`: `\"apart\"` with their\n`Distance`,")
    assert "about three budgets" in norve.Model.interference_many.__doc__


def test_results_keep_their_model_and_name_its_entities():
    m = norve.Model()
    a, far = boxes(m, [((0, 0, 0), (2, 2, 2)), ((9, 0, 0), (11, 2, 2))])
    apart = m.interference(a, far)
    del m
    foot = apart.distance.a
    assert type(foot.entity) in (norve.Vertex, norve.Edge, norve.Face)
    assert foot.entity.model.contains(foot.entity)


@pytest.mark.parametrize("call, error, text", [
    (lambda m, a, b, o: m.interference(a, (0, 0, 0)), TypeError, "argument 'b'"),
    (lambda m, a, b, o: m.interference(m.faces(a)[0], b), TypeError, "argument 'a'"),
    (lambda m, a, b, o: m.interference(a, b, budget=-1), OverflowError, "argument 'budget'"),
    (lambda m, a, b, o: m.interference(a, b, cancel=1), TypeError, "argument 'cancel'"),
    (lambda m, a, b, o: m.interference_many("ab"), TypeError, "argument 'bodies'"),
    (lambda m, a, b, o: m.interference_many([a, None]), TypeError, "argument 'bodies'"),
    (lambda m, a, b, o: m.interference_many(a), TypeError, "argument 'bodies'"),
    (lambda m, a, b, o: m.interference(a, o), norve.ForeignHandleError, ""),
    (lambda m, a, b, o: m.interference(o, a), norve.ForeignHandleError, ""),
    (lambda m, a, b, o: m.interference_many([a, b, o]), norve.ForeignHandleError, ""),
])
def test_argument_and_handle_errors_come_before_the_kernel(call, error, text):
    m = norve.Model()
    a, b = boxes(m, [((0, 0, 0), (2, 2, 2)), ((1, 1, 1), (3, 3, 3))])
    other, _ = norve.Model().primitive_box((0, 0, 0), (1, 1, 1))
    before = m.to_native()
    with pytest.raises(error) as raised:
        call(m, a, b, other)
    assert text in str(raised.value)
    assert m.to_native() == before


def test_a_stale_body_raises_stale_handle_error():
    m = norve.Model()
    a, b = boxes(m, [((0, 0, 0), (2, 2, 2)), ((1, 1, 1), (3, 3, 3))])
    m.retain([a])
    with pytest.raises(norve.StaleHandleError):
        m.interference(a, b)
    with pytest.raises(norve.StaleHandleError):
        m.interference_many([a, b])


def test_runs_on_another_thread():
    m = norve.Model()
    grid = boxes(m, [((i, j, 0), (i + 1.5, j + 1.5, 1)) for i in range(3) for j in range(3)])
    out = []
    worker = threading.Thread(target=lambda: out.append(m.interference_many(grid)))
    worker.start()
    worker.join()
    # Each box overlaps its up to eight neighbours in the 3 × 3 grid.
    assert len(out[0]) == 20
    assert all(c.interference.kind == "overlapping" for c in out[0])
    assert [c.operands for c in out[0]] == sorted(c.operands for c in out[0])
