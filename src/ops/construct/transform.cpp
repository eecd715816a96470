// ops/construct/transform.cpp
#include "ops/construct/transform.h"

#include "ops/construct/copy_body.h"

namespace norve::ops {

// Copies a body under a motion: before_copy has to succeed first, and the body kind it yields goes
// to copy_body together with the remap built from the motion.
std::expected<Made, OpError> transform(topo::Model& model, topo::Body body, const math::Isometry& motion,
                                       math::Meter& meter) {
    const topo::record::BodyKind kind = NORVE_TRY(before_copy(model, body, meter));
    topo::Move remap(motion);
    return copy_body(model, body, remap, model.precision().default_tolerance, kind, meter);
}

}  // namespace norve::ops
