// ops/blend/rings/meridians.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <optional>

#include "geom/curve.h"
#include "geom/surface.h"
#include "ops/blend/context.h"
#include "ops/blend/ring.h"
#include "ops/blend/stripe.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"

// The rings: blends of circular edges between faces of revolution about the circle's own axis.
// A ring reads its edge in the meridian plane (radius from the axis, height along it), where both
// faces are traces and the blend's section is a circle or a chord between them.
namespace norve::ops::blend {

// +1 or −1 by the sign bit of x, so −0 gives −1; a value that is not a number stays one.
double sign_bit(double x);

// The face's trace in the meridian plane of the circle (centre `centre`, radius `radius`, axis
// `axis`), in the half-plane of the unit radial `radial`, with the face's outward normal there
// (`outward`, in space) turned into meridian coordinates by its sign against the trace's own
// normal. An elliptic cylinder or a NURBS surface is the fault "a face of revolution in the row
// was not found".
std::expected<Meridian, OpError> meridian_of(const geom::Surface& surface, platform::Vec3 outward,
                                             platform::Vec3 centre, double radius, platform::Vec3 axis,
                                             platform::Vec3 radial);

// What a ring knows of its edge E before it lays the blend: the circle, its faces and their
// meridians, the dihedral's sign and the directions from E's point into each face.
struct RingEdge {
    topo::EdgeId edge;
    topo::VertexId start, end;  // E's vertices
    double edge_tolerance = 0.0;
    geom::Circle circle;
    std::array<double, 2> range{};  // [t0, t1]
    EdgeFaces faces;                // uses 0 and 1 in the view's order, F0 and F1
    std::array<geom::Surface, 2> surfaces;
    std::array<bool, 2> revolution{};  // a cylinder, cone, sphere or torus
    std::size_t axis_face = 0;         // the first face of revolution
    platform::Vec3 axis;               // a, the axis surface's z axis
    platform::Vec3 radial;             // w, from C towards E's point at t0
    double sigma = 1.0;                // −1 for a convex dihedral
    std::array<Meridian, 2> meridians;
    platform::Vec2 edge_point;             // E_m
    std::array<platform::Vec2, 2> inward;  // t_i, from E_m into face i

    bool convex() const { return sigma < 0.0; }
    platform::Vec3 centre() const { return circle.frame.origin(); }
    // The circle coaxial with E through the meridian point (r, z), parameterised by E's angle.
    std::expected<geom::Curve, OpError> circle_at(platform::Vec2 point) const;
};

// E read for a ring: refuses a degenerate edge, a tangent dihedral and the pairs of faces that
// have no closed form (no face of revolution, an elliptic or NURBS face, an edge that is not a
// circle, a circle off a sphere's or torus's own axis); a circle off a cylinder's or cone's axis
// is a fault.
std::expected<RingEdge, OpError> ring_edge(const BlendCtx& ctx, topo::EdgeId edge);

}  // namespace norve::ops::blend
