// ops/blend/joins/corner.h
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/control.h"
#include "ops/blend/context.h"
#include "ops/blend/stripe.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"

// A corner closes three stripes that run into one vertex with no other edge: a box corner whose
// three edges are all filleted (a patch of the rolling ball's sphere) or all chamfered (the flat
// triangle through the points where the contact lines cross). Stripes 0, 1, 2 are in the order
// the caller passes them; corner faces 0, 1, 2 in the order they first appear among stripe 0's
// side 0 and side 1, then stripe 1's, then stripe 2's.
namespace norve::ops::blend {

// One boundary arc of the corner patch, which is also the end section of its stripe.
struct CornerArc {
    geom::Curve curve;      // a circle for a fillet, a line for a chamfer
    geom::Curve2 on_blend;  // on the stripe's blend surface, in that surface's period
    geom::Curve2 on_corner;
    std::array<double, 2> range{};
    std::array<std::uint8_t, 2> faces{};  // the corner faces of the arc's start point, then its end
    bool from_first = false;              // the arc starts on the stripe's side-0 face
    bool forward = false;                 // the corner face's loop runs `curve` with rising parameter
};

// The collapsed side of a spherical corner's parameter rectangle.
struct CornerPole {
    geom::Curve2 pcurve;  // from (0, π/2) in direction (1, 0)
    std::uint8_t face = 0;  // the corner face whose corner point is the pole
    std::array<double, 2> range{};  // 0 to φ, the corner's opening angle
    std::uint8_t position = 1;      // the pole follows the loop's arc at this position
};

struct Corner {
    std::array<CornerArc, 3> arcs;  // by stripe: arcs[i] closes stripe i
    std::optional<CornerPole> pole;  // spherical corners only
    geom::Surface surface;          // a sphere (fillet) or a plane (chamfer)
    std::array<topo::EdgeId, 3> edges;  // the blended edge of each stripe
    std::array<topo::FaceId, 3> faces;  // the corner faces
    std::array<platform::Vec3, 3> points;  // points[k] on corner face k
    std::array<std::array<std::uint8_t, 2>, 3> sides{};  // sides[i][j]: stripe i's side-j corner face
    // params[i][j]: where stripe i's side-j contact line meets the corner, its trim there.
    std::array<std::array<double, 2>, 3> params{};
    std::array<std::uint8_t, 3> order{};  // the stripes of the arcs in the loop's order
    double tolerance = 0.0;  // of every vertex, edge and face made from the corner
    bool reversed = false;   // the corner face runs against its surface's normal
};

// The corner of stripes `s0`, `s1`, `s2` at `vertex`. Refuses every configuration but three plain
// two-plane stripes of one convexity whose three planar faces are each touched by two of them,
// and for fillets a corner without a face perpendicular to the other two.
std::expected<Corner, OpError> corner(const BlendCtx& ctx, math::Meter& meter, const Stripe& s0, const Stripe& s1,
                                      const Stripe& s2, topo::VertexId vertex);

}  // namespace norve::ops::blend
