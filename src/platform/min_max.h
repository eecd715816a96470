// platform/min_max.h
#pragma once

namespace norve::platform {

// std::fmin(bound, v) and std::fmax(bound, v) for a running bound that is never NaN, written
// inline and without branches so that a loop over many points does not call the library: v when
// it is a number not beyond the bound (of two equal values, +0 and -0 among them, the library
// gives the second), else the bound.
inline double lower_bound_with(double bound, double v) { return v <= bound ? v : bound; }
inline double upper_bound_with(double bound, double v) { return v >= bound ? v : bound; }

}  // namespace norve::platform
