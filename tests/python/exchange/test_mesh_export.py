import re
import struct

import pytest

import norve


def test_exports_of_no_meshes():
    assert norve.obj([]) == ""
    assert norve.stl_ascii([]) == "solid norve\nendsolid norve\n"
    assert norve.stl_ascii((), name="part 7") == "solid part 7\nendsolid part 7\n"
    assert norve.stl_binary([]) == b"norve" + bytes(79)
    assert norve.stl_binary(meshes=[], name="") == bytes(84)


@pytest.mark.parametrize("name, text", [
    ("a\nb", "a b"),
    ("tab\there", "tab here"),
    ("crlf\r\n", "crlf  "),
    ("line\u2028sep", "line sep"),
    ("caf\u00e9", "caf\u00e9"),
])
def test_ascii_stl_keeps_the_name_on_its_line(name, text):
    assert norve.stl_ascii([], name) == f"solid {text}\nendsolid {text}\n"


@pytest.mark.parametrize("name, header", [
    ("n" * 100, b"n" * 80),
    ("\u00e9" * 41, "\u00e9".encode() * 40 + bytes(0)),
    ("x" + "\U0001F642" * 20, b"x" + "\U0001F642".encode() * 19),
])
def test_binary_stl_cuts_the_name_at_a_character_boundary(name, header):
    data = norve.stl_binary([], name)
    assert len(data) == 84
    assert data[:80] == header + bytes(80 - len(header))
    assert data[80:] == bytes(4)


@pytest.mark.parametrize("call, param", [
    (lambda: norve.stl_ascii([], None), "name"),
    (lambda: norve.stl_binary([], 5), "name"),
    (lambda: norve.obj("meshes"), "meshes"),
    (lambda: norve.stl_ascii([1]), "meshes"),
    (lambda: norve.weld(None), "meshes"),
])
def test_arguments_are_refused_by_name(call, param):
    with pytest.raises(TypeError, match=re.escape(f"argument '{param}'")):
        call()


def test_weld_needs_a_mesh():
    with pytest.raises(ValueError, match="^weld needs at least one mesh$"):
        norve.weld([])


def test_mesh_is_not_made_from_python():
    with pytest.raises(TypeError):
        norve.Mesh()
    assert norve.Mesh.__module__ == "norve"
    assert norve.Mesh.__doc__.startswith("The triangle mesh of a body.")


def test_functions_carry_their_signatures():
    assert norve.weld.__text_signature__ == "(meshes)"
    assert norve.obj.__text_signature__ == "(meshes)"
    assert norve.stl_ascii.__text_signature__ == '(meshes, name="norve")'
    assert norve.stl_binary.__text_signature__ == '(meshes, name="norve")'
    assert "MeshTooManyTrianglesError" in norve.stl_binary.__doc__
    assert norve._norve.__all__[-4:] == ["weld", "stl_binary", "stl_ascii", "obj"]


def test_binary_stl_keeps_coordinates_past_the_float_range_finite():
    model = norve.Model()
    body, _ = model.primitive_box((-1e39, 0, 0), (1e39, 1, 1))
    mesh = model.tessellate(body, 1e-3)
    data = norve.stl_binary([mesh])
    assert len(data) == 84 + 50 * 12
    values = [struct.unpack_from("<12f", data, 84 + 50 * t) for t in range(12)]
    largest = struct.unpack("<f", struct.pack("<I", 0x7F7FFFFF))[0]
    xs = {abs(v[i]) for v in values for i in (3, 6, 9)}
    assert xs == {largest}
    # The normals are unit axis vectors, computed from the exact double coordinates.
    assert all(sorted(map(abs, v[:3])) == [0.0, 0.0, 1.0] for v in values)
    assert "1000000000000000000000000000000000000000." in norve.stl_ascii([mesh])
