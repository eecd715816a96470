// py/methods/boolean.cpp: the boolean methods. Each converts its arguments in parameter order, binds every body to
// this model in parameter order (and in sequence order within a list), builds the cutting plane of `split` and
// `section`, then runs one kernel boolean as a limited run and returns its result as Python objects. The kernel
// runs the boolean in one transaction, so a refusal or an interruption leaves the model as it was.
#include "py/methods/boolean.h"

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ops/boolean/boolean.h"
#include "ops/boolean/section.h"
#include "ops/boolean/split.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/methods/outcome.h"
#include "py/values/kernel_error.h"
#include "py/values/provenance.h"
#include "py/values/section.h"

namespace norve::py {

namespace {

// A kernel boolean of two bodies.
using TwoBodies = std::expected<ops::Made, ops::OpError> (*)(topo::Model&, topo::Body, topo::Body, math::Meter&);

// A method of two body operands named `first` and `second`, running `operation` on them.
void def_two_bodies(pb::handle cls, const char* doc, const char* first, const char* second, TwoBodies operation) {
    // The callable outlives this call, so it copies what it needs. `first` and `second` are copied
    // only as pointers, so callers must pass strings that live as long as the method, as
    // `def_booleans` does with literals.
    def_method(cls, doc, [first, second, operation](pb::handle self, pb::handle a, pb::handle b, pb::handle cancel,
                                                    pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // Both operands are checked, and `cancel` and `budget` converted, before either operand is
        // bound. A complaint about an argument itself therefore comes ahead of one about the model
        // a body belongs to.
        checked<topo::BodyId>(a, first);
        checked<topo::BodyId>(b, second);
        const Limits limits = to_limits(cancel, budget);
        // `a` is bound before `b`, so when both belong to another model the error is about `a`.
        // The kernel is given these bound values, never the Python handles.
        const topo::Body x = bound<topo::BodyId>(a, *shared);
        const topo::Body y = bound<topo::BodyId>(b, *shared);
        // Capturing by reference is enough because `limited_made` hands back the finished result,
        // so the locals outlive the kernel call. Besides the model and the operands only `meter`
        // reaches the kernel, so it is the one way `cancel` and `budget` can act inside the
        // operation.
        return limited_made(shared, limits,
                            [&](math::Meter& meter) { return operation(shared->model, x, y, meter); });
    });
}

// A list argument of bodies: any sequence but a `str`, each item a `Body`.
std::vector<pb::object> body_list(pb::handle object, const char* param) {
    // The vector owns a reference to each item, so the handles stay alive even if the caller's
    // sequence changes while later arguments are converted. The items are not yet bound to a
    // model; callers do that once every argument is converted.
    return to_instances(object, handle_type(HandleKind::Body), param);
}

// The first line up to `--` has the form from which CPython reads a signature out of a docstring.
// Its parameters stand in the same order as the handles the method's lambda takes, so the two have
// to change together.
const char* const kCutDoc =
    "cut(self, /, target, tool, *, cancel=None, budget=None)\n--\n\n"
    "`target` with `tool` removed.\n\n"
    "In the returned record the faces that bound the new cavity are generated from the tool's "
    "faces. Raises `OpUnsupportedError` (naming both operands) for a pair of surfaces with no "
    "closed form, `OpDegenerateError` when nothing would remain, and `Interrupted` when `cancel` "
    "or `budget` stops it; the model is then as it was.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

// `a` and `b` are also the names `def_booleans` passes for the argument checks; rename them in
// both places so that errors and signature agree.
const char* const kFuseDoc =
    "fuse(self, /, a, b, *, cancel=None, budget=None)\n--\n\n"
    "The union of `a` and `b`.\n\n"
    "Raises `OpUnsupportedError` (naming both operands) for a pair of surfaces with no closed "
    "form, `OpDegenerateError` when nothing would remain, and `Interrupted` when `cancel` or "
    "`budget` stops it; the model is then as it was.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

const char* const kCommonDoc =
    "common(self, /, a, b, *, cancel=None, budget=None)\n--\n\n"
    "The intersection of `a` and `b`.\n\n"
    "Raises `OpUnsupportedError` (naming both operands) for a pair of surfaces with no closed "
    "form, `OpDegenerateError` when nothing would remain, and `Interrupted` when `cancel` or "
    "`budget` stops it; the model is then as it was.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

// The method itself has no test for an empty `tools` or a repeated body. The list goes on to the
// binding step and the kernel as it came, in the caller's order.
const char* const kCutManyDoc =
    "cut_many(self, /, target, tools, *, cancel=None, budget=None)\n--\n\n"
    "`target` with every body of `tools` removed, in one decomposition: the\n"
    "result of cutting them one after another, made by one pass over all of\n"
    "them, with one provenance record that names each tool.\n\n"
    "A pattern of holes is one call; the tools may overlap one another. Raises "
    "`OpDegenerateError` for an empty `tools` or a body named twice among the target and the "
    "tools, `OpUnsupportedError` for tools that touch one another where no result is defined "
    "(flush on one face, tangent), and otherwise as `cut` does.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

const char* const kFuseManyDoc =
    "fuse_many(self, /, bodies, *, cancel=None, budget=None)\n--\n\n"
    "The union of every body of `bodies`, in one decomposition: the result\n"
    "of fusing them one after another, with one provenance record that\n"
    "names each.\n\n"
    "Errors as for `cut_many`; fewer than two bodies raise `OpDegenerateError`.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

// The refusals in this text come from two places: those about coordinates, the normal and `x` from
// `plane_of`, before the kernel runs, and those about how the plane meets the body from the kernel
// run itself.
const char* const kSplitDoc =
    "split(self, /, body, origin, normal, x=None, *, cancel=None, budget=None)\n--\n\n"
    "`body` cut by the plane through `origin` with the given `normal` into\n"
    "the solid on each side: `(positive, negative, record)`, `positive`\n"
    "the one the normal points to.\n\n"
    "`origin` is a point, `normal` a vector of any non-zero length and `x`, when given, a vector "
    "whose part across the normal is the plane's x axis. Either side may have several lumps. The "
    "cut faces are generated from `Role(\"split\", \"Cap\", \"Positive\")` and "
    "`Role(\"split\", \"Cap\", \"Negative\")`; every entity the plane does not touch keeps its id on "
    "its side. Raises `OpDegenerateError` for a coordinate that is not finite, a normal of zero "
    "length, an `x` with no part across the normal, and for a plane that misses the body or only "
    "touches it; `OpUnsupportedError` and `OpDegenerateError` as `cut` does where the plane meets "
    "the body as a boolean would refuse; `Interrupted` when `cancel` or `budget` stops it.\n\n"
    "Returns `(positive, negative, record)`: the new `Body` on the normal's side, the new `Body` "
    "on the other side and the operation's `Provenance`.";

// A plane that misses or only touches the body is an ordinary answer here, an empty optional that
// becomes `None`, while `split` raises `OpDegenerateError` for the same plane.
const char* const kSectionDoc =
    "section(self, /, body, origin, normal, x=None, *, cancel=None, budget=None)\n--\n\n"
    "What the plane through `origin` with the given `normal` cuts out of\n"
    "the solid `body`, without changing it: a `Section`, or `None` when the\n"
    "plane misses the body or only touches it (along a face, an edge or a\n"
    "point).\n\n"
    "The sheet is a body of planar faces on the plane, one per connected region with the region's "
    "holes as inner loops, facing the normal, their (u, v) the plane's x and y; a region where a "
    "face of the body lies on the plane is not section (only points with material on both sides "
    "are). Raises `OpDegenerateError` for a coordinate that is not finite, a normal of zero length, "
    "an `x` with no part across it, and a body that is not a solid; `OpUnsupportedError` and "
    "`OpDegenerateError` as `split` does where the plane meets the body as a boolean would refuse; "
    "`Interrupted` when `cancel` or `budget` stops it.\n\n"
    "Returns a `Section`, or `None` when the plane cuts nothing out of the body.";

// The arguments of a plane method, converted and checked: the body bound to this model, then the plane.
struct PlaneCall {
    topo::Body body;
    math::Frame plane;
    // Carried in the result because `cancel` and `budget` must be converted before the body is
    // bound, and both steps happen inside `plane_call`.
    Limits limits;
};

// Converts in parameter order, binds the body, then builds the plane: a foreign body is raised before a bad
// plane, and nothing runs after either.
PlaneCall plane_call(const Shared& model, std::string_view operation, pb::handle body, pb::handle origin,
                     pb::handle normal, pb::handle x, pb::handle cancel, pb::handle budget) {
    // Only the check happens here. Binding waits until every argument is converted, so an unusable
    // `normal` is reported ahead of a foreign body.
    checked<topo::BodyId>(body, "body");
    const platform::Vec3 o = to_point3(origin, "origin");
    const platform::Vec3 n = to_point3(normal, "normal");
    std::optional<platform::Vec3> hint;
    // `None` leaves `hint` empty, which makes `plane_of` take the branch where the frame picks its
    // own x axis.
    if (!x.is_none()) hint = to_point3(x, "x");
    Limits limits = to_limits(cancel, budget);
    const topo::Body b = bound<topo::BodyId>(body, model);
    auto plane = plane_of(operation, o, n, hint);
    // The dereference in the return below relies on `raise()` not coming back.
    if (!plane) op_error(plane.error()).raise();
    return {b, *plane, std::move(limits)};
}

}  // namespace

// The tests run in the order origin, normal, x, and each later one counts on those before it. With
// normal (0, 0, 5) and x (1, 0, 3), the part of x along the normal is (0, 0, 3), so the x axis is
// (1, 0, 0). With x (0, 0, 2) nothing is left across the normal and the plane is refused.
std::expected<math::Frame, ops::OpError> plane_of(std::string_view operation, platform::Vec3 origin,
                                                  platform::Vec3 normal, std::optional<platform::Vec3> x) {
    if (!origin.is_finite()) return std::unexpected(ops::OpError::not_finite("plane origin"));
    // This has to come before the length test: an infinite normal has a sum of squares above 0 and
    // would pass it, and a NaN one would fail it with the wrong reason.
    if (!normal.is_finite()) return std::unexpected(ops::OpError::not_finite("plane normal"));
    // Only a zero sum of squares is refused: the length of the normal does not matter otherwise.
    if (!(normal.norm_squared() > 0.0)) return std::unexpected(ops::OpError::not_positive("plane normal", 0.0));
    if (x) {
        // Tested before the frame is made, so that a failure of `Frame::make` can be put down to
        // the direction of `x` and not to a bad coordinate.
        if (!x->is_finite()) return std::unexpected(ops::OpError::not_finite("plane x"));
        // The origin and normal have passed their tests by now, which is why a failure here is
        // reported as `x` having no part across the normal. The 0.0 in that error is a fixed
        // value, not a measured one.
        auto frame = math::Frame::make(origin, normal, *x);
        if (!frame) return std::unexpected(ops::OpError::not_positive("the plane x's part across the normal", 0.0));
        return *frame;
    }
    // Without `x` the turn of the plane's axes about the normal is left to `from_z`. Callers who
    // need particular (u, v) directions in a section have to pass `x`.
    auto frame = math::Frame::from_z(origin, normal);
    if (!frame)
        return std::unexpected(ops::OpError::not_finite(operation == "section" ? "section plane" : "split plane"));
    return *frame;
}

// `cut`, `fuse` and `common` differ only in text, parameter names and kernel function, so they
// share `def_two_bodies`. The other four take a list or a plane and register their own lambdas,
// keeping the same order of steps: convert, bind, run.
void def_booleans(pb::handle cls) {
    // The operand order carries meaning for `cut`: the first body is the one that loses material.
    // For a union or an intersection the resulting solid is the same either way round.
    def_two_bodies(cls, kCutDoc, "target", "tool", ops::boolean::cut);
    def_two_bodies(cls, kFuseDoc, "a", "b", ops::boolean::fuse);
    def_two_bodies(cls, kCommonDoc, "a", "b", ops::boolean::common);
    def_method(cls, kCutManyDoc, [](pb::handle self, pb::handle target, pb::handle tools, pb::handle cancel,
                                    pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(target, "target");
        // Converted between `target` and `cancel` to keep parameter order, so a bad item in
        // `tools` is reported ahead of a bad `budget`.
        const std::vector<pb::object> listed = body_list(tools, "tools");
        const Limits limits = to_limits(cancel, budget);
        const topo::Body t = bound<topo::BodyId>(target, *shared);
        // The target is bound first, then the tools in sequence order. This vector must outlive
        // the run, because the span given to the kernel only views it.
        const std::vector<topo::Body> removed = bound<topo::BodyId>(listed, *shared);
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::boolean::cut_many(shared->model, t, std::span<const topo::Body>(removed), meter);
        });
    });
    def_method(cls, kFuseManyDoc, [](pb::handle self, pb::handle bodies, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        const std::vector<pb::object> listed = body_list(bodies, "bodies");
        const Limits limits = to_limits(cancel, budget);
        // The count is not tested here, so a list of one body or none reaches `fuse_many`, where
        // the kernel's own refusal applies.
        const std::vector<topo::Body> operands = bound<topo::BodyId>(listed, *shared);
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::boolean::fuse_many(shared->model, std::span<const topo::Body>(operands), meter);
        });
    });
    def_method(cls, kSplitDoc, [](pb::handle self, pb::handle body, pb::handle origin, pb::handle normal,
                                  pb::handle x, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // By the time this returns, a foreign body or a bad plane has already raised, so the run
        // below starts only with a bound body and a finished frame.
        const PlaneCall call = plane_call(*shared, "split", body, origin, normal, x, cancel, budget);
        // `limited` takes a second callable that turns the kernel's result into Python objects. It
        // is used instead of `limited_made` because the result here is two bodies and a record,
        // not one body and a record.
        return limited(
            shared, call.limits,
            [&](math::Meter& meter) { return ops::boolean::split(shared->model, call.body, call.plane, meter); },
            [&](ops::boolean::Split s) {
                // The objects are made in separate statements because C++ leaves the order of
                // evaluating function arguments open; inside the `make_tuple` call the handles
                // could be minted in either order.
                pb::object positive = mint(shared, topo::Shape(s.positive));
                pb::object negative = mint(shared, topo::Shape(s.negative));
                pb::object record = provenance_object(shared, std::move(s.record));
                return pb::make_tuple(std::move(positive), std::move(negative), std::move(record));
            });
    });
    def_method(cls, kSectionDoc, [](pb::handle self, pb::handle body, pb::handle origin, pb::handle normal,
                                    pb::handle x, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        const PlaneCall call = plane_call(*shared, "section", body, origin, normal, x, cancel, budget);
        return limited(
            shared, call.limits,
            [&](math::Meter& meter) { return ops::boolean::section(shared->model, call.body, call.plane, meter); },
            [&](std::optional<ops::boolean::Section> s) -> pb::object {
                // An empty optional means success with nothing cut, so it must not go through the
                // error path. The declared return type `pb::object` gives this branch and the next
                // one a common type.
                if (!s) return pb::none();
                return section_object(std::move(*s), shared);
            });
    });
}

}  // namespace norve::py
