#include "math/predicates.h"

#include "platform/exact/predicates.h"

namespace norve::math {

namespace {

Sign from_int(int s) { return s > 0 ? Sign::Positive : (s < 0 ? Sign::Negative : Sign::Zero); }

}  // namespace

namespace detail {

// A NaN or infinite coordinate has no exact determinant: such calls that the filter could not
// settle answer `Zero` (a NaN never passes the filter, so NaN anywhere is always `Zero`).
Sign orient2d_exact(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c) {
    if (!a.is_finite() || !b.is_finite() || !c.is_finite()) return Sign::Zero;
    return from_int(platform::exact_orient2d(a, b, c));
}

Sign incircle_exact(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, platform::Vec2 d) {
    if (!a.is_finite() || !b.is_finite() || !c.is_finite() || !d.is_finite()) return Sign::Zero;
    return from_int(platform::exact_incircle(a, b, c, d));
}

}  // namespace detail

}  // namespace norve::math
