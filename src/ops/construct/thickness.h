// ops/construct/thickness.h
#pragma once
#include <expected>

#include "math/control.h"
#include "ops/op_error.h"
#include "topo/entity.h"
#include "topo/model.h"

namespace norve::ops {

// Nothing when `extent` is above `thinnest` (the model's linear tolerance), else the degenerate
// "the result has no thickness": the one test of a made solid's extent.
std::expected<void, OpError> thicker_than(double extent, double thinnest);

// Whether a made solid fails the same test along x, y or z, as its edges evaluate in model space.
// Rounding far from the origin can flatten a solid whose inputs were thick enough (a unit
// cylinder moved by 1e16 evaluates to one plane): true where the edges' box has an extent at or
// below `thinnest` while the same curves, measured about a corner of that box, span more. An
// extent that is small before rounding (a sphere's seam is flat) is not this test's to judge.
std::expected<bool, OpError> rounded_flat(const topo::Model& model, topo::Body body, double thinnest);

// Nothing when the full checker, run under `meter`, passes the made solid `made`, else "the
// result has no thickness": asked of a solid whose thinnest extent the rounding of coordinates
// across its largest reaches (`resolved_thickness` fails on the two), where only the check of
// the built body tells whether its sides still stand apart.
std::expected<void, OpError> thickness_held(const topo::Model& model, topo::Body made, math::Meter& meter);

// Whether the made solid `made` holds at the tolerances it was built with: true when it lies near
// enough the origin that the rounding of its coordinates (2^-49 of its farthest) stays within
// `tolerance`, or when the full checker passes it there or fails its input `source` too (a copy
// is as good as its input); false when only that rounding broke it. The checks run under `meter`.
// A rotation or an oblique mirror far out rounds each vertex off its curves and surfaces.
std::expected<bool, OpError> rounding_held(const topo::Model& model, topo::Body made, topo::Body source,
                                           double tolerance, math::Meter& meter);

}  // namespace norve::ops
