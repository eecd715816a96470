// ops/construct/copy_body.h
#pragma once
#include <expected>

#include "math/control.h"
#include "ops/roles.h"
#include "topo/build/remap.h"
#include "topo/entity.h"
#include "topo/model.h"

namespace norve::ops {

// The steps a copy takes before it touches the model: the body must resolve and be a solid or a
// sheet (a wire or general body is refused as not a solid, naming the body), then one tick per
// face in walk order. Returns the body's kind.
std::expected<topo::record::BodyKind, OpError> before_copy(const topo::Model& model, topo::Body body,
                                                           math::Meter& meter);

// Inside one model transaction: the copy of `body` through `remap` (`Assembly::of_body`),
// assembled with `tolerance` as a closed solid or, for a sheet, as a sheet, finished with `kind`;
// a copy whose points, curves or surfaces overflow is refused as "the copy" not finite, naming
// `body`; every input vertex, edge, face and shell and the body recorded as modified into its
// copy, in that order, each kind in ascending id order. `kind` must be solid or sheet. The full
// check of a solid copy far from the origin runs under `meter`.
template <class Remap>
std::expected<Made, OpError> copy_body(topo::Model& model, topo::Body body, Remap& remap, double tolerance,
                                       topo::record::BodyKind kind, math::Meter& meter);

extern template std::expected<Made, OpError> copy_body(topo::Model&, topo::Body, topo::Move&, double,
                                                       topo::record::BodyKind, math::Meter&);
extern template std::expected<Made, OpError> copy_body(topo::Model&, topo::Body, topo::Reflect&, double,
                                                       topo::record::BodyKind, math::Meter&);

}  // namespace norve::ops
