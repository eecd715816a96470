// io/step/read/geometry/bounded.cpp
#include <algorithm>
#include <cmath>
#include <numbers>

#include "io/step/read/geometry/read_curve.h"
#include "math/interval.h"
#include "platform/overload.h"

namespace norve::io::step::reader::geometry {

using geom::nurbs::NurbsCurve;
using platform::Vec3;

namespace {

// Turns a curve read from the file into a NURBS curve long enough to reach past a ball, in space
// or as seen along a sweep direction. Circles and ellipses become full turns and NURBS curves pass
// unchanged, while lines, parabolas and hyperbolas get a range worked out from the ball's radius
// and its centre's distance. A curve whose projection stops growing is refused, since no range
// would carry it out.
constexpr double kTurn = 2.0 * std::numbers::pi;

// Vectors projected on the plane across a sweep direction, or kept without one.
struct Across {
    std::optional<Vec3> direction;
    // Taking away the part along the direction is a projection only for a unit vector: across (0,
    // 0, 1), (3, 4, 5) becomes (3, 4, 0).
    Vec3 operator()(Vec3 v) const { return direction ? v - *direction * v.dot(*direction) : v; }
};

using Bounded = std::expected<NurbsCurve, Refusal>;

Bounded made(std::expected<NurbsCurve, geom::GeomError> curve, std::uint64_t entity) {
    if (!curve) return std::unexpected(degenerate(entity, curve.error().message()));
    return std::move(*curve);
}

Refusal stays_within(std::uint64_t entity) {
    return degenerate(entity, "a curve that stays within the part at every parameter");
}

// The parameter range [lo, hi], refused as `Degenerate` with the interval's text when invalid.
std::expected<void, Refusal> valid_range(double lo, double hi, std::uint64_t entity) {
    if (auto r = math::Interval::make(lo, hi); !r) return std::unexpected(degenerate(entity, r.error().message()));
    return {};
}

// The segment of the line, in its own parameter, whose projection reaches across the ball.
Bounded line_within(const geom::Line& line, const Across& across, const Ball& ball, std::uint64_t entity) {
    const double d = across(line.direction).norm();
    if (d <= kRelative) return std::unexpected(stays_within(entity));
    // At ±m the projected point is at least m·d less the origin's offset from the centre, which is
    // the radius. Radius 10, offset 2 and d 0.5 give m = 24.
    const double m = (ball.radius + across(line.origin - ball.centre).norm()) / d;
    return made(NurbsCurve::make(1, {-m, -m, m, m}, {line.origin - m * line.direction, line.origin + m * line.direction},
                                 {1.0, 1.0}),
                entity);
}

// [-t, t] with t past where the projection's growth l t² − h t exceeds the ball's reach.
Bounded parabola_within(const Parabola& parabola, const Across& across, const Ball& ball, std::uint64_t entity) {
    const math::Frame& frame = parabola.frame;
    const double f = parabola.focal_distance;
    const double l = across(f * frame.x()).norm();
    const double h = across(2.0 * f * frame.y()).norm();
    const double b = ball.radius + across(frame.origin() - ball.centre).norm();
    double t = 0.0;
    // With the axis along the sweep the quadratic term vanishes and the root below would divide by
    // nearly nothing, so the linear term alone sets t.
    if (std::abs(f) * kRelative >= l) {
        if (std::abs(f) * kRelative >= h) return std::unexpected(stays_within(entity));
        t = b / h;
    } else {
        // The positive root of l t² − h t = b. For l = 1, h = 2, b = 3 it is (√16 + 2) / 2 = 3,
        // and 9 − 6 = 3.
        t = (std::sqrt(4.0 * l * b + h * h) + h) / (2.0 * l);
    }
    if (auto r = valid_range(-t, t, entity); !r) return std::unexpected(r.error());
    return made(NurbsCurve::parabola(frame, f, -t, t), entity);
}

// The projection is o' + e^t Q+ + e^-t Q-; each end goes as far as its growing term needs.
Bounded hyperbola_within(const Hyperbola& hyperbola, const Across& across, const Ball& ball, std::uint64_t entity) {
    const math::Frame& frame = hyperbola.frame;
    const double a = hyperbola.semi_axis, b = hyperbola.semi_imaginary_axis;
    const double q_plus = across((a * frame.x() + b * frame.y()) / 2.0).norm();
    const double q_minus = across((a * frame.x() - b * frame.y()) / 2.0).norm();
    const double small = std::abs(a + b) * kRelative;
    // If either term projects to nothing, that end of the branch closes in on the projected centre
    // however far t runs.
    if (small >= q_plus || small >= q_minus) return std::unexpected(stays_within(entity));
    const double reach = ball.radius + across(frame.origin() - ball.centre).norm();
    // For t ≥ 0 the shrinking term is at most q_minus, so the growing one must cover reach +
    // q_minus. Reach 7, q_minus 1 and q_plus 2 give log 4, about 1.39.
    double hi = std::max(std::log((reach + q_minus) / q_plus), 0.0);
    const double lo = -std::max(std::log((reach + q_plus) / q_minus), 0.0);
    // Both ends clamp to 0 when the reach is 0 and the two terms are equally long; a width of 1
    // keeps the range from being empty.
    if (!(lo < hi)) hi = lo + 1.0;
    if (auto r = valid_range(lo, hi, entity); !r) return std::unexpected(r.error());
    return made(NurbsCurve::hyperbola(frame, a, b, lo, hi), entity);
}

}  // namespace

std::expected<NurbsCurve, Refusal> ReadCurve::bounded(std::optional<Vec3> direction, const Ball& ball) const {
    const Across across{direction};
    const std::uint64_t id = entity;
    const auto kernel = [&](const geom::Curve& curve) {
        return std::visit(
            platform::Overload{
                [&](const geom::Line& line) { return line_within(line, across, ball, id); },
                [&](const geom::Circle& c) { return made(NurbsCurve::circle(c.frame, c.radius, 0.0, kTurn), id); },
                [&](const geom::Ellipse& e) {
                    return made(NurbsCurve::ellipse(e.frame, e.major_radius, e.minor_radius, 0.0, kTurn), id);
                },
                [](const NurbsCurve& nurbs) -> Bounded { return nurbs; },
            },
            curve);
    };
    // The kernel curves form a variant of their own inside the shape, so that case visits a second
    // time.
    return std::visit(platform::Overload{
                          kernel,
                          [&](const Parabola& p) { return parabola_within(p, across, ball, id); },
                          [&](const Hyperbola& h) { return hyperbola_within(h, across, ball, id); },
                      },
                      shape);
}

}  // namespace norve::io::step::reader::geometry
