// ops/degenerate.h
#pragma once
#include <expected>

#include "math/precision.h"
#include "ops/op_error.h"
#include "topo/handle.h"

namespace norve::ops {

// The degenerate-result error naming the one entity a query or a measure refused, with the reason why.
inline OpError degenerate(topo::Shape entity, Reason reason) { return OpError::Degenerate{reason, {entity}}; }

// Nothing when `thinnest`, a solid's least extent, is above both `tolerance` and the rounding of
// coordinates across its largest extent `largest` (2^-49 of it, eight units in the last place),
// else "the result has no thickness": where the rounding reaches the thinnest extent, the
// checker's own arithmetic on the result no longer tells its sides apart (a unit square swept
// for 1e300, or a 1e15 square swept for 1).
inline std::expected<void, OpError> resolved_thickness(double thinnest, double largest, double tolerance) {
    // Written so that a thinnest or largest extent that is not a number refuses.
    if (!(thinnest > tolerance && thinnest > math::kRelativeZero * largest))
        return std::unexpected(OpError(InputReason{InputReason::NoThickness{}}));
    return {};
}

}  // namespace norve::ops
