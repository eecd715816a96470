import inspect
import struct

import pytest

import norve
from norve import Role


def siphash13(data: bytes) -> int:
    """SipHash-1-3 with both keys zero, as the system's hashes use; the signed Python hash."""
    mask = (1 << 64) - 1
    v0, v1, v2, v3 = 0x736F6D6570736575, 0x646F72616E646F6D, 0x6C7967656E657261, 0x7465646279746573

    def rotl(x, b):
        return ((x << b) | (x >> (64 - b))) & mask

    def rnd():
        nonlocal v0, v1, v2, v3
        v0 = (v0 + v1) & mask; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32)
        v2 = (v2 + v3) & mask; v3 = rotl(v3, 16); v3 ^= v2
        v0 = (v0 + v3) & mask; v3 = rotl(v3, 21); v3 ^= v0
        v2 = (v2 + v1) & mask; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32)

    tail = len(data) % 8
    for i in range(0, len(data) - tail, 8):
        m = int.from_bytes(data[i:i + 8], "little")
        v3 ^= m; rnd(); v0 ^= m
    m = (len(data) & 0xFF) << 56 | int.from_bytes(data[len(data) - tail:], "little")
    v3 ^= m; rnd(); v0 ^= m
    v2 ^= 0xFF
    for _ in range(3):
        rnd()
    h = v0 ^ v1 ^ v2 ^ v3
    h = h - (1 << 64) if h >= 1 << 63 else h
    return -2 if h == -1 else h


def u64(*values):
    return b"".join(struct.pack("<Q", v) for v in values)


def u32(value):
    return struct.pack("<I", value)


ROLES = [
    # (arguments, text, fields, hash feed)
    (("box", "Body"), "box:Body", (), u64(0, 0)),
    (("box", "Face", "Z", "Max"), "box:Face(Z, Max)", ("Z", "Max"), u64(0, 2, 2, 1)),
    (("box", "Edge", "Z", "Max", "Max"), "box:Edge { along: Z, sides: [Max, Max] }", ("Z", "Max", "Max"),
     u64(0, 3, 2, 2, 1, 1)),
    (("box", "Vertex", "Min", "Min", "Max"), "box:Vertex([Min, Min, Max])", ("Min", "Min", "Max"),
     u64(0, 4, 3, 0, 0, 1)),
    (("cylinder", "TopRim"), "cylinder:TopRim", (), u64(1, 6)),
    (("extrude", "Side", 0, 1), "extrude:Side { loop_index: 0, segment: 1 }", (0, 1), u64(2, 5, 0, 1)),
    (("extrude", "StartCap"), "extrude:StartCap", (), u64(2, 3)),
    (("revolve", "StartVertex", 0, 2), "revolve:StartVertex { loop_index: 0, vertex: 2 }", (0, 2),
     u64(3, 9, 0, 2)),
    (("revolve", "Rise", 1, 0), "revolve:Rise { loop_index: 1, vertex: 0 }", (1, 0), u64(3, 8, 1, 0)),
    (("file", "Entity", 12, 0), "file:#12/0", (12, 0), u64(4, 12) + u32(0)),
    (("file", "Entity", 2**64 - 1, 0), "file:#18446744073709551615/0", (2**64 - 1, 0),
     u64(4, 2**64 - 1) + u32(0)),
    (("consumer", "Key", 7, 42), "consumer:7/42", (7, 42), u64(5) + u32(7) + u64(42)),
    (("split", "Cap", "Negative"), "split:Cap(Negative)", ("Negative",), u64(6, 1)),
]


@pytest.mark.parametrize("args, text, fields, feed", ROLES)
def test_role_text_fields_inverse_and_hash(args, text, fields, feed):
    r = Role(*args)
    assert str(r) == text
    assert repr(r) == f"Role({text})"
    assert (r.kind, r.part, r.fields) == (args[0], args[1], fields)
    again = Role(r.kind, r.part, *r.fields)
    assert again == r and not (again != r) and hash(again) == hash(r)
    assert hash(r) == siphash13(feed)


def test_box_face_role_properties():
    r = Role("box", "Face", "Z", "Max")
    assert (r.kind, r.part, r.fields) == ("box", "Face", ("Z", "Max"))
    assert r.namespace is None and r.key is None
    assert Role("extrude", "Cavity", 1, 0).fields == (1, 0)


def test_consumer_role():
    r = Role.consumer(7, 42)
    assert (r.namespace, r.key, r.fields, str(r)) == (7, 42, (7, 42), "consumer:7/42")
    assert r == Role("consumer", "Key", 7, 42) and hash(r) == hash(Role("consumer", "Key", 7, 42))
    assert Role.consumer(namespace=2**32 - 1, key=2**64 - 1).fields == (2**32 - 1, 2**64 - 1)


@pytest.mark.parametrize("args, exc", [
    ((1.5, 1), TypeError), (("7", 1), TypeError), ((1, 2.0), TypeError),
    ((-1, 1), OverflowError), ((2**32, 1), OverflowError), ((1, 2**64), OverflowError), ((1, -1), OverflowError),
])
def test_consumer_refuses_other_values(args, exc):
    with pytest.raises(exc):
        Role.consumer(*args)


@pytest.mark.parametrize("args, message", [
    (("box", "Body", 1, 2), "box part Body takes 2 fewer fields"),
    (("box", "Face", "Z", "Max", "Min"), "box part Face takes 1 fewer fields"),
    (("cylinder", "Wall", "X"), "cylinder part Wall takes 1 fewer fields"),
    (("box", "Face", "Z"), "box part Face needs a side"),
    (("box", "Face"), "box part Face needs a coordinate"),
    (("box", "Face", "Max", "Z"), "Max is not a coordinate"),
    (("box", "Face", 0, "Max"), "0 is not a coordinate"),
    (("box", "Face", "Z", 3), "3 is not a side"),
    (("box", "Edge", "X", "Min"), "box part Edge needs a side"),
    (("extrude", "Cavity", 1), "extrude part Cavity needs a segment as a non-negative int"),
    (("extrude", "Side"), "extrude part Side needs a loop as a non-negative int"),
    (("revolve", "Rise", 0, "Min"), "revolve part Rise needs a vertex as a non-negative int"),
    (("sphere", "Face", "z"), "z is not a name"),
    (("box", "Face", 1.5, "Max"), "1.5 is neither a name nor an index"),
    (("box", "Face", -1, "Max"), "-1 is neither a name nor an index"),
    (("box", "Face", 2**64, "Max"), "18446744073709551616 is neither a name nor an index"),
    (("box", "Face", None), "None is neither a name nor an index"),
    (("sphere", "Face"), "sphere is not a kind of role (box, cylinder, extrude, revolve, file, consumer, split)"),
    (("Box", "Face", "Z", "Max"), "Box is not a kind of role (box, cylinder, extrude, revolve, file, consumer, split)"),
    (("box", "face", "Z", "Max"), "face is not a part of a box"),
    (("cylinder", "Side"), "Side is not a part of a cylinder"),
    (("extrude", "Wall"), "Wall is not a part of a sweep"),
    (("file", "Key", 1, 2), "Key is not a part of a file"),
    (("consumer", "Entity", 1, 2), "Entity is not a part of a consumer role"),
    (("split", "Face"), "Face is not a part of a split"),
    (("consumer", "Key", 2**32), "namespace 4294967296 is too large"),
    (("consumer", "Key", 3), "consumer part Key needs a key as a non-negative int"),
    (("file", "Entity", 5, 2**32), "instance 4294967296 is too large"),
    (("file", "Entity"), "file part Entity needs an id as a non-negative int"),
    (("split", "Cap", "Up"), "Up is not a name"),
    (("split", "Cap", "Min"), "Min is not a plane side"),
    (("split", "Cap"), "split part Cap needs a plane side"),
])
def test_role_refusals(args, message):
    with pytest.raises(ValueError) as info:
        Role(*args)
    assert str(info.value) == message


def test_role_binding():
    assert Role(kind="box", part="Body") == Role("box", "Body")
    for bad in [lambda: Role("box"), lambda: Role(), lambda: Role(1, "Body"), lambda: Role("box", b"Body"),
                lambda: Role("box", "Body", extra=1)]:
        with pytest.raises(TypeError):
            bad()


def test_role_fields_accept_the_index_protocol():
    class Three:
        def __index__(self):
            return 3

    assert Role("extrude", "Side", Three(), True).fields == (3, 1)


def test_role_comparisons():
    a = Role("box", "Face", "Z", "Max")
    with pytest.raises(TypeError):
        a < Role("box", "Face", "Z", "Min")
    assert (Role("box", "Body") == "box:Body") is False
    assert Role("box", "Body") != "box:Body"
    assert a != Role("box", "Face", "Z", "Min")
    assert Role("extrude", "Side", 0, 1) != Role("revolve", "Side", 0, 1)
    assert len({Role("box", "Body"), Role("box", "Body"), Role("box", "Shell")}) == 2


def test_role_is_a_closed_value():
    r = Role("box", "Body")
    with pytest.raises(AttributeError):
        r.kind = "cylinder"
    with pytest.raises(AttributeError):
        r.other = 1
    with pytest.raises(TypeError):
        type("Sub", (Role,), {})
    assert Role.__module__ == "norve"


def test_role_signatures_and_docstrings():
    assert str(inspect.signature(Role)) == "(kind, part, *fields)"
    assert str(inspect.signature(Role.consumer)) == "(namespace, key)"
    assert Role.__doc__.startswith(
        "What an entity is to the operation that made it from nothing: a box's\n"
        "face, a cylinder's wall, a sweep's side, an entity of a file, a key\n"
        "of the consumer's own, or a split's cap.")
    assert Role.consumer.__doc__.startswith("The consumer's own role: `key` in `namespace`.")
    assert Role.namespace.__doc__ == "A consumer role's namespace; `None` for any other."
    assert Role.key.__doc__ == "A consumer role's key; `None` for any other."
    assert Role.part.__doc__ == "The kernel's name for the variant (`\"Face\"`, `\"Wall\"`, `\"Side\"`)."


def test_a_failing_index_protocol_is_neither_name_nor_index():
    class Broken:
        def __index__(self):
            raise ArithmeticError("no")

        def __str__(self):
            return "broken"

    with pytest.raises(ValueError, match="^broken is neither a name nor an index$"):
        Role("extrude", "Side", Broken(), 0)
