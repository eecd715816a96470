// py/methods/exchange.cpp: bodies and chosen faces to meshes (limited runs that only read the model),
// and whole models to and from the native format. The writers read the model in a released
// run; the readers decode with the interpreter lock released and no model locked, and only a
// model that decoded draws a serial.
#include "py/methods/exchange.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mesh/tessellate.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/values/mesh.h"
#include "py/core/method.h"
#include "py/core/model.h"
#include "py/core/outcome.h"

namespace norve::py {

namespace {

using io::native::NativeError;

const char* const kTessellateDoc =
    "tessellate(self, /, body, chord, *, cancel=None, budget=None)\n--\n\n"
    "The triangle mesh of `body`: every position within `chord` of the surface it stands on, "
    "closed along shared edges, every triangle counter-clockwise seen from outside.\n\n"
    "`chord` is the caller's resolution, not a model tolerance; the body is not checked first. "
    "Raises `MeshChordError` for a chord that is not finite and positive, and for one finer "
    "than an edge can follow in its 65536 segments, the message naming the edge and the finest "
    "chord it allows (no mesh comes back coarser than its chord), `MeshFaceError` for a "
    "face that cannot be triangulated, `MeshGridTooLargeError` for a face that would need more "
    "than 1048576 interior points, `ForeignHandleError` for a body of another model, "
    "`StaleHandleError` for a body that no longer exists, and `Interrupted` when `cancel` or "
    "`budget` stops it.\n\n"
    "Returns a `Mesh`.";

// The method passes the faces on with their repeats and in the caller's order; putting them in the
// body's order and counting each once is left to the mesher.
const char* const kTessellateFacesDoc =
    "tessellate_faces(self, /, body, faces, chord, *, cancel=None, budget=None)\n--\n\n"
    "The triangle mesh of some of `body`'s faces, `faces` in any order: each edge's polyline "
    "and each face's triangles are exactly those `tessellate` gives, so meshes of different "
    "faces made at different times meet bit for bit and `norve.weld` joins them.\n\n"
    "The mesh holds the faces asked for, in the body's order, with the edges and vertices they "
    "use; repeats in `faces` count once. Raises `MeshNotInBodyError` for a face the body does "
    "not have, `ForeignHandleError` for a face of another model, and whatever `tessellate` "
    "raises.\n\n"
    "Returns a `Mesh`.";

// There is no `cancel` or `budget` here: the writers go through `released_run` and not `limited`,
// so a caller cannot stop them partway.
const char* const kToNativeDoc =
    "to_native(self, /)\n--\n\n"
    "The whole model, every entity and freed slot, as native-format bytes: deterministic, and "
    "read back to a model that dumps the same.\n\n"
    "Returns `bytes`.";

const char* const kToNativeJsonDoc =
    "to_native_json(self, /)\n--\n\n"
    "The whole model as native-format JSON text, for diffs.\n\n"
    "Raises `NativeEncodeError` for a model holding a number JSON cannot carry (an infinity "
    "or a NaN); `to_native` keeps such numbers exactly.\n\n"
    "Returns a `str`.";

const char* const kFromNativeDoc =
    "from_native(data)\n--\n\n"
    "A new model read from `to_native`'s bytes.\n\n"
    "The model is a model of its own, to which no handle of the writing model belongs; "
    "`bodies()` lists what it holds. Raises `NativeVersionError` for another version and "
    "`NativeDecodeError` for data that is not a model.\n\n"
    "Returns a new `Model`.";

const char* const kFromNativeJsonDoc =
    "from_native_json(text)\n--\n\n"
    "A new model read from `to_native_json`'s text.\n\n"
    "Raises `NativeVersionError` for another version and `NativeDecodeError` for text that is "
    "not a model.\n\n"
    "Returns a new `Model`.";

// A tessellation's mesh as a `Mesh` of this model.
template <class Call>
pb::object meshed(const SharedPtr& shared, const Limits& limits, Call&& call) {
    // The first callable makes the mesh and the second wraps it as a Python object. The mesh is
    // moved along because its arrays can be large.
    return limited(shared, limits, std::forward<Call>(call),
                   [&](mesh::TriMesh m) { return mesh_object(std::move(m), shared); });
}

// Two layers of `expected` are unpacked: the outer one says whether the run on the model took
// place, the inner one whether the encoder succeeded. It serves both writers, with `T` the byte
// vector or the JSON string.
template <class T>
T written_bytes(std::expected<std::expected<T, NativeError>, BindError> r) {
    // The outer error must be dealt with first, since `*r` has no value to look at when the run
    // itself failed. Both error lines count on their raise not returning.
    if (!r) raise(r.error());
    if (!*r) native_error(r->error()).raise();
    return std::move(**r);
}

// There is one layer of error here, not the two of `written_bytes`, because decoding works on no
// existing model and so has no model lock to fail on.
pb::object loaded(std::expected<topo::Model, NativeError> decoded) {
    if (!decoded) native_error(decoded.error()).raise();
    // The new `Shared` is known only to this function until `model_object` receives it, so the
    // decoded model can be moved in without taking its mutex.
    auto shared = std::make_shared<Shared>(draw_serial());
    shared->model = std::move(*decoded);
    return model_object(std::move(shared));
}

void def_tessellate(pb::handle cls) {
    def_method(cls, kTessellateDoc,
               [](pb::handle self, pb::handle body, pb::handle chord, pb::handle cancel, pb::handle budget) {
                   const SharedPtr shared = shared_of(self);
                   checked<topo::BodyId>(body, "body");
                   // Only converted here. A zero, negative or NaN chord goes through to the
                   // mesher, which answers with `MeshChordError`.
                   const double c = to_float(chord, "chord");
                   const Limits limits = to_limits(cancel, budget);
                   const topo::Body b = bound<topo::BodyId>(body, *shared);
                   return meshed(shared, limits,
                                 [&](math::Meter& meter) { return mesh::tessellate(shared->model, b, c, meter); });
               });
    def_method(cls, kTessellateFacesDoc,
               [](pb::handle self, pb::handle body, pb::handle faces, pb::handle chord, pb::handle cancel,
                  pb::handle budget) {
                   const SharedPtr shared = shared_of(self);
                   checked<topo::BodyId>(body, "body");
                   // The list holds owned references, so the face handles stay alive until they
                   // are bound below, whatever happens to the caller's sequence.
                   const std::vector<pb::object> face_objects =
                       to_instances(faces, handle_type(HandleKind::Face), "faces");
                   const double c = to_float(chord, "chord");
                   const Limits limits = to_limits(cancel, budget);
                   const topo::Body b = bound<topo::BodyId>(body, *shared);
                   std::vector<topo::FaceId> ids;
                   ids.reserve(face_objects.size());
                   // Binding shows that a face belongs to this model, not that it belongs to `b`;
                   // that second test is the mesher's, as `MeshNotInBodyError`. The mesher takes
                   // plain ids, so the rest of each bound face is dropped.
                   for (const topo::Face& f : bound<topo::FaceId>(face_objects, *shared)) ids.push_back(f.id);
                   return meshed(shared, limits, [&](math::Meter& meter) {
                       return mesh::tessellate_faces(shared->model, b, ids, mesh::MeshOptions{c, false}, meter);
                   });
               });
}

void def_native(pb::handle cls) {
    def_method(cls, kToNativeDoc, [](pb::handle self) {
        const SharedPtr shared = shared_of(self);
        // The run yields a plain C++ vector and the Python object is made afterwards, because
        // creating one needs the interpreter lock that the run gives up.
        const auto bytes =
            written_bytes(released_run(shared->mutex, shared->serial, [&] { return io::native::to_bytes(shared->model); }));
        // The size is passed explicitly, so zero bytes inside the data do not cut it short.
        // `pb::bytes` copies the data, so the vector may go away on return.
        return pb::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
    def_method(cls, kToNativeJsonDoc, [](pb::handle self) {
        const SharedPtr shared = shared_of(self);
        const std::string text =
            written_bytes(released_run(shared->mutex, shared->serial, [&] { return io::native::to_json(shared->model); }));
        return pb::str(text);
    });
    // Registered as a static method because there is no model yet to call it on; the result is a
    // new one.
    def_static(cls, kFromNativeDoc, [](pb::handle data) {
        // The bytes are held in a vector of our own, so the decoder can read them without the
        // interpreter lock. `view` only points into that vector, which must therefore stay in
        // place until `from_bytes` has returned.
        const std::vector<std::byte> bytes = to_bytes(data, "data");
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return loaded(released_run_unlocked([&] { return io::native::from_bytes(view); }));
    });
    def_static(cls, kFromNativeJsonDoc, [](pb::handle text) {
        const std::string s = to_str(text, "text");
        return loaded(released_run_unlocked([&] { return io::native::from_json(s); }));
    });
}

}  // namespace

// Builds the mapped error without raising it; `written_bytes` and `loaded` do that. Each
// alternative of the variant has its own overload, and `std::visit` does not compile if one has no
// match, so a new kind of error has to be mapped here.
Mapped native_error(const NativeError& error) {
    struct Map {
        // Kept beside the visited alternative because the message is asked of the whole error,
        // while the alternative supplies only its own fields.
        const NativeError& e;
        Mapped operator()(const NativeError::Version& v) const {
            Mapped m(Class::NativeVersionError, e.message());
            // The two versions are attached as numbers besides the message, so Python code can
            // compare them without parsing text.
            m.count("found", v.found);
            m.count("supported", v.supported);
            return m;
        }
        Mapped operator()(const NativeError::Encode& x) const {
            Mapped m(Class::NativeEncodeError, e.message());
            m.text("detail", x.detail);
            return m;
        }
        Mapped operator()(const NativeError::Decode& x) const {
            Mapped m(Class::NativeDecodeError, e.message());
            m.text("detail", x.detail);
            return m;
        }
    };
    return std::visit(Map{error}, error.variant());
}

void def_exchange(pb::handle cls) {
    def_tessellate(cls);
    def_native(cls);
}

}  // namespace norve::py
