/*
 * Finds where a curve's distance to a point, line or plane is stationary. For one piece of the
 * curve, Piece::against builds a polynomial with the sign of the residual, takes parameter
 * candidates from its sign changes, refines them by Newton steps on the real curve and keeps those
 * that pass a geometric test. A polynomial lost in rounding leads instead to a constant-distance
 * check and then to sampling. The residual and the polynomial must describe the same condition for
 * each target kind, so a change to one needs the matching change to the other.
 */
#include "geom/extrema/target.h"

#include <cmath>
#include <limits>

#include "geom/extrema/scales.h"
#include "math/periodic.h"
#include "platform/ieee.h"
#include "platform/overload.h"

namespace norve::geom::extrema {

using platform::Vec3;

namespace {

constexpr int kPolishSteps = 16;

// The stationarity polynomial F of the piece against the target: the sign of f wherever the
// piece's weights are positive.
BoundedJet stationarity(const Piece& piece, const Target& target, const std::array<BoundedJet, 3>& tangent,
                        const Binomials& binomials) {
    if (const auto* plane = std::get_if<Target::Plane>(&target.value)) {
        // The offset from a plane runs along its normal, so the tangent's component along that
        // normal is enough, without the offset itself.
        const Vec3 n = plane->normal;
        return BoundedJet::sum({{n.x, tangent[0]}, {n.y, tangent[1]}, {n.z, tangent[2]}});
    }
    const Vec3 through = std::visit(platform::Overload{[](const Target::Point& p) { return p.point; },
                                             [](const Target::Line& l) { return l.origin; },
                                             [](const Target::Plane& p) { return p.origin; }},
                                    target.value);
    const Vec3 d = through - piece.anchor;
    std::array<BoundedJet, 3> r;
    // The curve's offset from the target multiplied by its weight, which keeps it polynomial
    // instead of rational. Positive weights leave the sign unchanged.
    for (int i = 0; i < 3; ++i) r[i] = BoundedJet::sum({{1.0, piece.numerators[i]}, {-d[i], piece.weight}});
    if (const auto* line = std::get_if<Target::Line>(&target.value)) {
        const Vec3 u = line->direction;
        std::array<BoundedJet, 3> across;
        for (int i = 0; i < 3; ++i) {
            // Entry (i, j) of the identity minus u times its transpose, which removes the part
            // along a unit direction u. For u = (0, 0, 1) it keeps x and y and clears z.
            const auto m = [&](int j) { return (i == j ? 1.0 : 0.0) - u[i] * u[j]; };
            across[i] = BoundedJet::sum({{m(0), r[0]}, {m(1), r[1]}, {m(2), r[2]}});
        }
        r = std::move(across);
    }
    return BoundedJet::sum({{1.0, BoundedJet::product(r[0], tangent[0], binomials)},
                            {1.0, BoundedJet::product(r[1], tangent[1], binomials)},
                            {1.0, BoundedJet::product(r[2], tangent[2], binomials)}});
}

// Whether the distance to the target is constant along the piece within the tolerance, judged on
// 65 samples whose offsets must all be perpendicular to the curve within the tolerance.
bool constant_distance(const Piece& piece, const Target& target, double tolerance) {
    double largest = -platform::kInf;
    double smallest = platform::kInf;
    for (int k = 0; k <= kSampleSteps; ++k) {
        const CurveEval e = piece.curve->eval(piece.param(k * kSampleStep));
        const Vec3 v = e.point - target.foot(e.point);
        const double speed2 = e.d1.norm_squared();
        const double along = speed2 == 0.0 ? 0.0 : std::abs(e.d1.dot(v)) / std::sqrt(speed2);
        // A small spread alone is not proof, since a very short piece can have one while moving
        // straight away from the target. Such a piece fails here because its offset lies along the
        // tangent.
        if (along > tolerance) return false;
        const double length = v.norm();
        if (length > largest) largest = length;
        if (length < smallest) smallest = length;
    }
    return largest - smallest <= tolerance;
}

}  // namespace

// True for curves whose parameter does not wrap round, where a Newton step must be kept near the
// piece. On the others a far step can be folded back by canonical.
bool windowed(const Curve& curve) {
    if (std::holds_alternative<Line>(curve)) return true;
    const auto* nurbs = std::get_if<nurbs::NurbsCurve>(&curve);
    return nurbs && !nurbs->spline().periodic();
}

double canonical(const Curve& curve, double t) {
    if (geom::holds<Circle>(curve) || geom::holds<Ellipse>(curve)) return math::wrap_angle(t);
    if (const auto* nurbs = std::get_if<nurbs::NurbsCurve>(&curve)) return nurbs->spline().wrap(t);
    return t;
}

Vec3 Target::foot(Vec3 c) const {
    // The line and plane formulas need a unit direction and a unit normal; otherwise the
    // projection is scaled wrongly.
    return std::visit(platform::Overload{[&](const Point& p) { return p.point; },
                               [&](const Line& l) { return l.origin + l.direction * (c - l.origin).dot(l.direction); },
                               [&](const Plane& p) { return c - p.normal * (c - p.origin).dot(p.normal); }},
                      value);
}

Residual Target::residual(const Curve& curve, double t) const {
    const CurveEval e = curve.eval(t);
    return std::visit(platform::Overload{[&](const Point& p) {
                                   const Vec3 d = e.point - p.point;
                                   // Half the derivative of the squared distance, and its own
                                   // derivative by the product rule.
                                   return Residual{d.dot(e.d1), d.dot(e.d2) + e.d1.norm_squared()};
                               },
                               [&](const Line& l) {
                                   const Vec3 d = e.point - l.origin;
                                   const Vec3 r = d - l.direction * d.dot(l.direction);
                                   const Vec3 dr = e.d1 - l.direction * e.d1.dot(l.direction);
                                   // r is perpendicular to the line, so r.dot(dr) equals
                                   // r.dot(e.d1), and dr.dot(e.d1) equals the squared length of
                                   // dr.
                                   return Residual{r.dot(e.d1), r.dot(e.d2) + dr.norm_squared()};
                               },
                               [&](const Plane& p) { return Residual{e.d1.dot(p.normal), e.d2.dot(p.normal)}; }},
                      value);
}

void Piece::against(const Target& target, Collector& collector, double tolerance) const {
    const Binomials binomials = Binomials::make(3 * degree + 1);
    const std::array<BoundedJet, 3> tangent = this->tangent(binomials);
    const BoundedJet f = stationarity(*this, target, tangent, binomials);

    // Coefficients are judged against the size of the bounds, so the test for a vanishing
    // polynomial does not depend on the model's scale. A NaN counts as genuine below, so that it
    // is not mistaken for zero.
    const double threshold = kZeroBound * f.largest_bound();
    bool genuine = false;
    for (double c : f.value)
        if (std::isnan(c) || std::abs(c) > threshold) genuine = true;

    std::vector<double> candidates;
    if (genuine) {
        candidates = sign_change_candidates(f.value, threshold);
        // A root at an end of the piece need not show as a sign change, so both ends are tried;
        // the critical test drops them if they are not stationary.
        candidates.push_back(0.0);
        candidates.push_back(1.0);
    } else if (constant_distance(*this, target, tolerance)) {
        collector.continua.emplace_back(param(0.0), 0.0);
        return;
    } else {
        candidates = sampled_roots([&](double s) { return target.residual(*curve, param(s)).f; });
    }
    for (double s : candidates) {
        const double t = polish1(*curve, target, param(s), t0, t1);
        if (is_critical1(*curve, target, t, tolerance)) collector.isolated.emplace_back(t, 0.0);
    }
}

double polish1(const Curve& curve, const Target& target, double t, double lo, double hi) {
    // Steps may leave the piece by one width on either side, so a range of 2 to 3 allows 1 to 4.
    // This lets a root just past an end still be reached.
    const double width = std::abs(hi - lo);
    const double window_lo = std::min(lo, hi) - width;
    const double window_hi = std::max(lo, hi) + width;
    const bool bounded = windowed(curve);
    Residual r = target.residual(curve, t);
    double e = std::abs(r.f);
    for (int step = 0; step < kPolishSteps; ++step) {
        if (r.f == 0.0 || r.df == 0.0 || !std::isfinite(r.df)) break;
        // For the curve (t, 0) and the point (3, 4), f = t - 3 and df = 1, so a start at 0 lands
        // on 3 in one step. Rejected steps leave t at the best value so far, so the result is no
        // worse than the start.
        const double next = t - r.f / r.df;
        if (!std::isfinite(next)) break;
        if (bounded && (next < window_lo || next > window_hi)) break;
        // The residual at the step serves both the acceptance test and the next step.
        const Residual r_next = target.residual(curve, next);
        const double e_next = std::abs(r_next.f);
        if (!(e_next < e)) break;  // a step must strictly lower |f|; a NaN never does
        t = next;
        e = e_next;
        r = r_next;
    }
    return canonical(curve, t);
}

bool is_critical1(const Curve& curve, const Target& target, double t, double tolerance) {
    const CurveEval e = curve.eval(t);
    const double speed2 = e.d1.norm_squared();
    // With zero speed the residual vanishes whatever the offset, so the point counts as critical,
    // and the division below is avoided.
    if (speed2 == 0.0) return true;
    const Vec3 offset = e.point - target.foot(e.point);
    // Dividing by the speed leaves the length of the offset along the unit tangent, which can be
    // compared with a linear tolerance however the curve is parametrised.
    return std::abs(e.d1.dot(offset)) / std::sqrt(speed2) <= tolerance;
}

}  // namespace norve::geom::extrema
