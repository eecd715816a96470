// py/model.cpp: the Python `Model`: its identity, the construction methods, the topology walks
// and `retain`. Every method converts its arguments in parameter order, binds its handles to
// this model, then runs the kernel in the method's run mode.
#include "py/model.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <cmath>

#include "math/axis.h"
#include "math/isometry.h"
#include "math/reflection.h"
#include "ops/construct/mirror.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "platform/siphash.h"
#include "py/argument.h"
#include "py/handle.h"
#include "py/kernel_error.h"
#include "py/module.h"
#include "py/native.h"
#include "py/provenance.h"
#include "py/tessellate.h"
#include "topo/walk.h"

namespace norve::py {

namespace {

// Process-wide: models take 0, 1, 2, ... in the order they are made.
std::atomic<std::uint64_t> g_serials{0};

// The Python object holds nothing but this shared pointer. Handles, records and results made with
// the same pointer refer to the same state, and two `PyModel` values over one `Shared` count as
// the same model, since equality and hash go by its serial.
struct PyModel {
    SharedPtr shared;
};

using ModelClass = pb::class_<PyModel>;

const char* kModelDoc =
    "Model()\n--\n\n"
    "An arena of geometry and topology, and the operations that append to it.\n\n"
    "Every handle an operation returns carries its model. A handle given to another model raises "
    "`ForeignHandleError` before reaching the kernel; a handle whose entity was freed raises "
    "`StaleHandleError`.";

// The reference returned points into the Python object, so it is good only while `self` is alive.
// The callers that go on to run the kernel copy the `shared` pointer out at once.
PyModel& as_model(pb::handle self) {
    // The type has to match exactly, with no allowance for subclasses; the class is made final, so
    // there are none to allow for.
    if (Py_TYPE(self.ptr()) != reinterpret_cast<PyTypeObject*>(model_type().ptr()))
        throw pb::type_error("expected a norve.Model");
    // An object made with `Model.__new__(Model)` has the right type but never went through
    // `__init__`. This has to be caught before the cast below, which expects a constructed value.
    if (!holds_value(self)) raise_uninitialised(self);
    return self.cast<PyModel&>();
}

// An argument of IdT's handle class; TypeError naming the parameter for anything else.
template <class IdT>
pb::handle checked(pb::handle object, const char* param) {
    // The handle comes back as it went in, so a call can be nested inside `bound` or made on its
    // own line just for the type test.
    return to_instance(object, handle_type(kind_of<IdT>()), param);
}

// The kernel handle of a checked argument, bound to this model.
template <class IdT>
topo::Handle<IdT> bound(pb::handle object, const Shared& model) {
    // Binding is where a handle minted by another model is turned away. `checked` should have run
    // first, so that an argument of the wrong class is reported under its parameter name.
    auto h = bind<IdT>(object, model);
    if (!h) raise(h.error());
    return *h;
}

// The value of a quick read or released run, or its binding error raised; a lookup that did not
// resolve raises StaleHandleError with the lookup's text and no attribute.
template <class T>
T answered(std::expected<std::expected<T, topo::NotFound>, BindError> r) {
    // The outer layer says whether the read took place at all, and it must be tested before `*r`
    // is touched. The inner one says whether the kernel found the entity.
    if (!r) raise(r.error());
    if (!*r) raise(BindError(NotFoundText{r->error().message()}));
    // `r` was taken by value, so the result can be moved out of both layers without copying a long
    // list of handles.
    return std::move(**r);
}

template <class IdT>
pb::list handle_list(const SharedPtr& shared, const std::vector<topo::Handle<IdT>>& handles) {
    // The list starts with empty slots that have to be filled directly. `PyList_SET_ITEM` takes
    // over the reference it is given, which is why each handle is released to it. Should `mint`
    // throw halfway, the list is dropped with some slots still null, which Python's list cleanup
    // accepts.
    pb::list out(handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i)
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), mint(shared, topo::Shape(handles[i])).release().ptr());
    return out;
}

// A construction's outcome: (body, record), or the binding error, Ctrl-C or the kernel's error.
pb::tuple made(const SharedPtr& shared, LimitedOutcome<std::expected<ops::Made, ops::OpError>> outcome) {
    if (!outcome.result) raise(outcome.result.error());
    // `signalled` goes along with the kernel's error so that a stop caused by Ctrl-C can be told
    // apart from one caused by `cancel` or the budget.
    if (!*outcome.result) raise_op_error(outcome.result->error(), outcome.signalled, shared);
    ops::Made& m = **outcome.result;
    pb::object body = mint(shared, topo::Shape(m.body));
    // The provenance is moved out of the outcome, so nothing may read it from `m` after this line.
    pb::object record = provenance_object(shared, std::move(m.provenance));
    return pb::make_tuple(std::move(body), std::move(record));
}

// The binding layer's own refusal of a vector it turns into kernel geometry: OpDegenerateError
// with an input reason and no entities.
[[noreturn]] void refuse(const ops::OpError& error) { op_error(error).raise(); }

void require_finite(platform::Vec3 v, std::string_view what) {
    if (!v.is_finite()) refuse(ops::OpError::not_finite(what));
}

// Refused when x² + y² + z² is not above 0: zero, or so short that every square underflows.
void require_length(platform::Vec3 v, std::string_view what) {
    // With doubles, `(1e-200, 0, 0)` squares to 0 and is refused, while `(1e200, 0, 0)` squares to
    // infinity, which is above 0, and passes. A NaN would fail here too, but with the wrong
    // reason, so callers run `require_finite` first.
    if (!(v.norm_squared() > 0.0)) refuse(ops::OpError::not_positive(what, 0.0));
}

// The axis with a unit direction. The checks come first, so a refusal here is a kernel bug.
math::Axis axis_of(platform::Vec3 origin, platform::Vec3 direction) {
    auto axis = math::Axis::make(origin, direction);
    if (!axis) refuse(ops::OpError(axis.error()));
    return *axis;
}

// The turn by `angle` about `axis` (any non-zero length, normalised without overflow), then the
// move by `translation`.
math::Isometry motion(platform::Vec3 translation, platform::Vec3 axis, double angle) {
    // Only the direction is wanted here, so the origin is left at zero. Making an axis is simply
    // the way to get the vector at unit length.
    const platform::Vec3 unit = axis_of({}, axis).direction();
    // A rotation quaternion takes half the angle, with the scalar part last. A quarter turn about
    // z has s = c ≈ 0.7071 and gives (0, 0, 0.7071, 0.7071); an angle of 0 gives (0, 0, 0, 1), no
    // turn at all. The length is 1 because `unit` has length 1 and s² + c² = 1.
    const double s = std::sin(angle / 2.0), c = std::cos(angle / 2.0);
    return math::Isometry({s * unit.x, s * unit.y, s * unit.z, c}, translation);
}

// The four methods keep one order: convert the arguments as listed, read the limits, bind a body
// if there is one, refuse bad vectors, then run. It fixes which error a call with several faults
// raises, so a new check belongs in the matching step.
void def_construction(ModelClass& cls) {
    cls.def(
        "primitive_box",
        [](pb::handle self, pb::object min, pb::object max, pb::object cancel, pb::object budget) {
            const SharedPtr shared = as_model(self).shared;
            // The corners are only converted here. Whether they are finite and `max` lies beyond
            // `min` is left to the kernel, whose error comes back through `made`.
            const platform::Vec3 lo = to_point3(min, "min");
            const platform::Vec3 hi = to_point3(max, "max");
            const Limits limits = to_limits(cancel, budget);
            // The lambda borrows the locals, which is sound because the run is over before `made`
            // sees its outcome. `shared` is a local copy of the pointer, so the model's state
            // stays alive throughout.
            return made(shared, limited_run(shared->mutex, shared->serial, limits, [&](math::Meter& meter) {
                            return ops::primitive_box(shared->model, lo, hi, meter);
                        }));
        },
        pb::arg("min"), pb::arg("max"), pb::kw_only(), pb::arg("cancel") = pb::none(),
        pb::arg("budget") = pb::none(),
        "primitive_box(self, /, min, max, *, cancel=None, budget=None)\n--\n\n"
        "A box with corners `min` and `max`, every face, edge and vertex\n"
        "named by a `Role` in the returned `Provenance`.\n\n"
        "`min` and `max` are points. Returns `(body, record)`: a solid box whose every face, edge "
        "and vertex is generated from a `Role` of kind \"box\" (such as "
        "`Role(\"box\", \"Face\", \"Z\", \"Max\")`). Raises `OpDegenerateError` for a corner "
        "that is not finite or an extent that is not positive.");
    cls.def(
        "primitive_cylinder",
        [](pb::handle self, pb::object origin, pb::object axis, pb::object radius, pb::object height,
           pb::object cancel, pb::object budget) {
            const SharedPtr shared = as_model(self).shared;
            const platform::Vec3 o = to_point3(origin, "origin");
            const platform::Vec3 d = to_point3(axis, "axis");
            const double r = to_float(radius, "radius");
            const double h = to_float(height, "height");
            const Limits limits = to_limits(cancel, budget);
            // Finiteness is tested before length because the length test alone would pass an
            // infinite direction and would report a NaN as not positive. These refusals come after
            // all the conversions, so a `radius` of the wrong type is reported ahead of a zero
            // axis.
            require_finite(o, "axis origin");
            require_finite(d, "axis direction");
            require_length(d, "axis direction");
            // The direction has unit length from here on, so the length of `axis` does not scale
            // the cylinder: an axis of (0, 0, 5) with height 2 still rises 2.
            const math::Axis placed = axis_of(o, d);
            return made(shared, limited_run(shared->mutex, shared->serial, limits, [&](math::Meter& meter) {
                            return ops::primitive_cylinder(shared->model, placed, r, h, meter);
                        }));
        },
        pb::arg("origin"), pb::arg("axis"), pb::arg("radius"), pb::arg("height"), pb::kw_only(),
        pb::arg("cancel") = pb::none(), pb::arg("budget") = pb::none(),
        "primitive_cylinder(self, /, origin, axis, radius, height, *, cancel=None, budget=None)\n--\n\n"
        "A cylinder whose bottom cap is centred on `origin`, rising `height`\n"
        "along `axis` with the given `radius`.\n\n"
        "`origin` is a point, `axis` a vector of any non-zero length, `radius` and `height` "
        "numbers. Returns `(body, record)`, every entity generated from a `Role` of kind "
        "\"cylinder\". Raises `OpDegenerateError` for a radius or height that is not positive and "
        "for an axis that is not finite or is zero.");
    cls.def(
        "mirror",
        [](pb::handle self, pb::object body, pb::object origin, pb::object normal, pb::object cancel,
           pb::object budget) {
            const SharedPtr shared = as_model(self).shared;
            // The class of `body` is tested in its place as the first parameter, but binding waits
            // until the rest are converted, so a malformed `origin` is reported before a foreign
            // body.
            checked<topo::BodyId>(body, "body");
            const platform::Vec3 o = to_point3(origin, "origin");
            const platform::Vec3 n = to_point3(normal, "normal");
            const Limits limits = to_limits(cancel, budget);
            const topo::Body b = bound<topo::BodyId>(body, *shared);
            require_finite(o, "mirror origin");
            require_finite(n, "mirror normal");
            require_length(n, "mirror normal");
            // The checks above have already refused coordinates that are not finite and a normal
            // of no length. What can still fail here is the making of the plane itself, and that
            // is reported under one common name.
            auto plane = math::Reflection::make(o, n);
            if (!plane) refuse(ops::OpError::not_finite("mirror plane"));
            return made(shared, limited_run(shared->mutex, shared->serial, limits, [&](math::Meter& meter) {
                            return ops::mirror(shared->model, b, *plane, meter);
                        }));
        },
        pb::arg("body"), pb::arg("origin"), pb::arg("normal"), pb::kw_only(), pb::arg("cancel") = pb::none(),
        pb::arg("budget") = pb::none(),
        "mirror(self, /, body, origin, normal, *, cancel=None, budget=None)\n--\n\n"
        "A copy of `body` reflected in the plane through `origin` with the\n"
        "given `normal`; its faces face outward again.\n\n"
        "`body` is a `Body`, `origin` a point, `normal` a vector of any non-zero length; the input "
        "body is unchanged. Raises `OpDegenerateError` for a coordinate that is not finite or a "
        "normal of zero length, and `ForeignHandleError` for a body of another model.");
    cls.def(
        "transform",
        [](pb::handle self, pb::object body, pb::object translation, pb::object axis, pb::object angle,
           pb::object cancel, pb::object budget) {
            const SharedPtr shared = as_model(self).shared;
            checked<topo::BodyId>(body, "body");
            // A left-out argument is marked by a sentinel of its own, not by `None`. An explicit
            // `None` therefore goes on to `to_point3` like any other value instead of quietly
            // becoming the default.
            const platform::Vec3 t = is_omitted(translation) ? platform::Vec3{} : to_point3(translation, "translation");
            const platform::Vec3 d = is_omitted(axis) ? platform::Vec3{0.0, 0.0, 1.0} : to_point3(axis, "axis");
            const double a = to_float(angle, "angle");
            const Limits limits = to_limits(cancel, budget);
            const topo::Body b = bound<topo::BodyId>(body, *shared);
            require_finite(t, "translation");
            // The axis is checked whatever the angle is: `axis=(0, 0, 0)` is refused even with the
            // default angle of 0, where no turn would take place.
            require_finite(d, "rotation axis");
            require_length(d, "rotation axis");
            // The sine and cosine of an infinite angle are NaN, which would spread into the whole
            // motion, so this has to come before `motion`.
            if (!std::isfinite(a)) refuse(ops::OpError::not_finite("angle"));
            // With translation (1, 0, 0), the default axis and an angle of π/2, the point (1, 0,
            // 0) turns to (0, 1, 0) and then moves to (1, 1, 0).
            const math::Isometry m = motion(t, d, a);
            return made(shared, limited_run(shared->mutex, shared->serial, limits, [&](math::Meter& meter) {
                            return ops::transform(shared->model, b, m, meter);
                        }));
        },
        pb::arg("body"), pb::arg("translation") = omitted(), pb::kw_only(), pb::arg("axis") = omitted(),
        pb::arg("angle") = pb::float_(0.0), pb::arg("cancel") = pb::none(), pb::arg("budget") = pb::none(),
        "transform(self, /, body, translation=..., *, axis=..., angle=0.0, cancel=None, budget=None)\n--\n\n"
        "A copy of `body` turned by `angle` radians about the line through\n"
        "the origin along `axis`, then moved by `translation`.\n\n"
        "Left out, `translation` is (0, 0, 0) and `axis` (0, 0, 1); an explicit `None` is refused. "
        "A positive angle turns counter-clockwise seen from the tip of `axis`. The input body is "
        "unchanged. Raises `OpDegenerateError` for a number that is not finite or an axis of zero "
        "length, and `ForeignHandleError` for a body of another model.");
}

// The walks share one pattern: bind the handles, collect plain kernel values inside `quick_read`,
// and make Python handles only once it has returned. Keep Python calls out of the lambdas given to
// `quick_read`.
void def_walks(ModelClass& cls) {
    // The four body walks share everything but the kernel walk.
    auto body_walk = [&cls](const char* name, auto walk, const char* doc) {
        // `cls` is borrowed, since `body_walk` is used only while this function runs. `walk` is
        // copied into the method, which outlives it.
        cls.def(
            name,
            [walk](pb::handle self, pb::object body) {
                const SharedPtr shared = as_model(self).shared;
                const topo::Body b = bound<topo::BodyId>(checked<topo::BodyId>(body, "body"), *shared);
                return handle_list(shared, answered(quick_read(shared->mutex, shared->serial,
                                                               [&] { return walk(shared->model, b); })));
            },
            pb::arg("body"), doc);
    };
    body_walk(
        "shells", [](const topo::Model& m, topo::Body b) { return topo::shells(m, b); },
        "shells(self, /, body)\n--\n\n"
        "The shells of `body`, in stored order.\n\n"
        "Each carries the shell's orientation in the body, composed with the body handle's.");
    body_walk(
        "faces", [](const topo::Model& m, topo::Body b) { return topo::faces(m, b); },
        "faces(self, /, body)\n--\n\n"
        "The faces of `body`, each once, depth-first through its shells.\n\n"
        "Each carries the face's orientation in its shell, composed with the shell's.");
    body_walk(
        "edges", [](const topo::Model& m, topo::Body b) { return topo::edges(m, b); },
        "edges(self, /, body)\n--\n\n"
        "The edges of `body`, each once, in the order its faces' loops reach them; a seam appears "
        "once.\n\n"
        "Free edges follow, in stored order.");
    body_walk(
        "vertices", [](const topo::Model& m, topo::Body b) { return topo::vertices(m, b); },
        "vertices(self, /, body)\n--\n\n"
        "The vertices of `body`, each once, in the order the edge walk reaches them.\n\n"
        "Each carries the orientation of the edge use that first reached it; free vertices "
        "follow.");

    cls.def(
        "edges_of",
        [](pb::handle self, pb::object face) {
            const SharedPtr shared = as_model(self).shared;
            const topo::Face f = bound<topo::FaceId>(checked<topo::FaceId>(face, "face"), *shared);
            // The lambda spells out its return type because its returns differ, an unexpected
            // error in one place and a vector in another, and the compiler could not deduce a
            // common type.
            auto edges = answered(quick_read(
                shared->mutex, shared->serial, [&]() -> std::expected<std::vector<topo::Edge>, topo::NotFound> {
                    // The record is read only inside this lambda. What leaves it are ids and
                    // orientations copied into `out`, so nothing points into the model once the
                    // read is over.
                    auto rec = shared->model.face(f.id);
                    if (!rec) return std::unexpected(rec.error());
                    std::vector<topo::Edge> out;
                    for (const topo::record::Loop& loop : (*rec)->loops)
                        for (const topo::record::Coedge& c : loop.coedges) {
                            // An edge already in the list is skipped, so the first use decides
                            // both its place and its orientation. Coedges a, b, a reversed, c give
                            // a, b, c, with a as first met. The search is linear, so the cost
                            // grows with the square of the number of edges on the face.
                            const bool seen = std::any_of(out.begin(), out.end(),
                                                          [&](const topo::Edge& e) { return e.id == c.edge; });
                            // The orientation stored in the coedge is relative to the face, so it
                            // is composed with that of the face handle; the same face reached the
                            // other way round gives its edges accordingly.
                            if (!seen) out.push_back({c.edge, topo::compose(c.orientation, f.orientation)});
                        }
                    return out;
                }));
            return handle_list(shared, edges);
        },
        pb::arg("face"),
        "edges_of(self, /, face)\n--\n\n"
        "The edges that bound `face`, each once, in the order of its loops (the outer loop first) "
        "and their coedges, with the orientation each is used in.");
    cls.def(
        "vertices_of",
        [](pb::handle self, pb::object edge) {
            const SharedPtr shared = as_model(self).shared;
            const topo::Edge e = bound<topo::EdgeId>(checked<topo::EdgeId>(edge, "edge"), *shared);
            auto ends = answered(quick_read(
                shared->mutex, shared->serial,
                [&]() -> std::expected<std::pair<topo::VertexId, topo::VertexId>, topo::NotFound> {
                    auto rec = shared->model.edge(e.id);
                    if (!rec) return std::unexpected(rec.error());
                    // A reversed handle swaps the ends: an edge stored from v1 to v2 answers (v2,
                    // v1). This is the only place the edge's orientation counts, as both vertex
                    // handles are minted forward below.
                    if (e.orientation == topo::Orientation::Reversed) return std::pair{(*rec)->end, (*rec)->start};
                    return std::pair{(*rec)->start, (*rec)->end};
                }));
            return pb::make_tuple(mint(shared, topo::Shape(ends.first, topo::Orientation::Forward)),
                                  mint(shared, topo::Shape(ends.second, topo::Orientation::Forward)));
        },
        pb::arg("edge"),
        "vertices_of(self, /, edge)\n--\n\n"
        "The vertices at the two ends of `edge`, in the direction it was reached: a reversed edge "
        "starts at its curve's end.\n\n"
        "Both handles are forward; a closed edge gives the same vertex twice.");
    cls.def(
        "faces_of",
        [](pb::handle self, pb::object body, pb::object edge) {
            const SharedPtr shared = as_model(self).shared;
            // Both arguments are bound before either is checked against the model.
            checked<topo::BodyId>(body, "body");
            checked<topo::EdgeId>(edge, "edge");
            const topo::Body b = bound<topo::BodyId>(body, *shared);
            const topo::Edge e = bound<topo::EdgeId>(edge, *shared);
            auto faces = answered(quick_read(
                shared->mutex, shared->serial, [&]() -> std::expected<std::vector<topo::Face>, topo::NotFound> {
                    // The uses cover the whole model and may name faces of other bodies, so they
                    // serve only as a filter on the body's own walk. The edge is looked up first,
                    // so if this read finds neither entity, the edge is the one reported.
                    auto uses = shared->model.edge_uses(e.id);
                    if (!uses) return std::unexpected(uses.error());
                    auto walked = topo::faces(shared->model, b);
                    if (!walked) return std::unexpected(walked.error());
                    std::vector<topo::Face> out;
                    // Looping over the walk, and not over the uses, gives the answer the body's
                    // face order and the orientations composed by the walk. With uses on faces 3,
                    // 7 and 12 and a walk of 7, 3, 5, the answer is 7, 3. A seam's face is listed
                    // once because the walk visits it once.
                    for (const topo::Face& f : *walked)
                        if (std::any_of(uses->begin(), uses->end(), [&](const auto& u) { return u.face == f.id; }))
                            out.push_back(f);
                    return out;
                }));
            return handle_list(shared, faces);
        },
        pb::arg("body"), pb::arg("edge"),
        "faces_of(self, /, body, edge)\n--\n\n"
        "The faces of `body` that use `edge`: two for an edge between faces of a solid (one face "
        "twice for a seam, listed once).");
    cls.def(
        "edges_at",
        [](pb::handle self, pb::object body, pb::object vertex) {
            const SharedPtr shared = as_model(self).shared;
            checked<topo::BodyId>(body, "body");
            checked<topo::VertexId>(vertex, "vertex");
            const topo::Body b = bound<topo::BodyId>(body, *shared);
            const topo::Vertex v = bound<topo::VertexId>(vertex, *shared);
            auto edges = answered(quick_read(
                shared->mutex, shared->serial, [&]() -> std::expected<std::vector<topo::Edge>, topo::NotFound> {
                    // This is the same filter as in `faces_of`: the edges at the vertex may belong
                    // to any body, and only those met in the walk of `b` are kept, in walk order.
                    // A closed edge, which both starts and ends at the vertex, still comes out
                    // once.
                    auto at = shared->model.vertex_edges(v.id);
                    if (!at) return std::unexpected(at.error());
                    auto walked = topo::edges(shared->model, b);
                    if (!walked) return std::unexpected(walked.error());
                    std::vector<topo::Edge> out;
                    for (const topo::Edge& e : *walked)
                        if (std::find(at->begin(), at->end(), e.id) != at->end()) out.push_back(e);
                    return out;
                }));
            return handle_list(shared, edges);
        },
        pb::arg("body"), pb::arg("vertex"),
        "edges_at(self, /, body, vertex)\n--\n\n"
        "The edges of `body` that start or end at `vertex`.");
    cls.def(
        "contains",
        [](pb::handle self, pb::object handle) {
            const SharedPtr shared = as_model(self).shared;
            auto id = AnyHandle::from(handle, "handle").resolve(*shared);
            if (!id) raise(id.error());
            auto r = quick_read(shared->mutex, shared->serial, [&] {
                // The id's type is known only at run time, so the visit picks the `contains` call
                // that fits it.
                return std::visit([&](auto typed) { return shared->model.contains(typed); }, id->variant());
            });
            // There is just one layer to open here, because `contains` gives a plain answer and
            // not a lookup that can fail. That is why `answered` is not used.
            if (!r) raise(r.error());
            return *r;
        },
        pb::arg("handle"),
        "contains(self, /, handle)\n--\n\n"
        "Whether `handle` still resolves in this model; raises `ForeignHandleError` for a handle "
        "another model minted.");
    cls.def(
        "retain",
        [](pb::handle self, pb::object keep) {
            const SharedPtr shared = as_model(self).shared;
            const auto objects = to_instances(keep, handle_type(HandleKind::Body), "keep");
            std::vector<topo::Body> bodies;
            bodies.reserve(objects.size());
            // Every body is bound before the run starts, so a foreign one anywhere in the list
            // raises before anything has been freed.
            for (const pb::object& o : objects) bodies.push_back(bound<topo::BodyId>(o, *shared));
            return answered(released_run(shared->mutex, shared->serial,
                                         [&] { return shared->model.retain(bodies); }));
        },
        pb::arg("keep"),
        "retain(self, /, keep)\n--\n\n"
        "Frees every entity not reachable from the bodies in `keep`, and returns how many it "
        "freed.\n\n"
        "Ids are never renumbered: a kept entity's handle stays valid, and every other handle of "
        "the model goes stale. A stale or foreign body in `keep` frees nothing.");
}

// Moves the methods into the order of the class's method table, whichever order the files
// above define them in; a method not built yet is skipped.
void order_methods(ModelClass& cls) {
    // Names listed here end up after everything in the class that is not listed, because each one
    // found is taken out and added again at the end. A new method has to be entered here to get
    // its place; left out, it stays where it was defined, ahead of the listed ones.
    static constexpr const char* kTable[] = {
        "contains", "retain", "primitive_box", "primitive_cylinder", "transform", "mirror",
        "cut", "fuse", "cut_many", "fuse_many", "common", "split", "section", "extrude", "revolve",
        "fillet", "chamfer", "offset_faces", "shell",
        "mass_properties", "face_frame", "frame_at", "ray_fire", "distance", "interference",
        "interference_many", "check", "tessellate", "tessellate_faces",
        "shells", "faces", "edges", "vertices", "edges_of", "vertices_of", "faces_of", "edges_at",
        "write_step", "read_step", "write_body", "write_body_json", "read_body", "read_body_json",
        "to_native", "to_native_json", "from_native", "from_native_json",
    };
    PyObject* dict = reinterpret_cast<PyTypeObject*>(cls.ptr())->tp_dict;
    for (const char* name : kTable) {
        // The lookup gives a borrowed reference, and null without a Python error set when the name
        // is absent, so skipping is enough.
        PyObject* method = PyDict_GetItemString(dict, name);
        if (!method) continue;
        // The class dictionary may hold the only reference to the method, so a reference of our
        // own is needed to keep it alive between the deletion and the new insertion.
        pb::object keep = pb::reinterpret_borrow<pb::object>(method);
        // Python dictionaries keep insertion order, so deleting and setting a key moves it to the
        // end. With transform, contains, retain in the dictionary, the table's order turns them
        // into contains, retain, transform.
        if (PyDict_DelItemString(dict, name) < 0 || PyDict_SetItemString(dict, name, keep.ptr()) < 0)
            throw pb::error_already_set();
    }
    // The dictionary was changed directly, behind the type's back, so Python has to be told to
    // drop any cached lookups for the class.
    PyType_Modified(reinterpret_cast<PyTypeObject*>(cls.ptr()));
}

}  // namespace

// The counter is shared with `Model()`, so a serial drawn here is not handed out there as well.
// Relaxed order is enough because only the uniqueness of the number matters; no other data is
// published through it.
std::uint64_t draw_serial() { return g_serials.fetch_add(1, std::memory_order_relaxed); }

std::int64_t python_hash(std::uint64_t siphash) {
    // Python keeps -1 as the error result of a hash function, so that one value is moved to -2. A
    // hash with all 64 bits set becomes -2; others keep their bits and are merely read as signed.
    const auto v = static_cast<std::int64_t>(siphash);
    return v == -1 ? -2 : v;
}

pb::handle model_type() {
    // The class is built on the first call and the same pointer is returned from then on.
    static PyObject* type = nullptr;
    if (type) return type;
    ModelClass cls(class_scope(), "Model", kModelDoc, pb::is_final());
    type = cls.ptr();  // the methods' self checks look the type up while it is being filled
    // The constructor accepts anything and refuses it by hand, so that a call with arguments
    // raises this one short message and not a listing of overloads.
    cls.def(pb::init([](const pb::args& args, const pb::kwargs& kwargs) {
                if (!args.empty() || !kwargs.empty()) throw pb::type_error("Model() takes no arguments");
                // The kernel model first, then the serial, as one atomic step.
                auto shared = std::make_shared<Shared>(g_serials.fetch_add(1, std::memory_order_relaxed));
                return PyModel{std::move(shared)};
            }),
            "__init__(self, /)\n--\n\nMakes an empty model with the default precision.");
    cls.def("__repr__", [](pb::handle self) {
        return "Model(" + std::to_string(as_model(self).shared->serial) + ")";
    });
    cls.def("__eq__", [](pb::handle self, pb::handle other) -> pb::object {
        // `NotImplemented` lets Python try the other operand and then fall back to identity, so
        // comparing a model with a number gives False and not an error. The test must come first,
        // since `as_model(other)` would throw for a foreign type.
        if (Py_TYPE(other.ptr()) != Py_TYPE(self.ptr())) return pb::reinterpret_borrow<pb::object>(Py_NotImplemented);
        return pb::bool_(as_model(self).shared->serial == as_model(other).shared->serial);
    });
    // The hash is made from the serial alone, the same value `__eq__` compares. The two must stay
    // in step, or equal models could land in different places of a dictionary.
    cls.def("__hash__", [](pb::handle self) {
        platform::SipHasher13 h;
        h.write_u64(as_model(self).shared->serial);
        return python_hash(h.finish());
    });
    def_construction(cls);
    def_walks(cls);
    def_native(cls);
    def_tessellate(cls);
    // Ordering comes after the four definers, since it can only move methods that are already in
    // the class.
    order_methods(cls);
    seal_class(cls);
    // This gives up the reference `cls` holds without dropping it, so the type stays alive for the
    // static pointer after `cls` goes out of scope.
    cls.release();
    return type;
}

pb::object model_object(SharedPtr shared) {
    // Called for its effect: the class has to be registered before `pb::cast` can wrap a
    // `PyModel`, and this may be the first use of it.
    model_type();
    return pb::cast(PyModel{std::move(shared)});
}

// This makes the same two checks as `as_model`, but names `param` in its errors, for models that
// arrive as arguments. The reference returned lies inside the Python object, so a caller that
// needs it for longer should copy the pointer.
const SharedPtr& shared_of(pb::handle object, const char* param) {
    if (Py_TYPE(object.ptr()) != reinterpret_cast<PyTypeObject*>(model_type().ptr()))
        raise_argument_type(param, "expected norve.Model, not " + type_name(object));
    if (!holds_value(object)) raise_uninitialised(object, param);
    return object.cast<PyModel&>().shared;
}

}  // namespace norve::py
