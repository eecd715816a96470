// ops/blend/section_between.h
#pragma once
#include <array>
#include <expected>

#include "geom/surface.h"
#include "math/control.h"
#include "ops/blend/stripe.h"
#include "ops/blend/traced.h"
#include "ops/op_error.h"
#include "platform/vec.h"

namespace norve::ops::blend {

// Whether a point lies in the stripe's band, the section between its contacts, within
// `tolerance`: a chord's frame x in [−tol, span + tol], an arc's cylinder u at most
// span + tol/r or at least 2π − tol/r.
std::expected<bool, OpError> in_band(const Stripe& stripe, platform::Vec3 point, double tolerance);

// The curve along which the stripe's blend surface meets `surface` (the face across an end)
// between P on side 0's contact line and Q on side 1's: a chord's segment on a plane, a traced
// end for an arc against a cylinder or a cone, otherwise the crossing section curve through both
// points whose piece between them lies in the band. Searched within the box of P and Q grown by
// the section's size. A surface of another kind, or no piece, is the caller's `refuse()`.
std::expected<EndSection, OpError> section_between(const Stripe& stripe, const geom::Surface& surface,
                                                   const std::array<platform::Vec3, 2>& points, double tolerance,
                                                   double angular_tolerance, math::Meter& meter,
                                                   const Refusal& refuse);

}  // namespace norve::ops::blend
