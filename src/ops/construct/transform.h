// ops/construct/transform.h
#pragma once
#include <expected>

#include "math/control.h"
#include "math/isometry.h"
#include "ops/roles.h"
#include "topo/model.h"

namespace norve::ops {

// A copy of `body` moved by `motion`, added to the same model; the input is left as it is and
// the copy shares every pcurve with it. Solids and sheets copy with their own kind. One tick per
// face of the input before anything is added; the copy is made in one transaction.
std::expected<Made, OpError> transform(topo::Model& model, topo::Body body, const math::Isometry& motion,
                                       math::Meter& meter);

}  // namespace norve::ops
