/*
 * Tests the building of 3D and 2D coordinate frames and the conversions between local and world
 * coordinates. The factories return either a frame or a FrameError, so the tables cover both the
 * axes that come out and which refusal wins when several apply. Extreme lengths such as 1e300 and
 * 1e-300 check that directions survive where a plain square would overflow or underflow. Exact
 * equality is used where the arithmetic has no rounding to forgive, and a small tolerance
 * elsewhere.
 */
#include "math/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ieee.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using norve::testing::expect_near;

using norve::testing::numbers::kNaN;
using norve::platform::kInf;

TEST(FrameError, TextsAndNames) {
    struct Case { FrameError e; const char* text; const char* name; };
    const Case cases[] = {
        {FrameError::NonFinite, "frame has a non-finite coordinate", "NonFinite"},
        {FrameError::ZeroAxis, "frame axis has zero length", "ZeroAxis"},
        {FrameError::DegenerateHint, "frame x hint is zero or parallel to the axis", "DegenerateHint"},
        {FrameError::NotOrthonormal, "frame axes are not orthonormal", "NotOrthonormal"},
    };
    // The rows follow the enum's numeric values from 0, so reordering either the enum or the table
    // fails here.
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(message(c.e), c.text);
        EXPECT_EQ(name(c.e), c.name);
        EXPECT_EQ(static_cast<int>(c.e), index++);
    }
}

TEST(ScaledByPowerOfTwo, PutsTheLargestComponentInOneToTwo) {
    // The smallest subnormal, 4.9e-324, is 2^-1074. Its scale factor of 2^1074 is beyond the
    // largest double, so one multiplication by a power of two cannot do it.
    const Vec3 cases[] = {{0, 0, 1e-300}, {1e300, -1e300, 0}, {3, 0, 0}, {0, 0.75, 0},
                          {4.9e-324, 0, 0}, {1.7976931348623157e308, 1, 0}, {-1, 0.5, 0.25}};
    for (const Vec3& v : cases) {
        const Vec3 s = scaled_by_power_of_two(v);
        const double m = std::fmax(std::fmax(std::fabs(s.x), std::fabs(s.y)), std::fabs(s.z));
        EXPECT_GE(m, 1.0) << v.x << " " << v.y << " " << v.z;
        EXPECT_LT(m, 2.0) << v.x << " " << v.y << " " << v.z;
        // Squares of components below 2 sum to less than 12, whereas the unscaled 1e300 would
        // square to infinity.
        EXPECT_TRUE(std::isfinite(s.norm_squared()));
    }
    EXPECT_EQ(scaled_by_power_of_two(Vec3{-1, 0.5, 0.25}), (Vec3{-1, 0.5, 0.25}));
    // The largest component, 6, is divided by 4 to reach 1.5, and the other follows by the same
    // factor. Powers of two add no rounding here, so equality is exact.
    EXPECT_EQ(scaled_by_power_of_two(Vec2{6, -1}), (Vec2{1.5, -0.25}));
}

// x is the hint with its part along z removed, then normalised, and y is z cross x. In the second
// row the hint (1, 0, 1) loses its z part and gives (1, 0, 0).
TEST(FrameMake, BuildsFromAxisAndHint) {
    struct Case { Vec3 z, hint, x, y, unit_z; };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {{0, 0, 2}, {5, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1e-300}, {1e300, 1e300, 0}, {r, r, 0}, {-r, r, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 3, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto f = Frame::make({1, 2, 3}, c.z, c.hint);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->origin(), (Vec3{1, 2, 3}));
        expect_near(f->x(), c.x, 1e-15);
        expect_near(f->y(), c.y, 1e-15);
        expect_near(f->z(), c.unit_z, 1e-15);
    }
    // The exact cases come out exact.
    const auto f = Frame::make({1, 2, 3}, {0, 0, 2}, {5, 0, 0});
    EXPECT_EQ(f->x(), (Vec3{1, 0, 0}));
    EXPECT_EQ(f->y(), (Vec3{0, 1, 0}));
    EXPECT_EQ(f->z(), (Vec3{0, 0, 1}));
}

TEST(FrameMake, RefusalsComeInOrder) {
    struct Case { Vec3 origin, z, hint; FrameError e; };
    // The first row has both a zero axis and a NaN hint, and the NaN wins. The third has a zero
    // axis and a zero hint, and the axis wins. In the last row the hint is 1e-20 off the axis, too
    // little to define a direction, so it counts as parallel.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {kNaN, 0, 0}, FrameError::NonFinite},
        {{kInf, 0, 0}, {0, 0, 1}, {1, 0, 0}, FrameError::NonFinite},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, FrameError::ZeroAxis},
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, FrameError::DegenerateHint},
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}, FrameError::DegenerateHint},
        {{0, 0, 0}, {1, 2, 3}, {3, 6, 9}, FrameError::DegenerateHint},
        {{0, 0, 0}, {0, 0, 1}, {1e-20, 0, 1}, FrameError::DegenerateHint},
    };
    for (const auto& c : cases) {
        const auto f = Frame::make(c.origin, c.z, c.hint);
        ASSERT_FALSE(f.has_value());
        EXPECT_EQ(f.error(), c.e) << name(c.e);
    }
}

// With no hint given, the choice of x is a fixed convention, and these rows hold it in place. In
// each of them y equals z cross x, so the frames are right-handed.
TEST(FrameFromZ, CoordinateAxesGiveTheListedFrames) {
    struct Case { Vec3 z, x, y; };
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 7}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const auto f = Frame::from_z({0, 0, 0}, c.z);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->x(), c.x);
        EXPECT_EQ(f->y(), c.y);
        EXPECT_EQ(f->z(), c.z / c.z.norm());
    }
}

TEST(FrameFromZ, TiesZeroTheYComponent) {
    // All three components are equal, so their size alone cannot pick which one of x to zero. The
    // expected (r, 0, -r) is perpendicular to (1, 1, 1) because r - r = 0.
    const auto f = Frame::from_z({0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(f.has_value());
    const double r = std::sqrt(0.5);
    expect_near(f->x(), {r, 0, -r}, 1e-15);
    expect_near(f->x().cross(f->y()), f->z(), 1e-15);
}

TEST(FrameFromZ, Refusals) {
    // The origin is NaN and the axis zero: the finiteness check comes first, as in make.
    EXPECT_EQ(Frame::from_z({0, kNaN, 0}, {0, 0, 0}).error(), FrameError::NonFinite);
    EXPECT_EQ(Frame::from_z({0, 0, 0}, {0, -kInf, 0}).error(), FrameError::NonFinite);
    EXPECT_EQ(Frame::from_z({0, 0, 0}, {0, 0, 0}).error(), FrameError::ZeroAxis);
    EXPECT_EQ(Frame::from_z({0, 0, 0}, {0, -0.0, 0}).error(), FrameError::ZeroAxis);
    // 1e-310 squares to 0 in a double, yet the axis is accepted, so its length must not be judged
    // from the plain square.
    EXPECT_TRUE(Frame::from_z({0, 0, 0}, {0, 1e-310, 0}).has_value());
}

TEST(FrameFromOrthonormal, ChecksAndKeepsTheAxes) {
    // About 9e-13 over unit length, which must be refused. The table also has an axis of 1 +
    // 2^-52, the next double after 1, which must pass; the tolerance lies between the two.
    const double long1 = 1 + 0x1p-40;
    struct Case { Vec3 x, y, z; std::optional<FrameError> e; };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, std::nullopt},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, FrameError::NotOrthonormal},
        {{long1, 0, 0}, {0, 1, 0}, {0, 0, 1}, FrameError::NotOrthonormal},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1 + 0x1p-52}, std::nullopt},
        {{1, 1e-10, 0}, {0, 1, 0}, {0, 0, 1}, FrameError::NotOrthonormal},
        {{1, 0, kNaN}, {0, 1, 0}, {0, 0, 1}, FrameError::NonFinite},
    };
    for (const auto& c : cases) {
        const auto f = Frame::from_orthonormal({4, 5, 6}, c.x, c.y, c.z);
        if (c.e) {
            ASSERT_FALSE(f.has_value());
            EXPECT_EQ(f.error(), *c.e);
        } else {
            ASSERT_TRUE(f.has_value());
            EXPECT_EQ(f->z(), c.z);  // not re-normalised
            EXPECT_EQ(f->origin(), (Vec3{4, 5, 6}));
        }
    }
}

TEST(Frame, WorldAndConversions) {
    const Frame w = Frame::world();
    EXPECT_EQ(w.origin(), (Vec3{0, 0, 0}));
    EXPECT_EQ(w.x(), (Vec3{1, 0, 0}));
    EXPECT_EQ(w.y(), (Vec3{0, 1, 0}));
    EXPECT_EQ(w.z(), (Vec3{0, 0, 1}));

    const auto f = Frame::make({1, 2, 3}, {0, 1, 0}, {0, 0, 1});  // x = world z, y = world x
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->to_local({2, 2, 3}), (Vec3{0, 1, 0}));
    // The origin plus 1 along world z, 2 along world x and 3 along world y: (1 + 2, 2 + 3, 3 + 1).
    EXPECT_EQ(f->to_world({1, 2, 3}), (Vec3{3, 5, 4}));
    // Vectors are only rotated; the origin plays no part, unlike in the point conversions above.
    EXPECT_EQ(f->vec_to_local({1, 2, 3}), (Vec3{3, 1, 2}));
    EXPECT_EQ(f->vec_to_world({3, 1, 2}), (Vec3{1, 2, 3}));
}

TEST(Frame, ToLocalAndBackRoundTrips) {
    const Vec3 points[] = {{0, 0, 0}, {1, -2, 3}, {1e3, 1e-3, -7}};
    const Vec3 axes[] = {{1, 2, 3}, {0, 0, -1}, {-5, 0.1, 0}, {1, 1, 1}};
    for (const Vec3& z : axes) {
        const auto f = Frame::from_z({0.5, -1, 2}, z);
        ASSERT_TRUE(f.has_value());
        for (const Vec3& p : points) {
            expect_near(f->to_world(f->to_local(p)), p, 1e-12);
            expect_near(f->vec_to_world(f->vec_to_local(p)), p, 1e-12);
        }
    }
}

TEST(Frame, OrthonormalisedKeepsZ) {
    // x gives way to z: its 0.1 along z is dropped and the rest normalised. The result is a plain
    // Frame, with no error to check.
    const Frame f = Frame::orthonormalised({1, 1, 1}, {2, 0.5, 0.1}, {0, 0, 1});
    EXPECT_EQ(f.z(), (Vec3{0, 0, 1}));
    expect_near(f.x(), Vec3{2, 0.5, 0} / Vec3{2, 0.5, 0}.norm(), 1e-15);
    EXPECT_EQ(f.origin(), (Vec3{1, 1, 1}));
}

TEST(Frame2Make, HandednessAndRefusals) {
    // For a unit x of (a, b), the right-handed y is (-b, a) and the left-handed one (b, -a).
    struct Case { Vec2 x; bool left; Vec2 ux, uy; };
    const Case cases[] = {
        {{0, 2}, false, {0, 1}, {-1, 0}},
        {{0, 2}, true, {0, 1}, {1, 0}},
        {{3, 4}, false, {0.6, 0.8}, {-0.8, 0.6}},
        {{1e300, 0}, false, {1, 0}, {0, 1}},          // the square overflows: scaled first
        {{-1e200, 1e200}, true, {-std::sqrt(0.5), std::sqrt(0.5)}, {std::sqrt(0.5), std::sqrt(0.5)}},
    };
    for (const auto& c : cases) {
        const auto f = Frame2::make({1, 2}, c.x, c.left);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->origin(), (Vec2{1, 2}));
        EXPECT_NEAR(f->x().x, c.ux.x, 1e-15);
        EXPECT_NEAR(f->x().y, c.ux.y, 1e-15);
        EXPECT_NEAR(f->y().x, c.uy.x, 1e-15);
        EXPECT_NEAR(f->y().y, c.uy.y, 1e-15);
        EXPECT_EQ(f->left_handed(), c.left);
    }
    EXPECT_EQ(Frame2::make({0, 0}, {0, 0}, false).error(), FrameError::ZeroAxis);
    // Frame::from_z takes an axis of 1e-310, but the 2D factory refuses this longer one, so the
    // two have different lower limits.
    EXPECT_EQ(Frame2::make({0, 0}, {1e-300, 0}, false).error(), FrameError::ZeroAxis);  // square underflows
    EXPECT_EQ(Frame2::make({kNaN, 0}, {0, 0}, false).error(), FrameError::NonFinite);
    EXPECT_EQ(Frame2::make({0, 0}, {kInf, 0}, false).error(), FrameError::NonFinite);
}

TEST(Frame2, IdentityTranslatedToLocal) {
    const Frame2 id = Frame2::identity();
    EXPECT_EQ(id.origin(), (Vec2{0, 0}));
    EXPECT_EQ(id.x(), (Vec2{1, 0}));
    EXPECT_EQ(id.y(), (Vec2{0, 1}));
    const Frame2 moved = id.translated({2, -1});
    EXPECT_EQ(moved.origin(), (Vec2{2, -1}));
    EXPECT_EQ(moved.x(), id.x());
    EXPECT_EQ(moved.to_local({3, 1}), (Vec2{1, 2}));
    const auto left = Frame2::make({1, 1}, {0, 5}, true);
    // The left-handed frame has x = (0, 1) and y = (1, 0). The offset from its origin is (0, 2),
    // which is 2 along x and 0 along y.
    EXPECT_EQ(left->to_local({1, 3}), (Vec2{2, 0}));
    EXPECT_EQ(left->to_local({2, 1}), (Vec2{0, 1}));
}

// Unlike the 3D version, a mirrored pair is valid here, and no handedness is passed in. Refusals
// come from skew, as in the dot product of 0.1, from wrong length or from NaN.
TEST(Frame2FromOrthonormal, AcceptsEitherHandedness) {
    struct Case { Vec2 x, y; std::optional<FrameError> e; };
    const Case cases[] = {
        {{1, 0}, {0, 1}, std::nullopt},
        {{1, 0}, {0, -1}, std::nullopt},
        {{0.6, 0.8}, {0.8, -0.6}, std::nullopt},
        {{1, 0}, {0.1, 1}, FrameError::NotOrthonormal},
        {{1 + 0x1p-40, 0}, {0, 1}, FrameError::NotOrthonormal},
        {{1, 0}, {0, 2}, FrameError::NotOrthonormal},
        {{1, 0}, {kNaN, 1}, FrameError::NonFinite},
    };
    for (const auto& c : cases) {
        const auto f = Frame2::from_orthonormal({3, 4}, c.x, c.y);
        if (c.e) {
            ASSERT_FALSE(f.has_value());
            EXPECT_EQ(f.error(), *c.e);
        } else {
            ASSERT_TRUE(f.has_value());
            EXPECT_EQ(f->x(), c.x);
            EXPECT_EQ(f->y(), c.y);
        }
    }
}

}  // namespace
}  // namespace norve::math
