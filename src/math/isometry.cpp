#include "math/isometry.h"

namespace norve::math {

using platform::Quat;
using platform::Vec3;

Isometry Isometry::then(const Isometry& other) const {
    // q_other ⊗ q_self, so that this rotation acts first.
    return Isometry(other.rotation_ * rotation_, other.rotation_.rotate(translation_) + other.translation_);
}

Vec3 Isometry::apply_unit(Vec3 vector) const {
    const Vec3 r = rotation_.rotate(vector);
    return r / r.norm();
}

Isometry Isometry::inverse() const {
    // −R⁻¹(t) = w·u − q × u − t with u = 2 (q × t).
    const Vec3 q = rotation_.vec();
    const Vec3 u = 2.0 * q.cross(translation_);
    return Isometry(rotation_.conjugate(), rotation_.w * u - q.cross(u) - translation_);
}

}  // namespace norve::math
