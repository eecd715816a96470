// pcurve_on: the checks, the on-surface measure and the dispatch to the builders; the shared
// helpers; the plane's builders.
#include "geom/pcurve/pcurve.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "geom/nurbs/fit.h"
#include "geom/region/chord_memo.h"
#include "geom/pcurve/fitted.h"
#include "geom/projection.h"
#include "math/periodic.h"
#include "platform/boxed.h"
#include "platform/number_text.h"
#include "platform/overload.h"
#include "platform/try.h"

namespace norve::geom {

using platform::Vec2;
using platform::Vec3;

namespace {

using math::kHalfPi;
// A power of two, so j / 256 and 1 - j / 256 are exact in a double and the two end samples fall
// exactly on t0 and t1.
constexpr std::size_t kCheckIntervals = 256;

// Zero, negative, infinite and NaN tolerances are all refused, since the later comparisons against
// them would otherwise reject or accept everything.
bool usable(const math::Tolerance& t) {
    return std::isfinite(t.linear) && t.linear > 0.0 && std::isfinite(t.angular) && t.angular > 0.0;
}

Vec2 first_two(Vec3 v) { return {v.x, v.y}; }

// How far the curve point P lies from the surface, by the kind's own measure.
std::expected<double, GeomError> off_surface(const Surface& surface, Vec3 p) {
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane& s) -> std::expected<double, GeomError> { return std::fabs(s.frame.to_local(p).z); },
            [&](const Cylinder& s) -> std::expected<double, GeomError> {
                // Local z runs along the axis, so only x and y count and the cylinder has no end
                // caps. With radius 2, the local point (3, 4, 7) is |5 - 2| = 3 away.
                const Vec3 q = s.frame.to_local(p);
                return std::fabs(std::hypot(q.x, q.y) - s.radius);
            },
            [&](const EllipticCylinder& s) -> std::expected<double, GeomError> {
                const Vec3 q = s.frame.to_local(p);
                // The last argument is the size of the coordinates subtracted to get q. It can be
                // far larger than q itself when the part lies far from the origin.
                return ellipse_distance(s.major_radius, s.minor_radius, q.x, q.y,
                                        p.norm() + s.frame.origin().norm());
            },
            [&](const Cone& s) -> std::expected<double, GeomError> {
                const Vec3 q = s.frame.to_local(p);
                const double rho = std::hypot(q.x, q.y);
                // In the half-plane (rho, z) the cone is the line through (radius, 0) with
                // direction (sh, ch), and its mirror image across the axis stands for the part
                // beyond the apex. Both measures are perpendicular distances, not radial ones.
                const double sh = std::sin(s.half_angle), ch = std::cos(s.half_angle);
                // The nearer of the two generating lines of the double cone.
                const double first = std::fabs((rho - s.radius) * ch - q.z * sh);
                // With radius 1 and a half angle of 45°, the point rho = 2, z = -3 lies beyond the
                // apex at z = -1. The first line is about 2.83 away, while here -3·0.707 + 3·0.707
                // gives 0.
                const double second = std::fabs(q.z * sh + (rho + s.radius) * ch);
                // If just one of the two distances is NaN the other is returned, so NaN comes out
                // only when both are.
                return first > second || std::isnan(first) ? second : first;
            },
            [&](const Sphere& s) -> std::expected<double, GeomError> {
                return std::fabs((p - s.frame.origin()).norm() - s.radius);
            },
            [&](const Torus& s) -> std::expected<double, GeomError> {
                const Vec3 q = s.frame.to_local(p);
                // The inner hypot gives the distance from the axis, the outer one the distance
                // from the tube's centre circle. With radii 5 and 1, the point (8, 0, 4) is
                // hypot(3, 4) = 5 from that circle and so 4 from the torus.
                return std::fabs(std::hypot(std::hypot(q.x, q.y) - s.major_radius, q.z) - s.minor_radius);
            },
            [&](const nurbs::NurbsSurface& s) -> std::expected<double, GeomError> {
                const auto foot = s.project(p);
                if (!foot) return std::unexpected(foot.error());
                return foot->distance;
            },
        },
        static_cast<const Surface::variant&>(surface));
}

std::expected<void, GeomError> check_on_surface(const Curve& curve, double t0, double t1, const Surface& surface,
                                                double linear) {
    // A circle's points from the cosines and sines of the thread's chord memo when one is open,
    // wherever the check's parameter has the bits of a forward piece's sample over t0..t1 (it
    // does: the same products summed), so that the section circles of one range in a boolean,
    // each checked on both its faces, share one table.
    const Circle* circle = get_if<Circle>(&curve);
    region::ChordMemo* const memo = region::ChordMemo::current();
    const region::Piece range{nullptr, t0, t1, false};
    constexpr auto count = static_cast<std::uint32_t>(kCheckIntervals);
    std::span<const region::CosSin> table;
    // The table stays empty for other curves or without an open memo, so a non-empty table also
    // implies that `circle` is not null. It is indexed up to j = 256 and needs an entry for both
    // ends.
    if (circle != nullptr && memo != nullptr) table = memo->table(range, count);
    // On a NURBS surface a sample is first followed from its neighbour's foot: a surface point
    // within the tolerance settles it (the surface is at least that near), and only a sample that
    // Newton leaves farther away is searched for over the whole surface.
    const auto* nurbs = get_if<nurbs::NurbsSurface>(&surface);
    std::optional<Vec2> near;
    for (std::size_t j = 0; j <= kCheckIntervals; ++j) {
        const double f = double(j) / double(kCheckIntervals);
        // The blend of the two ends gives t0 at j = 0 and t1 at j = 256 without rounding.
        // Rewriting it, say as t0 + f·(t1 - t0), could change the last bits and lose the match
        // with the table.
        const double t = t0 * (1.0 - f) + t1 * f;
        // Bits are compared, not values, so an entry is used only for exactly this parameter. On a
        // mismatch the point is evaluated from the curve and the outcome is merely slower.
        const bool tabled = !table.empty() && std::bit_cast<std::uint64_t>(range.sample_parameter(j, count)) ==
                                                  std::bit_cast<std::uint64_t>(t);
        const Vec3 at = tabled ? circle->point_from(table[j].cs, table[j].sn) : curve.point(t);
        if (nurbs != nullptr && near) {
            // The first sample has no neighbour and goes straight to the full search. A NaN
            // distance fails the test below and also falls through to it.
            const SurfaceProjection foot = nurbs->project_from(at, *near);
            if (foot.distance <= linear) {
                near = foot.uv;
                continue;
            }
        }
        if (nurbs != nullptr) {
            const auto foot = nurbs->project(at);
            if (!foot) return std::unexpected(foot.error());
            near = foot->uv;
            // Written as a negation so that a NaN distance counts as off the surface. By then
            // `near` already holds the new foot, which seeds the next sample.
            if (!(foot->distance <= linear))
                return std::unexpected(
                    GeomError::NotOnSurface{curve.geom_kind(), t, std::fabs(foot->distance), surface.geom_kind()});
            continue;
        }
        const auto measure = off_surface(surface, at);
        if (!measure) return std::unexpected(measure.error());
        if (std::isnan(*measure) || *measure > linear)
            return std::unexpected(
                GeomError::NotOnSurface{curve.geom_kind(), t, std::fabs(*measure), surface.geom_kind()});
    }
    return {};
}

}  // namespace

PcurveResult pcurve_on(const Curve& curve, double t0, double t1, const Surface& surface,
                       const math::Tolerance& tolerance, math::Meter& meter) {
    if (!usable(tolerance)) return std::unexpected(GeomError::InvalidTolerance{tolerance});
    // The negated test refuses empty and reversed ranges, such as [2, 2] or [3, 1], as well as
    // NaN.
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 - t0 > 0.0))
        return std::unexpected(GeomError::Degenerate{
            curve.geom_kind(), "a pcurve needs a bounded range of positive length, not [" +
                                   platform::plain(t0) + ", " + platform::plain(t1) + "]"});
    NORVE_TRY(check_on_surface(curve, t0, t1, surface, tolerance.linear));
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane& s) -> PcurveResult {
                // The tilt is the angle between the curve's own plane, or the line, and the
                // surface. A short piece can pass the distance check while clearly tilted: a
                // length of 0.001 at 0.1 rad rises only about 0.0001. An NURBS curve reports 0
                // because projecting its control points is exact at any tilt.
                const Vec3 n = s.frame.z();
                const double tilt = std::visit(
                    platform::Overload{
                        [&](const Line& l) { return kHalfPi - line_angle(l.direction, n); },
                        [&](const Circle& c) { return line_angle(c.frame.z(), n); },
                        [&](const Ellipse& e) { return line_angle(e.frame.z(), n); },
                        [](const nurbs::NurbsCurve&) { return 0.0; },
                    },
                    static_cast<const Curve::variant&>(curve));
                // Above the angular tolerance the exact forms no longer hold: a tilted circle
                // projects to an ellipse, and a tilted line advances in the plane by only the
                // cosine of the tilt per unit of parameter.
                if (tilt > tolerance.angular) return projected_in_plane(curve, t0, t1, s, tolerance.linear, meter);
                return in_plane_curve(curve, s);
            },
            [&](const Cylinder& s) { return on_cylinder(curve, t0, t1, s, tolerance, meter); },
            [&](const EllipticCylinder& s) { return on_elliptic_cylinder(curve, t0, t1, s, tolerance, meter); },
            [&](const Cone& s) { return on_cone(curve, t0, t1, s, tolerance, meter); },
            [&](const Sphere& s) { return on_sphere(curve, t0, t1, s, tolerance, meter); },
            [&](const Torus& s) { return on_torus(curve, t0, t1, s, tolerance, meter); },
            [&](const nurbs::NurbsSurface&) { return fitted_on(curve, surface, meter, t0, t1, tolerance.linear); },
        },
        static_cast<const Surface::variant&>(surface));
}

PcurveResult in_plane_curve(const Curve& curve, const Plane& plane) {
    const math::Frame& f = plane.frame;
    return std::visit(
        platform::Overload{
            [&](const Line& l) -> PcurveResult {
                const Vec3 d = f.vec_to_local(l.direction);
                const Vec2 d2{d.x, d.y};
                // The test guards the division by the norm below, and being negated it catches NaN
                // too.
                if (!(d.x * d.x + d.y * d.y > 0.0))
                    return std::unexpected(
                        GeomError::Degenerate{curve.geom_kind(), "the line is perpendicular to the plane"});
                return Line2{first_two(f.to_local(l.origin)), d2 / d2.norm()};
            },
            [&](const Circle& c) -> PcurveResult {
                const math::Frame2 frame = NORVE_TRY(conic_frame(f, c.frame, CurveKind::Circle));
                return Circle2{frame, c.radius};
            },
            [&](const Ellipse& e) -> PcurveResult {
                const math::Frame2 frame = NORVE_TRY(conic_frame(f, e.frame, CurveKind::Ellipse));
                return Ellipse2{frame, e.major_radius, e.minor_radius};
            },
            [&](const nurbs::NurbsCurve& n) { return nurbs_in_plane(f, n); },
        },
        static_cast<const Curve::variant&>(curve));
}

PcurveResult projected_in_plane(const Curve& curve, double t0, double t1, const Plane& plane, double tolerance,
                                math::Meter& meter) {
    const math::Frame& f = plane.frame;
    auto source = [&](double t) { return first_two(f.to_local(curve.point(t))); };
    // The deviation is taken from the projected point, not the space point, so the curve's height
    // over the plane uses up none of the fit's tolerance. Plane coordinates are lengths, which
    // lets the linear tolerance apply to (u, v) directly.
    auto deviation = [&](double t, Vec2 uv) { return (uv - source(t)).norm(); };
    auto spline = nurbs::fit_curve2(source, kPcurveDegree, deviation, meter, t0, t1, tolerance);
    if (!spline) return std::unexpected(fit_failure(std::move(spline).error()));
    return nurbs::NurbsCurve2(std::move(*spline));
}

PcurveResult nurbs_in_plane(const math::Frame& plane, const nurbs::NurbsCurve& curve) {
    std::vector<Vec2> points;
    points.reserve(curve.control_points().size());
    // Moving to the frame and dropping z is an affine map, and NURBS curves commute with those, so
    // the result at t is the projection of the curve's point at t.
    for (Vec3 p : curve.control_points()) points.push_back(first_two(plane.to_local(p)));
    auto mapped = nurbs::NurbsCurve2::make(curve.degree(), curve.knots(), std::move(points), curve.weights());
    if (!mapped) return std::unexpected(std::move(mapped).error());
    return std::move(*mapped);
}

std::expected<math::Frame2, GeomError> conic_frame(const math::Frame& plane, const math::Frame& conic,
                                                  CurveKind kind) {
    // The handedness keeps the parameter running the same way round. For a conic whose x is the
    // plane's x and whose normal is opposite, the quarter-turn point lies at -y; a right-handed
    // frame would put it at +y.
    const bool left_handed = !(conic.z().dot(plane.z()) >= 0.0);
    auto frame = math::Frame2::make(first_two(plane.to_local(conic.origin())),
                                    first_two(plane.vec_to_local(conic.x())), left_handed);
    if (!frame)
        return std::unexpected(GeomError::Degenerate{
            GeomKind::curve(kind), "conic axes in the plane: " + std::string(math::name(frame.error()))});
    return *frame;
}

Curve2 meridian_pcurve(const math::Frame& surface, const math::Frame& circle, Vec3 w,
                       std::optional<std::pair<double, double>> range) {
    const double u = math::wrap_angle(std::atan2(w.y, w.x));
    const Vec3 X = surface.vec_to_local(circle.x()), Y = surface.vec_to_local(circle.y());
    // In the half-plane's axes (w, z) the circle's axes become (xw, X.z) and (yw, Y.z). The angle
    // of the first is v at parameter 0, and the sign of their determinant tells whether v grows or
    // falls with the parameter.
    const double xw = X.dot(w), yw = Y.dot(w);
    double beta = std::atan2(X.z, xw);
    const double s = xw * Y.z - yw * X.z >= 0.0 ? 1.0 : -1.0;
    if (range) {
        const double mid = (range->first + range->second) / 2.0;
        // For the range [6, 8] with beta = 0 and s = 1 the middle is 7, which rounds to one turn;
        // beta becomes -6.283 and the middle value about 0.717.
        beta = beta - math::kTwoPi * std::round((s * mid + beta) / math::kTwoPi);
    } else {
        beta = math::wrap_angle(beta);
    }
    return Line2{{u, beta}, {0.0, s}};
}

Curve2 parallel_pcurve(const math::Frame& surface, const math::Frame& conic, double v) {
    const Vec3 X = surface.vec_to_local(conic.x());
    // The azimuth of the conic's x direction is u at parameter 0, and s reverses u when the
    // conic's normal opposes the axis. An x direction along local y with an opposed normal gives u
    // = π/2 - t.
    const double u0 = math::wrap_angle(std::atan2(X.y, X.x));
    const double s = conic.z().dot(surface.z()) >= 0.0 ? 1.0 : -1.0;
    return Line2{{u0, v}, {s, 0.0}};
}

// Both arguments scale with the lengths of a and b, so neither needs to be a unit vector. Near 0
// this keeps digits that an arccosine would lose. A zero vector gives 0 and so reads as parallel.
double line_angle(Vec3 a, Vec3 b) { return std::atan2(a.cross(b).norm(), std::fabs(a.dot(b))); }

bool perpendicular_axes(Vec3 a, Vec3 b, double tolerance) {
    return std::fabs(kHalfPi - line_angle(a, b)) <= tolerance;
}

PrincipalAxes principal_axes(Vec2 p, Vec2 q) {
    // The map is split into a rotation part of size e and a reflection part of size f. They add up
    // along the major axis and oppose along the minor one, and e² - f² is the determinant of p and
    // q, hence the sign of `minor`. For p = (3, 0), q = (0, -2): e = 0.5, f = 2.5, giving 3, -2
    // and angle 0.
    const double c = (p.x + q.y) / 2.0, s = (p.y - q.x) / 2.0;
    const double e = std::hypot(c, s);
    const double x = (p.x - q.y) / 2.0, y = (q.x + p.y) / 2.0;
    const double f = std::hypot(x, y);
    // For a circle e or f is 0 and its atan2(0, 0) gives 0, so the angle is still defined, though
    // any direction would serve as the major axis.
    return {e + f, e - f, (std::atan2(s, c) + std::atan2(y, x)) / 2.0};
}

}  // namespace norve::geom
