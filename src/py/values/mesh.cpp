// py/values/mesh.cpp
#include "py/values/mesh.h"

#include <bit>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/overload.h"
#include "py/core/argument.h"
#include "py/core/class.h"
#include "py/core/handle.h"
#include "py/core/method.h"

namespace norve::py {

namespace {

// Shows a triangle mesh to Python by keeping it in one object with the model its faces and edges
// belong to. The getters copy the buffers out as little-endian bytes and give the runs with
// handles of that model, each going through as_mesh, which refuses other types. mesh_type builds
// the class once and has to run before mesh_object can cast a PyMesh. weld_function drops repeated
// meshes, insists on a single model and wraps the joined result the same way. Kernel failures pass
// through mesh_error to become Python exceptions.
struct PyMesh {
    mesh::TriMesh mesh;
    SharedPtr model;
};

constexpr const char* kMeshDoc =
    "The triangle mesh of a body.\n\n"
    "`positions` holds `3 * n_positions` little-endian `f64`s (x, y, z per point), `triangles` "
    "`3 * n_triangles` little-endian `u32` indices into the points, counter-clockwise seen from "
    "outside, and `edge_indices` the edges' polylines as little-endian `u32` indices; `faces` and "
    "`edges` give each face's run of triangles and each edge's run of polyline entries. Positions "
    "are shared along edges, so the mesh of a closed body is closed. Meshes are made by "
    "`Model.tessellate`, `Model.tessellate_faces` and `weld`, never by calling the class.";

// The class is final, so an exact type match accepts every real Mesh and nothing else. The
// reference points into the Python object and must not outlive it.
PyMesh& as_mesh(pb::handle self) {
    if (Py_TYPE(self.ptr()) != reinterpret_cast<PyTypeObject*>(mesh_type().ptr()))
        throw pb::type_error("expected a norve.Mesh");
    return self.cast<PyMesh&>();
}

// The numbers as little-endian bytes, in one allocation of the final size.
template <class T>
pb::bytes packed(const T* values, std::size_t count) {
    // The size is in bytes while count is in numbers: two triangles are 6 indices of 4 bytes, so
    // 24 bytes.
    const std::size_t size = count * sizeof(T);
    // A null source gives a bytes object with unset contents. Filling it in place is allowed only
    // because nobody else has seen it yet, so every byte must be written before it is returned.
    pb::bytes out = pb::reinterpret_steal<pb::bytes>(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
    if (!out) throw pb::error_already_set();
    char* o = PyBytes_AS_STRING(out.ptr());
    if constexpr (std::endian::native == std::endian::little) {
        // An empty vector may hand over a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (size > 0) std::memcpy(o, values, size);
    } else {
        const auto* bytes = reinterpret_cast<const unsigned char*>(values);
        // Reverses the bytes inside each number but keeps the numbers in order. With 4-byte values
        // and i = 1, output byte 4 comes from source byte 7 and output byte 7 from source byte 4.
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t b = 0; b < sizeof(T); ++b) o[i * sizeof(T) + b] = static_cast<char>(bytes[i * sizeof(T) + sizeof(T) - 1 - b]);
    }
    return out;
}

// The runs as (handle, start, stop) tuples.
template <class Range>
pb::list runs(const SharedPtr& model, const std::vector<Range>& ranges) {
    pb::list out(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const Range& r = ranges[i];
        topo::Shape shape;
        // The two range types name their id differently, one face and the other edge. if constexpr
        // compiles just the branch that fits, where a plain if would fail on the missing member.
        if constexpr (std::is_same_v<Range, mesh::FaceRange>) shape = topo::Face{r.face};
        else shape = topo::Edge{r.edge};
        // The tuple is complete before its slot is filled, and release() gives its reference to
        // the list. Entry i of the result matches entry i of the ranges.
        pb::tuple item = pb::make_tuple(mint(model, shape), r.start, r.end);
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), item.release().ptr());
    }
    return out;
}

pb::tuple point(const platform::Vec3& p) { return pb::make_tuple(p.x, p.y, p.z); }

// The mesh's buffers, their sizes and the runs of each face and edge.
void def_mesh_buffers(pb::class_<PyMesh>& cls) {
    cls.def_property_readonly(
        "positions",
        [](pb::handle self) {
            const auto& p = as_mesh(self).mesh.positions();
            // Reading the points as one flat run of doubles works only if Vec3 has no padding or
            // further members. Five points then give 15 doubles, or 120 bytes.
            static_assert(sizeof(platform::Vec3) == 3 * sizeof(double));
            return packed(reinterpret_cast<const double*>(p.data()), 3 * p.size());
        },
        "The points: `3 * n_positions` little-endian `f64`s, as bytes.");
    cls.def_property_readonly(
        "triangles",
        [](pb::handle self) {
            const auto& t = as_mesh(self).mesh.triangles();
            // The same layout rule for the indices: 12 triangles are read as 36 numbers and give
            // 144 bytes. A further member in Triangle would shift every index after the first
            // three, so it stops the build instead.
            static_assert(sizeof(mesh::Triangle) == 3 * sizeof(std::uint32_t));
            return packed(reinterpret_cast<const std::uint32_t*>(t.data()), 3 * t.size());
        },
        "The triangles: `3 * n_triangles` little-endian `u32` indices into the positions, as bytes.");
    cls.def_property_readonly(
        "edge_indices",
        [](pb::handle self) {
            // These are single indices already, so there is no factor of 3 and no layout to check.
            // packed takes the width from the element type, so the u32 promised to Python rests on
            // that type.
            const auto& e = as_mesh(self).mesh.edge_indices();
            return packed(e.data(), e.size());
        },
        "The edge polylines' indices into the positions, as little-endian `u32` bytes; `edges` says "
        "which run is which edge.");
    cls.def_property_readonly(
        "n_positions", [](pb::handle self) { return as_mesh(self).mesh.positions().size(); }, "How many points.");
    cls.def_property_readonly(
        "n_triangles", [](pb::handle self) { return as_mesh(self).mesh.triangles().size(); },
        "How many triangles.");
    cls.def_property_readonly(
        "faces",
        [](pb::handle self) {
            const PyMesh& m = as_mesh(self);
            return runs(m.model, m.mesh.faces());
        },
        "The triangles of each face: `(face, start, stop)`, where `start..stop` indexes the triangle list.");
    cls.def_property_readonly(
        "edges",
        [](pb::handle self) {
            const PyMesh& m = as_mesh(self);
            return runs(m.model, m.mesh.edges());
        },
        "The polyline of each edge: `(edge, start, stop)`, where `start..stop` indexes `edge_indices`.");
}

// What the mesh measures: closure, volume, area, bounds, and its arrays for numpy.
void def_mesh_measures(pb::class_<PyMesh>& cls) {
    def_method(cls,
        "is_closed(self, /)\n--\n\n"
        "Whether every edge of the mesh is shared by two triangles running opposite ways: a "
        "watertight mesh of a closed body.\n\n"
        "Returns a `bool`.",
        [](pb::handle self) { return as_mesh(self).mesh.is_closed(); });
    def_method(cls,
        "signed_volume(self, /)\n--\n\n"
        "The enclosed volume by the divergence theorem, positive for a mesh whose triangles face "
        "outward.\n\n"
        "Returns a `float`, or `None` when the mesh is not closed.",
        [](pb::handle self) -> pb::object {
            // The test asks whether there is a value, not whether it is zero, so a closed mesh of
            // volume 0 still gives 0.0 and not None.
            const auto v = as_mesh(self).mesh.signed_volume();
            if (!v) return pb::none();
            return pb::float_(*v);
        });
    def_method(cls, "area(self, /)\n--\n\nThe total area of the triangles.\n\nReturns a `float`.",
               [](pb::handle self) { return as_mesh(self).mesh.area(); });
    def_method(cls,
        "bounds(self, /)\n--\n\n"
        "The corners of the box around the points.\n\n"
        "Returns a tuple `(min, max)` of points, or `None` for an empty mesh.",
        [](pb::handle self) -> pb::object {
            // The declared return type pb::object is what lets one lambda return either None or a
            // tuple; without it the two return types would not agree.
            const auto box = as_mesh(self).mesh.aabb();
            if (!box) return pb::none();
            return pb::make_tuple(point(box->min), point(box->max));
        });
    def_method(cls,
        "to_numpy(self, /)\n--\n\n"
        "`(positions, triangles)` as numpy arrays of shape `(n, 3)` and dtype `float64` and "
        "`uint32`, sharing nothing with the mesh.\n\n"
        "Raises `ImportError` when numpy is not installed.\n\n"
        "Returns a tuple of two numpy arrays.",
        [](pb::handle self) {
            as_mesh(self);  // another object is refused as by every method, before numpy reads it
            // Importing here, at the call, means the class itself does not depend on numpy. A
            // failed import leaves as the Python exception it raised. Python caches modules, so
            // later calls find this one already loaded.
            pb::object convert = pb::module_::import("norve._numpy").attr("mesh_to_numpy");
            return convert(self);
        });
}

}  // namespace

pb::handle mesh_type() {
    static PyObject* type = nullptr;
    // Later calls return here, so the members are defined once. as_mesh calls this function for
    // its type check, which makes this the usual way out.
    if (type) return type;
    pb::class_<PyMesh> cls(class_scope(), "Mesh", kMeshDoc, pb::is_final());
    def_mesh_buffers(cls);
    def_mesh_measures(cls);
    cls.def("__repr__", [](pb::handle self) {
        const mesh::TriMesh& m = as_mesh(self).mesh;
        return "Mesh(positions=" + std::to_string(m.positions().size()) +
               ", triangles=" + std::to_string(m.triangles().size()) + ", faces=" + std::to_string(m.faces().size()) +
               ")";
    });
    seal_class(cls);
    // Cached only after sealing, so no caller is given a half-built class. The released reference
    // stays with the static, and callers borrow it.
    type = cls.release().ptr();
    return type;
}

pb::object mesh_object(mesh::TriMesh mesh, SharedPtr model) {
    // Registers the class if this is the first mesh, because pb::cast cannot convert a type
    // pybind11 does not know yet. The mesh and the model pointer are then moved in, without
    // copying the buffers.
    mesh_type();
    return pb::cast(PyMesh{std::move(mesh), std::move(model)});
}

// Borrows from the Python object, as mesh_model does, so the caller must hold a reference for as
// long as it uses the result. An object of another type raises TypeError.
const mesh::TriMesh& kernel_mesh(pb::handle object) { return as_mesh(object).mesh; }

const SharedPtr& mesh_model(pb::handle object) { return as_mesh(object).model; }

// The objects own references and the pointers beside them lead into those objects, so the pointers
// last only as long as the returned struct or another owner. Moving the struct is harmless, since
// the meshes live in the Python objects and not in the vectors. Unlike weld, this keeps repeated
// meshes, and objects[i] goes with meshes[i].
BorrowedMeshes meshes_of(pb::handle meshes, const char* param) {
    BorrowedMeshes out{to_instances(meshes, mesh_type(), param), {}};
    out.meshes.reserve(out.objects.size());
    for (const pb::object& m : out.objects) out.meshes.push_back(&kernel_mesh(m));
    return out;
}

Mapped mesh_error(const mesh::MeshError& error) {
    using E = mesh::MeshError;
    // Each branch but the interruption one moves this into its Mapped. std::visit needs a callable
    // for every alternative, so a new kind of MeshError has to get a branch below.
    std::string message = error.message();
    return std::visit(
        platform::Overload{
            [&](const E::IndexOutOfRange& e) {
                Mapped m(Class::MeshIndexOutOfRangeError, std::move(message));
                m.count("index", e.index);
                m.count("positions", e.positions);
                return m;
            },
            [&](const E::RangeOutOfBounds& e) {
                Mapped m(Class::MeshRangeOutOfBoundsError, std::move(message));
                m.count("start", e.start);
                m.count("end", e.end);
                m.count("len", e.len);
                return m;
            },
            [&](const E::NonFinitePosition& e) {
                Mapped m(Class::MeshNonFinitePositionError, std::move(message));
                m.count("index", e.index);
                return m;
            },
            [&](const topo::NotFound& e) {
                // The same class and attribute as topo_error gives for a missing entity, so Python
                // code can catch a stale handle in one way whether it came from topology or from
                // meshing.
                Mapped m(Class::StaleHandleError, std::move(message));
                m.id("entity", e.id);
                return m;
            },
            [&](const E::NotInBody& e) {
                Mapped m(Class::MeshNotInBodyError, std::move(message));
                // The error carries a bare face id, while the attribute takes a Shape, so the id
                // is wrapped as a Face first. The edge attributes below are wrapped likewise.
                m.entity("face", topo::Face{e.face});
                m.entity("body", e.body);
                return m;
            },
            [&](const E::WeldMismatch& e) {
                Mapped m(Class::MeshWeldMismatchError, std::move(message));
                m.entity("edge", topo::Edge{e.edge});
                return m;
            },
            [&](const E::InvalidInput& e) {
                Mapped m(Class::MeshInvalidInputError, std::move(message));
                m.entity("body", e.body);
                m.report("report", e.report);
                return m;
            },
            [&](const E::Chord& e) {
                Mapped m(Class::MeshChordError, std::move(message));
                m.number("chord", e.chord);
                return m;
            },
            [&](const E::Face& e) {
                Mapped m(Class::MeshFaceError, std::move(message));
                m.entity("face", topo::Face{e.face});
                m.text("detail", e.error.message());
                return m;
            },
            [&](const E::GridTooLarge& e) {
                Mapped m(Class::MeshGridTooLargeError, std::move(message));
                m.entity("face", topo::Face{e.face});
                m.count("points", e.points);
                return m;
            },
            [&](const E::Corners& e) {
                Mapped m(Class::MeshCornersError, std::move(message));
                m.text("detail", e.detail);
                return m;
            },
            [&](const E::Internal& e) {
                Mapped m(Class::MeshInternalError, std::move(message));
                m.text("detail", e.detail);
                return m;
            },
            [&](const E::Interrupted& e) { return interrupted(e.record); },
            [&](const E::ChordTooFine& e) {
                // Shares MeshChordError with the plain chord branch above, which sets chord alone.
                // The added edge tells the two cases apart.
                Mapped m(Class::MeshChordError, std::move(message));
                m.number("chord", e.chord);
                m.entity("edge", topo::Edge{e.edge});
                return m;
            },
        },
        error.variant());
}

void raise_failure(const mesh::MeshError& error, const Signalled& signalled, const SharedPtr& model) {
    // The signal is looked at first, because mesh_error would turn the same stop into an ordinary
    // Interrupted and the handler's own exception would be lost.
    if (const auto* stop = error.get_if<mesh::MeshError::Interrupted>();
        stop && stopped_by_signal(stop->record, signalled))
        signalled.raise();
    mesh_error(error).raise(model);
}

const char* const kWeldDoc =
    "weld(meshes)\n--\n\n"
    "The meshes of different faces of one body, made at one chord, joined into the mesh of "
    "their union: the samples of an edge in two meshes become one position index, so the "
    "result is closed when the faces close a body.\n\n"
    "Faces, edges and positions keep the order in which they are first seen; a mesh listed "
    "more than once is counted once. Nothing is snapped: positions are compared exactly. Raises `MeshWeldMismatchError` naming an edge "
    "that the meshes discretise differently (another chord, or another state of the model), "
    "and `ValueError` for no meshes or meshes of different models.\n\n"
    "Returns a `Mesh`.";

pb::object weld_function(pb::handle module) {
    return function(
        module, kWeldDoc, [](pb::handle meshes) {
            // The vector owns a reference to each mesh, so the references taken from them below
            // stay valid for the whole call.
            std::vector<pb::object> objects = to_instances(meshes, mesh_type(), "meshes");
            // A mesh listed again (the same object: meshes compare by identity) is counted once,
            // so its faces are not doubled.
            std::unordered_set<PyObject*> seen;
            // insert reports false for a pointer already in the set, and that entry is erased. For
            // a, b, a the third insert fails and a, b remain, in their first-seen order. The set
            // is captured by reference so that copies of the predicate share it.
            std::erase_if(objects, [&](const pb::object& m) { return !seen.insert(m.ptr()).second; });
            // Dropping repeats keeps the first of each, so the list is empty here only if none
            // were passed. The test must come before objects[0] is read.
            if (objects.empty()) {
                PyErr_SetString(PyExc_ValueError, "weld needs at least one mesh");
                throw pb::error_already_set();
            }
            const SharedPtr model = mesh_model(objects[0]);
            for (const pb::object& m : objects) {
                // Models are matched by serial, not by comparing the pointers. Checking all of
                // them before the copies are made means a mixed list fails before any mesh is
                // duplicated.
                if (mesh_model(m)->serial != model->serial) {
                    PyErr_SetString(PyExc_ValueError, "the meshes are of different models");
                    throw pb::error_already_set();
                }
            }
            // weld is given a vector of meshes by value, so each input is copied and the Python
            // objects stay as they were. The copies last until the call ends, so memory briefly
            // holds the inputs twice.
            std::vector<mesh::TriMesh> copies;
            copies.reserve(objects.size());
            for (const pb::object& m : objects) copies.push_back(kernel_mesh(m));
            auto welded = mesh::TriMesh::weld(copies);
            // raise never returns, so the dereference below is reached only with a result. The
            // exception is raised directly, without raise_failure, as this call has no Signalled
            // to consult.
            if (!welded) mesh_error(welded.error()).raise(model);
            // The result carries the model common to the inputs, so its face and edge runs give
            // handles of that same model.
            return mesh_object(std::move(*welded), model);
        });
}

}  // namespace norve::py
