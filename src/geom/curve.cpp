/*
 * Evaluates, moves, boxes, subdivides and projects onto space curves held as a variant of line,
 * circle, ellipse or NURBS. Each operation visits the underlying variant: lines and conics use
 * closed forms on their origin, frame and radii, while NURBS curves go to their spline. Projection
 * finds a parameter first and then takes the foot from that parameter, so both describe the same
 * place. The methods are const and return new values or errors, so they may be called in any
 * order.
 */
#include "geom/curve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "geom/nurbs/active_points.h"
#include "math/periodic.h"
#include "platform/overload.h"

namespace norve::geom {

using platform::Vec3;

namespace {

// Caps chord_count and also stands in for a count that is not finite, so the conversion to a
// 32-bit integer stays in range.
constexpr std::uint32_t kMaxSegments = 65536;

// A count from a double: NaN and infinities are the maximum, negatives 0, larger values saturate.
double saturated_count(double n) {
    // This test must precede the clamp: std::clamp passes NaN through, and converting NaN to an
    // integer is undefined.
    if (!std::isfinite(n)) return kMaxSegments;
    return std::clamp(n, 0.0, static_cast<double>(kMaxSegments));
}

// A periodic spline may be asked for a range outside its knots, so the range is shifted by whole
// periods and, if it crosses the end of the domain, boxed in two parts.
std::optional<math::Aabb> nurbs_bounds(const nurbs::NurbsCurve& curve, double t0, double t1) {
    const auto& spline = curve.spline();
    const std::size_t p = spline.degree();
    const std::span<const double> k = spline.knots();
    const std::span<const Vec3> points = spline.control_points();
    const std::size_t n = points.size();
    double lo = k[p], hi = k[n];
    // The negated comparison also catches NaN knots. Curve::domain falls back to the same 0..1,
    // and the two must agree.
    if (!(lo <= hi)) lo = 0.0, hi = 1.0;
    auto box = [&](double a, double b) { return active_box(p, k, points, a, b); };
    const std::optional<double> period = spline.period();
    if (!period) return box(t0, t1);
    const double T = *period;
    // A range at least one period long covers the whole curve, so no shifting is needed.
    if (T <= t1 - t0) return box(lo, hi);
    // Whole periods are removed so that the start lands in the first period. With lo = 0, hi = T =
    // 10 and the range 27..34, j is 2 and the shifted range is 7..14.
    const double j = std::floor((t0 - lo) / T);
    const double s0 = t0 - j * T, s1 = t1 - j * T;
    const double e = std::isnan(hi) ? s1 : std::min(s1, hi);
    if (s0 > e) return std::nullopt;
    if (s1 <= hi) return box(s0, e);
    // The shifted range runs past hi, so it is split at the seam: 7..14 on the domain 0..10
    // becomes 7..10 and 0..4. If either part has no box, the union would not cover the range, so
    // none is returned.
    if (s1 > hi && lo <= s1 - T) {
        const auto first = box(s0, hi);
        const auto second = box(lo, s1 - T);
        if (!first || !second) return std::nullopt;
        return first->united(*second);
    }
    return std::nullopt;
}

// Returns the largest second-derivative length met at evenly spaced parameters, both ends
// included, which takes samples + 1 evaluations.
double nurbs_second_derivative_bound(const nurbs::NurbsCurve& curve, double t0, double t1,
                                     std::size_t samples) {
    double bound = 0.0;
    const double s = static_cast<double>(samples);
    for (std::size_t i = 0; i <= samples; ++i) {
        const double f = static_cast<double>(i) / s;
        // The last sample takes t1 itself, so rounding in the blend cannot miss the end of the
        // range.
        const double t = i == samples ? t1 : t0 * (1.0 - f) + t1 * f;
        bound = std::fmax(bound, curve.spline().eval(t).d2.norm());
    }
    return bound;
}

}  // namespace

std::expected<Line, GeomError> Line::make(Vec3 origin, Vec3 direction) {
    const GeomKind kind = GeomKind::curve(CurveKind::Line);
    if (!origin.is_finite()) return std::unexpected(GeomError::Degenerate{kind, "a non-finite origin"});
    if (!direction.is_finite() || direction == Vec3{})
        return std::unexpected(GeomError::Degenerate{kind, "a non-finite or zero direction"});
    // The norm is taken after scaling, so that squaring very large or very small components does
    // not spoil it.
    const Vec3 scaled = math::scaled_by_power_of_two(direction);
    return Line{origin, scaled / scaled.norm()};
}

double Line::parameter(Vec3 p) const {
    const double along = (p - origin).dot(direction);
    const double length2 = direction.norm_squared();
    // Skipping the division for a unit direction keeps rounding in length2 out of the result. For
    // origin 0, direction (2,0,0) and p = (6,0,0), along is 12 and length2 is 4, giving t = 3.
    return std::fabs(length2 - 1.0) <= kRelativeZero ? along : along / length2;
}

CurveEval Curve::eval(double t) const {
    return std::visit(
        platform::Overload{
            [t](const Line& l) { return CurveEval{l.origin + t * l.direction, l.direction, {}}; },
            [t](const Circle& c) {
                const double cs = std::cos(t), sn = std::sin(t);
                const math::Frame& f = c.frame;
                // The unit offset from the centre serves the second derivative, which for a circle
                // points back at the centre with length equal to the radius.
                const Vec3 m = cs * f.x() + sn * f.y();
                return CurveEval{c.point_from(cs, sn), c.radius * (cs * f.y() - sn * f.x()), -c.radius * m};
            },
            [t](const Ellipse& e) {
                const double cs = std::cos(t), sn = std::sin(t);
                const math::Frame& f = e.frame;
                const Vec3 ax = e.major_radius * cs * f.x(), by = e.minor_radius * sn * f.y();
                return CurveEval{f.origin() + ax + by,
                                 -e.major_radius * sn * f.x() + e.minor_radius * cs * f.y(),
                                 -(ax + by)};
            },
            [t](const nurbs::NurbsCurve& n) {
                const auto e = n.spline().eval(t);
                return CurveEval{e.point, e.d1, e.d2};
            },
        },
        static_cast<const variant&>(*this));
}

ParamRange Curve::domain() const {
    return std::visit(
        platform::Overload{
            [](const Line&) { return ParamRange{-INFINITY, INFINITY}; },
            [](const Circle&) { return ParamRange{0.0, math::kTwoPi}; },
            [](const Ellipse&) { return ParamRange{0.0, math::kTwoPi}; },
            [](const nurbs::NurbsCurve& n) {
                const auto& s = n.spline();
                // The valid span skips the first p knots. Degree 3 with 5 control points and knots
                // 0,0,0,0,1,2,2,2,2 gives k[3]..k[5], that is 0..2.
                const double lo = s.knots()[s.degree()], hi = s.knots()[s.control_points().size()];
                return lo <= hi ? ParamRange{lo, hi} : ParamRange{0.0, 1.0};
            },
        },
        static_cast<const variant&>(*this));
}

// A rigid motion keeps lengths, so radii carry over and only origins, directions and frames
// change.
Curve Curve::transformed(const math::Isometry& motion) const {
    return std::visit(
        platform::Overload{
            [&](const Line& l) -> Curve {
                return Line{motion.apply(l.origin), motion.apply_unit(l.direction)};
            },
            [&](const Circle& c) -> Curve { return Circle{c.frame.transformed(motion), c.radius}; },
            [&](const Ellipse& e) -> Curve {
                return Ellipse{e.frame.transformed(motion), e.major_radius, e.minor_radius};
            },
            [&](const nurbs::NurbsCurve& n) -> Curve { return n.transformed(motion); },
        },
        static_cast<const variant&>(*this));
}

Curve Curve::mirrored(const math::Reflection& mirror) const {
    return std::visit(
        platform::Overload{
            [&](const Line& l) -> Curve {
                return Line{mirror.apply(l.origin), mirror.apply_unit(l.direction)};
            },
            [&](const Circle& c) -> Curve {
                // For a circle in the xy plane mirrored in z = 0, x and y stay put and the
                // mirrored z is negated back, so the frame comes out unchanged.
                return Circle{mirror.apply_frame_reversed(c.frame), c.radius};
            },
            [&](const Ellipse& e) -> Curve {
                return Ellipse{mirror.apply_frame_reversed(e.frame), e.major_radius, e.minor_radius};
            },
            [&](const nurbs::NurbsCurve& n) -> Curve { return n.mirrored(mirror); },
        },
        static_cast<const variant&>(*this));
}

math::Aabb conic_bounds(const math::Frame& frame, double a, double b, double t0, double t1) {
    const Vec3 o = frame.origin(), x = frame.x(), y = frame.y();
    const ParamRange rx = sinusoid_range(a * x.x, b * y.x, t0, t1);
    const ParamRange ry = sinusoid_range(a * x.y, b * y.y, t0, t1);
    const ParamRange rz = sinusoid_range(a * x.z, b * y.z, t0, t1);
    return math::Aabb{{o.x + rx.lo, o.y + ry.lo, o.z + rz.lo}, {o.x + rx.hi, o.y + ry.hi, o.z + rz.hi}};
}

std::optional<math::Aabb> Curve::bounds(double t0, double t1) const {
    if (!std::isfinite(t0) || !std::isfinite(t1)) return std::nullopt;
    return std::visit(
        platform::Overload{
            [&](const Line&) -> std::optional<math::Aabb> {
                // A segment's extremes are its ends, and uniting two point boxes works whichever
                // end comes first.
                return point_box(point(t0)).united(point_box(point(t1)));
            },
            [&](const Circle& c) -> std::optional<math::Aabb> {
                return conic_bounds(c.frame, c.radius, c.radius, t0, t1);
            },
            [&](const Ellipse& e) -> std::optional<math::Aabb> {
                return conic_bounds(e.frame, e.major_radius, e.minor_radius, t0, t1);
            },
            [&](const nurbs::NurbsCurve& n) { return nurbs_bounds(n, t0, t1); },
        },
        static_cast<const variant&>(*this));
}

// A step h on a curve whose second derivative is at most M strays from its chord by at most
// M·h²/8, so the largest step is sqrt(8·chord/M). A unit circle over 0..2π with chord 0.01 has h ≈
// 0.283 and ratio ≈ 22.2, hence 23 segments.
ChordCount Curve::chord_count(double t0, double t1, double chord) const {
    const double dt = t1 - t0;
    if (!(std::isfinite(dt) && dt > 0.0) || std::holds_alternative<Line>(*this)) return {1, 0.0};
    double bound = 0.0, least = 0.0;
    if (const auto* c = geom::get_if<Circle>(this)) {
        bound = std::fabs(c->radius);
        // Eight segments per full turn and never fewer than two, so a loose chord still leaves a
        // recognisable arc: a half turn gets at least 4.
        least = std::max(2.0, std::ceil(8.0 * (dt / math::kTwoPi)));
    } else if (const auto* e = geom::get_if<Ellipse>(this)) {
        bound = std::fabs(e->major_radius);
        least = std::max(2.0, std::ceil(8.0 * (dt / math::kTwoPi)));
    } else {
        const auto& n = std::get<nurbs::NurbsCurve>(*this);
        // Breaks split the range into one more span than their number. Two breaks make 3 spans,
        // hence 72 sampling steps and at least 6 segments.
        const double spans = static_cast<double>(n.spline().breaks_within(t0, t1).size()) + 1.0;
        bound = nurbs_second_derivative_bound(n, t0, t1, static_cast<std::size_t>(24.0 * spans));
        least = 2.0 * spans;
    }
    double count, ratio;
    if (std::isfinite(chord) && chord > 0.0 && bound > 0.0) {
        ratio = dt / std::sqrt(8.0 * chord / bound);
        count = std::ceil(ratio);
    } else if (chord == INFINITY || bound == 0.0) {
        // An unlimited chord or a curve without bending asks for nothing, so the least count alone
        // decides.
        ratio = count = 0.0;
    } else {
        // No bound to go by (a NaN bending, or no usable chord): the cap, as the count's floor.
        ratio = NAN;
        count = kMaxSegments;
    }
    // The least count is 2 or more here and both counts are saturated, so the result fits the
    // integer it is cast to.
    const double result = std::min(std::max(saturated_count(count), saturated_count(least)),
                                   static_cast<double>(kMaxSegments));
    return {static_cast<std::uint32_t>(result), ratio};
}

std::uint32_t Curve::chord_segments(double t0, double t1, double chord) const {
    return chord_count(t0, t1, chord).segments;
}

std::expected<CurveProjection, GeomError> Curve::project(Vec3 p) const {
    using Result = std::expected<CurveProjection, GeomError>;
    auto ambiguous = [&](AmbiguousLocus locus) -> Result {
        return std::unexpected(GeomError::Ambiguous{p, geom_kind(), locus});
    };
    return std::visit(
        platform::Overload{
            [&](const Line& l) -> Result {
                const double t = l.parameter(p);
                if (!(l.direction.is_finite() && l.direction.norm_squared() > 0.0))
                    return std::unexpected(GeomError::Degenerate{geom_kind(), "a non-finite or zero direction"});
                const Vec3 foot = l.origin + t * l.direction;
                return CurveProjection{t, foot, (p - foot).norm()};
            },
            [&](const Circle& c) -> Result {
                const double scale = p.norm() + c.frame.origin().norm();
                const Vec3 q = c.frame.to_local(p);
                const double rho = std::hypot(q.x, q.y);
                // On the axis every point of the circle is equally near. The threshold grows with
                // the coordinates, as their rounding does, and >= also catches a point and centre
                // both at zero, where both sides are 0.
                if (kRelativeZero * scale >= rho) return ambiguous(AmbiguousLocus::Axis);
                const double t = math::wrap_angle(std::atan2(q.y, q.x));
                // The in-plane gap and the height off the plane are perpendicular. Radius 2 and
                // local point (5,0,4) give hypot(3,4) = 5.
                return CurveProjection{t, point(t), std::hypot(rho - c.radius, q.z)};
            },
            [&](const Ellipse& e) -> Result {
                const double scale = p.norm() + e.frame.origin().norm();
                const Vec3 q = e.frame.to_local(p);
                // The height q.z adds equally to every candidate, so the nearest point is sought
                // in the plane and the height joins only the distance.
                const auto foot = ellipse_nearest(e.major_radius, e.minor_radius, q.x, q.y, scale);
                if (!foot) return ambiguous(foot.error());
                return CurveProjection{foot->theta, point(foot->theta), std::hypot(foot->distance, q.z)};
            },
            [&](const nurbs::NurbsCurve& n) -> Result {
                const double t = n.spline().project(p);
                const Vec3 foot = point(t);
                return CurveProjection{t, foot, (p - foot).norm()};
            },
        },
        static_cast<const variant&>(*this));
}

}  // namespace norve::geom
