// ops/blend/ring.cpp
#include "ops/blend/ring.h"

#include <cmath>

#include "math/frame.h"
#include "math/periodic.h"
#include "ops/blend/stripe.h"
#include "platform/overload.h"

namespace norve::ops::blend {

using platform::Vec2;
using platform::Vec3;

std::expected<geom::Curve2, OpError> placed_uv(geom::Curve2 pcurve, Vec2 target, double t,
                                               const geom::SurfacePeriod& period) {
    const Vec2 difference = target - pcurve.point(t);
    // A direction without a period cannot take a shift: moving the curve there would carry it
    // off its edge, so a caller whose target lies that far away has lost track of the curve.
    const auto fixed = [](double d, const std::optional<double>& p) {
        // Rounding d over a full turn accepts gaps below half a turn: 3.0 gives 0.48 and rounds to
        // 0, while 3.2 gives 0.51, rounds to 1 and is refused. A gap that is not finite is refused
        // even in a periodic direction.
        return std::isfinite(d) && (p || std::round(d / math::kTwoPi) == 0.0);
    };
    if (!fixed(difference.x, period.u) || !fixed(difference.y, period.v))
        return std::unexpected(OpError::not_found("a target within half a turn of the parameter curve"));
    const Vec2 shift = math::shift_nearest_uv(difference, period.u, period.v);
    if (shift.x == 0.0 && shift.y == 0.0) return pcurve;
    return pcurve.translated(shift);
}

namespace {

using Candidates = std::optional<std::array<Vec2, 2>>;

// Putting point + s * direction into the circle's equation gives s² + 2bs + |offset|² − R² = 0,
// which holds because the direction is a unit vector. The line through (0, 0) along (1, 0) and the
// circle of radius 5 about (5, 3) give b = −5, a discriminant of 16 and s = 1 or 9.
Candidates line_circle(const Trace::Line& line, const Trace::Circle& circle) {
    const Vec2 offset = line.point - circle.centre;
    const double b = line.direction.dot(offset);
    const double discriminant = circle.radius * circle.radius - offset.norm_squared() + b * b;
    if (discriminant < 0.0) return std::nullopt;
    const double root = std::sqrt(discriminant);
    return std::array<Vec2, 2>{line.point + (-b - root) * line.direction, line.point + (-b + root) * line.direction};
}

// The common chord crosses the line of centres at signed distance m from the first centre, and h2
// is the square of half its length. Two circles of radius 5 with centres 8 apart give m = 4 and h2
// = 9, so the points lie 3 to either side of the foot.
Candidates circle_circle(const Trace::Circle& first, const Trace::Circle& second) {
    const Vec2 between = second.centre - first.centre;
    const double d = between.norm();
    if (d == 0.0) return std::nullopt;
    const Vec2 u = between / d;
    const double m = (d * d + first.radius * first.radius - second.radius * second.radius) / (2.0 * d);
    const double h2 = first.radius * first.radius - m * m;
    // Negative when the circles lie too far apart or one lies inside the other; zero, where they
    // touch, yields the same point twice.
    if (h2 < 0.0) return std::nullopt;
    const Vec2 foot = first.centre + m * u;
    const Vec2 across = std::sqrt(h2) * Vec2{-u.y, u.x};
    return std::array<Vec2, 2>{foot + across, foot - across};
}

}  // namespace

std::optional<Vec2> Trace::crossing(const Trace& other, Vec2 near) const {
    const auto* line = std::get_if<Line>(&value);
    const auto* other_line = std::get_if<Line>(&other.value);
    if (line && other_line) {
        const double det = line->direction.cross(other_line->direction);
        if (det == 0.0) return std::nullopt;
        // Solves for the step s along this line that lands on the other one; `near` plays no part,
        // as two lines have at most one crossing.
        const double s = (other_line->point - line->point).cross(other_line->direction) / det;
        return line->point + s * line->direction;
    }
    const auto* circle = std::get_if<Circle>(&value);
    const auto* other_circle = std::get_if<Circle>(&other.value);
    // The pair of lines has returned above, so a trace that is not a line here must be a circle
    // and each dereference holds.
    const Candidates candidates = line ? line_circle(*line, *other_circle)
                                  : other_line ? line_circle(*other_line, *circle)
                                               : circle_circle(*circle, *other_circle);
    if (!candidates) return std::nullopt;
    const auto& [a, b] = *candidates;
    return (b - near).norm_squared() < (a - near).norm_squared() ? b : a;
}

std::expected<std::pair<geom::Curve, std::array<double, 2>>, OpError> Blended::section(
    Vec3 direction, const std::array<Vec3, 2>& points, double tolerance) const {
    if (const auto* torus = geom::get_if<geom::Torus>(&surface)) {
        if (v_range[0] > v_range[1]) return std::unexpected(OpError::not_found("a quarter of the tube"));
        const math::Frame& frame = torus->frame;
        // With z = direction × axis and x = direction, the frame's y is the torus axis. The
        // circle's angle is therefore the torus's second parameter, and v_range can serve as the
        // range unchanged.
        const math::Frame tube = NORVE_TRY(
            math::Frame::make(frame.origin() + torus->major_radius * direction, direction.cross(frame.z()), direction));
        return std::pair{geom::Curve(geom::Circle{tube, torus->minor_radius}), v_range};
    }
    if (geom::holds<geom::Cone>(surface)) return chord(points[0], points[1], tolerance);
    return std::unexpected(OpError::not_found("a ring's torus or cone"));
}

}  // namespace norve::ops::blend
