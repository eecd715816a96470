// ops/blend/ends/face_end.cpp
#include "ops/blend/ends/face_end.h"

#include <cmath>
#include <optional>
#include <utility>

#include "geom/intersect/curves/intersect_curves.h"
#include "geom/intersect/surfaces/intersect_surfaces.h"
#include "geom/pcurve/pcurve.h"
#include "math/boxes/aabb.h"
#include "math/periodic.h"
#include "ops/blend/ends/end_cuts.h"
#include "ops/blend/ends/mixed.h"
#include "ops/blend/ring.h"
#include "ops/blend/section_between.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec3;
using topo::EdgeId;
using topo::FaceId;
using topo::VertexId;

namespace {

// What a single-face end knows before it builds its section.
struct Single {
    LoneCorner corner;
    VertexId vertex;
    // Stays empty, like the tolerance below it, until face_end has dealt with a tangent edge;
    // tangent_dihedral can run before then and so reads just the corner and the vertex.
    geom::Surface surface;  // G's
    double tolerance;                   // the stripe's and G's
    std::optional<geom::Line> spine;    // the tangent side edge's line
};

// The section of a single-face end with the points it joins and the cuts of the side edges.
struct Sectioned {
    geom::Curve curve;
    std::array<double, 2> range{};
    // True when range[0] is the parameter of points[0]; false means the curve runs from points[1]
    // to points[0], and whoever matches an end of the range to a point has to allow for that.
    bool forward = true;
    // Parameters along the contact lines, counted from each line's origin in steps of
    // stripe.direction.
    std::array<double, 2> params{};
    std::array<Vec3, 2> points{};
    std::array<double, 2> gaps{std::nan(""), std::nan("")};  // none on a plane
    CornerTrims trims;
};

// Dereferences the optional tangent index, so it may be called just where s.corner.tangent is set;
// the callers test that first, across_round by comparing it with k.
OpError tangent_dihedral(const Stripe& stripe, const Single& s) {
    return OpError::Degenerate{BlendReason::TangentDihedral,
                               {forward(stripe.edge), forward(s.corner.sides[*s.corner.tangent]), forward(s.vertex)}};
}

OpError no_closed_form(const Stripe& stripe, FaceId face, const geom::Surface& surface) {
    return OpError::Unsupported{forward(stripe.edge), stripe.surface.geom_kind(), forward(face), surface.geom_kind()};
}

// The pointer aims into the stripe and lives no longer than it. A contact line that isn't straight
// is refused because the callers compute end points as origin plus parameter times direction.
std::expected<const geom::Line*, OpError> contact_line(const Stripe& stripe, std::size_t k) {
    const auto* line = std::get_if<geom::Line>(&stripe.contact_lines[k]);
    if (!line) return std::unexpected(OpError::not_found("a contact line"));
    return line;
}

// The arc of the section ellipse between the end points that holds the band's middle `middle`.
std::expected<std::pair<std::array<double, 2>, bool>, OpError> elliptic_arc(const geom::Curve& ellipse,
                                                                           const std::array<Vec3, 2>& points,
                                                                           Vec3 middle) {
    // On a closed curve t0 and t1 alone leave two candidate arcs, and the projected middle decides
    // between them.
    const double t0 = NORVE_TRY(ellipse.project(points[0])).t;
    const double t1 = NORVE_TRY(ellipse.project(points[1])).t;
    const double tm = NORVE_TRY(ellipse.project(middle)).t;
    // Lifts t1 and tm by a turn where they fall below t0, so that both are read going up from t0.
    // With t0 = 6, t1 = 1 and tm = 0.2 they become 7.28 and 6.48: the middle comes first, and the
    // arc is {6, 7.28}, run forward.
    const double t1_up = t0 > t1 ? t1 + math::kTwoPi : t1, tm_up = t0 > tm ? tm + math::kTwoPi : tm;
    std::array<double, 2> range{};
    bool forward = true;
    if (tm_up <= t1_up) {
        range = {t0, t1_up};
    } else {
        // The middle lies on the other arc, so the range starts at t1 and the section runs against
        // the curve. With t0 = 6, t1 = 1 and tm = 3 the lifted middle 9.28 is past 7.28, and the
        // range is {1, 6}.
        range = {t1, t1 > t0 ? t0 + math::kTwoPi : t0};
        forward = false;
    }
    if (range[1] < range[0]) return std::unexpected(OpError::not_found("an end arc of positive length"));
    return std::pair{range, forward};
}

// Steps of a plane across: the contact lines end on the plane, the section is the blend's circle
// or ellipse there (a fillet) or the chord (a chamfer).
std::expected<Sectioned, OpError> planar(const BlendCtx& ctx, math::Meter& meter, const Stripe& stripe,
                                         const Single& s, const geom::Plane& plane) {
    // A tangent side edge is worked out for a cylinder or a cone across, in across_round, and not
    // for a plane.
    if (s.corner.tangent) return std::unexpected(tangent_dihedral(stripe, s));
    const Vec3 n = plane.frame.z(), d = stripe.direction;
    // The divisions by n.dot(d) below rely on this: a stripe nearly parallel to the plane would
    // send its end points off to a huge or infinite parameter.
    if (std::abs(n.dot(d)) <= ctx.angular_tolerance)
        return std::unexpected(
            OpError::Degenerate{BlendReason::CornerNotCovered, {forward(stripe.edge), forward(s.vertex)}});
    Sectioned out;
    for (std::size_t k = 0; k < 2; ++k) {
        const geom::Line* line = NORVE_TRY(contact_line(stripe, k));
        // Solves for the parameter at which the line meets the plane. With n = (0, 0, 1), the
        // plane at z = 5, a line starting at z = 1 and d = (0, 0.6, 0.8), it is 4 / 0.8 = 5, and
        // the point lands at z = 1 + 5 * 0.8 = 5.
        out.params[k] = n.dot(plane.frame.origin() - line->origin) / n.dot(d);
        out.points[k] = line->origin + out.params[k] * d;
    }
    if (const auto* arc = std::get_if<StripeSection::Arc>(&stripe.section.value)) {
        const math::Aabb box =
            math::Aabb{out.points[0], out.points[0]}.united(math::Aabb{out.points[1], out.points[1]}).inflated(2 * arc->radius);
        const geom::SurfaceIntersection meet = NORVE_TRY(geom::intersect::intersect_surfaces(
            stripe.surface, s.surface, box, meter, {ctx.default_tolerance, ctx.angular_tolerance}));
        // Several curves, stray points or a mere touch leave no single section to trim, so they
        // are refused rather than one piece being picked.
        const auto* curves = meet.get_if<geom::SurfaceIntersection::Curves>();
        if (!curves || curves->curves.size() != 1 || !curves->points.empty() ||
            curves->curves[0].kind != geom::MeetKind::Crossing)
            return std::unexpected(OpError::not_found("a transversal section of the blend at its end"));
        out.curve = curves->curves[0].curve;
        if (geom::holds<geom::Circle>(out.curve)) {
            if (!(stripe.span >= 0.0)) return std::unexpected(OpError::not_found("a blend turning by a positive angle"));
            // Nothing is projected here: the range relies on the circle's parameter being zero at
            // points[0] and growing towards points[1], since forward stays true.
            out.range = {0.0, stripe.span};
        } else if (geom::holds<geom::Ellipse>(out.curve)) {
            // The blend's angle doesn't serve as the parameter of an oblique ellipse, so a point
            // known to lie between the contact lines is needed to pick the arc. It is taken at
            // half the span: with radius 2 and a span of pi/2 it starts at centre + 1.41 x + 1.41
            // y.
            const double half = stripe.span / 2;
            const Vec3 ruling = arc->centre + arc->radius * (std::cos(half) * stripe.frame.x() +
                                                             std::sin(half) * stripe.frame.y());
            // Slides that point along d onto the plane, by the same solution as for the contact
            // lines; moving along d keeps it on its ruling of the blend.
            const Vec3 middle = ruling + (n.dot(plane.frame.origin() - ruling) / n.dot(d)) * d;
            std::tie(out.range, out.forward) = NORVE_TRY(elliptic_arc(out.curve, out.points, middle));
        } else {
            return std::unexpected(OpError::not_found("a conic section of the blend at its end"));
        }
    } else {
        auto [line, range] = NORVE_TRY(chord(out.points[0], out.points[1], ctx.default_tolerance));
        out.curve = std::move(line);
        out.range = range;
    }
    // Has to follow the end points, where the side edges are cut. The result also says whether the
    // corner is mixed, which decides the domain test in completed.
    out.trims = NORVE_TRY(corner_trims(ctx, meter, {stripe.faces, s.corner.sides, stripe.edge, s.vertex}, out.points,
                                       stripe.convex));
    return out;
}

// Steps of a cylinder or a cone across: the contact lines pierce it nearest the reference point
// (the spine of a cusp is crossed instead on its side), the section is traced or searched.
std::expected<Sectioned, OpError> across_round(const BlendCtx& ctx, math::Meter& meter, const Stripe& stripe,
                                        const Single& s) {
    Vec3 reference = NORVE_TRY(ctx.model.vertex(s.vertex))->point;
    if (s.corner.tangent) {
        const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(stripe.edge));
        const topo::CurveId* curve_id = record->geometry.curve();
        if (!curve_id) return std::unexpected(OpError::not_found("the blended edge's curve"));
        const math::Interval& range = record->geometry.range();
        // For a cusp the middle of the blended edge replaces the vertex as reference. Halving each
        // bound before adding gives 1 + 3 = 4 for the range 2 to 6, and can't overflow as the
        // plain sum could.
        reference = NORVE_TRY(ctx.model.curve(*curve_id))->point(range.lo() / 2 + range.hi() / 2);
    }
    Sectioned out;
    const Vec3 d = stripe.direction;
    for (std::size_t k = 0; k < 2; ++k) {
        const geom::Line* line = NORVE_TRY(contact_line(stripe, k));
        // An empty optional never equals k, so without a tangent edge both lines take the piercing
        // branch. The spine is dereferenced in this branch alone, and face_end fills it whenever
        // tangent is set.
        if (s.corner.tangent == k) {
            const auto crossed = lines_cross(line->origin, d, s.spine->origin, s.spine->direction, ctx.angular_tolerance);
            // Two lines in space need not meet, so the points at the two parameters must agree
            // within the tolerance before the first parameter is used.
            if (!crossed || ((line->origin + (*crossed)[0] * d) - (s.spine->origin + (*crossed)[1] * s.spine->direction))
                                    .norm() > s.tolerance)
                return std::unexpected(tangent_dihedral(stripe, s));
            out.params[k] = (*crossed)[0];
        } else {
            // The fourth argument is the reference's foot on the line: from origin (0, 0, 0) along
            // d = (1, 0, 0), the reference (3, 1, 0) gives 3.
            const std::optional<double> pierced =
                pierce(line->origin, d, s.surface, (reference - line->origin).dot(d), s.tolerance);
            if (!pierced) return std::unexpected(no_closed_form(stripe, s.corner.face, s.surface));
            out.params[k] = *pierced;
        }
        out.points[k] = line->origin + out.params[k] * d;
    }
    const Refusal refuse = [&] { return no_closed_form(stripe, s.corner.face, s.surface); };
    EndSection section =
        NORVE_TRY(section_between(stripe, s.surface, out.points, s.tolerance, ctx.angular_tolerance, meter, refuse));
    out.curve = std::move(section.curve);
    out.range = section.range;
    out.forward = section.forward;
    out.gaps = section.gaps;
    out.trims = s.corner.tangent
                    ? NORVE_TRY(cusp_trims(ctx.model, stripe.edge, s.corner.sides, s.vertex, out.points))
                    : NORVE_TRY(corner_trims(ctx, meter, {stripe.faces, s.corner.sides, stripe.edge, s.vertex},
                                             out.points, stripe.convex));
    return out;
}

// A twice corner's extra edges stay: the section must not run through either.
std::expected<void, OpError> clear_of_staying(const BlendCtx& ctx, math::Meter& meter, const Stripe& stripe,
                                              const Sectioned& section, const std::vector<EdgeId>& staying,
                                              double tolerance) {
    for (EdgeId y : staying) {
        const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(y));
        const topo::CurveId* curve_id = record->geometry.curve();
        if (!curve_id) return std::unexpected(OpError::not_found("a staying edge's curve"));
        const topo::Held<geom::Curve> curve = NORVE_TRY(ctx.model.curve(*curve_id));
        const geom::CurveCurveIntersection meet = NORVE_TRY(
            geom::intersect::intersect_curves(section.curve, *curve, meter, tolerance, ctx.angular_tolerance));
        // Coincident curves count as crossed without a look at either range.
        bool crossed = meet.is<geom::CurveCurveIntersection::Coincident>();
        if (const auto* hits = meet.get_if<geom::CurveCurveIntersection::Hits>()) {
            const math::Interval& range = record->geometry.range();
            // Whole curves were intersected, so a hit counts just when it falls inside both the
            // staying edge's range (tb) and the section's (ta). A touch counts like a crossing, as
            // the kind of hit isn't looked at.
            for (const geom::CurveCurveHit& hit : hits->hits)
                crossed = crossed || (within_range(*curve, hit.tb, range.lo(), range.hi()) &&
                                      within_range(section.curve, hit.ta, section.range[0], section.range[1]));
        }
        if (crossed)
            return std::unexpected(OpError::Degenerate{BlendReason::LeavesFace, {forward(stripe.edge), forward(y)}});
    }
    return {};
}

// Step 7: the section's pcurves, its check against G and the staying edges, and the end.
std::expected<End, OpError> completed(const BlendCtx& ctx, math::Meter& meter, const Stripe& stripe,
                                      const Single& s, Sectioned section, std::vector<EdgeId> staying) {
    const double a_tolerance = NORVE_TRY(ctx.model.edge(s.corner.sides[0]))->tolerance;
    const double b_tolerance = NORVE_TRY(ctx.model.edge(s.corner.sides[1]))->tolerance;
    const math::Tolerance tolerance{s.tolerance, ctx.angular_tolerance};
    const auto [lo, hi] = section.range;
    geom::Curve2 on_face = NORVE_TRY(geom::pcurve_on(section.curve, lo, hi, s.surface, tolerance, meter));
    // On a periodic surface the same curve can be drawn whole periods away, so its pcurve is
    // matched to the face's own drawing at a cut corner; a plane needs none of this.
    if (!geom::holds<geom::Plane>(s.surface)) {
        // An extended cut lies off its edge: the other side's cut places the pcurve.
        const std::size_t reference = section.trims.extended == std::optional<std::size_t>(0) ? 1 : 0;
        const Trim& trim = section.trims.trims[reference];
        const platform::Vec2 target = NORVE_TRY(at_cut_corner(ctx.model, ctx.view, s.corner.face, trim.edge, trim.t));
        // Point 0 sits at lo when the section runs forward, point 1 when it runs backward. With
        // side 0 extended and a forward section, reference is 1, the comparison is false and the
        // target is matched at hi.
        const bool at_lo = (reference == 0) == section.forward;
        on_face = NORVE_TRY(placed_uv(std::move(on_face), target, at_lo ? lo : hi, s.surface.period()));
    }
    NORVE_TRY(clear_of_staying(ctx, meter, stripe, section, staying, s.tolerance));
    // At a mixed corner the section has to lie beyond the face's present domain, otherwise within
    // it. The test needs the placed pcurve, since one drawn a period away would be judged in the
    // wrong spot.
    const check::DomainSide side = section.trims.mixed ? check::DomainSide::Outside : check::DomainSide::Inside;
    const bool kept = NORVE_TRY(on_side_of_face(ctx.model, s.corner.face, on_face, side, lo, hi, ctx.check_samples));
    if (!kept)
        return std::unexpected(
            OpError::Degenerate{BlendReason::LeavesFace, {forward(stripe.edge), forward(s.corner.face)}});
    const geom::Curve2 on_blend = NORVE_TRY(geom::pcurve_on(section.curve, lo, hi, stripe.surface, tolerance, meter));
    const double face_tolerance = NORVE_TRY(ctx.model.face(s.corner.face))->tolerance;
    End end;
    end.pieces.push_back(Piece{section.curve, std::move(on_face),
                               stripe.place(on_blend, lo, section.forward ? 0.0 : stripe.span), section.range,
                               s.tolerance, section.forward, s.corner.face});
    end.staying = std::move(staying);
    end.trims = section.trims.trims;
    end.vertex = s.vertex;
    end.points = section.points;
    end.params = section.params;
    end.tolerances = {max_tolerance({a_tolerance, stripe.tolerance, face_tolerance, section.gaps[0]}),
                      max_tolerance({b_tolerance, stripe.tolerance, face_tolerance, section.gaps[1]})};
    return end;
}

}  // namespace

std::expected<End, OpError> face_end(const BlendCtx& ctx, math::Meter& meter, const Stripe& stripe, bool at_start) {
    NORVE_TRY(meter.tick());
    const VertexId vertex = stripe.vertices[at_start ? 0 : 1];
    CornerAt corner = NORVE_TRY(corner_of(ctx, stripe.edge, stripe.uses, vertex, at_start));
    // Taken out first because lone() below consumes the corner.
    std::vector<EdgeId> staying = std::exchange(corner.extras, {});
    if (corner.faces.size() >= 2) return fan_end(ctx, meter, stripe, corner, vertex);
    // The empty surface, zero tolerance and missing spine are placeholders, filled in below before
    // planar or across_round reads them.
    Single s{NORVE_TRY(std::move(corner).lone(stripe.edge, vertex)), vertex, {}, 0.0, std::nullopt};
    if (s.corner.tangent) {
        const EdgeId x = s.corner.sides[*s.corner.tangent];
        const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(x));
        const topo::CurveId* curve_id = record->geometry.curve();
        if (!curve_id) return std::unexpected(OpError::not_found("the cusp's spine's curve"));
        const topo::Held<geom::Curve> curve = NORVE_TRY(ctx.model.curve(*curve_id));
        // The cusp's crossing is computed between two straight lines, so a tangent edge of another
        // shape is refused. The line is copied into s because the held curve goes out of scope
        // with this block.
        const auto* line = std::get_if<geom::Line>(&*curve);
        if (!line) return std::unexpected(tangent_dihedral(stripe, s));
        s.spine = *line;
    }
    const topo::record::Face* face = NORVE_TRY(ctx.model.face(s.corner.face));
    s.surface = *NORVE_TRY(ctx.model.surface(face->surface));
    s.tolerance = max_tolerance({stripe.tolerance, face->tolerance});
    Sectioned section;
    // Surfaces other than a plane, a cylinder or a cone are refused before any intersection is
    // tried.
    if (const auto* plane = geom::get_if<geom::Plane>(&s.surface))
        section = NORVE_TRY(planar(ctx, meter, stripe, s, *plane));
    else if (geom::holds<geom::Cylinder>(s.surface) || geom::holds<geom::Cone>(s.surface))
        section = NORVE_TRY(across_round(ctx, meter, stripe, s));
    else
        return std::unexpected(no_closed_form(stripe, s.corner.face, s.surface));
    return completed(ctx, meter, stripe, s, std::move(section), std::move(staying));
}

}  // namespace norve::ops::blend
