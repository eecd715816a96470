#include "math/predicates.h"

#include "platform/exact/predicates.h"

namespace norve::math {

namespace {

Sign from_int(int s) { return s > 0 ? Sign::Positive : (s < 0 ? Sign::Negative : Sign::Zero); }

// The cost of an exact call: the big integers', or the other stages'.
void count(std::uint64_t* units, bool by_integers) {
    if (units != nullptr) *units += by_integers ? kBigIntegerUnits : kExactUnits;
}

}  // namespace

namespace detail {

// A NaN or infinite coordinate has no exact determinant: such calls that the filter could not
// settle answer `Zero` (a NaN never passes the filter, so NaN anywhere is always `Zero`).
Sign orient2d_exact(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, std::uint64_t* units) {
    bool by_integers = false;
    const Sign sign = a.is_finite() && b.is_finite() && c.is_finite()
                          ? from_int(platform::exact_orient2d(a, b, c, &by_integers))
                          : Sign::Zero;
    count(units, by_integers);
    return sign;
}

Sign incircle_exact(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, platform::Vec2 d, std::uint64_t* units) {
    bool by_integers = false;
    const Sign sign = a.is_finite() && b.is_finite() && c.is_finite() && d.is_finite()
                          ? from_int(platform::exact_incircle(a, b, c, d, &by_integers))
                          : Sign::Zero;
    count(units, by_integers);
    return sign;
}

}  // namespace detail

}  // namespace norve::math
