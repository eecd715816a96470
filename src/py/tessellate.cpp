// py/tessellate.cpp: bodies and chosen faces to meshes, each a limited run that only reads the
// model.
#include "py/tessellate.h"

#include <vector>

#include "mesh/tessellate.h"
#include "py/argument.h"
#include "py/control.h"
#include "py/handle.h"
#include "py/mesh.h"
#include "py/model.h"

namespace norve::py {

namespace {

namespace pb = pybind11;

// Turns a body, or chosen faces of it, into a triangle mesh for Python. Both methods convert their
// arguments, bind the handles to this model through the helper here, which raises for a handle
// that does not bind, and run the mesher under the model's mutex with the caller's limits.
// `meshed` then sorts the outcome into a mesh object or an exception, so both methods report
// failures alike.
template <class IdT>
topo::Handle<IdT> bound(pb::handle object, const Shared& model) {
    auto h = bind<IdT>(object, model);
    if (!h) raise(h.error());
    return *h;
}

// The run's mesh as a `Mesh` of this model, or the binding error, Ctrl-C or the mapped error.
pb::object meshed(const SharedPtr& shared, LimitedOutcome<std::expected<mesh::TriMesh, mesh::MeshError>> outcome) {
    // Two results are nested: the outer one fails when the run could not use the model, the inner
    // one when the mesher gave up. The inner may be read only after this test.
    if (!outcome.result) raise(outcome.result.error());
    if (!*outcome.result) {
        const mesh::MeshError& error = outcome.result->error();
        // An interruption can come from the caller's cancel or budget as well as from Ctrl-C, so
        // the stop record is weighed against the signal flag. Only a stop by signal becomes
        // Ctrl-C; the others fall through to the mapped mesh error.
        if (const auto* stop = error.get_if<mesh::MeshError::Interrupted>();
            stop && stopped_by_signal(stop->record, outcome.signalled))
            raise_ctrl_c();
        mesh_error(error).raise(shared);
    }
    // `outcome` was taken by value, so the triangles can be moved out instead of copied.
    return mesh_object(std::move(**outcome.result), shared);
}

}  // namespace

void def_tessellate(pb::handle cls) {
    // The function is set as a plain attribute because `cls` arrives as an untyped handle, which
    // has no def(). The sibling lookup falls back to None when the name is not defined yet.
    cls.attr("tessellate") = pb::cpp_function(
        [](pb::handle self, pb::object body, pb::object chord, pb::object cancel, pb::object budget) {
            const SharedPtr shared = shared_of(self, "self");
            // The kinds of the arguments are checked before any handle is bound, so a chord of the
            // wrong type is reported ahead of a body from another model.
            to_instance(body, handle_type(HandleKind::Body), "body");
            const double c = to_float(chord, "chord");
            const Limits limits = to_limits(cancel, budget);
            const topo::Body b = bound<topo::BodyId>(body, *shared);
            // The lambda captures locals by reference, which holds because limited_run hands back
            // its outcome before this frame ends.
            return meshed(shared, limited_run(shared->mutex, shared->serial, limits, [&](math::Meter& meter) {
                              return mesh::tessellate(shared->model, b, c, meter);
                          }));
        },
        pb::name("tessellate"), pb::is_method(cls), pb::sibling(pb::getattr(cls, "tessellate", pb::none())),
        pb::arg("body"), pb::arg("chord"), pb::kw_only(), pb::arg("cancel") = pb::none(),
        pb::arg("budget") = pb::none(),
        "tessellate(self, /, body, chord, *, cancel=None, budget=None)\n--\n\n"
        "The triangle mesh of `body`: every position within `chord` of the surface it stands on, "
        "closed along shared edges, every triangle counter-clockwise seen from outside.\n\n"
        "`chord` is the caller's resolution, not a model tolerance; the body is not checked first. "
        "Raises `MeshChordError` for a chord that is not finite and positive, `MeshFaceError` for a "
        "face that cannot be triangulated, `MeshGridTooLargeError` for a face that would need more "
        "than 1048576 interior points, `ForeignHandleError` for a body of another model, "
        "`StaleHandleError` for a body that no longer exists, and `Interrupted` when `cancel` or "
        "`budget` stops it.");
    cls.attr("tessellate_faces") = pb::cpp_function(
        [](pb::handle self, pb::object body, pb::object faces, pb::object chord, pb::object cancel,
           pb::object budget) {
            const SharedPtr shared = shared_of(self, "self");
            to_instance(body, handle_type(HandleKind::Body), "body");
            // Holds a reference to each face object, so the handles stay alive until they are
            // bound below, even when `faces` was a temporary collection.
            const std::vector<pb::object> face_objects = to_instances(faces, handle_type(HandleKind::Face), "faces");
            const double c = to_float(chord, "chord");
            const Limits limits = to_limits(cancel, budget);
            const topo::Body b = bound<topo::BodyId>(body, *shared);
            // The run gets plain ids, not Python objects. Order and repeats pass through
            // unchanged: faces f2, f2, f1 give three ids, and the mesher does the merging and
            // ordering.
            std::vector<topo::FaceId> ids;
            ids.reserve(face_objects.size());
            // Binding checks a face against the model only. A live face of another body in the
            // same model passes here and is left for the mesher to refuse.
            for (const pb::object& f : face_objects) ids.push_back(bound<topo::FaceId>(f, *shared).id);
            return meshed(shared, limited_run(shared->mutex, shared->serial, limits, [&](math::Meter& meter) {
                              return mesh::tessellate_faces(shared->model, b, ids, mesh::MeshOptions{c, false}, meter);
                          }));
        },
        pb::name("tessellate_faces"), pb::is_method(cls),
        pb::sibling(pb::getattr(cls, "tessellate_faces", pb::none())), pb::arg("body"), pb::arg("faces"),
        pb::arg("chord"), pb::kw_only(), pb::arg("cancel") = pb::none(), pb::arg("budget") = pb::none(),
        "tessellate_faces(self, /, body, faces, chord, *, cancel=None, budget=None)\n--\n\n"
        "The triangle mesh of some of `body`'s faces, `faces` in any order: each edge's polyline "
        "and each face's triangles are exactly those `tessellate` gives, so meshes of different "
        "faces made at different times meet bit for bit and `norve.weld` joins them.\n\n"
        "The mesh holds the faces asked for, in the body's order, with the edges and vertices they "
        "use; repeats in `faces` count once. Raises `MeshNotInBodyError` for a face the body does "
        "not have, `ForeignHandleError` for a face of another model, and whatever `tessellate` "
        "raises.");
}

}  // namespace norve::py
