// ops/blend/stripe.h
#pragma once
#include <array>
#include <expected>
#include <optional>
#include <utility>
#include <variant>

#include "check/classify/domain/face_domain.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/frame.h"
#include "ops/blend/context.h"
#include "ops/edit/body_view.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::blend {

// A stripe's cross-section: a fillet's arc about the ball centre, or a chamfer's chord.
struct StripeSection {
    // No member initialisers: the variant must be default-constructible inside this class.
    struct Arc {
        platform::Vec3 centre;
        double radius;
    };
    struct Chord {};
    using Variant = std::variant<Arc, Chord>;
    Variant value;
};

// The blend along one open straight edge between two planes or a plane and a cylinder, before
// anything is known of its ends. Per-side pairs are in section order: side 0 is the face where
// the section starts, turning positively about `direction` to side 1. The blend surface's u runs
// across the section (0 on side 0, `span` on side 1), its v along `direction` (0 in the plane
// through the edge line's origin normal to it).
struct Stripe {
    StripeSection section;
    std::array<geom::Curve, 2> contact_lines;  // lines through the contact points along `direction`
    geom::Surface surface;  // a cylinder (fillet) or a plane (chamfer) on `frame`
    std::array<edit::UseAt, 2> uses;
    topo::EdgeId edge;
    std::array<topo::VertexId, 2> vertices;  // the edge's start, then its end
    platform::Vec3 direction;                // the edge line's, unit
    math::Frame frame = math::Frame::world();
    double angle = 0.0;  // θ, from side 0's section direction to side 1's, in (0, π]
    double span = 0.0;   // θ for an arc, the chord length for a chord
    std::array<topo::FaceId, 2> faces;
    double tolerance = 0.0;  // the two faces'
    bool on_cylinder = false;
    bool convex = false;

    // `pcurve` on the blend surface moved by whole periods in u so that its u at `t` lies
    // nearest `target`; a chord's plane has no period, so its curves never move.
    geom::Curve2 place(geom::Curve2 pcurve, double t, double target) const;
};

// A blended edge's two uses in the view's order with their faces, the faces' outward normals at
// the middle of the edge and the faces' tolerance.
struct EdgeFaces {
    std::array<edit::UseAt, 2> uses;
    std::array<topo::FaceId, 2> faces;
    std::array<platform::Vec3, 2> normals;
    double tolerance = 0.0;
};

// The faces of `edge` (whose record is `record`): not two uses is the fault "two uses of the
// blended edge was not found"; faces tangent within the angular tolerance, or within the larger
// of their and the edge's tolerance across the blend's value, are refused as a tangent dihedral
// naming the edge and both faces.
std::expected<EdgeFaces, OpError> edge_faces(const BlendCtx& ctx, topo::EdgeId edge, const topo::record::Edge& record);

// The stripe along `edge`. Refuses a degenerate edge and a tangent dihedral, and answers no
// closed form for other surfaces than two planes or a plane and a cylinder, an edge that is not
// a line, and a chamfer against a cylinder.
std::expected<Stripe, OpError> stripe(const BlendCtx& ctx, topo::EdgeId edge);

// A ball of the blend radius between a plane and a cylinder whose axis runs along the edge: its
// centre and the directions from it to its contacts with the plane and with the cylinder.
struct Ball {
    platform::Vec3 centre;
    platform::Vec3 to_plane;
    platform::Vec3 to_cylinder;
};

// The ball touching the plane (outward normal `plane_normal`) and the cylinder (its frame and
// radius; `cylinder_normal` the face's outward normal at the edge) on the side the sign `s` of
// the dihedral gives (−1 convex, +1 concave), in the section plane through the edge line's
// origin; none when the ball does not fit within `linear`.
std::optional<Ball> ruling_ball(const math::Frame& cylinder_frame, double cylinder_radius, platform::Vec3 origin,
                                platform::Vec3 direction, platform::Vec3 plane_normal,
                                platform::Vec3 cylinder_normal, double radius, double s, double linear);

// The parameters (t1, t2) of the closest points of the lines p1 + t1·d1 and p2 + t2·d2 (unit
// directions), none when |d1 × d2| ≤ `tolerance`.
std::optional<std::array<double, 2>> lines_cross(platform::Vec3 p1, platform::Vec3 d1, platform::Vec3 p2,
                                                 platform::Vec3 d2, double tolerance);

// A periodic curve's period: a circle's or an ellipse's 2π, a periodic NURBS curve's own; none
// for a line and an open NURBS curve.
std::optional<double> curve_period(const geom::Curve& curve);

// Whether the parameter lies in [lo, hi], moved first by whole periods into [lo, lo + period) on
// a periodic curve.
bool within_range(const geom::Curve& curve, double t, double lo, double hi);

// The line from p towards q over [0, |q − p|]; points within `tolerance` of each other are the
// fault "a segment of positive length was not found".
std::expected<std::pair<geom::Curve, std::array<double, 2>>, OpError> chord(platform::Vec3 p, platform::Vec3 q,
                                                                           double tolerance);

// The point's u on the stripe's blend surface: its x in the stripe's frame for a chord, the u of
// its foot on the cylinder for an arc, read in (span/2 − π, span/2 + π] so that a point just
// before side 0 gives a small negative u.
std::expected<double, OpError> band_u(const Stripe& stripe, platform::Vec3 point);

// `pcurve` moved by the whole number of periods nearest (target − u(t)) in u; unchanged without
// a period or when the shift is 0.
geom::Curve2 placed(geom::Curve2 pcurve, std::optional<double> period, double t, double target);

// Whether max(samples, 1) interior points of `pcurve` over [t0, t1], evenly spaced with the ends
// left out, all lie on `side` of the face's domain.
std::expected<bool, OpError> on_side_of_face(const topo::Model& model, topo::FaceId face, const geom::Curve2& pcurve,
                                             check::DomainSide side, double t0, double t1, std::uint64_t samples);

}  // namespace norve::ops::blend
