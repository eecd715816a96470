// py/boolean.cpp: the boolean methods. Each converts its arguments in parameter order, binds every body to
// this model in parameter order (and in sequence order within a list), then runs one kernel boolean as a
// limited run and returns `(body, record)`. The kernel runs the boolean in one transaction, so a refusal or an
// interruption leaves the model as it was.
#include "py/boolean.h"

#include <span>
#include <utility>
#include <vector>

#include "ops/boolean/boolean.h"
#include "py/argument.h"
#include "py/handle.h"
#include "py/method.h"
#include "py/outcome.h"
#include "py/provenance.h"

namespace norve::py {

namespace {

// A kernel boolean of two bodies.
using TwoBodies = std::expected<ops::Made, ops::OpError> (*)(topo::Model&, topo::Body, topo::Body, math::Meter&);

// A method of two body operands named `first` and `second`, running `operation` on them.
void def_two_bodies(pb::handle cls, const char* doc, const char* first, const char* second, TwoBodies operation) {
    // The lambda copies its captures because it is called after this function has returned. The
    // names are copied as pointers only, so they must be strings that last as long as the method,
    // such as literals.
    def_method(cls, doc, [first, second, operation](pb::handle self, pb::handle a, pb::handle b, pb::handle cancel,
                                                    pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // The order of these steps decides which error a call with several bad arguments raises: a
        // wrong type for the second operand comes ahead of a bad `budget`, and both come ahead of
        // a body that does not bind to this model.
        checked<topo::BodyId>(a, first);
        checked<topo::BodyId>(b, second);
        const Limits limits = to_limits(cancel, budget);
        const topo::Body x = bound<topo::BodyId>(a, *shared);
        const topo::Body y = bound<topo::BodyId>(b, *shared);
        return limited_made(shared, limits,
                            [&](math::Meter& meter) { return operation(shared->model, x, y, meter); });
    });
}

// A list argument of bodies: any sequence but a `str`, each item a `Body`.
std::vector<pb::object> body_list(pb::handle object, const char* param) {
    // The type test is exact, so an instance of a subclass of `Body` is refused too. The returned
    // objects own references, which keeps the bodies alive even if the caller's sequence changes
    // afterwards.
    return to_instances(object, handle_type(HandleKind::Body), param);
}

// CPython takes the text up to the blank line after `--` as the signature and the rest as the
// help, so this layout must stay. def_method is given no name apart from the one written here.
const char* const kCutDoc =
    "cut(self, /, target, tool, *, cancel=None, budget=None)\n--\n\n"
    "`target` with `tool` removed.\n\n"
    "In the returned record the faces that bound the new cavity are generated from the tool's "
    "faces. Raises `OpUnsupportedError` (naming both operands) for a pair of surfaces with no "
    "closed form, `OpDegenerateError` when nothing would remain, and `Interrupted` when `cancel` "
    "or `budget` stops it; the model is then as it was.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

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

}  // namespace

// Returns bad input as an error value instead of throwing. The checks run origin, normal, then x,
// so the first bad one is the one named. `operation` only chooses the wording of the last error,
// where any name but `section` reads as a split.
std::expected<math::Frame, ops::OpError> plane_of(std::string_view operation, platform::Vec3 origin,
                                                  platform::Vec3 normal, std::optional<platform::Vec3> x) {
    if (!origin.is_finite()) return std::unexpected(ops::OpError::not_finite("plane origin"));
    // This must precede the zero test, which an infinite normal would pass. In that test (0, 0,
    // 0.001) sums to 1e-6 and is accepted, while (0, 0, 1e-200) squares to 0 in a double and is
    // refused as zero.
    if (!normal.is_finite()) return std::unexpected(ops::OpError::not_finite("plane normal"));
    // Only a zero sum of squares is refused: the length of the normal does not matter otherwise.
    if (!(normal.norm_squared() > 0.0)) return std::unexpected(ops::OpError::not_positive("plane normal", 0.0));
    if (x) {
        if (!x->is_finite()) return std::unexpected(ops::OpError::not_finite("plane x"));
        auto frame = math::Frame::make(origin, normal, *x);
        // By now the inputs are finite and the normal is not zero, so a failure is reported as an
        // x along the normal, such as (0, 0, 2) for the normal (0, 0, 1).
        if (!frame) return std::unexpected(ops::OpError::not_positive("the plane x's part across the normal", 0.0));
        return *frame;
    }
    // With no x given, the frame's rotation about the normal is left to from_z.
    auto frame = math::Frame::from_z(origin, normal);
    if (!frame)
        return std::unexpected(ops::OpError::not_finite(operation == "section" ? "section plane" : "split plane"));
    return *frame;
}

void def_booleans(pb::handle cls) {
    // The operand order matters for `cut`: the second body is removed from the first. The names
    // repeat those in the doc's signature, so change both together.
    def_two_bodies(cls, kCutDoc, "target", "tool", ops::boolean::cut);
    def_two_bodies(cls, kFuseDoc, "a", "b", ops::boolean::fuse);
    def_two_bodies(cls, kCommonDoc, "a", "b", ops::boolean::common);
    def_method(cls, kCutManyDoc, [](pb::handle self, pb::handle target, pb::handle tools, pb::handle cancel,
                                    pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(target, "target");
        // `listed` holds its own references because reading the limits can run Python code, such
        // as a budget's `__index__`, and that code could empty the caller's list before the bodies
        // are bound.
        const std::vector<pb::object> listed = body_list(tools, "tools");
        const Limits limits = to_limits(cancel, budget);
        const topo::Body t = bound<topo::BodyId>(target, *shared);
        const std::vector<topo::Body> removed = bound<topo::BodyId>(listed, *shared);
        // The span only points into `removed`, and the lambda refers to this frame's locals, so
        // the run has to finish before this call returns.
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::boolean::cut_many(shared->model, t, std::span<const topo::Body>(removed), meter);
        });
    });
    def_method(cls, kFuseManyDoc, [](pb::handle self, pb::handle bodies, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        const std::vector<pb::object> listed = body_list(bodies, "bodies");
        const Limits limits = to_limits(cancel, budget);
        // Neither the count nor repeats are tested in this method: a list of one body, or the same
        // body twice, is passed on as given.
        const std::vector<topo::Body> operands = bound<topo::BodyId>(listed, *shared);
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::boolean::fuse_many(shared->model, std::span<const topo::Body>(operands), meter);
        });
    });
}

}  // namespace norve::py
