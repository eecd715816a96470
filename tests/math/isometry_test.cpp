/*
 * Checks rigid motions and the frames and axes that work with them. An isometry is a quaternion
 * rotation followed by a translation; the tests compose and invert such motions, carry a frame
 * through one, and turn a frame back into an isometry that must map local points as the frame
 * does. The axis tests cover how a direction is scaled to unit length and which inputs are
 * refused. Comparisons are exact where no rounding is expected and use a small tolerance
 * elsewhere.
 */
#include "math/isometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/axis.h"
#include "math/frame.h"

#include "support/expect_near.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using platform::Quat;
using platform::Vec3;
using norve::testing::expect_near;

const double kHalfRoot = std::sqrt(0.5);
// Components are i, j, k, w. A turn of 90 degrees about z stores the sine and cosine of the half
// angle, 45 degrees, and both equal sqrt(0.5). It takes x to y and y to -x.
const Quat kQuarterZ{0, 0, kHalfRoot, kHalfRoot};

TEST(Isometry, IdentityAndFactories) {
    const Isometry id = Isometry::identity();
    EXPECT_EQ(id.rotation(), (Quat{0, 0, 0, 1}));
    EXPECT_EQ(id.translation(), (Vec3{0, 0, 0}));
    EXPECT_EQ(id.apply({1, 2, 3}), (Vec3{1, 2, 3}));
    EXPECT_EQ(Isometry::from_translation({1, 2, 3}).apply({1, 0, 0}), (Vec3{2, 2, 3}));
    // A vector has no position, so apply_vec leaves the translation out, where apply above gives
    // {2, 2, 3}.
    EXPECT_EQ(Isometry::from_translation({1, 2, 3}).apply_vec({1, 0, 0}), (Vec3{1, 0, 0}));
    const Isometry turn = Isometry::from_rotation(kQuarterZ);
    EXPECT_EQ(turn.rotation(), kQuarterZ);
    expect_near(turn.apply({1, 0, 0}), {0, 1, 0}, 1e-15);
    // The input has length 3 but the result has length 1: apply_unit rescales after rotating.
    expect_near(turn.apply_unit({3, 0, 0}), {0, 1, 0}, 1e-15);
}

TEST(Isometry, ThenAppliesSelfFirst) {
    const Isometry move = Isometry::from_translation({1, 2, 3});
    const Isometry turn = Isometry::from_rotation(kQuarterZ);
    // Moving first takes (1, 0, 0) to (2, 2, 3), which the turn takes to (-2, 2, 3). In the other
    // order the point becomes (0, 1, 0) and then (1, 3, 3), so swapping the order inside then()
    // fails one of these lines.
    expect_near(move.then(turn).apply({1, 0, 0}), {-2, 2, 3}, 1e-15);
    expect_near(turn.then(move).apply({1, 0, 0}), {1, 3, 3}, 1e-15);
    // Two quarter turns compose into a half turn.
    expect_near(turn.then(turn).apply({1, 0, 0}), {-1, 0, 0}, 1e-15);
}

TEST(Isometry, InverseUndoesTheMotion) {
    // n is sqrt(30), the length of (1, 2, 3, 4); dividing by it makes the second rotation below a
    // unit quaternion about a slanted axis.
    const double n = std::sqrt(1.0 + 4.0 + 9.0 + 16.0);
    const Isometry motions[] = {
        Isometry(kQuarterZ, {1, 2, 3}),
        Isometry({1 / n, 2 / n, 3 / n, 4 / n}, {-5, 0.25, 7}),
        Isometry({1, 0, 0, 0}, {0, 0, 1e3}),
        Isometry::identity(),
    };
    const Vec3 points[] = {{0, 0, 0}, {1, -2, 3}, {100, 0.5, -0.25}};
    for (const Isometry& m : motions) {
        for (const Vec3& p : points) {
            // The tolerance is wider than elsewhere because coordinates reach about 1e3, where
            // neighbouring doubles are already about 1e-13 apart.
            expect_near(m.inverse().apply(m.apply(p)), p, 1e-12);
            expect_near(m.then(m.inverse()).apply(p), p, 1e-12);
        }
    }
    // The inverse rotation is the conjugate: i, j and k change sign while w stays.
    EXPECT_EQ(Isometry(kQuarterZ, {1, 2, 3}).inverse().rotation(), (Quat{-0.0, -0.0, -kHalfRoot, kHalfRoot}));
}

TEST(FrameTransformed, MovesAndKeepsRightHanded) {
    const Isometry m(kQuarterZ, {1, 2, 3});
    const Frame f = Frame::world().transformed(m);
    expect_near(f.origin(), {1, 2, 3}, 1e-15);
    expect_near(f.x(), {0, 1, 0}, 1e-15);
    expect_near(f.y(), {-1, 0, 0}, 1e-15);
    expect_near(f.z(), {0, 0, 1}, 1e-15);
    // A drifted rotation still gives an orthonormal frame.
    const Frame g = Frame::world().transformed(Isometry({0, 0, 0.7072, 0.7072}, {}));
    // The squared length of this quaternion is about 1.00026, so without rescaling the error would
    // far exceed 1e-15.
    EXPECT_NEAR(g.x().norm(), 1.0, 1e-15);
    EXPECT_NEAR(g.x().dot(g.z()), 0.0, 1e-15);
    expect_near(g.x().cross(g.y()), g.z(), 1e-15);
}

TEST(FrameAsIsometry, TheFourCases) {
    struct Case { Vec3 x, y, z; Quat q; };
    // The labels name the diagonal entry that the quaternion is built from. A half turn has trace
    // T = 1 - 1 - 1 = -1, which makes w zero, so w cannot serve as divisor and the largest
    // diagonal entry is used. In the last row m00 and m11 are both 0, and the expected i and j are
    // equal.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0, 1}},                       // T > 0
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, kHalfRoot, kHalfRoot}},      // T > 0
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0, 0}},                     // m00 largest
        {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0, 0}},                     // m11 largest
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 1, 0}},                     // m22 largest
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {kHalfRoot, kHalfRoot, 0, 0}},      // tie: a later case
    };
    for (const auto& c : cases) {
        const auto f = Frame::from_orthonormal({1, 2, 3}, c.x, c.y, c.z);
        ASSERT_TRUE(f.has_value());
        const Isometry m = f->as_isometry();
        EXPECT_EQ(m.translation(), (Vec3{1, 2, 3}));
        const Quat q = m.rotation();
        // q and -q describe the same rotation, yet the components are compared one by one, so the
        // choice of sign is pinned as well.
        EXPECT_NEAR(q.i, c.q.i, 1e-15);
        EXPECT_NEAR(q.j, c.q.j, 1e-15);
        EXPECT_NEAR(q.k, c.q.k, 1e-15);
        EXPECT_NEAR(q.w, c.q.w, 1e-15);
        for (const Vec3 local : {Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{-0.5, 4, 2}})
            expect_near(m.apply(local), f->to_world(local), 1e-14);
    }
    EXPECT_EQ(Frame::world().as_isometry(), Isometry::identity());
}

TEST(FrameAsIsometry, AgreesWithToWorldForGeneralFrames) {
    const Vec3 axes[] = {{1, 2, 3}, {-3, 0.1, -0.2}, {0, -1, -1}, {0.3, -5, 0.01}};
    for (const Vec3& z : axes) {
        // Neither vector is of unit length and they are not perpendicular, so Frame::make has to
        // build the orthonormal axes itself.
        const auto f = Frame::make({-1, 0.5, 2}, z, {1, -1, 0.5});
        ASSERT_TRUE(f.has_value());
        const Isometry m = f->as_isometry();
        for (const Vec3 local : {Vec3{1, 0, 0}, Vec3{0.25, -3, 2}})
            expect_near(m.apply(local), f->to_world(local), 1e-14);
    }
}

TEST(AxisMake, NormalisesAndRefuses) {
    const auto a = Axis::make({1, 2, 3}, {0, 0, 2});
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->origin(), (Vec3{1, 2, 3}));
    EXPECT_EQ(a->direction(), (Vec3{0, 0, 1}));
    // The parameter measures distance along the unit direction: 3 + 2.5 = 5.5, although the
    // direction was given with length 2.
    EXPECT_EQ(a->at(2.5), (Vec3{1, 2, 5.5}));
    EXPECT_EQ(Axis::make({0, 0, 0}, {3, 4, 0})->direction(), (Vec3{0.6, 0.8, 0}));

    struct Case { Vec3 origin, direction; FrameError e; };
    const double nan = std::nan("");
    // The third row is both non-finite and zero, and NonFinite wins, so finiteness takes
    // precedence over the length check.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1e-300}, FrameError::ZeroAxis},  // the square underflows
        {{0, 0, 0}, {0, 0, 0}, FrameError::ZeroAxis},
        {{nan, 0, 0}, {0, 0, 0}, FrameError::NonFinite},
        {{0, 0, 0}, {0, nan, 1}, FrameError::NonFinite},
        {{0, 0, 0}, {HUGE_VAL, 0, 0}, FrameError::NonFinite},
    };
    for (const auto& c : cases) EXPECT_EQ(Axis::make(c.origin, c.direction).error(), c.e) << name(c.e);
}

TEST(AxisMake, HugeDirectionIsScaledNotZeroed) {
    // The square of 1e200 overflows to infinity, and dividing by an infinite length would give a
    // zero direction.
    const auto a = Axis::make({0, 0, 0}, {1e200, 0, -1e200});
    ASSERT_TRUE(a.has_value());
    expect_near(a->direction(), {kHalfRoot, 0, -kHalfRoot}, 1e-15);
    const auto b = Axis::make({0, 0, 0}, {0, 1.7976931348623157e308, 0});
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->direction(), (Vec3{0, 1, 0}));
}

// A squared length that is subnormal carries only a few significant bits: dividing by its root
// would give a direction off unit length by up to a few per cent.
TEST(AxisMake, TinyDirectionWithASubnormalSquareIsUnit) {
    struct Case { Vec3 direction, unit; };
    // The square of 1e-161 is about 1e-322, only some twenty steps of the smallest subnormal. It
    // is still above zero, so these directions are accepted, unlike 1e-300 in the table of
    // refusals.
    const Case cases[] = {
        {{0, 0, 1e-161}, {0, 0, 1}},
        {{3e-161, 4e-161, 0}, {0.6, 0.8, 0}},
        {{2e-162, 0, -1e-162}, {2 / std::sqrt(5.0), 0, -1 / std::sqrt(5.0)}},
    };
    for (const Case& c : cases) {
        const auto a = Axis::make({0, 0, 0}, c.direction);
        ASSERT_TRUE(a.has_value());
        expect_near(a->direction(), c.unit, 1e-15);
    }
}

}  // namespace
}  // namespace norve::math
