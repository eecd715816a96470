// platform/min_max.h
#pragma once

namespace norve::platform {

// A running bound that is never NaN taken on with v, written inline and without branches so that
// a loop over many points does not call the library: v when it is a number beyond the bound, else
// the bound, which of two equal values (+0 and -0 among them) stays. These are the library's
// fmin(v, bound) and fmax(v, bound), which give the second of two equal values: what the loops
// they replace computed, whose `std::fmin(bound, v)` the compiler called with v first.
inline double lower_bound_with(double bound, double v) { return v < bound ? v : bound; }
inline double upper_bound_with(double bound, double v) { return v > bound ? v : bound; }

// Two doubles in one pair of lanes (GCC's vector extension: each operation acts on both lanes
// as on one double), for bounds of u and v taken at once.
using Lanes2 = double __attribute__((vector_size(16)));

// `lower_bound_with` and `upper_bound_with` on each lane.
inline Lanes2 lower_bound_with(Lanes2 bound, Lanes2 v) { return v < bound ? v : bound; }
inline Lanes2 upper_bound_with(Lanes2 bound, Lanes2 v) { return v > bound ? v : bound; }

}  // namespace norve::platform
