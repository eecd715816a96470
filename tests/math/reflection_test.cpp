/*
 * Checks mirroring in a plane given by a point and a normal of arbitrary non-zero length. Points,
 * unit vectors and whole frames are reflected. A mirror image of a right-handed frame is
 * left-handed, so the two frame functions each flip a different axis to restore it.
 */
#include "math/reflection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/expect_near.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using norve::testing::expect_near;

TEST(ReflectionMake, ScalesTheNormal) {
    struct Case { Vec3 normal, unit; };
    // Normals are accepted down to the smallest subnormal, whose square would underflow to zero.
    // Axis::make, in contrast, refuses a direction of 1e-300.
    const Case cases[] = {
        {{0, 0, 1e-300}, {0, 0, 1}},
        {{0, 0, 4.9e-324}, {0, 0, 1}},
        {{1e300, 0, 0}, {1, 0, 0}},
        {{0, -3, 4}, {0, -0.6, 0.8}},
    };
    for (const auto& c : cases) {
        const auto r = Reflection::make({1, 2, 3}, c.normal);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->normal(), c.unit);
        EXPECT_EQ(r->origin(), (Vec3{1, 2, 3}));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Reflection::make({0, 0, 0}, {0, 0, 0}).error(), FrameError::ZeroAxis);
    EXPECT_EQ(Reflection::make({0, 0, 0}, {-0.0, 0, 0}).error(), FrameError::ZeroAxis);
    // With a NaN origin and a zero normal together, NonFinite is the error reported.
    EXPECT_EQ(Reflection::make({nan, 0, 0}, {0, 0, 0}).error(), FrameError::NonFinite);
    EXPECT_EQ(Reflection::make({0, 0, 0}, {0, 0, -HUGE_VAL}).error(), FrameError::NonFinite);
}

TEST(Reflection, MirrorsPointsAndVectors) {
    const auto r = Reflection::make({1, 0, 0}, {2, 0, 0});
    ASSERT_TRUE(r.has_value());
    // The plane is x = 1. The point at x = 3 lies 2 in front of it and lands at 1 - 2 = -1; the
    // normal's length of 2 has no effect.
    EXPECT_EQ(r->apply({3, 5, -1}), (Vec3{-1, 5, -1}));
    EXPECT_EQ(r->apply({1, 7, 7}), (Vec3{1, 7, 7}));
    EXPECT_EQ(r->apply_unit({2, 0, 0}), (Vec3{-1, 0, 0}));
    const auto diagonal = Reflection::make({0, 0, 0}, {1, 1, 0});
    expect_near(diagonal->apply({1, 0, 0}), {0, -1, 0}, 1e-15);
    // This mirror maps (x, y) to (-y, -x), giving (-3, 0, 4), which is then scaled by its length
    // 5.
    expect_near(diagonal->apply_unit({0, 3, 4}), {-0.6, 0, 0.8}, 1e-15);
}

TEST(Reflection, MirroredFramesStayRightHanded) {
    const auto plane_x0 = Reflection::make({0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(plane_x0.has_value());
    // Mirroring the world axes only negates x. apply_frame then negates y and keeps the mirrored
    // z, while apply_frame_reversed negates z and keeps the mirrored y.
    const Frame f = plane_x0->apply_frame(Frame::world());
    EXPECT_EQ(f.x(), (Vec3{-1, 0, 0}));
    EXPECT_EQ(f.y(), (Vec3{0, -1, 0}));
    EXPECT_EQ(f.z(), (Vec3{0, 0, 1}));
    const Frame g = plane_x0->apply_frame_reversed(Frame::world());
    EXPECT_EQ(g.x(), (Vec3{-1, 0, 0}));
    EXPECT_EQ(g.y(), (Vec3{0, 1, 0}));
    EXPECT_EQ(g.z(), (Vec3{0, 0, -1}));

    const auto oblique = Reflection::make({1, 1, 1}, {1, 2, -2});
    const auto frame = Frame::make({3, -1, 2}, {0.2, 1, 3}, {1, 0, 0});
    ASSERT_TRUE(frame.has_value());
    for (const Frame& m : {oblique->apply_frame(*frame), oblique->apply_frame_reversed(*frame)}) {
        // The cross product proves right-handedness; origin and x must be plain mirror images in
        // both forms.
        expect_near(m.x().cross(m.y()), m.z(), 1e-15);
        expect_near(m.origin(), oblique->apply(frame->origin()), 1e-14);
        expect_near(m.x(), oblique->apply_unit(frame->x()), 1e-15);
    }
    // The reversed form keeps every parameter of x·cos t + y·sin t on the mirrored point.
    const Frame rev = oblique->apply_frame_reversed(*frame);
    // With apply_frame the negated y would send parameter t to the mirror image of the point at
    // -t.
    for (double t : {0.0, 0.7, 2.0, 4.5}) {
        const Vec3 local{std::cos(t), std::sin(t), 0};
        expect_near(rev.to_world(local), oblique->apply(frame->to_world(local)), 1e-14);
    }
    expect_near(oblique->apply_frame(*frame).z(), oblique->apply_unit(frame->z()), 1e-15);
}

}  // namespace
}  // namespace norve::math
