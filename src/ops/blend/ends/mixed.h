// ops/blend/ends/mixed.h
#pragma once
#include <array>
#include <expected>

#include "math/control.h"
#include "ops/blend/context.h"
#include "ops/blend/ends/end_cuts.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"

namespace norve::ops::blend {

// The corner of one face across at `vertex`, as the trims read it: the blended edge's faces
// [F0, F1], the side edges [A, B], the blended edge E and the vertex.
struct TrimCorner {
    std::array<topo::FaceId, 2> faces;
    std::array<topo::EdgeId, 2> sides;
    topo::EdgeId edge;
    topo::VertexId vertex;
};

// The cuts of A and B where the contact lines end at `points`. A point on its side edge's line
// beyond V is cut on the edge's extension, inside the blended edge's face, where the corner is of
// mixed convexity (A and B differ) and the side edge has the blend's convexity (`convex`);
// otherwise, and for a NURBS side edge or an extension leaving the face, the blend is refused as
// leaving through another edge.
std::expected<CornerTrims, OpError> corner_trims(const BlendCtx& ctx, math::Meter& meter, const TrimCorner& corner,
                                                 const std::array<platform::Vec3, 2>& points, bool convex);

}  // namespace norve::ops::blend
