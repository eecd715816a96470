#include "math/boxes/aabb.h"

#include <cmath>

namespace norve::math {

// std::fmin and std::fmax take the other operand when one is NaN, the rule every box
// operation follows.

Aabb Aabb::united(const Aabb& b) const {
    return {{std::fmin(min.x, b.min.x), std::fmin(min.y, b.min.y), std::fmin(min.z, b.min.z)},
            {std::fmax(max.x, b.max.x), std::fmax(max.y, b.max.y), std::fmax(max.z, b.max.z)}};
}

Aabb Aabb::inflated(double margin) const {
    struct Range { double lo, hi; };
    const auto grow = [margin](double lo, double hi) {
        const double centre = (lo + hi) / 2.0;
        return Range{std::fmin(lo - margin, centre), std::fmax(hi + margin, centre)};
    };
    const Range x = grow(min.x, max.x), y = grow(min.y, max.y), z = grow(min.z, max.z);
    return {{x.lo, y.lo, z.lo}, {x.hi, y.hi, z.hi}};
}

double Aabb::distance(const Aabb& b) const {
    // A NaN gap counts as 0: fmax takes the other operand.
    const auto gap = [](double a_lo, double a_hi, double b_lo, double b_hi) {
        return std::fmax(std::fmax(b_lo - a_hi, a_lo - b_hi), 0.0);
    };
    const double gx = gap(min.x, max.x, b.min.x, b.max.x);
    const double gy = gap(min.y, max.y, b.min.y, b.max.y);
    const double gz = gap(min.z, max.z, b.min.z, b.max.z);
    return std::sqrt(gz * gz + gy * gy + gx * gx);
}

}  // namespace norve::math
