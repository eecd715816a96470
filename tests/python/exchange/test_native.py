import inspect
import random
import re
import struct

import pytest

import norve

EMPTY_JSON = ('{"version":1,"model":{"precision":{"default_tolerance":1e-7,"min_tolerance":1e-12,'
              '"max_tolerance":0.01,"angular_tolerance":1e-12,"parametric_tolerance":1e-7,"check_samples":23},'
              '"vertices":[],"edges":[],"faces":[],"shells":[],"bodies":[],"curves":[],"surfaces":[],"curve2s":[]}}')


def serial_of(model):
    return int(re.fullmatch(r"Model\((\d+)\)", repr(model)).group(1))


@pytest.fixture
def boxes():
    model = norve.Model()
    kept, _ = model.primitive_box((0, 0, 0), (1, 2, 3))
    model.primitive_box((5, 0, 0), (6, 1, 1))
    model.retain([kept])
    model.primitive_box((-3, -3, -3), (-1, -2, -1))
    return model, kept


def test_empty_model_forms():
    model = norve.Model()
    data = model.to_native()
    assert type(data) is bytes and len(data) == 50 and data[0] == 1 and data[-8:] == bytes(8)
    assert model.to_native_json() == EMPTY_JSON
    assert norve.Model.from_native(data).to_native() == data
    assert norve.Model.from_native_json(EMPTY_JSON).to_native_json() == EMPTY_JSON


def test_round_trip_is_byte_stable_and_makes_a_model_of_its_own(boxes):
    model, kept = boxes
    data, text = model.to_native(), model.to_native_json()
    for read in (norve.Model.from_native(data), norve.Model.from_native_json(text)):
        assert read.to_native() == data and read.to_native_json() == text
        assert read != model and serial_of(read) != serial_of(model)
        with pytest.raises(norve.ForeignHandleError):
            read.faces(kept)
    # The loaded model reuses the freed slots as the written one does.
    again = norve.Model.from_native(data)
    again.primitive_box((0, 0, 0), (1, 1, 1))
    model.primitive_box((0, 0, 0), (1, 1, 1))
    assert again.to_native() == model.to_native()


@pytest.mark.parametrize("data, cls, attrs, message", [
    (b"", norve.NativeDecodeError, {"detail": "Hit the end of buffer, expected more data at byte 0"},
     "could not decode the model: Hit the end of buffer, expected more data at byte 0"),
    (b"\x02" + bytes(49), norve.NativeVersionError, {"found": 2, "supported": 1},
     "native format version 2 is not 1, the one this build reads"),
    (b"\xff\xff\xff\xff\x0f", norve.NativeVersionError, {"found": 4294967295, "supported": 1},
     "native format version 4294967295 is not 1, the one this build reads"),
    (b"\xff\xff\xff\xff\x10", norve.NativeDecodeError, {"detail": "Varint did not terminate within its width at byte 5"},
     "could not decode the model: Varint did not terminate within its width at byte 5"),
    (b"\x01" + bytes(40), norve.NativeDecodeError, {"detail": "Hit the end of buffer, expected more data at byte 41"},
     "could not decode the model: Hit the end of buffer, expected more data at byte 41"),
])
def test_from_native_refusals(data, cls, attrs, message):
    with pytest.raises(cls, match="^" + re.escape(message) + "$") as info:
        norve.Model.from_native(data)
    for name, value in attrs.items():
        assert getattr(info.value, name) == value
    assert isinstance(info.value, norve.NativeError)


@pytest.mark.parametrize("text, cls, message", [
    ('{"version":2}', norve.NativeVersionError, "native format version 2 is not 1, the one this build reads"),
    ('{"version":1}', norve.NativeDecodeError,
     "could not decode the model: missing field `model` at line 1 column 13"),
    ('{"version":1.0}', norve.NativeDecodeError,
     "could not decode the model: invalid type: floating point `1.0`, expected u32 at line 1 column 14"),
])
def test_from_native_json_refusals(text, cls, message):
    with pytest.raises(cls, match="^" + re.escape(message) + "$"):
        norve.Model.from_native_json(text)


def test_a_failed_read_draws_no_serial():
    before = serial_of(norve.Model())
    with pytest.raises(norve.NativeDecodeError):
        norve.Model.from_native(b"\x01")
    with pytest.raises(norve.NativeVersionError):
        norve.Model.from_native_json('{"version":7}')
    assert serial_of(norve.Model()) == before + 1
    assert serial_of(norve.Model.from_native(norve.Model().to_native())) == before + 3


def test_argument_types():
    with pytest.raises(TypeError, match="data"):
        norve.Model.from_native(EMPTY_JSON)
    with pytest.raises(TypeError, match="text"):
        norve.Model.from_native_json(EMPTY_JSON.encode())


def test_non_finite_numbers_refuse_json_and_stay_in_binary(boxes):
    model, _ = boxes
    data = model.to_native()
    one = struct.pack("<d", 1.0)
    at = data.index(one, 42)
    patched = data[:at] + struct.pack("<d", float("inf")) + data[at + 8:]
    read = norve.Model.from_native(patched)
    assert read.to_native() == patched
    with pytest.raises(norve.NativeEncodeError) as info:
        read.to_native_json()
    assert info.value.detail.startswith("the non-finite number inf in field `")
    assert str(info.value) == "could not encode the model: " + info.value.detail


@pytest.mark.parametrize("name, signature, first", [
    ("to_native", "(self, /)", "The whole model, every entity and freed slot, as native-format bytes"),
    ("to_native_json", "(self, /)", "The whole model as native-format JSON text, for diffs."),
    ("from_native", "(data)", "A new model read from `to_native`'s bytes."),
    ("from_native_json", "(text)", "A new model read from `to_native_json`'s text."),
])
def test_docstrings_and_signatures(name, signature, first):
    method = getattr(norve.Model, name)
    assert str(inspect.signature(method)) == signature
    assert method.__doc__.startswith(first)


def test_mutated_files_load_or_fail_to_decode(boxes):
    model, _ = boxes
    data, text = model.to_native(), model.to_native_json()
    rng = random.Random(1215)
    outcomes = {"loaded": 0, "refused": 0}

    def judge(read, *args, version_touched):
        try:
            loaded = read(*args)
        except norve.NativeDecodeError:
            outcomes["refused"] += 1
            return
        except norve.NativeVersionError:
            assert version_touched
            outcomes["refused"] += 1
            return
        outcomes["loaded"] += 1
        again = loaded.to_native()
        assert norve.Model.from_native(again).to_native() == again
        loaded.retain([])
        loaded.to_native()

    for n in range(0, len(data), 11):
        judge(norve.Model.from_native, data[:n], version_touched=False)
    for _ in range(1200):
        at = rng.randrange(len(data))
        flipped = bytearray(data)
        flipped[at] ^= 1 << rng.randrange(8)
        judge(norve.Model.from_native, bytes(flipped), version_touched=at == 0)
    for _ in range(600):
        at = rng.randrange(len(text))
        mutated = text[:at] + chr(ord(text[at]) ^ (1 << rng.randrange(7))) + text[at + 1:]
        judge(norve.Model.from_native_json, mutated, version_touched=at < 12)
    assert outcomes["loaded"] > 50 and outcomes["refused"] > 500


@pytest.mark.parametrize("save, load", [
    (norve.Model.to_native, norve.Model.from_native),
    (norve.Model.to_native_json, norve.Model.from_native_json),
])
def test_a_loaded_model_lists_its_bodies_and_work_goes_on(boxes, save, load):
    model, kept = boxes
    written = model.bodies()
    assert [(b.index, b.generation, b.reversed) for b in written] == [(0, 0, False), (1, 1, False)]
    loaded = load(save(model))
    bodies = loaded.bodies()
    assert [(b.index, b.generation, b.reversed) for b in bodies] == [(0, 0, False), (1, 1, False)]
    assert all(b.model == loaded for b in bodies) and bodies != written
    for mine, theirs in zip(bodies, written):
        assert len(loaded.faces(mine)) == len(model.faces(theirs)) == 6
        assert loaded.tessellate(mine, 0.1).bounds() == model.tessellate(theirs, 0.1).bounds()
    moved, record = loaded.transform(bodies[0], (10, 0, 0))
    assert loaded.bodies() == bodies + [moved] and record.deleted == []
    assert loaded.tessellate(moved, 0.1).bounds() == ((10, 0, 0), (11, 2, 3))
    with pytest.raises(norve.ForeignHandleError):
        loaded.faces(written[0])
    assert model.bodies() == written  # the writing model is untouched
    assert norve.Model().bodies() == []
