// geom/extrema/scales.h: the scales every extrema search measures by.
#pragma once

namespace norve::geom::extrema {

// 2^-46: a value at most this times its scale (a jet's largest bound, a length) counts as zero.
inline constexpr double kZeroBound = 0x1p-46;

// 2^-52, the spacing of doubles at 1: a Newton step this small relative to its parameter has
// converged, and a point this close to an axis relative to the tolerance lies on it.
inline constexpr double kEpsilon = 0x1p-52;

// A piece's local parameter is sampled in 64 equal steps of 1/64 (65 samples, both ends included).
inline constexpr int kSampleSteps = 64;
inline constexpr double kSampleStep = 1.0 / kSampleSteps;

}  // namespace norve::geom::extrema
