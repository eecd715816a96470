// ops/boolean/pave/pcurves/pcurves.cpp: the parameter-space curves of section edges, placed on the copy
// of the (u, v) plane where their face lives and with their ends pinned onto their vertices.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/pcurve/fitted.h"
#include "geom/pcurve/pcurve.h"
#include "math/precision.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/pcurves/pcurves.h"
#include "ops/geometry_error.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

// The whole multiple of `period` nearest to `to - from`; 0 without a period.
double period_shift(std::optional<double> period, double from, double to) {
    if (!period) return 0.0;
    return std::round((to - from) / *period) * *period;
}

platform::Vec2 moved_toward(const geom::SurfacePeriod& period, platform::Vec2 uv, platform::Vec2 toward) {
    return {uv.x + period_shift(period.u, uv.x, toward.x), uv.y + period_shift(period.v, uv.y, toward.y)};
}

bool within_band(double q, double lo, double hi, double band) { return lo - band <= q && q <= hi + band; }

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// How far the curve was found off the surface when its pcurve failed for that reason alone: the
// check's distance, or what a fit could not get below.
std::optional<double> found_off(const geom::GeomError& error) {
    if (const auto* off = std::get_if<geom::GeomError::NotOnSurface>(&error.value)) return off->distance;
    if (const auto* fit = std::get_if<geom::GeomError::Fit>(&error.value))
        if (const auto* diverged = std::get_if<geom::nurbs::FitError::Diverged>(&fit->error.value))
            return diverged->deviation;
    return std::nullopt;
}

// One periodic direction of a face's (u, v) box: u or v, and its ends.
struct Direction {
    bool u = true;
    double lo = 0.0, hi = 0.0;
    double of(platform::Vec2 q) const { return u ? q.x : q.y; }
    double of(const check::ParamWidths& b) const { return u ? b.u : b.v; }
    bool holds(platform::Vec2 q, const check::ParamWidths& b) const { return within_band(of(q), lo, hi, of(b)); }
};

}  // namespace

EndPoint Fitter::end_point(std::size_t vertex) const {
    const VertexBuild& v = vertices.at(vertex);
    return {v.centre_point(*operands.model), v.tolerance(*operands.model)};
}

double Fitter::residual(const geom::Curve2& pcurve, const geom::Surface& surface, const geom::Curve& curve,
                        double t0, double t1) const {
    double worst = 0.0;
    for (const double t : operands.sample_params(t0, t1)) {
        const platform::Vec2 uv = pcurve.point(t);
        const platform::Vec3 s = surface.point(uv.x, uv.y), c = curve.point(t);
        const double term = (s - c).norm() + math::kRelativeZero * std::fmax(s.norm(), c.norm());
        worst = platform::larger(worst, term);
    }
    return worst;
}

std::expected<Fitted, OpError> Fitter::pcurve_of(const FaceInfo& face, topo::FaceId other, const geom::Curve& curve,
                                                 double t0, double t1, double tolerance, std::span<const EndPoint> ends,
                                                 platform::Vec2 reference) const {
    const geom::Surface& surface = *face.surface;
    const double angular = operands.precision.angular_tolerance;
    auto made = geom::pcurve_on(curve, t0, t1, surface, {tolerance, angular}, meter);
    // Surfaces that come within the tolerance of each other without meeting are traced as
    // touching there, so their section runs up to about that far off one of them: more than the
    // pcurve's check or its fit (to half the tolerance) allow. Its pcurve on that face is fitted
    // again at a tolerance that holds the distance; the residual then raises the edge's tolerance.
    if (!made)
        if (const std::optional<double> off = found_off(made.error()); off && *off <= 2.0 * tolerance) {
            auto again = geom::pcurve_on(curve, t0, t1, surface, {tolerance + 2.0 * *off, angular}, meter);
            // A stop inside the second fit is the call's outcome; any other failure of it, the first's.
            if (again || std::holds_alternative<geom::GeomError::Interrupted>(again.error().value))
                made = std::move(again);
        }
    if (!made) return std::unexpected(geometry_error(std::move(made).error(), forward(face.face), forward(other)));
    const geom::SurfacePeriod period = surface.period();
    const platform::Vec2 middle = made->point(t1 * 0.5 + t0 * 0.5);
    geom::Curve2 pcurve = made->translated(
        {period_shift(period.u, middle.x, reference.x), period_shift(period.v, middle.y, reference.y)});

    std::vector<Direction> periodic;
    if (period.u) periodic.push_back({true, face.uv_min.x, face.uv_max.x});
    if (period.v) periodic.push_back({false, face.uv_min.y, face.uv_max.y});
    const std::vector<double> params = periodic.empty() ? std::vector<double>{} : operands.sample_params(t0, t1);
    const auto at_end = [&](platform::Vec2 q, const Direction& d) {
        const platform::Vec3 point = surface.point(q.x, q.y);
        for (const EndPoint& end : ends) {
            if (!((point - end.point).norm() <= end.tolerance)) continue;
            const bool singular = std::any_of(face.singular.begin(), face.singular.end(), [&](const Singular& s) {
                return (s.point - end.point).norm() <= end.tolerance;
            });
            if (singular || d.holds(q, check::bands(surface, q, end.tolerance))) return true;
        }
        return false;
    };
    for (const Direction& d : periodic)
        for (const double t : params) {
            const platform::Vec2 q = pcurve.point(t);
            if (d.holds(q, check::bands(surface, q, tolerance))) continue;
            if (!at_end(q, d)) return std::unexpected(OpError(Fault{Fault::SeamWithoutPave{face.face, other}}));
        }
    const double r = residual(pcurve, surface, curve, t0, t1);
    return Fitted{std::move(pcurve), r};
}

std::optional<platform::Vec2> Fitter::vertex_uv(std::size_t operand, const FaceInfo& face, std::size_t vertex,
                                                platform::Vec2 near) const {
    const VertexBuild& v = vertices.at(vertex);
    for (const Singular& s : face.singular)
        if (holds(v.vertices, s.vertex)) return std::nullopt;
    std::vector<platform::Vec2> candidates;
    for (const BoundaryUse& use : face.boundary) {
        if (const auto listed = paves.find(use.edge); listed != paves.end())
            for (const Pave& p : listed->second)
                if (p.vertex == vertex) candidates.push_back(use.pcurve.point(p.t));
        if (const EdgeInfo* edge = operands.edge_record(operand, use.edge)) {
            if (holds(v.vertices, edge->start.vertex)) candidates.push_back(use.pcurve.point(edge->range.lo));
            if (holds(v.vertices, edge->end.vertex)) candidates.push_back(use.pcurve.point(edge->range.hi));
        }
    }
    if (candidates.empty()) {
        const auto foot = face.surface->project(v.centre_point(*operands.model));
        if (!foot) return std::nullopt;
        candidates.push_back(foot->uv);
    }
    const geom::SurfacePeriod period = face.surface->period();
    std::optional<platform::Vec2> best;
    double nearest = 0.0;
    for (const platform::Vec2 c : candidates) {
        const platform::Vec2 moved = moved_toward(period, c, near);
        const double d = (moved - near).norm();
        if (std::isnan(d)) continue;
        if (!best || d < nearest) {
            best = moved;
            nearest = d;
        }
    }
    return best;
}

std::expected<std::optional<platform::Vec2>, OpError> Fitter::singular_arrival(const FaceInfo& face,
                                                                               std::size_t vertex,
                                                                               platform::Vec2 end) const {
    const VertexBuild& v = vertices.at(vertex);
    const auto at = std::find_if(face.singular.begin(), face.singular.end(),
                                 [&v](const Singular& s) { return holds(v.vertices, s.vertex); });
    if (at == face.singular.end()) return std::nullopt;
    const geom::SurfacePeriod period = face.surface->period();
    const auto ordered = [](double lo, double hi) { return lo <= hi; };
    if ((period.u && !ordered(face.uv_min.x, face.uv_max.x)) || (period.v && !ordered(face.uv_min.y, face.uv_max.y)))
        return std::unexpected(OpError::not_found("an ordered (u, v) box of a face at an apex or pole"));
    const platform::Vec2 clamped{period.u ? std::clamp(end.x, face.uv_min.x, face.uv_max.x) : end.x,
                                 period.v ? std::clamp(end.y, face.uv_min.y, face.uv_max.y) : end.y};
    if (same(clamped.x, end.x) && same(clamped.y, end.y)) return std::nullopt;
    return clamped;
}

namespace {

// The pinned pcurve with the leg of its control polygon next to each moved end turned back onto
// the direction the pcurve had there, its length kept. Moving an end's control point alone turns
// the tangent at that end by about the move over the leg: a move of a tolerance turns it far past
// the angular tolerance that orders the curves leaving a node, so a section tangent there to a
// boundary edge (a cylinder's wall touching the edge within the tolerance) would leave the node
// across the edge, outside the face. A polygon of fewer than four points, whose legs at the two
// ends share a point, is left as pinned.
geom::Curve2 with_end_tangents(geom::Curve2 pinned, const geom::Curve2& before, double t0, double t1,
                               const std::optional<platform::Vec2> (&targets)[2]) {
    const auto* nurbs = std::get_if<geom::nurbs::NurbsCurve2>(&pinned);
    if (!nurbs || nurbs->degree() < 2 || nurbs->control_points().size() < 4) return pinned;
    std::vector<platform::Vec2> points = nurbs->control_points();
    const std::size_t n = points.size();
    bool turned = false;
    for (std::size_t k = 0; k < 2; ++k) {
        if (!targets[k]) continue;
        const std::size_t end = k == 0 ? 0 : n - 1, next = k == 0 ? 1 : n - 2;
        const platform::Vec2 d1 = before.eval(k == 0 ? t0 : t1).d1;
        const platform::Vec2 inward = k == 0 ? d1 : -d1;
        const double length = inward.norm(), leg = (points[next] - points[end]).norm();
        if (!(length > 0.0) || !std::isfinite(length) || !(leg > 0.0) || !std::isfinite(leg)) continue;
        points[next] = points[end] + (leg / length) * inward;
        turned = true;
    }
    if (!turned) return pinned;
    auto made = geom::nurbs::NurbsCurve2::make(nurbs->degree(), nurbs->knots(), std::move(points), nurbs->weights());
    if (!made) return pinned;
    return geom::Curve2(std::move(*made));
}

}  // namespace

std::expected<Fitted, OpError> Fitter::ended(std::size_t operand, const FaceInfo& face, topo::FaceId other,
                                             const geom::Curve& curve, double t0, double t1, double tolerance,
                                             std::array<std::size_t, 2> ends, Fitted fitted) const {
    const double at[] = {t0, t1};
    // The target of each end that must move; an end within half a band of its target stays.
    std::optional<platform::Vec2> targets[2];
    for (std::size_t k = 0; k < 2; ++k) {
        const platform::Vec2 p = fitted.pcurve.point(at[k]);
        std::optional<platform::Vec2> q = vertex_uv(operand, face, ends[k], p);
        if (!q) q = NORVE_TRY(singular_arrival(face, ends[k], p));
        if (!q) continue;
        const check::ParamWidths b = check::bands(*face.surface, *q, operands.precision.parametric_tolerance);
        if (std::fabs(q->x - p.x) > 0.5 * b.u || std::fabs(q->y - p.y) > 0.5 * b.v) targets[k] = q;
    }
    if (!targets[0] && !targets[1]) return fitted;
    auto pinned = geom::pcurve_ending_on(fitted.pcurve, targets[0], targets[1], *face.surface, meter, t0, t1, tolerance);
    if (!pinned) return std::unexpected(geometry_error(std::move(pinned).error(), forward(face.face), forward(other)));
    geom::Curve2 kept = with_end_tangents(std::move(*pinned), fitted.pcurve, t0, t1, targets);
    const double r = residual(kept, *face.surface, curve, t0, t1);
    return Fitted{std::move(kept), r};
}

}  // namespace norve::ops::boolean::pave
