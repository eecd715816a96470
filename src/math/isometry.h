// math/isometry.h
#pragma once
#include "platform/vec.h"

namespace norve::math {

// A rigid motion: a rotation (unit quaternion, stored i, j, k, w) followed by a translation.
// Points map to R(p) + translation with R(v) = v + w·t + q × t, t = 2 (q × v); no matrix is built.
class Isometry {
public:
    // The rotation is taken as given; callers hand in a unit quaternion.
    Isometry(platform::Quat rotation, platform::Vec3 translation)
        : rotation_(rotation), translation_(translation) {}

    static Isometry identity() { return Isometry({0.0, 0.0, 0.0, 1.0}, {}); }
    static Isometry from_rotation(platform::Quat rotation) { return Isometry(rotation, {}); }
    static Isometry from_translation(platform::Vec3 translation) {
        return Isometry({0.0, 0.0, 0.0, 1.0}, translation);
    }

    // The motion that applies this one first and `other` second: p ↦ other(self(p)).
    Isometry then(const Isometry& other) const;

    platform::Vec3 apply(platform::Vec3 point) const { return rotation_.rotate(point) + translation_; }
    platform::Vec3 apply_vec(platform::Vec3 vector) const { return rotation_.rotate(vector); }
    // R(v) divided by its length.
    platform::Vec3 apply_unit(platform::Vec3 vector) const;
    Isometry inverse() const;

    platform::Quat rotation() const { return rotation_; }
    platform::Vec3 translation() const { return translation_; }

    friend bool operator==(const Isometry&, const Isometry&) = default;

private:
    platform::Quat rotation_;
    platform::Vec3 translation_;
};

}  // namespace norve::math
