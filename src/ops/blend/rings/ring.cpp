// ops/blend/rings/ring.cpp
#include "ops/blend/rings/ring.h"

#include <utility>

#include "geom/pcurve/pcurve.h"
#include "math/periodic.h"
#include "ops/blend/rings/blend_surface.h"
#include "ops/blend/rings/meridians.h"
#include "ops/blend/rings/ring_ends.h"
#include "ops/blend/rings/seam.h"
#include "ops/blend/stripe.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec2;
using platform::Vec3;

namespace {

// Ring contact k over `range`, its pcurves placed next to its face's own boundary (`at_start`,
// the face's parameters at E's start vertex) and at the blend surface's seam.
std::expected<RingContact, OpError> placed_contact(const BlendCtx& ctx, math::Meter& meter, const RingEdge& e,
                                                   const Blended& blended, std::size_t face,
                                                   std::array<double, 2> range, std::optional<Vec2> at_start) {
    const geom::Curve& curve = blended.contacts[face];
    const topo::FaceId id = e.faces.faces[face];
    const OpError refusal = OpError::Degenerate{BlendReason::LeavesFace, {forward(e.edge), forward(id)}};
    const auto [lo, hi] = range;
    const double radius = geom::get<geom::Circle>(curve).radius;
    // Angle times radius is the arc's length, which must exceed the tolerance. Arc ends can move
    // lo and hi until nothing is left, and the negated tests refuse values that are not numbers
    // too.
    if (!((hi - lo) * radius > e.faces.tolerance) || !(hi >= lo)) return std::unexpected(refusal);
    const math::Tolerance within{e.faces.tolerance, ctx.angular_tolerance};
    const geom::Surface& surface = e.surfaces[face];
    geom::Curve2 on_face = NORVE_TRY(geom::pcurve_on(curve, lo, hi, surface, within, meter));
    if (at_start) {
        // A torus is periodic in both parameters, so both are placed. On the other faces only u
        // is: there v can be a length, and placed_uv would refuse a contact whose v lies, say, 10
        // from the edge's, as 10 / 2π rounds to 2.
        if (geom::holds<geom::Torus>(surface))
            on_face = NORVE_TRY(placed_uv(std::move(on_face), *at_start, lo, surface.period()));
        else
            on_face = placed(std::move(on_face), surface.period().u, lo, at_start->x);
    }
    // The test runs on the placed curve, since one lying a period away from the face's boundary
    // would not compare with it.
    const bool inside =
        NORVE_TRY(on_side_of_face(ctx.model, id, on_face, check::DomainSide::Inside, lo, hi, ctx.check_samples));
    if (!inside) return std::unexpected(refusal);
    geom::Curve2 on_blend = NORVE_TRY(geom::pcurve_on(curve, lo, hi, blended.surface, within, meter));
    // The blend frame's axis may oppose the circle's, so the sense of u is read from the curve
    // itself. A rising curve starts at 0 and a falling one at 2π, which keeps a full turn within
    // [0, 2π] either way.
    const bool rising = on_blend.point(lo).x < on_blend.point(lo / 2 + hi / 2).x;
    on_blend = NORVE_TRY(placed_uv(std::move(on_blend), {rising ? 0.0 : math::kTwoPi, blended.params[face]}, lo,
                                   blended.surface.period()));
    return RingContact{curve, std::move(on_face), std::move(on_blend), id, range,
                       {curve.point(lo), curve.point(hi)}, rising};
}

// The two contacts in ring order over their ranges.
std::expected<std::array<RingContact, 2>, OpError> place_contacts(const BlendCtx& ctx, math::Meter& meter,
                                                                  const RingEdge& e, const Blended& blended,
                                                                  const ContactOrder& order,
                                                                  const std::array<std::array<double, 2>, 2>& ranges) {
    std::array<std::optional<Vec2>, 2> at_start;
    for (std::size_t i = 0; i < 2; ++i) {
        // A plane has no period, so its contact needs no anchor and its entry stays empty.
        if (!e.revolution[i]) continue;
        const topo::Held<geom::Curve2> own = NORVE_TRY(ctx.model.curve2(e.faces.uses[i].pcurve));
        at_start[i] = own->point(e.range[0]);
    }
    // Two index orders meet here: `ranges` follows the ring's order, while `at_start` and the
    // blended contacts go by face. The value order[k] translates from the first to the second.
    RingContact first = NORVE_TRY(placed_contact(ctx, meter, e, blended, order[0], ranges[0], at_start[order[0]]));
    RingContact second = NORVE_TRY(placed_contact(ctx, meter, e, blended, order[1], ranges[1], at_start[order[1]]));
    return std::array<RingContact, 2>{std::move(first), std::move(second)};
}

// Whether the band runs against the blend surface's normal: the faces' meridian normals, summed
// and set in the half-plane of w, point to the blend's inside.
std::expected<bool, OpError> against_normal(const RingEdge& e, const Blended& blended) {
    const auto [lo, hi] = blended.v_range;
    // Sampled at u = 0 because that half-plane contains w, the direction used below to lift the
    // meridian sum into space.
    const std::optional<Vec3> n = blended.surface.normal(0.0, lo / 2 + hi / 2);
    if (!n) return std::unexpected(OpError::not_found("a regular blend surface"));
    // Both normals point out of the body, so their sum does too, between the two faces. A dot
    // product of exactly zero counts as reversed.
    const Vec2 sum = e.meridians[0].normal + e.meridians[1].normal;
    return (sum.x * e.radial + sum.y * e.axis).dot(*n) <= 0.0;
}

}  // namespace

std::expected<Ring, OpError> ring(const BlendCtx& ctx, math::Meter& meter, topo::EdgeId edge,
                                  const std::set<topo::VertexId>& tangent) {
    NORVE_TRY(meter.tick());
    const RingEdge e = NORVE_TRY(ring_edge(ctx, edge));
    const Blended blended = NORVE_TRY(blend_surface(ctx, e));
    // Contacts are sorted by rising second parameter, and equal values keep face order. A fillet
    // with params π/2 and 0 gives {1, 0}, so F1's contact comes first.
    const ContactOrder order = blended.params[0] > blended.params[1] ? ContactOrder{1, 0} : ContactOrder{0, 1};
    // A single vertex at both ends means the edge is a full circle, which needs a seam instead of
    // two ends.
    const bool closed = e.start == e.end;
    Placed placed{{}, {}};
    std::array<std::array<double, 2>, 2> ranges{e.range, e.range};
    if (!closed) {
        // The stops must be known before the contacts are placed, because they can replace E's
        // range on each contact, and the placing checks and cuts pcurves over those ranges.
        ArcStops stops = NORVE_TRY(arc_stops(ctx, e, blended, order, tangent));
        placed.corners = std::move(stops.corners);
        ranges = stops.ranges;
    }
    // The seam and the arc ends are both built from the placed contacts, so this precedes them,
    // and the contacts are moved into the result only after that last use.
    placed.contacts = NORVE_TRY(place_contacts(ctx, meter, e, blended, order, ranges));
    RingEnds ends = closed ? RingEnds{RingEnds::Seam(NORVE_TRY(seam_end(ctx, meter, e, blended, placed.contacts)))}
                           : RingEnds{RingEnds::Ends(NORVE_TRY(face_end_of(ctx, meter, e, blended, placed)))};
    const bool reversed = NORVE_TRY(against_normal(e, blended));
    return Ring{std::move(ends),      std::move(placed.contacts), blended.spine, blended.surface, edge, e.range,
                e.faces.tolerance, reversed,                   e.convex()};
}

}  // namespace norve::ops::blend
