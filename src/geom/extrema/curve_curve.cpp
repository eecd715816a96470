/*
 * Finds the distance extrema of two curves by choosing a search from their kinds. The public
 * function checks the tolerance, puts the curves in key order, runs `ordered` and swaps the result
 * back if needed. Two lines are solved in closed form; a line with another curve goes to
 * `line_bounded`, which finds parameters on that curve and drops perpendiculars to the line; the
 * remaining pairs go to `bounded_bounded`. Line computations run in arc length on a `UnitLine` and
 * are scaled back when a pair is recorded.
 */
#include "geom/extrema/curve_curve.h"

#include <algorithm>
#include <cmath>

#include "geom/extrema/bounded/bounded.h"
#include "geom/extrema/piece.h"
#include "geom/extrema/target.h"
#include "platform/try.h"

namespace norve::geom {

using platform::Vec3;

namespace {

// A line with a unit direction; `scale` turns its arc length into the stored line's parameter
// (1 unless the stored direction is not unit).
struct UnitLine {
    Vec3 origin, direction;
    double scale = 1.0;

    explicit UnitLine(const Line& line) : origin(line.origin), direction(line.direction) {
        const double length2 = line.direction.norm_squared();
        // A direction that is already unit up to rounding is kept as stored. Direction (0, 0, 2)
        // gives scale 0.5: the point at arc length 4 has stored parameter 2.
        if (std::fabs(length2 - 1.0) > kRelativeZero) {
            const double length = std::sqrt(length2);
            direction = line.direction / length;
            scale = 1.0 / length;
        }
    }
    Vec3 at(double s) const { return origin + s * direction; }
};

Extrema line_line(const Line& la, const Line& lb, const math::Tolerance& tolerance) {
    const UnitLine a(la), b(lb);
    const Vec3 n = a.direction.cross(b.direction);
    // The absolute value folds the angle into [0, π/2], so opposite directions count as parallel
    // too.
    const double angle = std::atan2(n.norm(), std::abs(a.direction.dot(b.direction)));
    Extrema extrema;
    if (angle <= tolerance.angular) {
        // Parallel lines are represented by the first line's origin and its foot on the second.
        // Returning here also keeps a zero n2 out of the divisions below.
        const double t = (a.origin - b.origin).dot(b.direction);
        const Vec3 q = b.at(t);
        extrema.continua.push_back({0.0, t * b.scale, a.origin, q, (a.origin - q).norm()});
        return extrema;
    }
    const Vec3 w = b.origin - a.origin;
    const double n2 = n.norm_squared();
    // Crossing w with one direction removes that line's share, and the dot product with n isolates
    // the other's. With a along x from the origin and b along y from (3, 4, 5), s = 3 and t = −4,
    // giving (3, 0, 0) and (3, 0, 5) at distance 5.
    const double s = w.cross(b.direction).dot(n) / n2;
    const double t = w.cross(a.direction).dot(n) / n2;
    const Vec3 p = a.at(s), q = b.at(t);
    extrema.isolated.push_back({s * a.scale, t * b.scale, p, q, (p - q).norm()});
    return extrema;
}

// The search for curves in key order: the kind of a comes no later than that of b.
std::expected<Extrema, GeomError> ordered(const Curve& a, const Curve& b, math::Meter& meter,
                                          const math::Tolerance& tolerance) {
    const auto* line_a = std::get_if<Line>(&a);
    const auto* line_b = std::get_if<Line>(&b);
    if (line_a && line_b) return line_line(*line_a, *line_b, tolerance);
    if (line_a) return extrema::line_bounded(*line_a, b, meter, tolerance.linear);
    return extrema::bounded_bounded(a, b, meter, tolerance);
}

}  // namespace

std::expected<Extrema, GeomError> extrema_curve_curve(const Curve& a, const Curve& b, math::Meter& meter,
                                                      const math::Tolerance& tolerance) {
    NORVE_TRY(check_tolerance(tolerance));
    if (extrema::order::key(b) < extrema::order::key(a))
        return swapped(NORVE_TRY(ordered(b, a, meter, tolerance)));
    return ordered(a, b, meter, tolerance);
}

}  // namespace norve::geom

namespace norve::geom::extrema {

std::expected<Extrema, GeomError> line_bounded(const Line& stored, const Curve& curve, math::Meter& meter,
                                               double tolerance) {
    const UnitLine line(stored);
    const auto pair_at = [&](double t) {
        const Vec3 q = curve.point(t);
        const double s = (q - line.origin).dot(line.direction);
        const Vec3 p = line.at(s);
        return ExtremumPair{s * line.scale, t, p, q, (p - q).norm()};
    };
    if (const auto* circle = geom::get_if<Circle>(&curve)) {
        const Vec3 v = circle->frame.origin() - line.origin;
        const Vec3 w = v - line.direction * v.dot(line.direction);
        // This bounds how much the distance to the line can vary round the circle, from the
        // centre's offset and the tilt. An untilted circle centred 0.001 off the line gives 0.002.
        if (2 * (w.norm() + circle->radius * line.direction.cross(circle->frame.z()).norm()) <= tolerance) {
            Extrema extrema;
            extrema.continua.push_back(pair_at(0.0));
            return extrema;
        }
    }
    const std::vector<Piece> cut = NORVE_TRY(pieces(curve, std::nullopt));
    const Target target{Target::Line{line.origin, line.direction}};
    Collector found;
    for (const Piece& piece : cut) {
        // A stop leaves through the macro, so the pairs found so far are dropped.
        NORVE_TRY(meter.tick());
        piece.against(target, found, tolerance);
    }
    Extrema extrema;
    for (const auto& [t, unused] : found.isolated) extrema.isolated.push_back(pair_at(t));
    for (const auto& [t, unused] : found.continua) extrema.continua.push_back(pair_at(t));
    return finish(std::move(extrema), tolerance);
}

}  // namespace norve::geom::extrema
