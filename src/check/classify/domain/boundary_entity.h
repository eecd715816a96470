// check/classify/domain/boundary_entity.h
#pragma once
#include <expected>
#include <optional>
#include <span>

#include "geom/curve.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::check {

// A curve's own period: 2π for circles and ellipses, a periodic NURBS curve's period, else 0.
double curve_period(const geom::Curve& curve);

// The vertex, else the edge, among `edges` and their vertices that lies within its own tolerance
// (and `slack` beside it) of `point` (a forward shape), the lowest id first; none when nothing does.
std::expected<std::optional<topo::Shape>, topo::NotFound> boundary_entity(const topo::Model& model,
                                                                          std::span<const topo::EdgeId> edges,
                                                                          platform::Vec3 point, double slack = 0.0);

}  // namespace norve::check
