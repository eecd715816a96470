// ops/blend/rings/ring_ends.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <set>

#include "math/control.h"
#include "ops/blend/context.h"
#include "ops/blend/ends/corner.h"
#include "ops/blend/ring.h"
#include "ops/blend/rings/meridians.h"
#include "ops/op_error.h"
#include "topo/id.h"

namespace norve::ops::blend {

// The order of a ring's contacts: entry k is the face (0 for F0, 1 for F1) of ring contact k,
// the contacts rising in the blend surface's second parameter.
using ContactOrder = std::array<std::size_t, 2>;

// What an arc ring knows of its ends before its contacts are placed: the lone corner at each end
// (at E's start vertex, then its end vertex; none at a tangent vertex) and each ring contact's
// range, moved at an end where the contact circle leaves the face across before E's vertex.
struct ArcStops {
    std::array<std::optional<LoneCorner>, 2> corners;
    std::array<std::array<double, 2>, 2> ranges{};
};

// The corners at the ends of an arc ring that are not in `tangent`, and where the contact circles
// stop on a plane parallel to the axis but off it, or on a cylinder beside the axis. A circle that
// misses the face across, or crosses it within the tolerance of E's side, is refused naming E and
// the face across.
std::expected<ArcStops, OpError> arc_stops(const BlendCtx& ctx, const RingEdge& e, const Blended& blended,
                                           const ContactOrder& order, const std::set<topo::VertexId>& tangent);

// The arc ring's two ends once its contacts are placed: a junction at a tangent vertex, else the
// section of the blend on the face across with its pcurves and the cuts of the side edges. An
// end face that is not a plane or cylinder in one of the positions the contacts' stops cover has
// no closed form (naming E with the blend surface's kind and the face across with its own).
std::expected<std::array<RingEnd, 2>, OpError> face_end_of(const BlendCtx& ctx, math::Meter& meter,
                                                           const RingEdge& e, const Blended& blended,
                                                           const Placed& placed);

}  // namespace norve::ops::blend
