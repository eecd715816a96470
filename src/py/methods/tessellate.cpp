// py/methods/tessellate.cpp: bodies and chosen faces to meshes, in limited runs that only read the
// model.
#include "py/methods/tessellate.h"

#include <utility>
#include <vector>

#include "mesh/tessellate.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/core/model.h"
#include "py/methods/outcome.h"
#include "py/values/mesh.h"

namespace norve::py {

namespace {

// The signature here and the lambda in `def_tessellation` list the same parameters in the same
// order; a change to one needs the other changed too.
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

// A tessellation's mesh as a `Mesh` of this model.
template <class Call>
pb::object meshed(const SharedPtr& shared, const Limits& limits, Call&& call) {
    // `limited` deals with the run and its errors, so the second lambda sees only a finished mesh.
    // It moves the mesh into the Python object, which saves a copy of the triangles, and passes
    // `shared` along to tie the result to this model.
    return limited(shared, limits, std::forward<Call>(call),
                   [&](mesh::TriMesh m) { return mesh_object(std::move(m), shared); });
}

}  // namespace

void def_tessellation(pb::handle cls) {
    def_method(cls, kTessellateDoc,
               [](pb::handle self, pb::handle body, pb::handle chord, pb::handle cancel, pb::handle budget) {
                   const SharedPtr shared = shared_of(self);
                   // Only the class of `body` is tested here and the result is dropped; binding
                   // waits until the other arguments are converted. A foreign body given with a
                   // `chord` that is not a number therefore raises for the chord, not
                   // `ForeignHandleError`.
                   checked<topo::BodyId>(body, "body");
                   const double c = to_float(chord, "chord");
                   const Limits limits = to_limits(cancel, budget);
                   const topo::Body b = bound<topo::BodyId>(body, *shared);
                   // The chord is passed on without a range test, so zero, a negative number or
                   // NaN is left for the mesher to refuse.
                   return meshed(shared, limits,
                                 [&](math::Meter& meter) { return mesh::tessellate(shared->model, b, c, meter); });
               });
    def_method(cls, kTessellateFacesDoc,
               [](pb::handle self, pb::handle body, pb::handle faces, pb::handle chord, pb::handle cancel,
                  pb::handle budget) {
                   const SharedPtr shared = shared_of(self);
                   checked<topo::BodyId>(body, "body");
                   // The faces follow the same two steps as `body`: their class is tested here, in
                   // parameter order, and they are bound to the model only after `chord` and the
                   // limits are converted.
                   const std::vector<pb::object> face_objects =
                       to_instances(faces, handle_type(HandleKind::Face), "faces");
                   const double c = to_float(chord, "chord");
                   const Limits limits = to_limits(cancel, budget);
                   const topo::Body b = bound<topo::BodyId>(body, *shared);
                   std::vector<topo::FaceId> ids;
                   ids.reserve(face_objects.size());
                   // Only the id of each face is kept. The orientation carried by the handle is
                   // dropped, so a forward and a reversed handle of one face ask for the same
                   // thing.
                   for (const topo::Face& f : bound<topo::FaceId>(face_objects, *shared)) ids.push_back(f.id);
                   return meshed(shared, limits, [&](math::Meter& meter) {
                       // The ids go in as the caller listed them, repeats included. Sorting them
                       // into the body's order and counting repeats once is left to the kernel
                       // call.
                       return mesh::tessellate_faces(shared->model, b, ids, mesh::MeshOptions{c, false}, meter);
                   });
               });
}

}  // namespace norve::py
