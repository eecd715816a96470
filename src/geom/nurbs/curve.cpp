/*
 * Builds the space curve and the parameter-plane curve by passing the arguments to the spline they
 * hold and wrapping the result as a new curve. A refusal keeps the spline's own sentence and gains
 * the curve kind, which tells a caller whether a space curve or a pcurve was refused. The mapping
 * methods return new curves and leave the one they are called on as it was.
 */
#include "geom/nurbs/curve.h"

#include <algorithm>

namespace norve::geom::nurbs {

using platform::Vec2;
using platform::Vec3;

namespace {

const GeomKind kCurveKind = GeomKind::curve(CurveKind::Nurbs);
const GeomKind kPcurveKind = GeomKind::pcurve(Curve2Kind::Nurbs);

// Compares knots exactly, without a tolerance, so ends that differ in the last bit count as
// unclamped. With p = 2, {0,0,0,1,2,2,2} passes and {0,0,1,2,2,2} does not. The list must hold at
// least p + 1 knots, or the iterators leave it.
bool knots_clamped_at_ends(std::size_t degree, const std::vector<double>& k) {
    const auto p = static_cast<std::ptrdiff_t>(degree);
    return std::all_of(k.begin(), k.begin() + p + 1, [&](double v) { return v == k.front(); }) &&
           std::all_of(k.end() - p - 1, k.end(), [&](double v) { return v == k.back(); });
}

}  // namespace

std::expected<NurbsCurve, GeomError> NurbsCurve::make(std::size_t degree, std::vector<double> knots,
                                                      std::vector<Vec3> control_points,
                                                      std::vector<double> weights) {
    auto spline = Spline<3>::make(degree, std::move(knots), std::move(control_points), std::move(weights));
    if (!spline) return std::unexpected(GeomError::Degenerate{kCurveKind, std::move(spline).error()});
    return NurbsCurve(std::move(*spline));
}

bool NurbsCurve::clamped() const { return knots_clamped_at_ends(degree(), knots()); }

std::expected<NurbsCurve, GeomError> NurbsCurve::segment(double a, double b) const {
    auto part = spline_->segment(a, b);
    if (!part) return std::unexpected(GeomError::Degenerate{kCurveKind, std::move(part).error()});
    return NurbsCurve(std::move(*part));
}

// Mapping the control points moves the whole curve, because each curve point is a weighted average
// of them and an isometry preserves such averages.
NurbsCurve NurbsCurve::transformed(const math::Isometry& motion) const {
    return NurbsCurve(spline_->with_points_mapped([&](Vec3 p) { return motion.apply(p); }));
}

NurbsCurve NurbsCurve::mirrored(const math::Reflection& mirror) const {
    return NurbsCurve(spline_->with_points_mapped([&](Vec3 p) { return mirror.apply(p); }));
}

std::expected<NurbsCurve2, GeomError> NurbsCurve2::make(std::size_t degree, std::vector<double> knots,
                                                        std::vector<Vec2> control_points,
                                                        std::vector<double> weights) {
    auto spline = Spline<2>::make(degree, std::move(knots), std::move(control_points), std::move(weights));
    if (!spline) return std::unexpected(GeomError::Degenerate{kPcurveKind, std::move(spline).error()});
    return NurbsCurve2(std::move(*spline));
}

bool NurbsCurve2::clamped() const { return knots_clamped_at_ends(degree(), knots()); }

NurbsCurve2 NurbsCurve2::translated(Vec2 offset) const {
    return NurbsCurve2(spline_->with_points_mapped([&](Vec2 p) { return p + offset; }));
}

// Turns u around without touching the curve's parameter: a point at u = 0 lands on 2π, while t
// still runs the same way.
NurbsCurve2 NurbsCurve2::reflected() const {
    constexpr double kTwoPi = 6.283185307179586;
    return NurbsCurve2(spline_->with_points_mapped([](Vec2 p) { return Vec2{kTwoPi - p.x, p.y}; }));
}

}  // namespace norve::geom::nurbs
