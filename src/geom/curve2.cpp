/*
 * Evaluates, projects onto, shifts, reflects and bounds the speed of curves in a surface's
 * parameter plane. Each operation visits the variant of line, circle, ellipse or NURBS, using
 * closed forms for the first three and the spline for the last. Frames here may be left-handed,
 * and the formulas use the axes as stored, so a reflected conic needs no special case. Shifting
 * and reflecting build new curves and keep the parameter, so a parameter found on one curve still
 * names the matching point on the other.
 */
#include "geom/curve2.h"

#include <cmath>

#include "geom/param.h"
#include "math/periodic.h"
#include "platform/fault.h"
#include "platform/overload.h"

namespace norve::geom {

using platform::Vec2;

namespace {

// The frame under (u, v) ↦ (2π − u, v): origin reflected, both axes with their u component
// negated, so the handedness flips. Negating components keeps the axes orthonormal exactly.
math::Frame2 reflected_frame(const math::Frame2& f) {
    const Vec2 o = f.origin(), x = f.x(), y = f.y();
    // Origin (1,2) with axes (0,1) and (−1,0) becomes origin (2π−1,2) with axes (0,1) and (1,0),
    // turning the determinant from 1 to −1.
    auto frame = math::Frame2::from_orthonormal({math::kTwoPi - o.x, o.y}, {-x.x, x.y}, {-y.x, y.y});
    // Sign changes leave the axes' lengths and dot product as they were, so a refusal is thrown as
    // an internal fault rather than returned as a GeomError.
    if (!frame) throw InternalFault("a reflected parameter-plane frame is not orthonormal");
    return *frame;
}

}  // namespace

std::expected<Line2, GeomError> Line2::make(Vec2 origin, Vec2 direction) {
    const GeomKind kind = GeomKind::pcurve(Curve2Kind::Line);
    if (!origin.is_finite()) return std::unexpected(GeomError::Degenerate{kind, "a non-finite origin"});
    if (!direction.is_finite() || direction == Vec2{})
        return std::unexpected(GeomError::Degenerate{kind, "a non-finite or zero direction"});
    // Scaling comes before the norm so that squaring extreme components does not spoil the
    // division that follows.
    const Vec2 scaled = math::scaled_by_power_of_two(direction);
    return Line2{origin, scaled / scaled.norm()};
}

double Line2::parameter(Vec2 p) const {
    const double along = (p - origin).dot(direction);
    const double length2 = direction.norm_squared();
    // For origin (1,1), direction (0,2) and p = (4,5), along is 8 and length2 is 4, so t = 2 and
    // the foot is (1,5).
    return std::fabs(length2 - 1.0) <= kRelativeZero ? along : along / length2;
}

Curve2Eval Curve2::eval(double t) const {
    return std::visit(
        platform::Overload{
            [t](const Line2& l) { return Curve2Eval{l.origin + t * l.direction, l.direction, {}}; },
            [t](const Circle2& c) {
                const double cs = std::cos(t), sn = std::sin(t);
                const math::Frame2& f = c.frame;
                // This offset is shared with the second derivative, which is its negative times
                // the radius. The first derivative follows the stored axes, so it also gives the
                // right sense on a left-handed frame.
                const Vec2 m = cs * f.x() + sn * f.y();
                return Curve2Eval{c.point_from(cs, sn), c.radius * (cs * f.y() - sn * f.x()), -c.radius * m};
            },
            [t](const Ellipse2& e) {
                const double cs = std::cos(t), sn = std::sin(t);
                const math::Frame2& f = e.frame;
                // The two axis terms are kept because their negated sum is the second derivative.
                const Vec2 ax = e.major_radius * cs * f.x(), by = e.minor_radius * sn * f.y();
                return Curve2Eval{f.origin() + ax + by,
                                  -e.major_radius * sn * f.x() + e.minor_radius * cs * f.y(),
                                  -(ax + by)};
            },
            [t](const nurbs::NurbsCurve2& n) {
                const auto e = n.spline().eval(t);
                return Curve2Eval{e.point, e.d1, e.d2};
            },
        },
        static_cast<const variant&>(*this));
}

std::expected<Curve2Projection, GeomError> Curve2::project(Vec2 p) const {
    using Result = std::expected<Curve2Projection, GeomError>;
    auto ambiguous = [&](AmbiguousLocus locus) -> Result {
        return std::unexpected(GeomError::AmbiguousUv{p, geom_kind(), locus});
    };
    return std::visit(
        platform::Overload{
            [&](const Line2& l) -> Result {
                // Checked before the parameter is computed, since a zero direction would make that
                // a division of zero by zero. The negated form also refuses a NaN length.
                if (!(l.direction.is_finite() && l.direction.norm_squared() > 0.0))
                    return std::unexpected(GeomError::Degenerate{geom_kind(), "a non-finite or zero direction"});
                const double t = l.parameter(p);
                const Vec2 foot = l.origin + t * l.direction;
                return Curve2Projection{t, foot, (p - foot).norm()};
            },
            [&](const Circle2& c) -> Result {
                const Vec2 q = c.frame.to_local(p);
                const double rho = std::hypot(q.x, q.y);
                // At the centre every point is equally near, so no angle can be chosen. The
                // threshold is relative to the size of the coordinates, and >= covers the case
                // where point and centre are both zero.
                if ((p.norm() + c.frame.origin().norm()) * kRelativeZero >= rho)
                    return ambiguous(AmbiguousLocus::Centre);
                const double t = math::wrap_angle(std::atan2(q.y, q.x));
                // The nearest point lies on the same ray from the centre, so a point 0.5 from the
                // centre of a circle of radius 2 is 1.5 away from it.
                return Curve2Projection{t, point(t), std::fabs(rho - c.radius)};
            },
            [&](const Ellipse2& e) -> Result {
                const Vec2 q = e.frame.to_local(p);
                const double scale = p.norm() + e.frame.origin().norm();
                // Solved in the ellipse's own axes. Distances survive the change of frame, so the
                // result's distance is used directly, while the foot is evaluated back in the (u,
                // v) plane.
                const auto foot = ellipse_nearest(e.major_radius, e.minor_radius, q.x, q.y, scale);
                if (!foot) return ambiguous(foot.error());
                return Curve2Projection{foot->theta, point(foot->theta), foot->distance};
            },
            [&](const nurbs::NurbsCurve2& n) -> Result {
                // The spline supplies only the parameter; the foot and distance are derived from
                // it so that all three agree.
                const double t = n.spline().project(p);
                const Vec2 foot = point(t);
                return Curve2Projection{t, foot, (p - foot).norm()};
            },
        },
        static_cast<const variant&>(*this));
}

// Only origins move. Directions, axes and radii stay, so derivatives at a given t are unchanged.
Curve2 Curve2::translated(Vec2 w) const {
    return std::visit(
        platform::Overload{
            [&](const Line2& l) -> Curve2 { return Line2{l.origin + w, l.direction}; },
            [&](const Circle2& c) -> Curve2 { return Circle2{c.frame.translated(w), c.radius}; },
            [&](const Ellipse2& e) -> Curve2 {
                return Ellipse2{e.frame.translated(w), e.major_radius, e.minor_radius};
            },
            [&](const nurbs::NurbsCurve2& n) -> Curve2 { return n.translated(w); },
        },
        static_cast<const variant&>(*this));
}

Curve2 Curve2::reflected() const {
    return std::visit(
        platform::Overload{
            [](const Line2& l) -> Curve2 {
                // Negating one component keeps the direction's length, so a unit direction stays
                // unit and t remains arc length.
                return Line2{{math::kTwoPi - l.origin.x, l.origin.y}, {-l.direction.x, l.direction.y}};
            },
            [](const Circle2& c) -> Curve2 { return Circle2{reflected_frame(c.frame), c.radius}; },
            [](const Ellipse2& e) -> Curve2 {
                return Ellipse2{reflected_frame(e.frame), e.major_radius, e.minor_radius};
            },
            [](const nurbs::NurbsCurve2& n) -> Curve2 { return n.reflected(); },
        },
        static_cast<const variant&>(*this));
}

// Lines and conics ignore the range: a line's speed is constant, and on a circle each component is
// a sinusoid whose amplitude cannot exceed the radius.
Vec2 Curve2::speed_bounds(double t0, double t1) const {
    return std::visit(
        platform::Overload{
            [](const Line2& l) { return Vec2{std::fabs(l.direction.x), std::fabs(l.direction.y)}; },
            [](const Circle2& c) { return Vec2{std::fabs(c.radius), std::fabs(c.radius)}; },
            [](const Ellipse2& e) { return Vec2{std::fabs(e.major_radius), std::fabs(e.major_radius)}; },
            [&](const nurbs::NurbsCurve2& n) {
                Vec2 bound{0.0, 0.0};
                // An empty, reversed or non-finite range gives zero bounds for a NURBS curve,
                // without any evaluation.
                if (!(t0 < t1 && std::isfinite(t0) && std::isfinite(t1))) return bound;
                const std::size_t breaks = n.spline().breaks_within(t0, t1).size();
                // Sampling is per knot span, so detail between close breaks is not skipped: one
                // break gives 48 steps and 49 evaluations.
                const std::size_t samples = 24 * (breaks + 1);
                const double s = static_cast<double>(samples);
                for (std::size_t i = 0; i <= samples; ++i) {
                    const double f = static_cast<double>(i) / s;
                    // The end is taken exactly, not from the blend, which could round to a
                    // neighbouring value.
                    const double t = i == samples ? t1 : t0 * (1.0 - f) + t1 * f;
                    const Vec2 d = n.spline().eval(t).d1;
                    // The u and v maxima are tracked separately and may come from different
                    // samples. std::fmax ignores a NaN operand, so one NaN derivative does not
                    // erase the maximum so far.
                    bound = {std::fmax(bound.x, std::fabs(d.x)), std::fmax(bound.y, std::fabs(d.y))};
                }
                return bound;
            },
        },
        static_cast<const variant&>(*this));
}

}  // namespace norve::geom
