// math/boxes/aabb.h
#pragma once
#include "platform/vec.h"

namespace norve::math {

// A closed axis-aligned box. Flat boxes (min equal to max on an axis) are boxes, and touching
// boxes intersect. There is no empty box: code that may have none holds an optional box.
struct Aabb {
    platform::Vec3 min, max;

    // The pruning test of every pairwise search: per axis x, y, z, b.max ≥ a.min and
    // a.max ≥ b.min, stopping at the first failure. A NaN coordinate never intersects.
    bool intersects(const Aabb& b) const {
        return b.max.x >= min.x && max.x >= b.min.x && b.max.y >= min.y && max.y >= b.min.y &&
               b.max.z >= min.z && max.z >= b.min.z;
    }
    // The smallest box containing both; a NaN coordinate yields to the other box's.
    Aabb united(const Aabb& b) const;
    // Grown by `margin` on every side; a negative margin shrinks the box but never past its
    // centre on any axis.
    Aabb inflated(double margin) const;
    // The Euclidean distance between the boxes, 0 when they meet.
    double distance(const Aabb& b) const;

    friend bool operator==(const Aabb&, const Aabb&) = default;
};

}  // namespace norve::math
