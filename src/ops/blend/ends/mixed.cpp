// ops/blend/ends/mixed.cpp
#include "ops/blend/ends/mixed.h"

#include <cmath>
#include <optional>

#include "geom/pcurve/pcurve.h"
#include "ops/blend/ring.h"
#include "ops/blend/stripe.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec3;

namespace {

// x reduced into [0, p).
double reduced(double x, double p) {
    // fmod keeps the sign of x, so a negative remainder is lifted by one period: with p = 10, x =
    // -7 gives 3 and x = 14 gives 4. p has to be positive.
    const double r = std::fmod(x, p);
    return r < 0.0 ? r + p : r;
}

// Where on its side edge's line beyond the vertex the end point lies: the parameter past the
// edge's range, or none when the point is on the edge's side of the vertex.
std::optional<double> beyond(const geom::Curve& curve, const math::Interval& range, double t, bool at_start) {
    const double t0 = range.lo(), t1 = range.hi();
    if (const std::optional<double> p = curve_period(curve)) {
        // Moves t to its first copy at or above t0; if that isn't past t1, the point lies on the
        // edge. With period 10 and the range 2 to 5, t = 13 becomes 3 and is on it.
        if (t + std::ceil((t0 - t) / *p) * *p <= t1) return std::nullopt;
        // Off the edge, the end that is nearer round the period claims the point. With the same
        // range and t = 9, before is 3 and after is 4, so the start vertex gets 2 - 3 = -1 and the
        // end vertex gets none. A tie gives none at either.
        const double before = reduced(t0 - t, *p), after = reduced(t - t1, *p);
        if (at_start) return after > before ? std::optional<double>(t0 - before) : std::nullopt;
        return before > after ? std::optional<double>(t1 + after) : std::nullopt;
    }
    if (t >= t0 && t <= t1) return std::nullopt;
    if ((at_start && t < t0) || (!at_start && t > t1)) return t;
    return std::nullopt;
}

// The cut of the side edge on its extension beyond the vertex, from `extended` to the vertex,
// kept inside the blended edge's face.
std::expected<Trim, OpError> extension(const BlendCtx& ctx, math::Meter& meter, const TrimCorner& corner,
                                       std::size_t side, const topo::record::Edge& record, const geom::Curve& curve,
                                       double extended) {
    const topo::EdgeId x = corner.sides[side];
    const topo::FaceId face = corner.faces[side];
    const bool at_start = record.start == corner.vertex;
    const math::Interval& range = record.geometry.range();
    const double at_vertex = at_start ? range.lo() : range.hi();
    // Keeps lo below hi at either vertex: the range 2 to 5 extended to -1 at the start gives -1 to
    // 2.
    const double lo = at_start ? extended : range.hi(), hi = at_start ? range.lo() : extended;
    const edit::UseAt* use = nullptr;
    if (auto it = ctx.view.uses.find(x); it != ctx.view.uses.end())
        for (const edit::UseAt& u : it->second)
            if (u.face == face) use = &u;
    if (!use) return std::unexpected(OpError::not_found("the corner edge on the blended edge's face"));
    const topo::record::Face* face_record = NORVE_TRY(ctx.model.face(face));
    const topo::Held<geom::Surface> surface = NORVE_TRY(ctx.model.surface(face_record->surface));
    const geom::Curve2 drawn = NORVE_TRY(
        geom::pcurve_on(curve, lo, hi, *surface, {record.tolerance, ctx.angular_tolerance}, meter));
    const topo::Held<geom::Curve2> own = NORVE_TRY(ctx.model.curve2(use->pcurve));
    // Ties the extension to the edge's own pcurve at the vertex, so that the two join there
    // instead of lying a period apart; the inside test below depends on it.
    const geom::Curve2 placed = NORVE_TRY(placed_uv(drawn, own->point(at_vertex), at_vertex, surface->period()));
    const bool inside = NORVE_TRY(
        on_side_of_face(ctx.model, face, placed, check::DomainSide::Inside, lo, hi, ctx.check_samples));
    if (!inside)
        return std::unexpected(OpError::Degenerate{
            BlendReason::LeavesFace, {{corner.edge, topo::Orientation::Forward}, {x, topo::Orientation::Forward}}});
    return Trim{x, extended, at_start};
}

}  // namespace

std::expected<CornerTrims, OpError> corner_trims(const BlendCtx& ctx, math::Meter& meter, const TrimCorner& corner,
                                                 const std::array<Vec3, 2>& points, bool convex) {
    std::array<bool, 2> convexity{};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::optional<bool> c = NORVE_TRY(ctx.view.convex(ctx.model, corner.sides[k]));
        if (!c) return std::unexpected(OpError::not_found("a corner edge's convexity"));
        convexity[k] = *c;
    }
    CornerTrims out;
    // Mixed as soon as one side edge differs in convexity from the blend, even if no cut turns out
    // to be extended.
    out.mixed = !(convexity[0] == convex && convexity[1] == convex);
    for (std::size_t k = 0; k < 2; ++k) {
        const topo::EdgeId x = corner.sides[k];
        const auto plain = [&]() { return cut_corner(ctx.model, corner.edge, x, corner.vertex, points[k]); };
        const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(x));
        const topo::CurveId* curve_id = record->geometry.curve();
        // Without a curve there is nothing to project on, and on a closed edge the start and end
        // are one vertex, so at_start couldn't tell which end the point is past.
        if (!curve_id || record->start == record->end) {
            out.trims[k] = NORVE_TRY(plain());
            continue;
        }
        const topo::Held<geom::Curve> curve = NORVE_TRY(ctx.model.curve(*curve_id));
        const geom::CurveProjection foot = NORVE_TRY(curve->project(points[k]));
        // The foot's parameter stands for the trim point just while the point lies on the curve
        // within the edge's tolerance.
        if (foot.distance > record->tolerance)
            return std::unexpected(OpError::not_found("the corner edge's curve through the trim point"));
        const bool at_start = record->start == corner.vertex;
        const std::optional<double> extended = beyond(*curve, record->geometry.range(), foot.t, at_start);
        if (!extended) {
            out.trims[k] = NORVE_TRY(plain());
            continue;
        }
        // The extended side must share the blend's convexity while the other side doesn't. At most
        // one side can meet that, so a single index in `extended` is enough.
        const bool allowed = convexity[0] != convexity[1] && convexity[k] == convex &&
                             !std::holds_alternative<geom::nurbs::NurbsCurve>(*curve);
        if (!allowed)
            return std::unexpected(OpError::Degenerate{
                BlendReason::LeavesFace, {{corner.edge, topo::Orientation::Forward}, {x, topo::Orientation::Forward}}});
        out.trims[k] = NORVE_TRY(extension(ctx, meter, corner, k, *record, *curve, *extended));
        out.extended = k;
    }
    return out;
}

}  // namespace norve::ops::blend
