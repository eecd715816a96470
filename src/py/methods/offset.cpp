// py/methods/offset.cpp: the offset methods. Each converts its arguments in parameter order, binds the body and
// then every face of the list to this model in the list's order (keeping repeats, which the kernel refuses), then
// runs the kernel offset as a limited run. The kernel runs it in one transaction, so a refusal or an interruption
// leaves the model as it was.
#include "py/methods/offset.h"

#include <span>
#include <vector>

#include "ops/offset/offset.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/methods/outcome.h"

namespace norve::py {

namespace {

const char* const kOffsetFacesDoc =
    "offset_faces(self, /, body, faces, distance, *, cancel=None, budget=None)\n--\n\n"
    "`body` with the given `faces` moved along their outward normals by\n"
    "`distance`: positive adds material, negative removes it.\n\n"
    "Each moved face stays on the offset of its own surface, the faces beside it are extended or "
    "trimmed to meet it, and a face tangent to a moved one moves with it. A negative distance is "
    "allowed; zero is not. Raises `OpDegenerateError` for a move the kernel refuses or a zero or "
    "non-finite `distance`, `OpUnsupportedError` for a neighbouring face the kernel cannot place, "
    "and `ForeignHandleError` for a face (or body) of another model. The model is as it was after "
    "every refusal.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

}  // namespace

void def_offsets(pb::handle cls) {
    def_method(cls, kOffsetFacesDoc, [](pb::handle self, pb::handle body, pb::handle faces, pb::handle distance,
                                        pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(body, "body");
        const std::vector<pb::object> listed = to_instances(faces, handle_type(HandleKind::Face), "faces");
        const double d = to_float(distance, "distance");
        const Limits limits = to_limits(cancel, budget);
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        const std::vector<topo::Face> moved = bound<topo::FaceId>(listed, *shared);
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::offset::offset_faces(shared->model, b, std::span<const topo::Face>(moved), d, meter);
        });
    });
}

}  // namespace norve::py
