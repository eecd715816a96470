// ops/construct/mirror.cpp
#include "ops/construct/mirror.h"

#include "ops/construct/copy_body.h"

namespace norve::ops {

// Runs the checks and ticks on a const model first, so a refusal there changes nothing, then
// copies through a reflecting remap.
std::expected<Made, OpError> mirror(topo::Model& model, topo::Body body, const math::Reflection& plane,
                                    math::Meter& meter) {
    const topo::record::BodyKind kind = NORVE_TRY(before_copy(model, body, meter));
    topo::Reflect remap(plane);
    // This tolerance is a starting value: `copy_body` may remake a far-out solid with it raised.
    return copy_body(model, body, remap, model.precision().default_tolerance, kind, meter);
}

}  // namespace norve::ops
