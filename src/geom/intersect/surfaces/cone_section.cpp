/*
 * Cuts a cone with a plane that is not square to its axis. `plane_cone` compares the half angle
 * alpha with the angle beta between axis and plane, and the apex's distance h from the plane with
 * `linear`; these comparisons choose the shape. Lines, the apex and ellipses are returned whole,
 * while `parabola` and `hyperbola` replace the box by a ball and cut the curve where it can no
 * longer touch that ball. The shapes share one basis in the plane, `along` and `across`.
 */
#include "geom/intersect/surfaces/cone_section.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geom/curve.h"
#include "platform/try.h"

namespace norve::geom::intersect {

namespace {

using platform::Vec3;

GeomError cone_degenerate(const char* reason) {
    return GeomError::Degenerate{GeomKind::surface(SurfaceKind::Cone), reason};
}

// The box's centre and the radius of the ball around it.
struct Ball {
    Vec3 centre;
    double radius = 0.0;
};

Ball ball_of(const math::Aabb& box) { return {0.5 * (box.min + box.max), 0.5 * (box.max - box.min).norm()}; }

// Where the plane meets the cone off the apex, in the plane's own directions: `along` the axis
// projected into the plane, `across` perpendicular to it.
struct SectionConic {
    Vec3 foot, along, across;
    // d is the cosine between axis and normal, h the apex's signed distance from the plane.
    // `parabola` divides by both, so neither may be zero.
    double d = 0.0, h = 0.0, alpha = 0.0;
};

std::expected<SurfaceIntersection, GeomError> parabola(const SectionConic& k, const math::Aabb& bounds) {
    const double sa = std::sin(k.alpha), ca = std::cos(k.alpha);
    // With beta equal to alpha the squared `along` term drops out of the cone's equation, which
    // leaves p1 - p2·t². At 45° with h = 1 and d = sin 45° this gives p1 = 0 and p2 = 0.5.
    const double p1 = (sa * sa - ca * ca) * k.h / (2.0 * k.d * ca);
    const double p2 = ca / (2.0 * k.d * k.h);
    const auto at = [&](double t) { return k.foot + (p1 - p2 * t * t) * k.along + t * k.across; };
    const Ball ball = ball_of(bounds);
    // The `across` coordinate is t itself, so a point with |t| > reach is farther from the vertex
    // than any point of the ball.
    const double reach = ball.radius + (k.foot + p1 * k.along - ball.centre).norm();
    if (!std::isfinite(reach)) return std::unexpected(cone_degenerate("the box of interest is not finite"));
    // The middle control point is where the end tangents meet. With p1 = 0, p2 = 0.5 and reach 2
    // the ends lie at -2 along and the middle at +2, so the curve passes through 0 at t = 0.
    auto curve = NORVE_TRY(nurbs::NurbsCurve::make(2, {-reach, -reach, -reach, reach, reach, reach},
                                                   {at(-reach), k.foot + (p1 + p2 * reach * reach) * k.along, at(reach)},
                                                   {1.0, 1.0, 1.0}));
    return SurfaceIntersection::curves_of(MeetKind::Crossing, {Curve(std::move(curve))});
}

// One branch c + σ·A·cosh u·along + B·sinh u·across over [−U, U] as `pieces` exact rational
// quadratic spans whose knots are the values of u at their ends.
std::expected<Curve, GeomError> hyperbola_branch(Vec3 centre, Vec3 along, Vec3 across, double a, double b,
                                                 double sigma, double range, std::size_t pieces) {
    const auto at = [&](double u) { return centre + sigma * a * std::cosh(u) * along + b * std::sinh(u) * across; };
    const double width = 2.0 * range / static_cast<double>(pieces);
    // The cosh of half a span. Dividing the middle control point by it puts that point where the
    // span's end tangents meet, which together with the weights 1, cosh, 1 makes the span exact.
    const double weight = std::cosh(range / static_cast<double>(pieces));
    std::vector<double> knots{-range, -range, -range};
    std::vector<Vec3> points{at(-range)};
    std::vector<double> weights{1.0};
    knots.reserve(2 * pieces + 4);
    points.reserve(2 * pieces + 1);
    weights.reserve(2 * pieces + 1);
    for (std::size_t k = 0; k < pieces; ++k) {
        const double from = static_cast<double>(k) * width - range;
        // The last span ends at range itself, because a rounded from + width could disagree with
        // the closing knots.
        const double to = k + 1 == pieces ? range : from + width;
        const double mid = 0.5 * (from + to);
        points.push_back(centre + (sigma * a * std::cosh(mid) * along + b * std::sinh(mid) * across) / weight);
        points.push_back(at(to));
        weights.push_back(weight);
        weights.push_back(1.0);
        // Inner knots are doubled: 2·pieces + 1 points of degree 2 need 2·pieces + 4 knots.
        if (k + 1 < pieces) knots.insert(knots.end(), {to, to});
    }
    knots.insert(knots.end(), {range, range, range});
    return Curve(NORVE_TRY(nurbs::NurbsCurve::make(2, std::move(knots), std::move(points), std::move(weights))));
}

std::expected<SurfaceIntersection, GeomError> hyperbola(Vec3 centre, Vec3 along, Vec3 across, double a, double b,
                                                        const math::Aabb& bounds) {
    const Ball ball = ball_of(bounds);
    const double reach = ball.radius + (centre - ball.centre).norm();
    if (!std::isfinite(reach)) return std::unexpected(cone_degenerate("the box of interest is not finite"));
    // The vertices are the branches' nearest points to the centre, at distance a, so a shorter
    // reach leaves both outside the ball.
    if (reach / a < 1.0) return SurfaceIntersection::Empty{};
    const double range = std::acosh(reach / a);
    // A finite box can still hold unboundedly many pieces when the branches' vertex distance is
    // vanishingly small against it; the piece count must come from a finite range.
    if (!std::isfinite(range))
        return std::unexpected(cone_degenerate("the hyperbola's range over the box of interest is not finite"));
    // A span covers at most 2 units of u, which holds the weight to cosh 1, about 1.54. For reach
    // 10 and a = 1 the range is about 2.99 and gives 3 pieces.
    const std::size_t pieces = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(range)), 1);
    std::vector<Curve> curves;
    curves.reserve(2);
    for (double sigma : {1.0, -1.0})
        curves.push_back(NORVE_TRY(hyperbola_branch(centre, along, across, a, b, sigma, range, pieces)));
    return SurfaceIntersection::curves_of(MeetKind::Crossing, std::move(curves));
}

}  // namespace

std::expected<SurfaceIntersection, GeomError> plane_cone(const math::Frame& plane, const math::Frame& cone,
                                                         const math::Aabb& bounds, double radius,
                                                         double half_angle, double linear, double angular) {
    const Vec3 n = plane.z(), w = cone.z();
    const double d = w.dot(n);
    const Vec3 q = w - d * n;
    if (!(q.norm_squared() > 0.0)) return std::unexpected(cone_degenerate("a plane perpendicular to the axis"));
    const double alpha = half_angle;
    const Vec3 apex = cone.origin() - radius * (std::cos(alpha) / std::sin(alpha)) * w;
    const Vec3 along = q / q.norm();
    const Vec3 across = n.cross(along);
    const double beta = std::atan2(std::abs(d), q.norm());
    const double h = (apex - plane.origin()).dot(n);
    // Cone or plane data that is not finite: no frame can hold the section (and the box is not
    // to blame for the unbounded forms).
    if (!apex.is_finite() || !std::isfinite(h) || !std::isfinite(alpha) || !std::isfinite(beta))
        return std::unexpected(cone_degenerate("non-finite frame"));

    if (std::abs(h) <= linear) {
        if (std::abs(alpha - beta) <= angular)
            return SurfaceIntersection::Curves{{MeetCurve{Line{apex, along / along.norm()}, MeetKind::Tangent}}, {}};
        if (alpha < beta) return SurfaceIntersection::Curves{{}, {MeetPoint{apex, MeetKind::Crossing}}};
        // Equals the root of sin²(alpha) - sin²(beta). For alpha = 45° and beta = 30° it is 0.5,
        // so the generators run along 0.707·along ± 0.5·across.
        const double k = std::sqrt(std::sin(alpha - beta) * std::sin(alpha + beta));
        const Vec3 first = std::cos(alpha) * along - k * across, second = std::cos(alpha) * along + k * across;
        return SurfaceIntersection::curves_of(
            MeetKind::Crossing, {Line{apex, first / first.norm()}, Line{apex, second / second.norm()}});
    }

    const Vec3 foot = apex - h * n;
    // Has to come before s, which vanishes at alpha = beta and divides the centre and both
    // semi-axes.
    if (std::abs(alpha - beta) <= angular) return parabola({foot, along, across, d, h, alpha}, bounds);
    const double s = std::sin(alpha - beta) * std::sin(alpha + beta);
    const Vec3 centre = foot + (q.norm() * d * h / s) * along;
    // s is negative when the plane is steeper to the axis than the generators, which closes the
    // curve to an ellipse with a ≥ b. For alpha = 45°, beta = 0 and h = 1, s is 0.5 and a = b = 1,
    // a hyperbola centred on the foot.
    const double a = std::abs(std::sin(alpha) * std::cos(alpha) * h / s);
    const double b = std::abs(h * std::sin(alpha)) / std::sqrt(std::abs(s));
    if (s < 0.0) {
        const auto frame = math::Frame::make(centre, n, along);
        if (!frame) return std::unexpected(cone_degenerate("non-finite frame"));
        return SurfaceIntersection::curves_of(MeetKind::Crossing, {Ellipse{*frame, a, b}});
    }
    return hyperbola(centre, along, across, a, b, bounds);
}

}  // namespace norve::geom::intersect
