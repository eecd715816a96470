/*
 * Writes conics as exact degree-2 rational curves. Circles and ellipses share one path: the
 * unit-circle arcs of a Ring are mapped through two axis vectors by conic_arc, which keeps the
 * ring's weights and knots. Parabolas and hyperbolas need a single span of three control points,
 * with the middle one where the end tangents meet. Lengths and ranges are checked before any point
 * is computed, and each refusal becomes a Degenerate error of the NURBS curve kind.
 */
#include "geom/nurbs/exact.h"

#include <cmath>
#include <cstdint>

#include "platform/number_text.h"
#include "platform/try.h"

namespace norve::geom::nurbs {

using platform::plain;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
// 2π · 2^-49: a span this close to a full turn is one.
constexpr double kFullTurnSlack = 1.1161179193627622e-14;
// 1 − 2^-49: a span over a whole number of quarter turns by rounding only gets no extra arc.
constexpr double kBelowOne = 0.9999999999999982;

const GeomKind kNurbsCurveKind = GeomKind::curve(CurveKind::Nurbs);

std::unexpected<GeomError> degenerate(std::string reason) {
    return std::unexpected<GeomError>(GeomError::Degenerate{kNurbsCurveKind, std::move(reason)});
}

std::string range_text(double a, double b) { return "[" + plain(a) + ", " + plain(b) + "]"; }

// (cos a, sin a), read from tables at whole multiples of a quarter turn so that those are exact.
Vec2 unit_at(double angle) {
    // The angle in quarter turns, a whole number for multiples of kHalfPi: kTwoPi gives 4 and then
    // table index 0, the point (1, 0).
    const double q = angle / kHalfPi;
    // The bound keeps the cast to a 64-bit integer in range. Larger angles, and a NaN, which fails
    // the equality, go to the library functions below.
    if (q == std::floor(q) && std::abs(q) < 1e9) {
        static constexpr double kCos[4] = {1, 0, -1, 0};
        static constexpr double kSin[4] = {0, 1, 0, -1};
        // The low two bits of the two's complement integer: q = −1 reads index 3.
        const auto index = static_cast<std::uint64_t>(static_cast<std::int64_t>(q)) & 3u;
        return {kCos[index], kSin[index]};
    }
    return {std::cos(angle), std::sin(angle)};
}

// "{name} {value} is not finite and positive" unless the length is a finite double above zero.
std::expected<void, GeomError> check_length(const char* name, double value) {
    if (std::isfinite(value) && value > 0.0) return {};
    return degenerate(std::string(name) + " " + plain(value) + " is not finite and positive");
}

// The negative case covers NaN and infinite ends as well as start >= end, so a range of zero
// length is refused too.
std::expected<void, GeomError> check_range(double start, double end) {
    if (std::isfinite(start) && std::isfinite(end) && start < end) return {};
    return degenerate("the range " + range_text(start, end) + " is empty or not finite");
}

std::expected<NurbsCurve, GeomError> quadratic_span(double start, double end, std::vector<Vec3> points,
                                                    std::vector<double> weights) {
    return NurbsCurve::make(2, {start, start, start, end, end, end}, std::move(points), std::move(weights));
}

}  // namespace

std::expected<Ring, std::string> Ring::over(double start, double end) {
    // Tested first because a NaN span would pass both comparisons below and reach the cast to int.
    if (!std::isfinite(start) || !std::isfinite(end))
        return std::unexpected("the angle range " + range_text(start, end) + " is not finite");
    const double span = end - start;
    if (span <= 0.0) return std::unexpected("the angle range " + range_text(start, end) + " is empty");
    double sweep = span;
    int n = 4;
    // Tested before the too-long check, so a span that rounding left slightly above 2π is taken as
    // a full turn instead of being refused.
    const bool full_turn = std::abs(span - kTwoPi) <= kFullTurnSlack;
    if (full_turn) {
        // Snapping the sweep makes the closing knot start + 2π and drops the caller's rounding in
        // end.
        sweep = kTwoPi;
    } else {
        if (span > kTwoPi)
            return std::unexpected("the angle range " + range_text(start, end) + " is longer than a full turn");
        // An arc covers at most a quarter turn, apart from rounding. A span of 3.2 is 2.04 quarter
        // turns and gets 3 arcs; a quotient of 1.0000000000000002 is scaled just below 1 and stays
        // one arc instead of two.
        n = std::max(1, static_cast<int>(std::ceil(span / kHalfPi * kBelowOne)));
    }
    // Half an arc's sweep, at most about π/4, so the cosine stays near 0.7071 or above and the
    // division that follows is well conditioned.
    const double h = sweep / n * 0.5;
    const double w = std::cos(h);
    const double scale = 1.0 / w;
    // Joints, corners and knots share one expression so that they agree bit for bit.
    auto joint = [&](int i) { return i < n ? (i * sweep) / n + start : start + sweep; };

    Ring ring;
    ring.points.reserve(2 * n + 1);
    ring.weights.reserve(2 * n + 1);
    for (int i = 0; i <= n; ++i) {
        ring.points.push_back(unit_at(joint(i)));
        ring.weights.push_back(1.0);
        // The last joint closes the polygon and has no corner after it, which gives 2n + 1 points.
        if (i == n) break;
        // The tangents at an arc's two ends meet on its bisector at distance 1 / cos h. For the
        // arc from 0 to π/2 the direction (0.7071, 0.7071) is scaled by 1.4142 to the corner (1,
        // 1), with weight 0.7071.
        const Vec2 corner = unit_at(((i * sweep) / n + start) + h);
        ring.points.push_back({corner.x * scale, corner.y * scale});
        ring.weights.push_back(w);
    }
    // The angles start and start + 2π can give slightly different sines and cosines, so the first
    // point is copied to close the ring bit for bit.
    if (full_turn) ring.points.back() = ring.points.front();
    // Three knots at each end and two per inner joint make 2n + 4, the point count plus degree
    // plus one. A full turn has 9 points and 12 knots. The double inner knots make the curve pass
    // through its joints.
    ring.knots.assign(3, start);
    for (int j = 1; j < n; ++j) ring.knots.insert(ring.knots.end(), 2, joint(j));
    ring.knots.insert(ring.knots.end(), 3, start + sweep);
    return ring;
}

// An affine map of the control points maps the whole rational curve, so the ring's weights and
// knots carry over unchanged. The axes need be neither unit nor perpendicular.
std::expected<NurbsCurve, GeomError> conic_arc(Vec3 centre, Vec3 x_axis, Vec3 y_axis, double start,
                                               double end) {
    auto ring = Ring::over(start, end);
    if (!ring) return degenerate(std::move(ring).error());
    std::vector<Vec3> points;
    points.reserve(ring->points.size());
    for (const Vec2 cs : ring->points) points.push_back(centre + cs.x * x_axis + cs.y * y_axis);
    return NurbsCurve::make(2, std::move(ring->knots), std::move(points), std::move(ring->weights));
}

std::expected<NurbsCurve, GeomError> NurbsCurve::circle(const math::Frame& frame, double radius,
                                                        double start, double end) {
    NORVE_TRY(check_length("radius", radius));
    return conic_arc(frame.origin(), radius * frame.x(), radius * frame.y(), start, end);
}

std::expected<NurbsCurve, GeomError> NurbsCurve::ellipse(const math::Frame& frame, double major_radius,
                                                         double minor_radius, double start, double end) {
    NORVE_TRY(check_length("major radius", major_radius));
    NORVE_TRY(check_length("minor radius", minor_radius));
    return conic_arc(frame.origin(), major_radius * frame.x(), minor_radius * frame.y(), start, end);
}

// The point at parameter s is (a s², 2 a s) in the frame. With unit weights the span is a plain
// quadratic and follows this parameter throughout: for a = 1 over [0, 2] the control points are
// (0,0), (0,2), (4,4), and t = 1 gives (1, 2).
std::expected<NurbsCurve, GeomError> NurbsCurve::parabola(const math::Frame& frame, double focal_distance,
                                                          double start, double end) {
    NORVE_TRY(check_length("focal distance", focal_distance));
    NORVE_TRY(check_range(start, end));
    const double a = focal_distance;
    const Vec3 o = frame.origin();
    const Vec3 x = frame.x();
    const Vec3 y = frame.y();
    const double s0 = start;
    const double s1 = end;
    return quadratic_span(start, end,
                          {o + (a * s0 * s0) * x + (2.0 * a * s0) * y, o + (a * s0 * s1) * x + (a * (s0 + s1)) * y,
                           o + (a * s1 * s1) * x + (2.0 * a * s1) * y},
                          {1.0, 1.0, 1.0});
}

std::expected<NurbsCurve, GeomError> NurbsCurve::hyperbola(const math::Frame& frame, double semi_axis,
                                                           double semi_imaginary_axis, double start,
                                                           double end) {
    NORVE_TRY(check_length("semi-axis", semi_axis));
    NORVE_TRY(check_length("semi-imaginary axis", semi_imaginary_axis));
    NORVE_TRY(check_range(start, end));
    // With g = e^start, cosh is (1 + g²) / (2g) and sinh is (g² − 1) / (2g), so the points below
    // need no further transcendental calls.
    const double g = std::exp(start);
    const double s = std::exp(end);
    // A large end overflows the exponential and a very negative start underflows it to zero, which
    // would then be a divisor.
    if (!(std::isfinite(g) && g > 0.0 && std::isfinite(s)))
        return degenerate("the range " + range_text(start, end) + " is too long for a hyperbola's rational form");
    const double a = semi_axis;
    const double b = semi_imaginary_axis;
    const Vec3 o = frame.origin();
    const Vec3 x = frame.x();
    const Vec3 y = frame.y();
    // End points (cosh, sinh) from the exponentials, the middle point where the end tangents meet.
    const Vec3 p0 = o + (a * ((1.0 + g * g) / (2.0 * g))) * x + (b * ((g * g - 1.0) / (2.0 * g))) * y;
    const Vec3 p1 = o + (a * ((1.0 + g * s) / (g + s))) * x + (b * ((g * s - 1.0) / (g + s))) * y;
    const Vec3 p2 = o + (a * ((s * s + 1.0) / (2.0 * s))) * x + (b * ((s * s - 1.0) / (2.0 * s))) * y;
    // For a = b = 1, g = 1 and s = 2 the points are (1, 0), (1, 1/3), (1.25, 0.75) and the weights
    // 1, 1.5, 2. The middle of the span gives (1.0833, 0.4167), where x² − y² = 1. Between the
    // ends e^angle runs linearly from g to s, so the parameter equals the hyperbola's own at the
    // two ends but not midway.
    return quadratic_span(start, end, {p0, p1, p2}, {1.0, (g + s) / (2.0 * g), s / g});
}

}  // namespace norve::geom::nurbs
