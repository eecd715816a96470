// Component-wise closeness of vectors, for results that are computed rather than exact.
#pragma once
#include <gtest/gtest.h>

#include "platform/vec.h"

namespace norve::math {

inline void expect_near(platform::Vec3 a, platform::Vec3 b, double tol = 1e-15) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace norve::math
