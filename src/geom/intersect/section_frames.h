// geom/intersect/section_frames.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "math/frame.h"
#include "platform/vec.h"

// What the closed forms of the intersections share: the angle between two lines and the frames of
// the section conics they make.
namespace norve::geom::intersect {

// The angle between two directions with their sense ignored, in [0, π/2]:
// atan2(|a × b|, |a · b|). Every parallelism test of the closed forms is this expression.
double line_angle(platform::Vec3 a, platform::Vec3 b);

// The refusal of an elliptic cylinder whose frame cannot be used: `Degenerate` naming the
// elliptic cylinder surface with "non-finite frame".
GeomError frame_degenerate();

// The frame's axes, bit for bit, about another origin: the frame of a section circle or ellipse
// that keeps its surface's parametrisation. Only a non-finite origin is refused, as `kind`'s
// "non-finite frame".
std::expected<math::Frame, GeomError> moved_frame(const math::Frame& frame, platform::Vec3 origin, SurfaceKind kind);

}  // namespace norve::geom::intersect
