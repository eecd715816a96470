/*
 * Bounds p·cos t + q·sin t by treating it as m·cos(t − φ) and testing the first crest and first
 * trough at or after t0.
 */
#include "geom/sinusoid.h"

#include <cmath>

#include "math/periodic.h"

namespace norve::geom {

namespace {
using math::kPi;
}  // namespace

ParamRange sinusoid_range(double p, double q, double t0, double t1) {
    const double f0 = p * std::cos(t0) + q * std::sin(t0);
    const double f1 = p * std::cos(t1) + q * std::sin(t1);
    double lo = std::fmin(f0, f1), hi = std::fmax(f0, f1);
    const double m = std::hypot(p, q);
    const double phi = std::atan2(q, p);
    // With φ = 0 and t0 = 1 the ceiling is 1, so the crest tried is 2π.
    const double crest = phi + math::kTwoPi * std::ceil((t0 - phi) / math::kTwoPi);
    if (crest <= t1) lo = std::fmin(lo, m), hi = std::fmax(hi, m);
    const double trough = phi + kPi + math::kTwoPi * std::ceil((t0 - phi - kPi) / math::kTwoPi);
    if (trough <= t1) lo = std::fmin(lo, -m), hi = std::fmax(hi, -m);
    return {lo, hi};
}

}  // namespace norve::geom
