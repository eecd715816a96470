// The `Mesh` class, `weld` and the export functions on meshes built in code and handed to Python.
#include "py/values/mesh.h"

#include "py/methods/io.h"

#include <gtest/gtest.h>

#include <pybind11/eval.h>

#include "support/mesh/mesh_fixture.h"
#include "support/py/probe.h"

namespace pb = pybind11;

namespace NORVE_TEST_NAMESPACE {

namespace fixture = norve::mesh::fixture;
using norve::mesh::TriMesh;
using norve::py::mesh_object;

// A namespace with `_norve`, two models `model` and `other`, and `box` (the box from (0, 0, 0)
// to (1, 2, 3) of `model`), `faces` (its six one-face meshes) and `stranger` (a face mesh of
// `other`), then runs `code` in it.
pb::dict with_meshes(const char* code) {
    pb::dict scope = norve::py::testing::run("model = _norve.Model()\nother = _norve.Model()\n");
    const auto& model = norve::py::shared_of(scope["model"], "model");
    const auto& other = norve::py::shared_of(scope["other"], "other");
    scope["box"] = mesh_object(fixture::box_mesh({1, 2, 3}), model);
    pb::list faces;
    // Each pass makes a separate mesh with its own positions, so neighbouring faces repeat their
    // shared corners.
    for (std::uint32_t f = 0; f < 6; ++f) faces.append(mesh_object(fixture::box_face_mesh(f, false, {1, 2, 3}), model));
    scope["faces"] = faces;
    scope["stranger"] = mesh_object(fixture::box_face_mesh(0, false, {1, 2, 3}), other);
    // Runs last because the code uses the names bound above. A failed assert throws out of this
    // helper and fails the calling test; empty code just returns the fixtures.
    pb::exec(code, scope);
    return scope;
}

// Sizes are in bytes: 8 positions of three 8-byte doubles make 192, 12 triangles of three 4-byte
// indices 144, and 12 edges of two indices 96. The offset 24 * 7 skips seven positions to reach
// the last corner. Each read must give a new bytes object.
TEST(PyMesh, PacksItsArraysLittleEndian) {
    with_meshes(R"py(
import struct
assert box.n_positions == 8 and box.n_triangles == 12
assert len(box.positions) == 24 * 8 and len(box.triangles) == 12 * 12
xs = struct.unpack("<24d", box.positions)[0::3]
assert max(xs) == 1.0, xs
assert struct.unpack("<3d", box.positions[24 * 7:]) == (1.0, 2.0, 3.0)
assert struct.unpack("<6I", box.triangles[:24]) == (0, 2, 3, 0, 3, 1)
assert len(box.edge_indices) == 4 * 24
assert struct.unpack("<2I", box.edge_indices[:8]) == (0, 1)
assert box.positions is not box.positions
)py");
}

// Runs are half-open ranges. Those of faces count triangles, two per face up to 12; those of edges
// count entries of edge_indices, so the first edge holds entries 0 and 1.
TEST(PyMesh, RunsAreHandlesOfItsModel) {
    with_meshes(R"py(
faces_ = box.faces
assert [(start, stop) for _, start, stop in faces_] == [(0, 2), (2, 4), (4, 6), (6, 8), (8, 10), (10, 12)]
assert all(type(f) is _norve.Face and not f.reversed for f, _, _ in faces_)
edges_ = box.edges
assert len(edges_) == 12 and all(type(e) is _norve.Edge for e, _, _ in edges_)
assert [(start, stop) for _, start, stop in edges_][:2] == [(0, 2), (2, 4)]
assert edges_[3][0] == box.edges[3][0]
assert repr(box) == "Mesh(positions=8, triangles=12, faces=6)"
)py");
}

// The box has volume 1 * 2 * 3 = 6 and area 2 * (2 + 3 + 6) = 22, compared without tolerance. A
// single face is open, so its volume is None.
TEST(PyMesh, Measures) {
    with_meshes(R"py(
assert box.is_closed() is True
assert box.signed_volume() == 6.0
assert box.area() == 22.0
assert box.bounds() == ((0.0, 0.0, 0.0), (1.0, 2.0, 3.0))
assert faces[0].is_closed() is False and faces[0].signed_volume() is None
)py");
}

// The else branches turn a silent success into a failure. Docstrings are matched by their opening
// words only, so later text can change freely.
TEST(PyMesh, NotMadeNorChangedFromPython) {
    with_meshes(R"py(
try:
    _norve.Mesh()
except TypeError:
    pass
else:
    raise AssertionError("Mesh() was made")
try:
    box.n_positions = 3
except AttributeError:
    pass
else:
    raise AssertionError("an attribute was set")
assert _norve.Mesh.__module__ == "norve" and _norve.Mesh.__doc__.startswith("The triangle mesh of a body.")
assert _norve.Mesh.is_closed.__text_signature__ == "(self, /)"
assert _norve.Mesh.is_closed.__doc__.startswith("Whether every edge of the mesh is shared by two triangles")
)py");
}

// Six faces of 4 corners bring 24 positions, which the weld merges into 8 while keeping all 12
// triangles. A single mesh is valid input and gives a new object with equal arrays. A str is
// refused although Python treats it as a sequence, and item numbers count from 0.
TEST(PyMesh, WeldJoinsFaceMeshesOfOneModel) {
    with_meshes(R"py(
welded = _norve.weld(faces)
assert type(welded) is _norve.Mesh
assert welded.is_closed() and welded.n_triangles == 12 and welded.n_positions == 8
assert welded.signed_volume() == 6.0
one = _norve.weld(meshes=[box])
assert one is not box and one.positions == box.positions and one.triangles == box.triangles
assert one.faces == box.faces
assert faces[0].n_positions == 4  # the inputs are unchanged

def refused(call, kind, text):
    try:
        call()
    except kind as e:
        assert str(e) == text, str(e)
    else:
        raise AssertionError("nothing raised")

refused(lambda: _norve.weld([]), ValueError, "weld needs at least one mesh")
refused(lambda: _norve.weld([faces[0], stranger]), ValueError, "the meshes are of different models")
refused(lambda: _norve.weld("box"), TypeError, "argument 'meshes': expected a sequence of norve.Mesh, not str")
refused(lambda: _norve.weld([box, 3]), TypeError, "argument 'meshes': item 1 must be norve.Mesh, not int")
assert _norve.weld.__text_signature__ == "(meshes)"
assert _norve.weld.__doc__.startswith("The meshes of different faces of one body, made at one chord, joined")
)py");
}

TEST(PyMesh, WeldMismatchNamesTheEdgeOfTheModel) {
    pb::dict scope = with_meshes("");
    const auto& model = norve::py::shared_of(scope["model"], "model");
    std::vector<norve::platform::Vec3> p = fixture::box_face_mesh(2, false, {1, 2, 3}).positions();
    // -0.0 equals 0.0 under == and differs from it only in the sign bit, yet the weld is expected
    // to refuse this part.
    p[0] = {-0.0, 0, 0};
    const TriMesh face2 = fixture::box_face_mesh(2, false, {1, 2, 3});
    // Only the positions are replaced; the other arrays come from face2 unchanged, so the part
    // passes from_parts and the disagreement shows up in weld.
    scope["shifted"] = mesh_object(
        *TriMesh::from_parts(p, face2.triangles(), face2.faces(), face2.edge_indices(), face2.edges()), model);
    pb::exec(R"py(
try:
    _norve.weld([faces[0], shifted])
except _norve.MeshWeldMismatchError as e:
    assert str(e) == "e0 is meshed differently in the parts to weld", str(e)
    assert type(e.edge) is _norve.Edge and e.edge == box.edges[0][0]
else:
    raise AssertionError("nothing raised")
)py",
             scope);
}

// Counting "\nf " misses a face on the first line, so startswith adds it as 0 or 1. The 7 groups
// are the six faces of box and one of stranger. Binary STL takes 80 header bytes, 4 count bytes
// and 50 per triangle. Names are cut at 80 bytes: 41 two-byte characters make 82, so 40 stay,
// followed by zeros of the count.
TEST(PyMesh, ExportFunctions) {
    with_meshes(R"py(
text = _norve.obj([box])
assert text.count("\nf ") + text.startswith("f ") == 12 and text.count("v ") == 8
assert _norve.obj([]) == ""
assert _norve.obj([box, stranger]).count("\ng ") == 7  # meshes of two models together
stl = _norve.stl_ascii([box], "cube")
assert stl.startswith("solid cube\n") and stl.endswith("endsolid cube\n") and stl.count("facet normal") == 12
assert _norve.stl_ascii([]) == "solid norve\nendsolid norve\n"
assert _norve.stl_ascii([], name="a\nb") == "solid a b\nendsolid a b\n"
data = _norve.stl_binary([box])
assert type(data) is bytes and len(data) == 84 + 50 * 12 and data[:5] == b"norve"
assert int.from_bytes(data[80:84], "little") == 12
empty = _norve.stl_binary(meshes=[], name="n" * 100)
assert empty == b"n" * 80 + bytes(4)
assert _norve.stl_binary([], "\u00e9" * 41)[:82] == ("\u00e9" * 40).encode() + bytes(2)
for call in (lambda: _norve.stl_ascii([], None), lambda: _norve.stl_binary([], None), lambda: _norve.obj("x")):
    try:
        call()
    except TypeError:
        pass
    else:
        raise AssertionError("accepted")
assert _norve.stl_binary.__text_signature__ == '(meshes, name="norve")'
assert _norve.stl_ascii.__text_signature__ == '(meshes, name="norve")'
assert _norve.obj.__text_signature__ == "(meshes)"
assert _norve.stl_binary.__doc__.startswith("The meshes as binary STL: an 80-byte header carrying `name`")
assert _norve.stl_ascii.__doc__.startswith("The meshes as ASCII STL, one `solid` named `name`.")
assert _norve.obj.__doc__.startswith("The meshes as Wavefront OBJ text, one object per mesh.")
names = _norve.__all__
assert names[-4:] == ["weld", "stl_binary", "stl_ascii", "obj"], names[-4:]
assert names.index("Mesh") == names.index("Provenance") + 1
)py");
}

// 4294967296 is 2 to the 32nd, one more than a u32 holds. Raising the error directly spares the
// test a mesh of that size.
TEST(PyMesh, TooManyTrianglesCarriesTheCount) {
    try {
        norve::py::raise_mesh_write_error(norve::io::MeshWriteError::TooManyTriangles{4294967296u});
        ADD_FAILURE() << "nothing raised";
    } catch (pb::error_already_set& e) {
        // The caught C++ exception now holds the Python error, so the interpreter is free to run
        // more code on its value.
        pb::dict scope = norve::py::testing::run("");
        scope["e"] = e.value();
        pb::exec(R"py(
assert type(e) is _norve.MeshTooManyTrianglesError
assert e.triangles == 4294967296
assert str(e) == "4294967296 triangles do not fit binary STL's u32 count"
)py",
                 scope);
    }
}

// The stub gives norve a search path without running the package's own init code, and is added
// only when absent because sys.modules outlives the test. Reading 0.0 after writing 5.0 shows that
// a second call does not share the first one's array.
TEST(PyMesh, ToNumpyCallsThePackagesConversion) {
    pb::dict scope = with_meshes("");
    scope["package"] = NORVE_PACKAGE_DIR;
    pb::exec(R"py(
import sys, types
if "norve" not in sys.modules:
    stub = types.ModuleType("norve")
    stub.__path__ = [package]
    sys.modules["norve"] = stub
import numpy
positions, triangles = box.to_numpy()
assert positions.shape == (8, 3) and positions.dtype == numpy.float64
assert triangles.shape == (12, 3) and triangles.dtype == numpy.uint32
assert positions[7].tolist() == [1.0, 2.0, 3.0] and triangles[0].tolist() == [0, 2, 3]
positions[0, 0] = 5.0
assert box.to_numpy()[0][0, 0] == 0.0
)py",
             scope);
}

}  // namespace
