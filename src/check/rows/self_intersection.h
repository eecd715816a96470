// check/rows/self_intersection.h
#pragma once
#include <cstdint>
#include <vector>

#include "geom/nurbs/curve.h"
#include "platform/vec.h"

// The discretised geometry of the full level's self-intersection rows: the parameters at which a
// NURBS edge is sampled (E8) and the closest points of two segments of its polyline.
namespace norve::check {

// The closest points of two segments: their distance and their positions a and b in [0, 1]
// along the first and the second segment.
struct SegmentDistance {
    double distance = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// The closest points of the segments p0–p1 and q0–q1. The first position found only serves to
// find b; a is then recomputed from the clamped b, so that a zero-length or parallel pair still
// gives the ends' distance.
SegmentDistance segment_distance(platform::Vec3 p0, platform::Vec3 p1, platform::Vec3 q0, platform::Vec3 q1);

// The increasing parameters at which an edge over [lo, hi] of `curve` is sampled: each knot span
// inside the range (cut at `NurbsCurve::breaks_within`) gets `samples` equally spaced
// parameters, its two ends included, and an entry equal to the one before it is dropped, so that
// spans share their ends. `samples` below 2 counts as 2.
std::vector<double> sample_parameters(const geom::nurbs::NurbsCurve& curve, double lo, double hi,
                                      std::uint64_t samples);

}  // namespace norve::check
