import json
import re

import pytest

import norve


def serial_of(model):
    return int(re.fullmatch(r"Model\((\d+)\)", repr(model)).group(1))


@pytest.fixture
def written():
    """A box written from a model where it is the second body, with its own record."""
    model = norve.Model()
    model.primitive_box((-5, 0, 0), (-4, 1, 1))
    body, record = model.primitive_box((0, 0, 0), (1, 2, 3))
    return model, body, record


def bent(text, change):
    """The stream's JSON with `change` applied to its parsed form, written back as one line."""
    document = json.loads(text)
    change(document)
    return json.dumps(document, separators=(",", ":"))


def test_streams_begin_with_the_magic(written):
    model, body, record = written
    data = model.write_body(body, record)
    assert type(data) is bytes and data[:9] == b"NORVEBDY\x01"
    text = model.write_body_json(body, record)
    assert type(text) is str and text.startswith('{"magic":"NORVEBDY","version":1,"model":{')
    assert "\n" not in text
    # No record writes the empty one.
    assert model.write_body(body) == model.write_body(body, None) != data


@pytest.mark.parametrize("form", ["binary", "json"])
def test_read_into_another_model(written, form):
    model, body, record = written
    reading = norve.Model()
    reading.primitive_box((10, 10, 10), (11, 11, 11))
    if form == "binary":
        imported = reading.read_body(model.write_body(body, record))
    else:
        imported = reading.read_body_json(model.write_body_json(body, record))
    assert type(imported) is norve.Imported
    assert imported.version == 1 and repr(imported) == "Imported(version=1)"
    assert imported.foreign() == []
    got = imported.body
    assert type(got) is norve.Body and reading.contains(got) and got != body
    assert imported.body == got and imported.body is not got
    assert reading.mass_properties(got).volume == pytest.approx(6.0, abs=1e-9)
    assert reading.check(got, "full").ok
    translated = imported.translated()
    assert type(translated) is norve.Provenance
    assert repr(translated).startswith(f"Provenance(model={serial_of(reading)},")
    assert translated.generated
    outputs = [o for _, outs in translated.generated for o in outs]
    assert got in outputs and all(reading.contains(o) for o in outputs)
    assert len(reading.faces(got)) == 6


def test_a_record_naming_other_entities_is_foreign(written):
    model, body, _ = written
    moved, record = model.transform(body, (3, 0, 0))
    imported = norve.Model().read_body(model.write_body(moved, record))
    foreign = imported.foreign()
    # The transform's inputs are the writer's box: its body, shell, faces, edges and vertices.
    assert len(foreign) == 1 + 1 + 6 + 12 + 8
    assert all(type(f) is str and re.fullmatch(r"[+-][bsfev]\d+(g\d+)?", f) for f in foreign)
    assert "+b1" in foreign
    with pytest.raises(ValueError) as info:
        imported.translated()
    assert str(info.value) == (f"the record names {len(foreign)} entities outside the body ({', '.join(foreign)}), "
                               "which have no handle in this model")


def test_write_refuses_what_belongs_to_another_model(written):
    model, body, record = written
    other = norve.Model()
    theirs, their_record = other.primitive_box((0, 0, 0), (1, 1, 1))
    with pytest.raises(norve.ForeignHandleError) as info:
        model.write_body(theirs, record)
    assert str(info.value) == f"handle b0 belongs to model {serial_of(other)}, not to model {serial_of(model)}"
    for write in (model.write_body, model.write_body_json):
        with pytest.raises(norve.ForeignHandleError) as info:
            write(body, their_record)
        assert str(info.value) == (f"a record of model {serial_of(other)} cannot be combined with one of model "
                                   f"{serial_of(model)}")


@pytest.mark.parametrize("call, exc", [
    (lambda m, b: m.write_body(b, "record"), TypeError),
    (lambda m, b: m.write_body(None), TypeError),
    (lambda m, b: m.read_body("text"), TypeError),
    (lambda m, b: m.read_body_json(b"bytes"), TypeError),
    (lambda m, b: m.read_body(b"", budget=-1), (TypeError, ValueError, OverflowError)),
])
def test_wrong_arguments(written, call, exc):
    model, body, _ = written
    with pytest.raises(exc):
        call(model, body)


def test_write_of_a_freed_body_is_stale(written):
    model, body, _ = written
    model.retain([])
    with pytest.raises(norve.StaleHandleError) as info:
        model.write_body(body)
    assert str(info.value) == "b1 does not resolve in this model"


@pytest.mark.parametrize("data, cls, attrs, message", [
    (b"NORVEBD", norve.BodyMagicError, {}, "not body bytes: the magic is missing"),
    (b"norvebdy\x01", norve.BodyMagicError, {}, "not body bytes: the magic is missing"),
    (b"NORVEBDY", norve.BodyDecodeError, {"detail": "Hit the end of buffer, expected more data at byte 8"},
     "could not decode the body: Hit the end of buffer, expected more data at byte 8"),
    (b"NORVEBDY\x81\x80", norve.BodyDecodeError, {"detail": "Hit the end of buffer, expected more data at byte 10"},
     "could not decode the body: Hit the end of buffer, expected more data at byte 10"),
    (b"NORVEBDY\x80\x80\x80\x80\x80\x01", norve.BodyDecodeError,
     {"detail": "Varint did not terminate within its width at byte 13"},
     "could not decode the body: Varint did not terminate within its width at byte 13"),
    # The version is read again after its first reading; what follows it is not there.
    (b"NORVEBDY\x01", norve.BodyDecodeError, {"detail": "Hit the end of buffer, expected more data at byte 9"},
     "could not decode the body: Hit the end of buffer, expected more data at byte 9"),
    (b"NORVEBDY\x00", norve.BodyDecodeError, {"detail": "no release wrote body version 0"},
     "could not decode the body: no release wrote body version 0"),
    (b"NORVEBDY\x02", norve.BodyVersionError, {"found": 2, "newest": 1},
     "body version 2 is newer than 1, the newest this build reads"),
])
def test_binary_refusals(data, cls, attrs, message):
    model = norve.Model()
    before = model.to_native()
    with pytest.raises(cls) as info:
        model.read_body(data)
    assert str(info.value) == message and info.value.args == (message,)
    for name, value in attrs.items():
        assert getattr(info.value, name) == value
    assert model.to_native() == before


@pytest.mark.parametrize("keep", [0.25, 0.5, 0.9])
def test_a_cut_stream_names_the_byte_where_decoding_stopped(written, keep):
    model, body, record = written
    data = model.write_body(body, record)
    cut = data[:int(len(data) * keep)]
    before = model.to_native()
    with pytest.raises(norve.BodyDecodeError) as info:
        model.read_body(cut)
    found = re.fullmatch(r"could not decode the body: .+ at byte (\d+)", str(info.value))
    assert found and 9 <= int(found.group(1)) <= len(cut)
    assert model.to_native() == before


@pytest.mark.parametrize("text, cls, message", [
    ('["NORVEBDY"]', norve.BodyMagicError, "not body bytes: the magic is missing"),
    ('{"magic":"norvebdy","version":1}', norve.BodyMagicError, "not body bytes: the magic is missing"),
    ('{"magic":"NORVEBDY","version":2}', norve.BodyVersionError,
     "body version 2 is newer than 1, the newest this build reads"),
    ('{"magic":"NORVEBDY","version":1.0}', norve.BodyDecodeError, "could not decode the body: no version a u32 holds"),
    ('{"magic":"NORVEBDY","version":4294967296}', norve.BodyDecodeError,
     "could not decode the body: no version a u32 holds"),
])
def test_json_refusals(text, cls, message):
    with pytest.raises(cls) as info:
        norve.Model().read_body_json(text)
    assert str(info.value) == message


def test_a_tolerance_the_model_cannot_hold(written):
    model, body, record = written

    def finer(document):
        document["model"]["vertices"][0]["value"]["tolerance"] = 1e-13

    text = bent(model.write_body_json(body, record), finer)
    reading = norve.Model()
    reading.primitive_box((0, 0, 0), (1, 1, 1))
    before = reading.to_native()
    with pytest.raises(norve.BodyPrecisionError) as info:
        reading.read_body_json(text)
    e = info.value
    # The writer's id of the stream's first vertex: the second box's first.
    assert str(e) == "v8 has tolerance 1e-13, outside this model's [1e-12, 1e-2]"
    assert (e.entity, e.tolerance, e.min, e.max) == ("v8", 1e-13, 1e-12, 0.01)
    assert reading.to_native() == before


def test_a_body_the_checker_rejects(written):
    model, body, record = written

    def moved(document):
        document["model"]["vertices"][0]["value"]["point"][2] += 0.5

    reading = norve.Model()
    before = reading.to_native()
    with pytest.raises(norve.BodyRejectedError) as info:
        reading.read_body_json(bent(model.write_body_json(body, record), moved))
    report = info.value.report
    assert type(report) is norve.Report and not report.ok
    assert str(info.value).startswith("the body read is not valid:\n")
    # The report names the refused copy's ids in `reading` as texts: the rollback removed the copy.
    assert all(type(v.entity) is str for v in report.violations)
    assert reading.to_native() == before


def test_a_damaged_map(written):
    model, body, record = written

    def fewer(document):
        document["map"]["vertices"].pop()

    with pytest.raises(norve.BodyDecodeError) as info:
        norve.Model().read_body_json(bent(model.write_body_json(body, record), fewer))
    assert info.value.detail == "the id map is not one to one onto the body"


def test_an_id_the_stream_does_not_hold_is_stale_as_text(written):
    model, body, record = written

    def dangling(document):
        document["model"]["shells"][0]["value"]["faces"][0]["id"]["index"] = 99

    reading = norve.Model()
    before = reading.to_native()
    with pytest.raises(norve.StaleHandleError) as info:
        reading.read_body_json(bent(model.write_body_json(body, record), dangling))
    assert str(info.value) == "f99 does not resolve in this model"
    assert info.value.entity == "+f99"
    assert reading.to_native() == before


@pytest.mark.parametrize("form", ["binary", "json"])
def test_limits_stop_the_read_and_leave_the_model(written, form):
    model, body, record = written
    reading = norve.Model()
    reading.primitive_box((0, 0, 0), (1, 1, 1))
    before = reading.to_native()
    read = ((lambda **kw: reading.read_body(model.write_body(body, record), **kw)) if form == "binary"
            else (lambda **kw: reading.read_body_json(model.write_body_json(body, record), **kw)))
    # 28 steps read the box, 32 more check it at the full level.
    for budget in (0, 1, 2, 20, 28, 59):
        with pytest.raises(norve.Interrupted) as info:
            read(budget=budget)
        assert info.value.by == "budget" and info.value.steps == budget
        assert reading.to_native() == before
    cancel = norve.Cancel()
    cancel.set()
    with pytest.raises(norve.Interrupted) as info:
        read(cancel=cancel)
    assert info.value.by == "poll"
    assert reading.to_native() == before
    assert read(budget=60).version == 1


def test_imported_is_closed(written):
    model, body, record = written
    imported = norve.Model().read_body(model.write_body(body, record))
    with pytest.raises(TypeError):
        norve.Imported()
    with pytest.raises((AttributeError, TypeError)):
        imported.version = 2
    assert norve.Imported.__doc__.startswith("A body imported from body bytes, and the way back to its record.")
    assert norve.Imported.body.__doc__ == "The body, now in the reading model."
    assert norve.Imported.version.__doc__ == "The version the data carried, before any migration."
    assert norve.Imported.foreign.__doc__.startswith(
        "The entities the written record names that are not the body's (a\n"
        "boolean's inputs, the faces it deleted), as the writer's ids in\ntext form: they have no entity in this model.")
    assert norve.Imported.translated.__doc__.startswith(
        "The record the writer held, in this model's handles.")
    assert imported == imported and imported != norve.Model().read_body(model.write_body(body, record))


@pytest.mark.parametrize("name, signature, first", [
    ("write_body", "(self, /, body, provenance=None)",
     "`body` and its `provenance` (empty by default) as body bytes: a self-contained, versioned "
     "record for storage, read by every later release."),
    ("write_body_json", "(self, /, body, provenance=None)",
     "The same body as `write_body`, as one line of JSON text, for diffs and tests."),
    ("read_body", "(self, /, data, *, cancel=None, budget=None)",
     "Imports the body in `data` (`write_body`'s bytes) into this model, checked at the `full` "
     "level, and returns it with its record."),
    ("read_body_json", "(self, /, text, *, cancel=None, budget=None)", "As `read_body`, for `write_body_json`'s text."),
])
def test_method_signatures_and_docstrings(name, signature, first):
    method = getattr(norve.Model, name)
    assert method.__text_signature__ == signature
    assert method.__doc__.split("\n\n")[0] == first
