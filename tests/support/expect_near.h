// tests/support/expect_near.h
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "math/frame.h"
#include "platform/vec.h"

namespace norve::testing {

// Componentwise closeness of computed points and vectors; `what` names the case in a failure.
inline void expect_near(platform::Vec3 a, platform::Vec3 b, double tol, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

inline void expect_near(platform::Vec2 a, platform::Vec2 b, double tol, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

}  // namespace norve::testing

namespace norve::geom::testing {

using norve::testing::expect_near;

// A frame the test knows to be valid.
inline math::Frame frame(platform::Vec3 origin, platform::Vec3 z, platform::Vec3 x) {
    return math::Frame::make(origin, z, x).value();
}

}  // namespace norve::geom::testing
