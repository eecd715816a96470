// py/methods/walks.cpp: the quick reads that list what a model holds and what reaches what, `contains`,
// and `retain`, the released run that frees what no kept body reaches. The walks themselves are
// topo/walk.h's; here they are only bound and answered.
#include "py/methods/walks.h"

#include <utility>
#include <variant>
#include <vector>

#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/methods/outcome.h"
#include "topo/walk.h"

namespace norve::py {

namespace {

// These texts open with the method's name and parameters, which `def_method` gets from nowhere
// else in the call, so renaming a method means editing its text here.
const char* const kBodiesDoc =
    "bodies(self, /)\n--\n\n"
    "The live bodies of the model, in index order.\n\n"
    "Each handle is forward. A model read by `from_native` is reached this way: the writing "
    "model's handles are foreign to it.\n\n"
    "Returns a list of `Body` handles.";

const char* const kShellsDoc =
    "shells(self, /, body)\n--\n\n"
    "The shells of `body`, in stored order.\n\n"
    "Each carries the shell's orientation in the body, composed with the body handle's.\n\n"
    "Returns a list of `Shell` handles.";

const char* const kFacesDoc =
    "faces(self, /, body)\n--\n\n"
    "The faces of `body`, each once, depth-first through its shells.\n\n"
    "Each carries the face's orientation in its shell, composed with the shell's.\n\n"
    "Returns a list of `Face` handles.";

const char* const kEdgesDoc =
    "edges(self, /, body)\n--\n\n"
    "The edges of `body`, each once, in the order its faces' loops reach them; a seam appears "
    "once.\n\n"
    "Free edges follow, in stored order.\n\n"
    "Returns a list of `Edge` handles.";

const char* const kVerticesDoc =
    "vertices(self, /, body)\n--\n\n"
    "The vertices of `body`, each once, in the order the edge walk reaches them.\n\n"
    "Each carries the orientation of the edge use that first reached it; free vertices "
    "follow.\n\n"
    "Returns a list of `Vertex` handles.";

const char* const kEdgesOfDoc =
    "edges_of(self, /, face)\n--\n\n"
    "The edges that bound `face`, each once, in the order of its loops (the outer loop first) "
    "and their coedges, with the orientation each is used in.\n\n"
    "Returns a list of `Edge` handles.";

const char* const kVerticesOfDoc =
    "vertices_of(self, /, edge)\n--\n\n"
    "The vertices at the two ends of `edge`, in the direction it was reached: a reversed edge "
    "starts at its curve's end.\n\n"
    "Both handles are forward; a closed edge gives the same vertex twice.\n\n"
    "Returns a tuple of two `Vertex` handles.";

const char* const kFacesOfDoc =
    "faces_of(self, /, body, edge)\n--\n\n"
    "The faces of `body` that use `edge`: two for an edge between faces of a solid (one face "
    "twice for a seam, listed once).\n\n"
    "Returns a list of `Face` handles.";

const char* const kEdgesAtDoc =
    "edges_at(self, /, body, vertex)\n--\n\n"
    "The edges of `body` that start or end at `vertex`.\n\n"
    "Returns a list of `Edge` handles.";

const char* const kContainsDoc =
    "contains(self, /, handle)\n--\n\n"
    "Whether `handle` still resolves in this model; raises `ForeignHandleError` for a handle "
    "another model minted.\n\n"
    "Returns a `bool`.";

const char* const kRetainDoc =
    "retain(self, /, keep)\n--\n\n"
    "Frees every entity not reachable from the bodies in `keep`, and returns how many it "
    "freed.\n\n"
    "Ids are never renumbered: a kept entity's handle stays valid, and every other handle of "
    "the model goes stale. A stale or foreign body in `keep` frees nothing.\n\n"
    "Returns an `int`: how many entities were freed.";

// A quick read on this model, answered. The read builds kernel values only: Python objects are
// made after the model's mutex is released.
template <class Read>
auto read(Shared& shared, Read&& r) {
    // `quick_read` wraps the kernel's own result in a second layer for binding errors, and
    // `answered` opens both or raises. Callers therefore get a plain value and need no error test
    // of their own. `shared` is a bare reference, so the caller must hold its `SharedPtr` for the
    // length of the call.
    return answered(quick_read(shared.mutex, shared.serial, std::forward<Read>(r)));
}

// One of the walks of a whole body.
template <class Walk>
void def_body_walk(pb::handle cls, const char* doc, Walk walk) {
    // The walk is captured by copy because this lambda lives on in the class after `def_body_walk`
    // has returned; a reference to the parameter would dangle.
    def_method(cls, doc, [walk](pb::handle self, pb::handle body) {
        const SharedPtr shared = shared_of(self);
        const topo::Body b = bound<topo::BodyId>(checked<topo::BodyId>(body, "body"), *shared);
        // The inner lambda may capture by reference since it runs before this statement ends. The
        // walk finishes first and `handle_list` then mints the Python handles from its plain
        // result.
        return handle_list(shared, read(*shared, [&] { return walk(shared->model, b); }));
    });
}

}  // namespace

void def_walks(pb::handle cls) {
    def_method(cls, kContainsDoc, [](pb::handle self, pb::handle handle) {
        const SharedPtr shared = shared_of(self);
        // A handle of any kind is accepted, not just bodies. `resolve` ties it to this model and
        // yields an id whose type is known only at run time.
        auto id = AnyHandle::from(handle, "handle").resolve(*shared);
        if (!id) raise(id.error());
        return read(*shared, [&] {
            // The visit calls `contains` with the id's concrete type. No record is fetched, so a
            // freed entity is an ordinary answer here and not a failed lookup.
            return std::visit([&](auto typed) { return shared->model.contains(typed); }, id->variant());
        });
    });
    def_method(cls, kRetainDoc, [](pb::handle self, pb::handle keep) {
        const SharedPtr shared = shared_of(self);
        // The whole list is converted and bound before the run starts. One foreign body, even in
        // last place, therefore raises while the model is still untouched.
        const std::vector<topo::Body> bodies =
            bound<topo::BodyId>(to_instances(keep, handle_type(HandleKind::Body), "keep"), *shared);
        // This is the one method here that changes the model, hence `released_edit` in place of
        // the `read` helper the others use. The count it answers with is the kernel's.
        return answered(released_edit(shared->mutex, shared->serial, [&] { return shared->model.retain(bodies); }));
    });
    // With no handle argument there is nothing to bind, so this goes straight to the read.
    def_method(cls, kBodiesDoc, [](pb::handle self) {
        const SharedPtr shared = shared_of(self);
        return handle_list(shared, read(*shared, [&] { return topo::bodies(shared->model); }));
    });
    // Each wrapper gives its walk the same shape, a model and a body handle, which is all
    // `def_body_walk` relies on. The whole handle is passed and not just the id, so the
    // orientation it was reached in can be composed into the results.
    def_body_walk(cls, kShellsDoc, [](const topo::Model& m, topo::Body b) { return topo::shells(m, b); });
    def_body_walk(cls, kFacesDoc, [](const topo::Model& m, topo::Body b) { return topo::faces(m, b); });
    def_body_walk(cls, kEdgesDoc, [](const topo::Model& m, topo::Body b) { return topo::edges(m, b); });
    def_body_walk(cls, kVerticesDoc, [](const topo::Model& m, topo::Body b) { return topo::vertices(m, b); });
    def_method(cls, kEdgesOfDoc, [](pb::handle self, pb::handle face) {
        const SharedPtr shared = shared_of(self);
        const topo::Face f = bound<topo::FaceId>(checked<topo::FaceId>(face, "face"), *shared);
        return handle_list(shared, read(*shared, [&] { return topo::edges_of(shared->model, f); }));
    });
    def_method(cls, kVerticesOfDoc, [](pb::handle self, pb::handle edge) {
        const SharedPtr shared = shared_of(self);
        const topo::Edge e = bound<topo::EdgeId>(checked<topo::EdgeId>(edge, "edge"), *shared);
        // The edge handle goes in with its orientation, which decides the end that counts as the
        // start. The pair must stay in this order in the tuple below, because callers read the
        // direction of travel from it.
        const auto [start, end] = read(*shared, [&] { return topo::vertices_of(shared->model, e); });
        return pb::make_tuple(mint(shared, topo::Shape(start)), mint(shared, topo::Shape(end)));
    });
    def_method(cls, kFacesOfDoc, [](pb::handle self, pb::handle body, pb::handle edge) {
        const SharedPtr shared = shared_of(self);
        // Both arguments are converted before either is bound to the model.
        checked<topo::BodyId>(body, "body");
        checked<topo::EdgeId>(edge, "edge");
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        const topo::Edge e = bound<topo::EdgeId>(edge, *shared);
        return handle_list(shared, read(*shared, [&] { return topo::faces_of(shared->model, b, e); }));
    });
    def_method(cls, kEdgesAtDoc, [](pb::handle self, pb::handle body, pb::handle vertex) {
        const SharedPtr shared = shared_of(self);
        // As in `faces_of`, both classes are tested before either handle is bound: a foreign body
        // with a number for `vertex` raises the type error for `vertex`.
        checked<topo::BodyId>(body, "body");
        checked<topo::VertexId>(vertex, "vertex");
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        const topo::Vertex v = bound<topo::VertexId>(vertex, *shared);
        return handle_list(shared, read(*shared, [&] { return topo::edges_at(shared->model, b, v); }));
    });
}

}  // namespace norve::py
