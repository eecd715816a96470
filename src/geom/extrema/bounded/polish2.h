// geom/extrema/bounded/polish2.h
#pragma once
#include <utility>

#include "geom/curve.h"
#include "geom/extrema/records.h"

// The refinement and acceptance rules that the curve/curve searches share. For a pair (s, t), s on
// the first curve a and t on the second curve b, with d = a(s) − b(t), the pair is a distance
// extremum where G = d·a'(s) and H = d·b'(t) both vanish.
namespace norve::geom::extrema {

// Newton's method on (G, H) from (s, t), at most 16 steps; the pair of least residual hypot(G, H)
// seen (the start included) comes back, each parameter in canonical form for its curve. So the
// result is never worse than the start: a singular Jacobian or a diverging run returns the start.
std::pair<double, double> polish2(const Curve& a, const Curve& b, double s, double t);

// The foot on `other` of the driving curve's point at s, polished from `start` over the other
// curve's whole domain: (s in canonical form for the driving curve, the foot parameter).
std::pair<double, double> polish_foot(const Curve& driving, const Curve& other, double s, double start);

// The critical-pair test: whether the offset a(s) − b(t) leans along each curve's tangent by at
// most `tolerance`. A curve whose derivative vanishes at the pair is not tested; NaN fails.
bool is_critical2(const Curve& a, const Curve& b, double s, double t, double tolerance);

// The extremum record of (s, t): both feet and their distance.
ExtremumPair extremum_pair(const Curve& a, const Curve& b, double s, double t);

}  // namespace norve::geom::extrema
