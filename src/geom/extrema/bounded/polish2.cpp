/*
 * Sharpens a candidate pair of parameters and decides whether it counts as critical. `PairEval`
 * gathers at one pair what a Newton step needs, and `polish2` carries it along, so one evaluation
 * both checks a step and starts the next. `polish2` itself accepts nothing: a result may still be
 * far from critical and has to pass `is_critical2`.
 */
#include "geom/extrema/bounded/polish2.h"

#include <algorithm>
#include <cmath>

#include "geom/extrema/scales.h"
#include "geom/extrema/target.h"

namespace norve::geom::extrema {

using platform::Vec3;

namespace {

constexpr int kNewtonSteps = 16;

// Both curves evaluated at a pair, with the two conditions and their residual.
struct PairEval {
    CurveEval p, q;
    Vec3 d;
    double g = 0.0, h = 0.0;

    PairEval(const Curve& a, const Curve& b, double s, double t)
        : p(a.eval(s)), q(b.eval(t)), d(p.point - q.point), g(d.dot(p.d1)), h(d.dot(q.d1)) {}
    double residual() const { return std::hypot(g, h); }
};

// Whether the offset leans along a tangent by at most the tolerance; a zero tangent passes.
bool normal_to(Vec3 offset, Vec3 tangent, double tolerance) {
    const double speed2 = tangent.norm_squared();
    if (speed2 == 0.0) return true;
    // Dividing by the tangent's length alone leaves a length, the offset's projection on the
    // tangent, which can be compared with a linear tolerance.
    return std::abs(offset.dot(tangent)) / std::sqrt(speed2) <= tolerance;
}

}  // namespace

std::pair<double, double> polish2(const Curve& a, const Curve& b, double s, double t) {
    PairEval at(a, b, s, t);
    double best_residual = at.residual();
    double best_s = s, best_t = t;
    for (int step = 0; step < kNewtonSteps; ++step) {
        if (at.residual() == 0.0) break;
        const double c = at.p.d1.dot(at.q.d1);
        const double gs = at.p.d1.norm_squared() + at.d.dot(at.p.d2);
        const double ht = at.d.dot(at.q.d2) - at.q.d1.norm_squared();
        // The determinant of the Jacobian [gs, −c; c, ht] of (G, H). For a(s) = (s, 0, 0) and b(t)
        // = (0, t, 0) at (2, 3): G = 2, H = −3, gs = 1, ht = −1, c = 0, so k = −1 and the step (2,
        // 3) lands on the crossing (0, 0).
        const double k = gs * ht + c * c;
        if (k == 0.0 || !std::isfinite(k)) break;
        const double ds = (ht * at.g + c * at.h) / k;
        const double dt = (gs * at.h - c * at.g) / k;
        if (!std::isfinite(ds) || !std::isfinite(dt)) break;
        const double s_new = s - ds, t_new = t - dt;
        // The evaluation at the new pair also starts the next step.
        at = PairEval(a, b, s_new, t_new);
        const double n = at.residual();
        // Steps are taken even when the residual grows, so the best pair is remembered apart from
        // the current one; a NaN residual fails this comparison and cannot replace it.
        if (n < best_residual) {
            best_s = s_new;
            best_t = t_new;
        }
        // Tested after the best pair is updated, so that the last, tiny step still counts.
        if (std::abs(ds) <= std::max(1.0, std::abs(s_new)) * kEpsilon &&
            std::abs(dt) <= std::max(1.0, std::abs(t_new)) * kEpsilon)
            break;
        best_residual = std::min(best_residual, n);
        s = s_new;
        t = t_new;
    }
    return {canonical(a, best_s), canonical(b, best_t)};
}

std::pair<double, double> polish_foot(const Curve& driving, const Curve& other, double s, double start) {
    const Target target{Target::Point{driving.point(s)}};
    const ParamRange domain = other.domain();
    return {canonical(driving, s), polish1(other, target, start, domain.lo, domain.hi)};
}

bool is_critical2(const Curve& a, const Curve& b, double s, double t, double tolerance) {
    const CurveEval p = a.eval(s), q = b.eval(t);
    const Vec3 d = p.point - q.point;
    return normal_to(d, p.d1, tolerance) && normal_to(d, q.d1, tolerance);
}

ExtremumPair extremum_pair(const Curve& a, const Curve& b, double s, double t) {
    const Vec3 p = a.point(s), q = b.point(t);
    return {s, t, p, q, (p - q).norm()};
}

}  // namespace norve::geom::extrema
