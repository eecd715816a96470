// ops/construct/mirror.h
#pragma once
#include <expected>

#include "math/control.h"
#include "math/reflection.h"
#include "ops/roles.h"
#include "topo/model.h"

namespace norve::ops {

// A copy of `body` reflected in `plane`, added to the same model with its faces facing outward
// again; the input is left as it is. Solids and sheets copy with their own kind. One tick per
// face of the input before anything is added; the copy is made in one transaction. Pcurves on
// planes and NURBS surfaces are shared with the input, those on periodic surfaces reflected.
std::expected<Made, OpError> mirror(topo::Model& model, topo::Body body, const math::Reflection& plane,
                                    math::Meter& meter);

}  // namespace norve::ops
