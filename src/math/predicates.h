// math/predicates.h
#pragma once
#include "platform/vec.h"

#include <cmath>
#include <cstdint>

namespace norve::math {

// The sign of a determinant; `Zero` also answers a NaN determinant.
enum class Sign : std::uint8_t { Negative, Zero, Positive };

namespace detail {

// The slow paths, out of line: the exact stage, or `Zero` for a NaN and a non-finite point that
// the float filter could not settle.
Sign orient2d_exact(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c);
Sign incircle_exact(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, platform::Vec2 d);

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

// The exact orientation of three points: `Positive` when a, b, c turn counter-clockwise,
// `Negative` when clockwise, `Zero` when collinear.
inline Sign orient2d(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c) {
    const double acx = a.x - c.x, bcy = b.y - c.y, acy = a.y - c.y, bcx = b.x - c.x;
    const double l = acx * bcy;
    const double r = acy * bcx;
    const double det = l - r;
    const double e = 3.3306690621773724e-16 * std::fabs(l + r);
    if ((det >= e || -det >= e) && detail::product_trusted(l, acx, bcy) && detail::product_trusted(r, acy, bcx))
        return detail::sign_of(det);
    return detail::orient2d_exact(a, b, c);
}

// The exact in-circle test: `Positive` when d lies inside the circle through a, b, c taken
// counter-clockwise (outside when they are clockwise), `Negative` on the other side, `Zero` when
// the four points are cocircular.
inline Sign incircle(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, platform::Vec2 d) {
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
    if ((det > e || -det > e) && detail::difference_trusted(adx) && detail::difference_trusted(ady) &&
        detail::difference_trusted(bdx) && detail::difference_trusted(bdy) && detail::difference_trusted(cdx) &&
        detail::difference_trusted(cdy))
        return detail::sign_of(det);
    return detail::incircle_exact(a, b, c, d);
}

}  // namespace norve::math
