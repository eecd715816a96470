// geom/sinusoid.h
#pragma once
#include "geom/param.h"

namespace norve::geom {

// The exact range lo..hi of p·cos t + q·sin t over t0..t1: the end values, and ±hypot(p, q) where
// a crest or trough lies inside. A reversed range gives its two end values only; a NaN end value
// yields to the other.
ParamRange sinusoid_range(double p, double q, double t0, double t1);

}  // namespace norve::geom
