// Curve::feet: closed forms for lines and circles, Bezier pieces for ellipses and NURBS curves.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "geom/curve.h"
#include "geom/extrema/piece.h"
#include "geom/extrema/records.h"
#include "geom/extrema/target.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::geom {

using platform::Vec3;

namespace {

CurveProjection projection(const Curve& curve, Vec3 p, double t) {
    const Vec3 foot = curve.point(t);
    return {t, foot, (p - foot).norm()};
}

Feet<CurveProjection> circle_feet(const Curve& curve, const Circle& circle, Vec3 p, double tolerance) {
    const Vec3 local = circle.frame.to_local(p);
    const double rho = std::hypot(local.x, local.y);
    // The distances to the circle's farthest and nearest points. If they agree within the
    // tolerance, the whole circle counts as one distance: with radius 3, a point on the axis at
    // height 4 has both equal to 5 and yields one continuum at parameter 0.
    const double far = std::hypot(circle.radius + rho, local.z);
    const double near = std::hypot(circle.radius - rho, local.z);
    Feet<CurveProjection> feet;
    if (far - near <= tolerance) {
        feet.continua.push_back(projection(curve, p, 0.0));
        return feet;
    }
    const double nearest = math::wrap_angle(std::atan2(local.y, local.x));
    // The farthest point lies half a turn from the nearest. Wrapping can bring its angle below the
    // nearest one's, so the two are ordered by parameter below, not by distance.
    const double farthest = math::wrap_angle(nearest + std::numbers::pi);
    feet.isolated = {projection(curve, p, std::min(nearest, farthest, total_less)),
                     projection(curve, p, std::max(nearest, farthest, total_less))};
    return feet;
}

std::expected<Feet<CurveProjection>, GeomError> piecewise_feet(const Curve& curve, Vec3 p, math::Meter& meter,
                                                               double tolerance) {
    // The pieces are cut with p given as the anchor, and the target is the same point.
    const std::vector<extrema::Piece> pieces = NORVE_TRY(extrema::pieces(curve, p));
    const extrema::Target target{extrema::Target::Point{p}};
    extrema::Collector found;
    for (const extrema::Piece& piece : pieces) {
        NORVE_TRY(meter.tick());
        piece.against(target, found, tolerance);
    }
    Feet<CurveProjection> feet;
    std::vector<CurveProjection> isolated;
    isolated.reserve(found.isolated.size());
    for (const auto& [t, unused] : found.isolated) isolated.push_back(projection(curve, p, t));
    // Sorted by parameter first, so that feet at equal or close parameters reach `dedup` next to
    // each other.
    std::stable_sort(isolated.begin(), isolated.end(),
                     [](const CurveProjection& a, const CurveProjection& b) { return total_less(a.t, b.t); });
    feet.isolated = dedup(std::move(isolated), same_curve_foot(tolerance));

    std::vector<CurveProjection> continua;
    continua.reserve(found.continua.size());
    for (const auto& [t, unused] : found.continua) continua.push_back(projection(curve, p, t));
    // Continua are ordered by distance and then by parameter, so the nearest one comes first into
    // `thin_continua`.
    std::stable_sort(continua.begin(), continua.end(), [](const CurveProjection& a, const CurveProjection& b) {
        return total_less_by(a.distance, b.distance, a.t, b.t);
    });
    feet.continua = thin_continua(std::move(continua), tolerance);
    return feet;
}

}  // namespace

// Picks the method by the curve's kind. The tolerance is checked before the choice, so a bad one
// is refused even for a line, whose single foot does not use it. The meter is ticked in the
// piecewise search alone; the closed forms cannot be stopped.
std::expected<Feet<CurveProjection>, GeomError> Curve::feet(Vec3 p, math::Meter& meter,
                                                            const math::Tolerance& tolerance) const {
    NORVE_TRY(check_tolerance(tolerance));
    if (const auto* line = std::get_if<Line>(this)) {
        Feet<CurveProjection> feet;
        feet.isolated.push_back(projection(*this, p, line->parameter(p)));
        return feet;
    }
    if (const auto* circle = geom::get_if<Circle>(this)) return circle_feet(*this, *circle, p, tolerance.linear);
    return piecewise_feet(*this, p, meter, tolerance.linear);
}

}  // namespace norve::geom
