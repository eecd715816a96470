"""The boolean methods of `Model`: results, refusals, argument checks, and the limits of a run."""
import inspect
import math
import threading
import time

import pytest

import norve

FEWER = "the boolean has no tool, or fewer than two bodies, to combine"
TWICE = "a body is an operand of the boolean twice"


@pytest.fixture
def model():
    return norve.Model()


def box(model, lo, hi):
    return model.primitive_box(lo, hi)[0]


def volume(model, body):
    return model.mass_properties(body).volume


def serials(model, other):
    return repr(other)[6:-1], repr(model)[6:-1]


@pytest.mark.parametrize("method, expected", [("fuse", 12.0), ("common", 4.0), ("cut", 4.0)])
def test_two_overlapping_boxes(model, method, expected):
    a = box(model, (0, 0, 0), (2, 2, 2))
    b = box(model, (1, 0, 0), (3, 2, 2))
    result, record = getattr(model, method)(a, b)
    assert isinstance(result, norve.Body) and isinstance(record, norve.Provenance)
    assert result.model == model and not result.reversed
    assert volume(model, result) == pytest.approx(expected, rel=1e-12)
    assert model.check(result).ok
    # The operands stay in the model, their handles valid.
    assert model.contains(a) and model.contains(b)
    assert record.modified_from(a) == [result]


def test_a_cylinder_through_a_box(model):
    target = box(model, (0, 0, 0), (10, 10, 10))
    tool, _ = model.primitive_cylinder((5, 5, -1), (0, 0, 1), 2, 12)
    result, record = model.cut(target, tool)
    assert volume(model, result) == pytest.approx(1000 - 40 * math.pi, rel=1e-9)
    assert record.generated != []
    assert record.is_deleted(tool)
    # Handles compare without their orientation; the record names entities forward, the walk as used.
    assert all(f in record.deleted for f in model.faces(tool))


def test_cut_many_equals_successive_cuts_and_names_each_tool(model):
    plate = box(model, (0, 0, 0), (40, 30, 10))
    tools = [model.primitive_cylinder((x, 15, -1), (0, 0, 1), 3, 12)[0] for x in (10, 20, 30)]
    result, record = model.cut_many(plate, tools)
    assert volume(model, result) == pytest.approx(12000 - 270 * math.pi, rel=1e-9)
    one_by_one = plate
    for tool in tools:
        one_by_one, _ = model.cut(one_by_one, tool)
    assert volume(model, one_by_one) == pytest.approx(volume(model, result), rel=1e-12)
    assert len(model.faces(one_by_one)) == len(model.faces(result))
    for tool in tools:
        assert record.is_deleted(tool) and record.is_deleted(model.shells(tool)[0])
        # The hole's wall is generated from the tool's side.
        assert any(record.generated_from(f) for f in model.faces(tool))
    assert record.modified_from(plate) == [result]


def test_fuse_many_takes_a_list_or_a_tuple(model):
    bodies = [box(model, (i, 0, 0), (i + 2, 1, 1)) for i in range(3)]
    for given in (bodies, tuple(bodies)):
        result, record = model.fuse_many(given)
        assert volume(model, result) == pytest.approx(4.0, rel=1e-12)
        assert all(record.modified_from(b) == [result] for b in bodies)


def refusal(call):
    with pytest.raises(norve.OpDegenerateError) as info:
        call()
    return info.value


def test_too_few_operands_and_repeated_ones_are_refused(model):
    a = box(model, (0, 0, 0), (2, 2, 2))
    t = box(model, (1, 1, 1), (3, 3, 3))
    before = model.to_native()
    cases = [
        (lambda: model.fuse_many([]), FEWER, []),
        (lambda: model.fuse_many([a]), FEWER, [a]),
        (lambda: model.cut_many(t, []), FEWER, [t]),
        (lambda: model.cut_many(t, [t]), TWICE, [t]),
        (lambda: model.fuse(a, a), TWICE, [a]),
        (lambda: model.cut(a, a), TWICE, [a]),
        (lambda: model.common(a, a), TWICE, [a]),
        (lambda: model.fuse_many([a, t, a]), TWICE, [a]),
    ]
    for call, reason, entities in cases:
        e = refusal(call)
        assert str(e).startswith("degenerate result: " + reason)
        assert (e.reason, e.entities) == (reason, entities)
        assert model.to_native() == before


def test_nothing_left_is_a_degenerate_result(model):
    a = box(model, (0, 0, 0), (1, 1, 1))
    far = box(model, (5, 5, 5), (6, 6, 6))
    around = box(model, (-1, -1, -1), (2, 2, 2))
    before = model.to_native()
    for call in [lambda: model.common(a, far), lambda: model.cut(a, around)]:
        with pytest.raises(norve.OpDegenerateError):
            call()
        assert model.to_native() == before


def test_arguments_are_converted_before_any_handle_is_checked(model):
    other = norve.Model()
    a = box(model, (0, 0, 0), (2, 2, 2))
    b = box(model, (1, 1, 1), (3, 3, 3))
    foreign = box(other, (0, 0, 0), (1, 1, 1))
    face = model.faces(a)[0]
    for call, error, name in [
        (lambda: model.fuse(a, face), TypeError, "b"),
        (lambda: model.fuse(foreign, face), TypeError, "b"),
        (lambda: model.cut(object(), b), TypeError, "target"),
        (lambda: model.cut(foreign, b, budget=-1), OverflowError, "budget"),
        (lambda: model.common(a, foreign, cancel=object()), TypeError, "cancel"),
        (lambda: model.cut_many(a, "ab"), TypeError, "tools"),
        (lambda: model.cut_many(a, [b, face]), TypeError, "tools"),
        (lambda: model.fuse_many(iter([a, b])), TypeError, "bodies"),
        (lambda: model.fuse_many([a, b], budget=1.5), TypeError, "budget"),
    ]:
        with pytest.raises(error, match=f"argument '{name}'"):
            call()
    with pytest.raises(TypeError, match="b"):
        model.fuse(a)
    with pytest.raises(TypeError):
        model.fuse(a, b, None)  # `cancel` is keyword-only


def test_the_first_foreign_handle_in_parameter_order_is_raised(model):
    other = norve.Model()
    own = [box(model, (i, 0, 0), (i + 2, 1, 1)) for i in range(2)]
    alien = [box(other, (i, 0, 0), (i + 2, 1, 1)) for i in range(3)]
    before = model.to_native()
    text = "handle b{} belongs to model %s, not to model %s" % serials(model, other)
    for call, index in [
        (lambda: model.fuse(own[0], alien[1]), 1),
        (lambda: model.cut(alien[2], alien[1]), 2),
        (lambda: model.common(alien[1], own[0]), 1),
        (lambda: model.cut_many(alien[0], [alien[1]]), 0),
        (lambda: model.cut_many(own[0], [own[1], alien[2], alien[1]]), 2),
        (lambda: model.fuse_many([own[0], alien[1], alien[0]]), 1),
    ]:
        with pytest.raises(norve.ForeignHandleError) as info:
            call()
        assert str(info.value) == text.format(index)
    assert model.to_native() == before


def test_a_freed_operand_is_stale(model):
    a = box(model, (0, 0, 0), (2, 2, 2))
    b = box(model, (1, 1, 1), (3, 3, 3))
    model.retain([b])
    before = model.to_native()
    with pytest.raises(norve.StaleHandleError):
        model.fuse(a, b)
    assert model.to_native() == before


SIGNATURES = {
    "cut": ("(target, tool, *, cancel=None, budget=None)", "`target` with `tool` removed."),
    "fuse": ("(a, b, *, cancel=None, budget=None)", "The union of `a` and `b`."),
    "common": ("(a, b, *, cancel=None, budget=None)", "The intersection of `a` and `b`."),
    "cut_many": ("(target, tools, *, cancel=None, budget=None)",
                 "`target` with every body of `tools` removed, in one decomposition: the\n"
                 "result of cutting them one after another, made by one pass over all of\n"
                 "them, with one provenance record that names each tool."),
    "fuse_many": ("(bodies, *, cancel=None, budget=None)",
                  "The union of every body of `bodies`, in one decomposition: the result\n"
                  "of fusing them one after another, with one provenance record that\n"
                  "names each."),
}


@pytest.mark.parametrize("name", sorted(SIGNATURES))
def test_boolean_signatures_and_docstrings(model, name):
    signature, first = SIGNATURES[name]
    assert str(inspect.signature(getattr(model, name))) == signature
    assert str(inspect.signature(getattr(norve.Model, name))) == "(self, /, " + signature[1:]
    doc = getattr(norve.Model, name).__doc__
    assert doc.startswith(first + "\n\n")
    assert doc.endswith("Returns `(body, record)`: the new `Body` and the operation's `Provenance`.")


# Each boolean on fresh operands of its own model: the call with the limits given.
def two_boxes(method):
    def make(model):
        a = box(model, (0, 0, 0), (2, 2, 2))
        b = box(model, (1, 1, 1), (3, 3, 3))
        return lambda **limits: getattr(model, method)(a, b, **limits)
    return make


def cut_many_boxes(model):
    t = box(model, (0, 0, 0), (4, 4, 2))
    tools = [box(model, (x, 1, 1), (x + 1, 3, 3)) for x in (0.5, 2.5)]
    return lambda **limits: model.cut_many(t, tools, **limits)


def fuse_many_boxes(model):
    bodies = [box(model, (i, i, 0), (i + 2, i + 2, 2)) for i in range(3)]
    return lambda **limits: model.fuse_many(bodies, **limits)


def plane_run(method):
    def make(model):
        body = box(model, (0, 0, 0), (10, 10, 10))
        return lambda **limits: getattr(model, method)(body, (0, 0, 4), (0, 0, 1), **limits)
    return make


RUNS = {"fuse": two_boxes("fuse"), "common": two_boxes("common"), "cut": two_boxes("cut"),
        "cut_many": cut_many_boxes, "fuse_many": fuse_many_boxes,
        "split": plane_run("split"), "section": plane_run("section")}


def steps_to_finish(call):
    """The smallest budget with which `call` succeeds: doubled until it does, then bisected."""
    low, high = 0, 1
    while True:
        try:
            call(budget=high)
            break
        except norve.Interrupted:
            low, high = high, high * 2
    while high - low > 1:
        middle = (low + high) // 2
        try:
            call(budget=middle)
            high = middle
        except norve.Interrupted:
            low = middle
    return high


@pytest.mark.parametrize("name", sorted(RUNS))
def test_a_budget_stops_each_boolean_part_way_and_leaves_the_model_as_it_was(name):
    steps = steps_to_finish(RUNS[name](norve.Model()))
    assert steps > 8
    model = norve.Model()
    call = RUNS[name](model)
    before = model.to_native()
    for budget in sorted({0, 1, steps // 4, steps // 2, 3 * steps // 4, steps - 1}):
        with pytest.raises(norve.Interrupted) as info:
            call(budget=budget)
        assert (info.value.by, info.value.steps) == ("budget", budget)
        assert model.to_native() == before, f"budget {budget} of {steps}"
    assert call(budget=steps) is not None
    assert model.to_native() != before


@pytest.mark.parametrize("name", sorted(RUNS))
def test_a_set_token_refuses_each_boolean_until_reset(name, model):
    call = RUNS[name](model)
    token = norve.Cancel()
    token.set()
    before = model.to_native()
    with pytest.raises(norve.Interrupted) as info:
        call(cancel=token)
    assert (info.value.by, info.value.steps) == ("poll", 0)
    assert model.to_native() == before
    token.reset()
    assert call(cancel=token) is not None
    assert model.to_native() != before


def plate_and_holes(model):
    plate = box(model, (0, 0, 0), (40, 30, 10))
    tools = [model.primitive_cylinder((x, y, -1), (0, 0, 1), 1, 12)[0] for x in range(5, 40, 6) for y in (8, 22)]
    return plate, tools


THREAD_RUNS = {
    "cut_many": lambda m, plate, tools, token: m.cut_many(plate, tools, cancel=token),
    "cut": lambda m, plate, tools, token: m.cut(plate, tools[0], cancel=token),
    "split": lambda m, plate, tools, token: m.split(plate, (0, 0, 4), (1, 1, 1), cancel=token),
}


@pytest.mark.parametrize("name", sorted(THREAD_RUNS))
def test_a_token_set_from_another_thread_stops_a_running_boolean(name):
    model = norve.Model()
    plate, tools = plate_and_holes(model)
    before = model.to_native()
    for delay in (0.05, 0.01, 0.002, 0.0005, 0.0001, 0.0):
        token = norve.Cancel()
        timer = threading.Timer(delay, token.set)
        began = time.perf_counter()
        timer.start()
        try:
            THREAD_RUNS[name](model, plate, tools, token)
        except norve.Interrupted as e:
            assert e.by == "poll"
            assert model.to_native() == before
            return
        finally:
            timer.cancel()
            timer.join()
        # Finished before the token was set: the model holds the result; start again from the same state.
        assert time.perf_counter() - began < 10
        model = norve.Model.from_native(before)
        plate, *tools = model.bodies()
    pytest.skip("the boolean always finished before the token was set")
