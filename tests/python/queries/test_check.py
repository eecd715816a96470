"""`Model.check`: the checker's report on a body, at the fast or the full level."""
import inspect
import json
import re
import threading

import pytest

import norve


@pytest.fixture
def model():
    return norve.Model()


def box(model, lo=(0, 0, 0), hi=(1, 2, 3)):
    return model.primitive_box(lo, hi)[0]


def cylinder(model):
    return model.primitive_cylinder((0, 0, 0), (0, 0, 1), 1.0, 2.0)[0]


@pytest.mark.parametrize("make, counts", [
    (box, (8, 12, 6, 6, 1, 0)),
    (cylinder, (2, 3, 3, 3, 1, 0)),
])
@pytest.mark.parametrize("level", ["fast", "full"])
def test_a_fresh_solid_checks_clean_at_both_levels(model, make, counts, level):
    body = make(model)
    report = model.check(body, level)
    assert report.ok and bool(report) and len(report) == 0
    assert report.violations == [] and report.unchecked == []
    assert str(report) == "" and repr(report) == "Report(violations=0, unchecked=0)"
    e = report.euler
    assert (e.vertices, e.edges, e.faces, e.loops, e.shells, e.genus) == counts


def test_level_defaults_to_fast_and_may_be_named(model):
    body = box(model)
    assert str(model.check(body)) == str(model.check(body, "fast")) == str(model.check(body, level="fast"))
    assert model.check(body, level="full").ok
    assert str(inspect.signature(norve.Model.check)) == "(self, /, body, level='fast')"
    assert norve.Model.check.__doc__.startswith("The checker's report on `body`: `level` is `\"fast\"` (linear in the\n")


@pytest.mark.parametrize("level, text", [
    ("FULL", '"FULL" is not a check level ("fast" or "full")'),
    ("Fast", '"Fast" is not a check level ("fast" or "full")'),
    ("", '"" is not a check level ("fast" or "full")'),
    ("full ", '"full " is not a check level ("fast" or "full")'),
    ('say "hi"\n', r'"say \"hi\"\n" is not a check level ("fast" or "full")'),
])
def test_a_level_other_than_fast_or_full_is_a_value_error(model, level, text):
    body = box(model)
    with pytest.raises(ValueError, match="^" + re.escape(text) + "$"):
        model.check(body, level)


def test_arguments_are_refused_in_parameter_order(model):
    body = box(model)
    other = norve.Model()
    foreign = box(other)
    face = model.faces(body)[0]
    with pytest.raises(TypeError, match="body"):
        model.check(face, "FULL")
    with pytest.raises(TypeError, match="level"):
        model.check(body, None)
    with pytest.raises(TypeError, match="level"):
        model.check(foreign, 1)
    # The handle check comes before the level's text is read.
    with pytest.raises(norve.ForeignHandleError):
        model.check(foreign, "FULL")
    with pytest.raises(TypeError):
        model.check()
    with pytest.raises(TypeError):
        model.check(body, "fast", "full")


def test_a_freed_body_is_reported_not_raised(model):
    body = box(model)
    model.retain([])
    report = model.check(body, "full")
    assert not report.ok and len(report) == 1 and report.euler is None
    (row,) = report.violations
    assert row.code == "M1" and row.level == "fast"
    assert row.entity == body and row.entity.model == model
    assert str(report) == str(row) + "\n"


def test_a_damaged_body_names_its_entities_as_handles_of_this_model(model):
    box(model, (0, 0, 0), (1, 1, 1))
    data = json.loads(model.to_native_json())
    # Lift the corner (1, 1, 1) off the three edges that meet there.
    corner = next(v for v in data["model"]["vertices"] if v["value"]["point"] == [1.0, 1.0, 1.0])
    corner["value"]["point"] = [1.0, 1.0, 1.5]
    damaged = norve.Model.from_native_json(json.dumps(data, separators=(",", ":")))
    (body,) = damaged.bodies()
    before = damaged.to_native()
    for level in ("fast", "full"):
        report = damaged.check(body, level)
        assert not report.ok and len(report) == len(report.violations) > 0
        assert str(report).splitlines() == [str(v) for v in report.violations] + [str(u) for u in report.unchecked]
        for v in report.violations:
            assert isinstance(v.entity, (norve.Vertex, norve.Edge, norve.Face, norve.Shell, norve.Body))
            assert v.entity.model == damaged
            assert str(v).startswith(v.code + " ")
        assert str(damaged.check(body, level)) == str(report)  # the same bytes on every run
    assert damaged.to_native() == before  # checking writes nothing


def test_checks_from_several_threads_agree_while_another_thread_builds(model):
    body = cylinder(model)
    expected = str(model.check(body, "full"))
    seen, errors = [], []

    def checking():
        try:
            for _ in range(10):
                report = model.check(body, "full")
                seen.append((report.ok, str(report), report.euler.faces))
        except BaseException as e:  # noqa: B902 - the test reports whatever was raised
            errors.append(e)

    def building():
        for i in range(10):
            box(model, (5 + 2 * i, 0, 0), (6 + 2 * i, 1, 1))

    threads = [threading.Thread(target=checking) for _ in range(3)] + [threading.Thread(target=building)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(30)
    assert not any(t.is_alive() for t in threads) and errors == []
    assert seen == [(True, expected, 3)] * 30
    assert len(model.bodies()) == 11


def test_the_full_level_adds_its_rows_to_the_fast_ones(model):
    box(model, (0, 0, 0), (2, 2, 2))
    box(model, (1, 1, 1), (3, 3, 3))
    data = json.loads(model.to_native_json())
    # One shell made of both boxes' faces: faces of the one shell cross each other.
    shells = data["model"]["shells"]
    shells[0]["value"]["faces"] += shells[1]["value"]["faces"]
    joined = norve.Model.from_native_json(json.dumps(data, separators=(",", ":")))
    body = joined.bodies()[0]
    fast, full = joined.check(body), joined.check(body, "full")
    assert str(joined.check(body, "fast")) == str(fast)  # the default level is fast
    assert len(fast) > 0 and [v.level for v in fast.violations] == ["fast"] * len(fast)
    crossings = [v for v in full.violations if v.code == "S5"]
    assert crossings and all(v.level == "full" and isinstance(v.entity, norve.Shell) for v in crossings)
    assert set(str(fast).splitlines()) < set(str(full).splitlines())
