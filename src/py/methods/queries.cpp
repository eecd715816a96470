// py/methods/queries.cpp
#include "py/methods/queries.h"

#include <string>

#include "check/check.h"
#include "check/shared_report.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/methods/outcome.h"
#include "py/values/query.h"
#include "py/values/results.h"
#include "ops/measure/mass_properties.h"
#include "ops/query/distance/distance.h"
#include "ops/query/face_frame.h"
#include "ops/query/interference.h"
#include "ops/query/ray_fire.h"

namespace norve::py {

namespace {

// Answers questions about a model: its validity, ray hits, mass, distances, interference and face
// frames. Each method converts its arguments, binds the handles to the model of `self`, runs one
// kernel query and turns the answer into Python objects. The frame methods run as quick reads and
// the check and the ray as released runs, and `answered` or `kernel_answer` unwraps their results.
// The methods that take `cancel` and `budget` go through `limited`, which supplies a meter, raises
// any failure and calls a converter on success. Answers that name entities are converted together
// with `shared`, the model they belong to.
const char* const kCheckDoc =
    "check(self, /, body, level=\"fast\")\n--\n\n"
    "The checker's report on `body`: `level` is `\"fast\"` (linear in the\n"
    "body, what every operation asserts of its result in debug builds) or\n"
    "`\"full\"` (adds the global rows: face-face intersection, shell\n"
    "nesting, enclosed volume).\n\n"
    "The checker never fails: whatever is wrong, a body whose handle has gone stale included, "
    "comes back as rows of the report. Raises `ValueError` for a level other than \"fast\" or "
    "\"full\".\n\n"
    "Returns a `Report`.";

const char* const kRayFireDoc =
    "ray_fire(self, /, body, origin, direction, all=False)\n--\n\n"
    "Where a ray meets `body`: the hits by ascending `t`, or only the first\n"
    "when `all` is false.\n\n"
    "The ray runs from `origin` along `direction` (any length but zero), and a hit behind "
    "`origin` is never reported; a hit names the most specific entity it lands on within its "
    "tolerance (see `RayHit`). Raises `OpDegenerateError` for a zero direction, for a ray lying "
    "in a face and for a hit at a pole or an apex, each naming the entity.\n\n"
    "Returns a list of `RayHit`.";

const char* const kMassPropertiesDoc =
    "mass_properties(self, /, body, *, cancel=None, budget=None)\n--\n\n"
    "The volume, area, centroid and inertia of the solid `body`, at unit\n"
    "density.\n\n"
    "Raises `OpDegenerateError` for a body that is not a solid and `Interrupted` when `cancel` "
    "or `budget` stops it.\n\n"
    "Returns a `MassProperties`.";

const char* const kDistanceDoc =
    "distance(self, /, a, b, *, cancel=None, budget=None)\n--\n\n"
    "The minimum distance between `a` and `b`, each a point `(x, y, z)` or\n"
    "a handle: a `Vertex`, `Edge`, `Face` or `Body`, in this model.\n\n"
    "A body is its solid, so a point inside it, or a body inside another, is at distance 0.0 and "
    "the answer is `contained`; the answer names the closest point on each operand and the "
    "vertex, edge or face it lies on, and comes from certified critical points, never a mesh. "
    "Raises `OpDegenerateError` for a shell, for a body that is not a solid and for a point that "
    "is not finite, `OpUnsupportedError` for a pair of surfaces with no closed form that no nearer "
    "pair rules out, and `Interrupted` when `cancel` or `budget` stops it.\n\n"
    "Returns a `Distance`.";

const char* const kInterferenceDoc =
    "interference(self, /, a, b, *, cancel=None, budget=None)\n--\n\n"
    "How solid `a` interferes with solid `b`: `\"apart\"` with their\n"
    "`Distance`, `\"touching\"` with the dimension of their contact and a\n"
    "point of it, or `\"overlapping\"` with the volume they share and\n"
    "whether either lies wholly inside the other (see `Interference`).\n\n"
    "The shared volume is what `common` returns, measured on a scratch copy, so the model is never "
    "written; a body against itself is inside itself. The distance, the common and each volume "
    "run under the whole `budget` each. Raises what `distance` raises for the pair, and what "
    "`common` raises for a pair that is not apart (`OpUnsupportedError` for a NURBS face meeting "
    "the other solid, `OpDegenerateError` for a contact `common` cannot read, such as a tangent "
    "contact), and `Interrupted` when `cancel` or `budget` stops it.\n\n"
    "Returns an `Interference`.";

const char* const kInterferenceManyDoc =
    "interference_many(self, /, bodies, *, cancel=None, budget=None)\n--\n\n"
    "Screens an assembly: a `Clash` for every pair of `bodies` that is not\n"
    "apart, in ascending pair order, each with the `Interference` of the\n"
    "lower-indexed body against the other.\n\n"
    "Pairs whose bounding boxes are apart cost a box test; every other pair costs one step of "
    "`budget` and is then told as `interference` tells it, under the whole `budget` of its own, so "
    "a call can spend about three budgets on each pair it tells. A body listed twice clashes with "
    "itself, overlapping with its own volume. The first candidate pair that fails raises what "
    "`interference` raises, and `Interrupted` when `cancel` or `budget` stops the call.\n\n"
    "Returns a list of `Clash`.";

const char* const kFaceFrameDoc =
    "face_frame(self, /, face)\n--\n\n"
    "The frame of a planar `face`: `z` is its outward normal, reversed\n"
    "for a face reached against its orientation.\n\n"
    "Raises `OpDegenerateError` for a face that is not planar.\n\n"
    "Returns a `Frame`.";

const char* const kFrameAtDoc =
    "frame_at(self, /, face, u, v)\n--\n\n"
    "The outward frame of `face`'s surface at `(u, v)`: `z` is the\n"
    "normal there, `x` the tangent along `u`.\n\n"
    "Raises `OpDegenerateError` for a point outside the face or at a singularity of its "
    "surface.\n\n"
    "Returns a `Frame`.";

// Only a bool, or an object whose type is NumPy's boolean scalar (through its `__bool__`).
bool to_all(pb::handle object) {
    // Python has just two bool objects and the type cannot be subclassed, so comparing with
    // `Py_True` settles the value.
    if (PyBool_Check(object.ptr())) return object.ptr() == Py_True;
    // Comparing the type's name avoids a dependency on NumPy's headers. Two names are accepted
    // because NumPy releases differ in what they call this scalar.
    const std::string type = Py_TYPE(object.ptr())->tp_name;
    if (type == "numpy.bool_" || type == "numpy.bool") {
        const int truth = PyObject_IsTrue(object.ptr());
        // A negative result means that `__bool__` raised; that exception is already pending and is
        // passed on unchanged.
        if (truth < 0) throw pb::error_already_set();
        return truth == 1;
    }
    // Other truthy objects are refused, so `all=1` raises instead of counting as true. Nothing
    // follows this call to supply a return value, so it has to throw.
    raise_argument_type("all", "expected bool, not " + type_name(object));
}

// The kernel's answer of a quick read or released run, or its error raised with this model.
template <class T>
T kernel_answer(std::expected<std::expected<T, ops::OpError>, BindError> r, const SharedPtr& shared) {
    // The run's own error comes first, because the kernel's result exists only if the run took
    // place. `limited` does the same for the metered methods, so they do not come through here.
    if (!r) raise(r.error());
    if (!*r) op_error(r->error()).raise(shared);
    return std::move(**r);
}

// A converted distance operand bound to this model: a point as it is, a handle as its shape, or
// ForeignHandleError for a handle of another model.
ops::query::distance::QueryOperand bound_operand(const DistanceOperand& operand, const Shared& model) {
    // A point belongs to no model, so it skips the check that a handle needs.
    if (const auto* point = std::get_if<platform::Vec3>(&operand)) return *point;
    // With the point case gone the operand holds a handle. Resolving it against `model` is where a
    // handle of another model is found out.
    auto shape = std::get<AnyHandle>(operand).resolve_shape(model);
    if (!shape) raise(shape.error());
    return *shape;
}

check::Level kernel_level(CheckLevel level) {
    // Any value other than `Fast` maps to the full check, so a level added to `CheckLevel` would
    // run as full until it is given a case here.
    return level == CheckLevel::Fast ? check::Level::Fast : check::Level::Full;
}

}  // namespace

void def_queries(pb::handle cls) {
    def_method(cls, kCheckDoc, [](pb::handle self, pb::handle body, pb::handle level) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(body, "body");
        const std::string text = is_omitted(level) ? std::string("fast") : to_str(level, "level");
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        // The word is judged only after the body is bound, so a body of another model is reported
        // ahead of an unknown level. `shell` does it the other way round with its side.
        const check::Level l = kernel_level(level_of(text));
        // The checker has no kernel error to report, so there is one layer to unwrap and
        // `answered` is enough. The report is put into its shared form inside the run, while the
        // model may still be read.
        check::SharedReport report =
            answered(released_run(shared->mutex, shared->serial, [&] { return check::share(check::check(shared->model, b, l)); }));
        return report_object(std::move(report), shared);
    });
    def_method(cls, kRayFireDoc, [](pb::handle self, pb::handle body, pb::handle origin, pb::handle direction,
                                    pb::handle all) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(body, "body");
        const platform::Vec3 o = to_point3(origin, "origin");
        // Only converted here. A zero direction passes this line and is left to the kernel to
        // refuse.
        const platform::Vec3 d = to_point3(direction, "direction");
        // An omitted flag means the first hit only, and it skips `to_all`, which accepts nothing
        // but booleans.
        const bool every = is_omitted(all) ? false : to_all(all);
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        // The hits come back as plain C++ values, so the Python objects below are made after the
        // run has ended.
        const std::vector<ops::query::RayHit> hits = kernel_answer(
            released_run(shared->mutex, shared->serial, [&] { return ops::query::ray_fire(shared->model, b, o, d, every); }),
            shared);
        // The list starts with its full length and empty slots. `PyList_SET_ITEM` takes over the
        // reference it is given, hence the `release()`; without it each hit would be released once
        // too often. If making a hit throws, `out` is destroyed with its remaining slots still
        // empty, which Python's list allows.
        pb::list out(hits.size());
        for (std::size_t i = 0; i < hits.size(); ++i)
            PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), ray_hit_object(hits[i], shared).release().ptr());
        return out;
    });
    def_method(cls, kMassPropertiesDoc, [](pb::handle self, pb::handle body, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(body, "body");
        // The limits are converted before the body is bound, so a malformed limit is reported
        // ahead of a foreign body.
        const Limits limits = to_limits(cancel, budget);
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        // `limited` calls the second lambda only on success and after the run. It captures nothing
        // because the properties are turned into Python values without reference to the model.
        return limited(
            shared, limits, [&](math::Meter& meter) { return ops::measure::mass_properties(shared->model, b, meter); },
            [](const ops::measure::MassProperties& m) { return mass_properties_object(m); });
    });
    def_method(cls, kDistanceDoc, [](pb::handle self, pb::handle a, pb::handle b, pb::handle cancel,
                                     pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // Both operands are converted before either is bound. If `a` is a handle of another model
        // and `b` has the wrong type, the error is about `b`.
        const DistanceOperand oa = to_distance_operand(a, "a");
        const DistanceOperand ob = to_distance_operand(b, "b");
        const Limits limits = to_limits(cancel, budget);
        // `a` is bound first, so when both handles are foreign it is `a` that gets reported.
        const ops::query::distance::QueryOperand qa = bound_operand(oa, *shared);
        const ops::query::distance::QueryOperand qb = bound_operand(ob, *shared);
        // The converter receives `shared` as well, because a distance names the entities its
        // closest points lie on and those become handles of this model.
        return limited(
            shared, limits,
            [&](math::Meter& meter) { return ops::query::distance::distance(shared->model, qa, qb, meter); },
            [&](const ops::query::distance::Distance& d) { return distance_object(d, shared); });
    });
    def_method(cls, kInterferenceDoc, [](pb::handle self, pb::handle a, pb::handle b, pb::handle cancel,
                                         pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // Both types are tested before the limits and before either body is bound; the returned
        // values are not needed here.
        checked<topo::BodyId>(a, "a");
        checked<topo::BodyId>(b, "b");
        const Limits limits = to_limits(cancel, budget);
        // The two bodies are not compared, so the same body may be given as both `a` and `b` and
        // goes to the kernel like any other pair.
        const topo::Body ba = bound<topo::BodyId>(a, *shared);
        const topo::Body bb = bound<topo::BodyId>(b, *shared);
        return limited(
            shared, limits,
            [&](math::Meter& meter) { return ops::query::interference::interference(shared->model, ba, bb, meter); },
            [&](const ops::query::interference::Interference& i) { return interference_object(i, shared); });
    });
    def_method(cls, kInterferenceManyDoc, [](pb::handle self, pb::handle bodies, pb::handle cancel,
                                             pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // Repeats are kept, and the place in this list is the index a clash refers to. For `[A, B,
        // A]` the pairs are (0, 1), (0, 2) and (1, 2), and (0, 2) sets A against itself.
        const std::vector<pb::object> objects = to_instances(bodies, handle_type(HandleKind::Body), "bodies");
        const Limits limits = to_limits(cancel, budget);
        // Binding keeps the order of the list, which the indices in the result depend on. One
        // foreign body fails the whole call before any pair is looked at.
        const std::vector<topo::Body> handles = bound<topo::BodyId>(objects, *shared);
        return limited(
            shared, limits,
            [&](math::Meter& meter) {
                // `handles` is captured by reference and lives until `limited` returns, which
                // covers the whole run.
                return ops::query::interference::interference_many(shared->model, handles, meter);
            },
            [&](const std::vector<ops::query::interference::Clash>& clashes) {
                // Sized to the clashes found, not to the pairs tested, so bodies that are all
                // apart give an empty list, as does a list of fewer than two bodies.
                pb::list out(clashes.size());
                // Each slot is filled exactly once in the kernel's order, and the list takes over
                // the reference released to it.
                for (std::size_t i = 0; i < clashes.size(); ++i)
                    PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), clash_object(clashes[i], shared).release().ptr());
                return out;
            });
    });
    def_method(cls, kFaceFrameDoc, [](pb::handle self, pb::handle face) {
        const SharedPtr shared = shared_of(self);
        checked<topo::FaceId>(face, "face");
        const topo::Face f = bound<topo::FaceId>(face, *shared);
        // `kernel_answer` raises before `frame_object` is reached, so a face that is not planar
        // never yields a frame. There is no meter here, and so no `cancel` or `budget`.
        return frame_object(kernel_answer(
            quick_read(shared->mutex, shared->serial, [&] { return ops::query::face_frame(shared->model, f); }), shared));
    });
    def_method(cls, kFrameAtDoc, [](pb::handle self, pb::handle face, pb::handle u, pb::handle v) {
        const SharedPtr shared = shared_of(self);
        checked<topo::FaceId>(face, "face");
        // The parameters are converted but not compared with the face's bounds; that needs the
        // model and is left to the kernel.
        const double pu = to_float(u, "u");
        const double pv = to_float(v, "v");
        const topo::Face f = bound<topo::FaceId>(face, *shared);
        // The braces pack the parameters in the order u, v. Both are doubles, so swapping them
        // would still compile and would ask about another point.
        return frame_object(kernel_answer(
            quick_read(shared->mutex, shared->serial, [&] { return ops::query::frame_at(shared->model, f, {pu, pv}); }),
            shared));
    });
}

}  // namespace norve::py
