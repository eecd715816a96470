// math/predicates.h
#pragma once
#include "platform/vec.h"

#include <cmath>
#include <cstdint>

namespace norve::math {

// The sign of a determinant; `Zero` also answers a NaN determinant.
enum class Sign : std::uint8_t { Negative, Zero, Positive };

// What deciding one predicate costs, in units of about one float filter, for callers that bound
// their work by it: the filter, the exact stages of fixed-width integers and expansions, and the
// big integers of coordinates that spread too widely for them.
inline constexpr std::uint64_t kFilterUnits = 1;
inline constexpr std::uint64_t kExactUnits = 32;
inline constexpr std::uint64_t kBigIntegerUnits = 4096;

namespace detail {

// The slow paths, out of line: the exact stage, or `Zero` for a NaN and a non-finite point that
// the float filter could not settle. Each adds its cost to `*units` when given.
Sign orient2d_exact(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, std::uint64_t* units);
Sign incircle_exact(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, platform::Vec2 d, std::uint64_t* units);

constexpr Sign sign_of(double det) {
    return det > 0.0 ? Sign::Positive : (det < 0.0 ? Sign::Negative : Sign::Zero);
}

// A product that underflowed has an absolute, not a relative, error, which the filters' bounds
// do not cover: it is trusted only when normal or an exact zero.
inline bool product_trusted(double product, double f, double g) {
    return std::fabs(product) >= 0x1p-1022 || f == 0.0 || g == 0.0;
}

// Below this, a non-zero coordinate difference could make some in-circle product underflow.
inline bool difference_trusted(double d) { return !(std::fabs(d) < 0x1p-230) || d == 0.0; }

}  // namespace detail

// The float filters below decide almost every call in a few operations, inline; only calls whose
// sign the error bound cannot certify reach the exact stage.

namespace detail {

inline Sign orient2d_counted(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, std::uint64_t* units) {
    const double acx = a.x - c.x, bcy = b.y - c.y, acy = a.y - c.y, bcx = b.x - c.x;
    const double l = acx * bcy;
    const double r = acy * bcx;
    const double det = l - r;
    const double e = 3.3306690621773724e-16 * std::fabs(l + r);
    if ((det >= e || -det >= e) && product_trusted(l, acx, bcy) && product_trusted(r, acy, bcx)) {
        if (units != nullptr) *units += kFilterUnits;
        return sign_of(det);
    }
    return orient2d_exact(a, b, c, units);
}

inline Sign incircle_counted(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, platform::Vec2 d,
                             std::uint64_t* units) {
    const double adx = a.x - d.x, ady = a.y - d.y;
    const double bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double e = 1.1102230246251577e-15 * permanent;
    if ((det > e || -det > e) && difference_trusted(adx) && difference_trusted(ady) && difference_trusted(bdx) &&
        difference_trusted(bdy) && difference_trusted(cdx) && difference_trusted(cdy)) {
        if (units != nullptr) *units += kFilterUnits;
        return sign_of(det);
    }
    return incircle_exact(a, b, c, d, units);
}

}  // namespace detail

// The exact orientation of three points: `Positive` when a, b, c turn counter-clockwise,
// `Negative` when clockwise, `Zero` when collinear.
inline Sign orient2d(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c) {
    return detail::orient2d_counted(a, b, c, nullptr);
}

// The same, adding the call's cost to `units`.
inline Sign orient2d(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, std::uint64_t& units) {
    return detail::orient2d_counted(a, b, c, &units);
}

// The exact in-circle test: `Positive` when d lies inside the circle through a, b, c taken
// counter-clockwise (outside when they are clockwise), `Negative` on the other side, `Zero` when
// the four points are cocircular.
inline Sign incircle(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, platform::Vec2 d) {
    return detail::incircle_counted(a, b, c, d, nullptr);
}

// The same, adding the call's cost to `units`.
inline Sign incircle(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, platform::Vec2 d, std::uint64_t& units) {
    return detail::incircle_counted(a, b, c, d, &units);
}

}  // namespace norve::math
