// py/methods/blend.cpp: the blend methods. Each converts its arguments in parameter order, binds the body and then
// every edge of the list to this model in the list's order (keeping repeats, which the kernel refuses), then runs
// the kernel's blend as a limited run. The kernel builds it in one transaction, so a refusal or an interruption
// leaves the model as it was.
#include "py/methods/blend.h"

#include <span>
#include <vector>

#include "ops/blend/blend.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/methods/outcome.h"

namespace norve::py {

namespace {

const char* const kFilletDoc =
    "fillet(self, /, body, edges, radius, *, cancel=None, budget=None)\n--\n\n"
    "`body` with the given `edges` rounded to `radius`.\n\n"
    "Each edge becomes a round face tangent to the two faces it joined; edges that continue each "
    "other smoothly are rounded together, and the corner where three rounded edges meet becomes a "
    "spherical patch. A right-angled edge of length L loses (1 - pi/4) * radius**2 * L of "
    "material. Raises `OpDegenerateError` for an edge set the blend cannot build or a `radius` "
    "that is not positive and finite, `OpUnsupportedError` for faces whose blend has no closed "
    "form, `OpToleranceError` for a blend that does not close within the model's tolerance, "
    "`StaleHandleError` for an edge that no longer exists, and `ForeignHandleError` for an edge "
    "(or body) of another model. The model is as it was after every refusal.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

const char* const kChamferDoc =
    "chamfer(self, /, body, edges, distance, *, cancel=None, budget=None)\n--\n\n"
    "`body` with the given `edges` cut back by `distance` on each side.\n\n"
    "Each edge becomes a flat face that meets each of the two faces it joined `distance` away from "
    "the edge; edges that continue each other smoothly are cut together, and the corner where three "
    "cut edges meet becomes a flat triangle. A right-angled edge of length L loses "
    "0.5 * distance**2 * L of material. Raises `OpDegenerateError` for an edge set the blend "
    "cannot build or a `distance` that is not positive and finite, `OpUnsupportedError` for faces "
    "whose chamfer has no closed form, `OpToleranceError` for a chamfer that does not close within "
    "the model's tolerance, `StaleHandleError` for an edge that no longer exists, and "
    "`ForeignHandleError` for an edge (or body) of another model. The model is as it was after "
    "every refusal.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

// The edge list of a blend, each item bound to this model in the list's order: repeats, edges of
// other bodies and stale edges pass to the kernel, which refuses them.
std::vector<topo::Edge> edges_list(const std::vector<pb::object>& listed, const Shared& shared) {
    return bound<topo::EdgeId>(listed, shared);
}

// The method body `fillet` and `chamfer` share; `value_name` names the length argument.
template <class Kernel>
void def_blend(pb::handle cls, const char* doc, const char* value_name, Kernel kernel) {
    def_method(cls, doc, [value_name, kernel](pb::handle self, pb::handle body, pb::handle edges, pb::handle value,
                                              pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(body, "body");
        const std::vector<pb::object> listed = to_instances(edges, handle_type(HandleKind::Edge), "edges");
        const double v = to_float(value, value_name);
        const Limits limits = to_limits(cancel, budget);
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        const std::vector<topo::Edge> blended = edges_list(listed, *shared);
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return kernel(shared->model, b, std::span<const topo::Edge>(blended), v, meter);
        });
    });
}

}  // namespace

void def_blends(pb::handle cls) {
    def_blend(cls, kFilletDoc, "radius", ops::blend::fillet);
    def_blend(cls, kChamferDoc, "distance", ops::blend::chamfer);
}

}  // namespace norve::py
