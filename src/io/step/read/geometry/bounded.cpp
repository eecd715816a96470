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

constexpr double kTurn = 2.0 * std::numbers::pi;

std::expected<NurbsCurve, Refusal> made(std::expected<NurbsCurve, geom::GeomError> curve, std::uint64_t entity) {
    if (!curve) return std::unexpected(degenerate(entity, curve.error().message()));
    return std::move(*curve);
}

Refusal stays_within(std::uint64_t entity) {
    return degenerate(entity, "a curve that stays within the part at every parameter");
}

}  // namespace

std::expected<NurbsCurve, Refusal> ReadCurve::bounded(std::optional<Vec3> direction, const Ball& ball) const {
    // Vectors projected on the plane across the direction, where there is one.
    const auto across = [&](Vec3 v) { return direction ? v - *direction * v.dot(*direction) : v; };
    const std::uint64_t id = entity;
    const auto range = [&](double lo, double hi) -> std::expected<void, Refusal> {
        if (auto r = math::Interval::make(lo, hi); !r) return std::unexpected(degenerate(id, r.error().message()));
        return {};
    };
    const auto of_curve = [&](const geom::Curve& curve) -> std::expected<NurbsCurve, Refusal> {
        return std::visit(
            platform::Overload{
                [&](const geom::Line& line) -> std::expected<NurbsCurve, Refusal> {
                    const double d = across(line.direction).norm();
                    if (d <= kRelative) return std::unexpected(stays_within(id));
                    const double m = (ball.radius + across(line.origin - ball.centre).norm()) / d;
                    return made(NurbsCurve::make(1, {-m, -m, m, m},
                                                 {line.origin - m * line.direction, line.origin + m * line.direction},
                                                 {1.0, 1.0}),
                                id);
                },
                [&](const geom::Circle& circle) {
                    return made(NurbsCurve::circle(circle.frame, circle.radius, 0.0, kTurn), id);
                },
                [&](const geom::Ellipse& e) {
                    return made(NurbsCurve::ellipse(e.frame, e.major_radius, e.minor_radius, 0.0, kTurn), id);
                },
                [&](const geom::nurbs::NurbsCurve& nurbs) -> std::expected<NurbsCurve, Refusal> { return nurbs; },
            },
            curve);
    };
    return std::visit(
        platform::Overload{
            [&](const geom::Curve& curve) { return of_curve(curve); },
            [&](const Parabola& parabola) -> std::expected<NurbsCurve, Refusal> {
                const math::Frame& frame = parabola.frame;
                const double f = parabola.focal_distance;
                const double l = across(f * frame.x()).norm();
                const double h = across(2.0 * f * frame.y()).norm();
                const double b = ball.radius + across(frame.origin() - ball.centre).norm();
                double t = 0.0;
                // Past t the parabola's projection, l t² against h t, leaves the ball.
                if (std::abs(f) * kRelative >= l) {
                    if (std::abs(f) * kRelative >= h) return std::unexpected(stays_within(id));
                    t = b / h;
                } else {
                    t = (std::sqrt(4.0 * l * b + h * h) + h) / (2.0 * l);
                }
                if (auto r = range(-t, t); !r) return std::unexpected(r.error());
                return made(NurbsCurve::parabola(frame, f, -t, t), id);
            },
            [&](const Hyperbola& hyperbola) -> std::expected<NurbsCurve, Refusal> {
                const math::Frame& frame = hyperbola.frame;
                const double a = hyperbola.semi_axis, b = hyperbola.semi_imaginary_axis;
                // The projection is o' + e^t Q+ + e^-t Q-.
                const double q_plus = across((a * frame.x() + b * frame.y()) / 2.0).norm();
                const double q_minus = across((a * frame.x() - b * frame.y()) / 2.0).norm();
                const double small = std::abs(a + b) * kRelative;
                if (small >= q_plus || small >= q_minus) return std::unexpected(stays_within(id));
                const double reach = ball.radius + across(frame.origin() - ball.centre).norm();
                double hi = std::max(std::log((reach + q_minus) / q_plus), 0.0);
                const double lo = -std::max(std::log((reach + q_plus) / q_minus), 0.0);
                if (!(lo < hi)) hi = lo + 1.0;
                if (auto r = range(lo, hi); !r) return std::unexpected(r.error());
                return made(NurbsCurve::hyperbola(frame, a, b, lo, hi), id);
            },
        },
        shape);
}

}  // namespace norve::io::step::reader::geometry
