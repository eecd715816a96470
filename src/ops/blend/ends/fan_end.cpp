// ops/blend/ends/fan_end.cpp
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "geom/intersect/curve_surface.h"
#include "geom/pcurve/pcurve.h"
#include "ops/blend/ends/end_cuts.h"
#include "ops/blend/ends/face_end.h"
#include "ops/blend/ring.h"
#include "ops/blend/section_between.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec3;
using topo::EdgeId;
using topo::FaceId;

namespace {

OpError leaves(EdgeId edge, topo::EntityId through) {
    return OpError::Degenerate{BlendReason::LeavesFace, {forward(edge), forward(through)}};
}

// A face across with its surface and the tolerance the end needs on it.
struct Across {
    FaceId face;
    // Held here for the whole of fan_end, since the outer points and later the sections and
    // pcurves are all worked out from it.
    topo::Held<geom::Surface> surface;
    double tolerance;
};

// Where contact line k ends on the first or last fan face: on its plane, or pierced through its
// cylinder or cone nearest the vertex.
std::expected<double, OpError> fan_end_param(const BlendCtx& ctx, const Stripe& stripe, std::size_t k,
                                             const Across& across, Vec3 vertex, topo::VertexId vertex_id) {
    const auto* line = std::get_if<geom::Line>(&stripe.contact_lines[k]);
    if (!line) return std::unexpected(OpError::not_found("a contact line"));
    const Vec3 d = stripe.direction;
    const auto no_closed_form = [&] {
        return OpError::Unsupported{forward(stripe.edge), stripe.surface.geom_kind(), forward(across.face),
                                    across.surface->geom_kind()};
    };
    // Uses the same solution as planar in face_end.cpp, so a fan and a single face end a contact
    // line at the same parameter of the same plane.
    if (const auto* plane = geom::get_if<geom::Plane>(&*across.surface)) {
        const Vec3 n = plane->frame.z();
        // Guards the division below against a contact line that runs nearly parallel to the plane.
        if (std::abs(n.dot(d)) <= ctx.angular_tolerance)
            return std::unexpected(OpError::Degenerate{BlendReason::CornerNotCovered,
                                                       {forward(stripe.edge), forward(vertex_id)}});
        return n.dot(plane->frame.origin() - line->origin) / n.dot(d);
    }
    if (!geom::holds<geom::Cylinder>(*across.surface) && !geom::holds<geom::Cone>(*across.surface))
        return std::unexpected(no_closed_form());
    const std::optional<double> s =
        pierce(line->origin, d, *across.surface, (vertex - line->origin).dot(d), across.tolerance);
    if (!s) return std::unexpected(no_closed_form());
    return *s;
}

// Where the blend band crosses the fan edge between two fan faces, and its cut there.
std::expected<Crossing, OpError> crossing_at(const BlendCtx& ctx, math::Meter& meter, const Stripe& stripe,
                                             EdgeId fan_edge, topo::VertexId vertex, double faces_tolerance) {
    NORVE_TRY(meter.tick());
    const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(fan_edge));
    const topo::CurveId* curve_id = record->geometry.curve();
    if (!curve_id) return std::unexpected(OpError::not_found("an extra edge's curve"));
    const topo::Held<geom::Curve> curve = NORVE_TRY(ctx.model.curve(*curve_id));
    // The crossing belongs to the edge and to the faces on both sides of it, so it takes the
    // loosest of their tolerances.
    const double tolerance = max_tolerance({faces_tolerance, record->tolerance});
    // The edge's whole curve meets the whole blend surface here, so hits past the edge's ends or
    // outside the band have to be sorted out below.
    const geom::CurveSurfaceIntersection meet = NORVE_TRY(
        geom::intersect::intersect_curve_surface(*curve, stripe.surface, meter, tolerance, ctx.angular_tolerance));
    std::optional<Vec3> found;
    if (const auto* hits = meet.get_if<geom::CurveSurfaceIntersection::Hits>()) {
        const math::Interval& range = record->geometry.range();
        for (const geom::CurveSurfaceHit& hit : hits->hits) {
            // A touch is skipped: the edge must pass through the blend for one piece to end and
            // the next to begin there.
            if (hit.kind != geom::MeetKind::Crossing || !within_range(*curve, hit.t, range.lo(), range.hi())) continue;
            const bool inside = NORVE_TRY(in_band(stripe, hit.point, tolerance));
            if (!inside) continue;
            // Each fan edge gets a single Crossing, so a second hit inside the band is refused
            // rather than one of them being chosen.
            if (found) return std::unexpected(leaves(stripe.edge, fan_edge));  // crossed twice
            found = hit.point;
        }
    }
    // Also reached when the intersection gives something other than separate hits.
    if (!found) return std::unexpected(leaves(stripe.edge, fan_edge));
    const Trim trim = NORVE_TRY(cut_corner(ctx.model, stripe.edge, fan_edge, vertex, *found));
    // The tolerance is a starting value; fan_end widens it by the gaps of the two pieces that meet
    // at this point.
    return Crossing{*found, tolerance, trim};
}

// One end of a fan piece: its point, its u on the blend band and the trim it lies on.
struct PieceEnd {
    Vec3 point;
    double u;
    Trim trim;
};

}  // namespace

// Finds the two outer points and their cuts, then the crossings, then one piece per face between
// neighbouring points. With three faces n is 2, and the pieces run from points[0] to crossing 0,
// from there to crossing 1, and on to points[1]. This needs the faces listed from side 0 to side
// 1, with fan_edges[i - 1] between faces i - 1 and i.
std::expected<End, OpError> fan_end(const BlendCtx& ctx, math::Meter& meter, const Stripe& stripe,
                                    const CornerAt& corner, topo::VertexId vertex) {
    std::vector<Across> across;
    across.reserve(corner.faces.size());
    for (FaceId face : corner.faces) {
        const topo::record::Face* record = NORVE_TRY(ctx.model.face(face));
        topo::Held<geom::Surface> surface = NORVE_TRY(ctx.model.surface(record->surface));
        across.push_back({face, std::move(surface), max_tolerance({stripe.tolerance, record->tolerance})});
    }
    const Vec3 at = NORVE_TRY(ctx.model.vertex(vertex))->point;
    // An empty face list would make this unsigned subtraction wrap round; face_end calls with two
    // faces or more.
    const std::size_t n = across.size() - 1;
    const std::array<double, 2> params{NORVE_TRY(fan_end_param(ctx, stripe, 0, across[0], at, vertex)),
                                       NORVE_TRY(fan_end_param(ctx, stripe, 1, across[n], at, vertex))};
    // std::get throws on a contact line that isn't straight, but fan_end_param has already refused
    // that case for both lines.
    std::array<Vec3, 2> points;
    for (std::size_t k = 0; k < 2; ++k)
        points[k] = std::get<geom::Line>(stripe.contact_lines[k]).origin + params[k] * stripe.direction;
    const std::array<Trim, 2> trims{NORVE_TRY(cut_corner(ctx.model, stripe.edge, corner.sides[0], vertex, points[0])),
                                    NORVE_TRY(cut_corner(ctx.model, stripe.edge, corner.sides[1], vertex, points[1]))};
    End end;
    end.crossings.reserve(n);
    // The crossings are complete before the first piece, because a piece reads the crossing at its
    // far end too, and because the loop below takes references into this vector, which must not
    // grow by then.
    for (std::size_t i = 1; i <= n; ++i)
        end.crossings.push_back(NORVE_TRY(crossing_at(
            ctx, meter, stripe, corner.fan_edges[i - 1], vertex,
            max_tolerance({across[i - 1].tolerance, across[i].tolerance}))));
    // NaN means that no gap has been taken in yet. These two gather the gaps at the side edges,
    // where there is no Crossing to hold them.
    double head = std::nan(""), tail = std::nan("");
    end.pieces.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        NORVE_TRY(meter.tick());
        const Across& g = across[i];
        const PieceEnd from = i == 0 ? PieceEnd{points[0], 0.0, trims[0]}
                                     : PieceEnd{end.crossings[i - 1].point,
                                                NORVE_TRY(band_u(stripe, end.crossings[i - 1].point)),
                                                end.crossings[i - 1].trim};
        const PieceEnd to = i < n ? PieceEnd{end.crossings[i].point, NORVE_TRY(band_u(stripe, end.crossings[i].point)),
                                             end.crossings[i].trim}
                                  : PieceEnd{points[1], stripe.span, trims[1]};
        const Refusal refuse = [&] {
            return OpError::Unsupported{forward(stripe.edge), stripe.surface.geom_kind(), forward(g.face),
                                        g.surface->geom_kind()};
        };
        const EndSection section =
            NORVE_TRY(section_between(stripe, *g.surface, {from.point, to.point}, g.tolerance, ctx.angular_tolerance,
                                      meter, refuse));
        // Widens the tolerance in place. An inner crossing is visited twice, as the end of piece i
        // - 1 and as the start of piece i, so it takes in the gaps of both. Gap 0 goes with `from`
        // and gap 1 with `to`, whichever way the curve runs.
        double& at_from = i == 0 ? head : end.crossings[i - 1].tolerance;
        at_from = max_tolerance({at_from, section.gaps[0]});
        double& at_to = i < n ? end.crossings[i].tolerance : tail;
        at_to = max_tolerance({at_to, section.gaps[1]});
        const math::Tolerance tolerance{g.tolerance, ctx.angular_tolerance};
        geom::Curve2 on_face = NORVE_TRY(
            geom::pcurve_on(section.curve, section.range[0], section.range[1], *g.surface, tolerance, meter));
        if (!geom::holds<geom::Plane>(*g.surface)) {
            const platform::Vec2 target = NORVE_TRY(at_cut_corner(ctx.model, ctx.view, g.face, from.trim.edge, from.trim.t));
            // The target is the corner at `from`, which a backward curve reaches at its upper
            // parameter.
            const double t = section.forward ? section.range[0] : section.range[1];
            on_face = NORVE_TRY(placed_uv(std::move(on_face), target, t, g.surface->period()));
        }
        // Each piece has to stay within its own face; the outside test that completed makes for a
        // mixed corner has no counterpart in a fan.
        const bool inside = NORVE_TRY(on_side_of_face(ctx.model, g.face, on_face, check::DomainSide::Inside,
                                                      section.range[0], section.range[1], ctx.check_samples));
        if (!inside) return std::unexpected(leaves(stripe.edge, g.face));
        const geom::Curve2 on_blend = NORVE_TRY(
            geom::pcurve_on(section.curve, section.range[0], section.range[1], stripe.surface, tolerance, meter));
        // The u handed to place must belong to range[0]: that of `from` on a forward curve, that
        // of `to` on a backward one. For a piece between crossings at u = 0.4 and u = 0.9, a
        // backward curve is anchored at 0.9.
        end.pieces.push_back(Piece{section.curve, std::move(on_face),
                                   stripe.place(on_blend, section.range[0], section.forward ? from.u : to.u),
                                   section.range, g.tolerance, section.forward, g.face});
    }
    const double a_tolerance = NORVE_TRY(ctx.model.edge(corner.sides[0]))->tolerance;
    const double b_tolerance = NORVE_TRY(ctx.model.edge(corner.sides[1]))->tolerance;
    end.trims = trims;
    end.vertex = vertex;
    end.points = points;
    end.params = params;
    // Read after the loop, once head and tail hold the gaps of the first and the last piece.
    end.tolerances = {max_tolerance({a_tolerance, across[0].tolerance, head}),
                      max_tolerance({b_tolerance, across[n].tolerance, tail})};
    return end;
}

}  // namespace norve::ops::blend
