// Surfaces made from curves: revolution of a profile about an axis, extrusion along a direction.
#include <cmath>
#include <string>

#include "geom/nurbs/exact.h"
#include "geom/nurbs/surface.h"
#include "platform/number_text.h"

namespace norve::geom::nurbs {

using platform::Vec3;

namespace {

// Both builders report their failures through this, so a refused build names the NURBS surface
// kind and carries its reason.
GeomError refuse_build(std::string reason) {
    return GeomError::Degenerate{GeomKind::surface(SurfaceKind::Nurbs), std::move(reason)};
}

// The debug form of a vector: a list holding the list of its three components.
std::string vector_debug(Vec3 v) {
    return "[[" + platform::debug(v.x) + ", " + platform::debug(v.y) + ", " + platform::debug(v.z) + "]]";
}

}  // namespace

// Splits each profile control point into its foot on the axis and a radial part, then turns the
// radial part by the control points of a rational quadratic ring. The split is a true projection
// only when `axis` has unit length.
std::expected<NurbsSurface, GeomError> NurbsSurface::revolution(const NurbsCurve& profile, Vec3 origin,
                                                                Vec3 axis, double start, double end) {
    auto ring = Ring::over(start, end);
    if (!ring) return std::unexpected(refuse_build(std::move(ring.error())));
    const std::vector<Vec3>& points = profile.control_points();
    const std::size_t nv = points.size();
    std::vector<Vec3> feet(nv), radial(nv);
    // fmax drops a NaN operand, so the first real radius replaces this start value. With no points
    // it stays NaN, which is why `nv == 0` is tested apart from `rho <= 0.0`.
    double rho = NAN;
    for (std::size_t j = 0; j < nv; ++j) {
        feet[j] = origin + (points[j] - origin).dot(axis) * axis;
        radial[j] = points[j] - feet[j];
        rho = std::fmax(rho, radial[j].norm());
    }
    if (nv == 0 || rho <= 0.0) return std::unexpected(refuse_build("the curve lies on the axis: nothing to revolve"));
    // Points within rounding of the axis go onto it, so their rows collapse exactly.
    for (std::size_t j = 0; j < nv; ++j)
        if (radial[j].norm() <= math::kRelativeZero * std::fabs(rho + points[j].norm() + origin.norm()))
            radial[j] = Vec3{0.0, 0.0, 0.0};

    const std::size_t nu = ring->points.size();
    std::vector<Vec3> net;
    std::vector<double> weights;
    net.reserve(nu * nv);
    weights.reserve(nu * nv);
    // The profile index runs fastest, the same order in which a patch's net is read: u row by row,
    // v within the row.
    for (std::size_t k = 0; k < nu; ++k) {
        const double c = ring->points[k].x, s = ring->points[k].y;
        for (std::size_t j = 0; j < nv; ++j) {
            // A ring point (1, 0) gives the profile point back and (0, 1) gives it turned a
            // quarter about the axis.
            net.push_back(feet[j] + c * radial[j] + s * axis.cross(radial[j]));
            weights.push_back(ring->weights[k] * profile.weights()[j]);
        }
    }
    return make({2, profile.degree()}, {std::move(ring->knots), profile.knots()}, std::move(net),
                std::move(weights));
}

std::expected<NurbsSurface, GeomError> NurbsSurface::extrusion(const NurbsCurve& curve, Vec3 direction,
                                                               double start, double end) {
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!direction.is_finite() || !(direction.norm_squared() > 0.0))
        return std::unexpected(
            refuse_build("the extrusion direction " + vector_debug(direction) + " is zero or not finite"));
    if (!(std::isfinite(start) && std::isfinite(end) && start < end))
        return std::unexpected(refuse_build("the extrusion range [" + platform::plain(start) + ", " +
                                      platform::plain(end) + "] is empty or not finite"));
    const std::vector<Vec3>& points = curve.control_points();
    std::vector<Vec3> net;
    std::vector<double> weights;
    net.reserve(2 * points.size());
    weights.reserve(2 * points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Start and end points alternate because v runs fastest: for points P0, P1 the net is P0
        // start, P0 end, P1 start, P1 end.
        net.push_back(points[i] + start * direction);
        net.push_back(points[i] + end * direction);
        weights.push_back(curve.weights()[i]);
        weights.push_back(curve.weights()[i]);
    }
    // With these knots v is the multiple of `direction` itself, which is not normalised: from 0 to
    // 2 along (0, 0, 3) the surface is 6 long.
    return make({curve.degree(), 1}, {curve.knots(), std::vector<double>{start, start, end, end}},
                std::move(net), std::move(weights));
}

}  // namespace norve::geom::nurbs
