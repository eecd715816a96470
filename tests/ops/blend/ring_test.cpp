// tests/ops/blend/ring_test.cpp
#include "ops/blend/ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "math/periodic.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using math::kPi;
using math::kTwoPi;
using platform::Vec2;
using platform::Vec3;
using testing::ok;

// Checks three pieces of blend geometry in isolation: shifting a parameter curve by whole periods,
// picking one crossing of two plane traces, and cutting a blend surface's section. The first two
// run through tables of cases, each labelled so that a failure names its row. Small builders turn
// plain numbers into the curves, traces and blends under test. Refusals are checked by their exact
// message, so rewording one in the kernel breaks these tests.
const geom::SurfacePeriod kCylinder{kTwoPi, std::nullopt};
// Here both directions close after 2π. The cylinder's empty second period leaves v open, so a
// pcurve on it can be shifted in u only.
const geom::SurfacePeriod kTorus{kTwoPi, kTwoPi};

geom::Curve2 vertical(Vec2 origin) { return geom::Curve2(*geom::Line2::make(origin, {0, 1})); }

TEST(PlacedUv, ShiftsPeriodicDirectionsByWholeTurns) {
    // The pcurve's point at t = 0.25 is (0, 0.75).
    const geom::Curve2 pcurve = vertical({0, 0.5});
    struct Case {
        const char* name;
        Vec2 target;
        geom::SurfacePeriod period;
        // The whole-turn offset expected on the pcurve's origin; its direction must stay as it
        // was.
        Vec2 shift;
    };
    // The shift is the gap between target and pcurve point, rounded to whole periods. In the
    // two-turn torus row the v gap is 4π + 0.2, which rounds to two turns and leaves 0.2 over.
    const Case cases[] = {
        {"within half a turn", {3.0, 0.75}, kCylinder, {0, 0}},
        {"a turn and a bit in u", {kTwoPi + 0.1, 0.75}, kCylinder, {kTwoPi, 0}},
        {"a turn and a bit back in u", {-kTwoPi - 0.1, 0.75}, kCylinder, {-kTwoPi, 0}},
        {"exactly half a turn rounds away from zero", {kPi, 0.75}, kCylinder, {kTwoPi, 0}},
        {"exactly half a turn back", {-kPi, 0.75}, kCylinder, {-kTwoPi, 0}},
        {"two turns in v on a torus", {0, 0.75 + 2 * kTwoPi + 0.2}, kTorus, {0, 2 * kTwoPi}},
        {"both directions on a torus", {kTwoPi, 0.75 - kTwoPi}, kTorus, {kTwoPi, -kTwoPi}},
        {"v within half a turn on a cylinder", {0, 0.75 + 3.0}, kCylinder, {0, 0}},
    };
    for (const Case& c : cases) {
        const geom::Curve2 placed = ok(placed_uv(pcurve, c.target, 0.25, c.period));
        EXPECT_EQ(placed, vertical(Vec2{0, 0.5} + c.shift)) << c.name;
    }
}

// Without a period the gap itself must be under half a turn: 3.0 in v passes in the test above,
// while a gap of π is refused here. NaN is refused even on the torus, where both directions are
// periodic.
TEST(PlacedUv, RefusesToShiftADirectionWithoutAPeriod) {
    const geom::Curve2 pcurve = vertical({0, 0.5});
    struct Case {
        const char* name;
        Vec2 target;
        geom::SurfacePeriod period;
    };
    const Case cases[] = {
        {"a turn and a bit in v on a cylinder", {0, 0.75 + kTwoPi + 0.1}, kCylinder},
        {"half a turn in v on a cylinder", {0, 0.75 - kPi}, kCylinder},
        {"half a turn in u on a plane", {kPi, 0.75}, {}},
        {"a target that is not a number", {NAN, 0.75}, kTorus},
    };
    for (const Case& c : cases) {
        const auto placed = placed_uv(pcurve, c.target, 0.25, c.period);
        ASSERT_FALSE(placed) << c.name;
        EXPECT_EQ(placed.error().message(), "kernel bug: a target within half a turn of the parameter curve was not found")
            << c.name;
    }
}

Trace line(Vec2 point, Vec2 direction) { return {Trace::Line{point, direction}}; }
// The radius comes first in Trace::Circle, the reverse of this helper's parameters.
Trace circle(Vec2 centre, double radius) { return {Trace::Circle{radius, centre}}; }

TEST(TraceCrossing, TakesTheCandidateNearerTheHint) {
    struct Case {
        const char* name;
        Trace a, b;
        Vec2 near;
        std::optional<Vec2> crossing;
    };
    // The circles of radius 5 centred 6 apart meet at x = 3, y = ±4. A hint at (3, 3) is 1 from
    // the upper point and 7 from the lower; at (3, 0) both are 4 away, so the order of the
    // candidates decides. With a single candidate the hint has no say, however far off it is, as
    // (9, 9) shows.
    const Case cases[] = {
        {"parallel lines", line({0, 0}, {1, 0}), line({0, 1}, {1, 0}), {0, 0}, std::nullopt},
        {"crossing lines", line({0, 0}, {1, 0}), line({2, -1}, {0, 1}), {9, 9}, Vec2{2, 0}},
        {"concentric circles", circle({1, 1}, 1), circle({1, 1}, 2), {0, 0}, std::nullopt},
        {"apart circles", circle({0, 0}, 1), circle({3, 0}, 1), {0, 0}, std::nullopt},
        {"touching circles", circle({0, 0}, 1), circle({2, 0}, 1), {0, 5}, Vec2{1, 0}},
        {"circles, first nearer", circle({0, 0}, 5), circle({6, 0}, 5), {3, 3}, Vec2{3, 4}},
        {"circles, second nearer", circle({0, 0}, 5), circle({6, 0}, 5), {3, -3}, Vec2{3, -4}},
        {"circles, a tie keeps the first", circle({0, 0}, 5), circle({6, 0}, 5), {3, 0}, Vec2{3, 4}},
        {"line into circle, second nearer", line({-5, 0}, {1, 0}), circle({0, 0}, 2), {1, 0}, Vec2{2, 0}},
        {"line into circle, a tie keeps the first", line({-5, 0}, {1, 0}), circle({0, 0}, 2), {0, 0}, Vec2{-2, 0}},
        {"circle against line, first nearer", circle({0, 0}, 2), line({-5, 0}, {1, 0}), {-1, 0}, Vec2{-2, 0}},
        {"circle against line, second nearer", circle({0, 0}, 2), line({-5, 0}, {1, 0}), {3, 0}, Vec2{2, 0}},
        {"line missing circle", line({-5, 3}, {1, 0}), circle({0, 0}, 2), {0, 0}, std::nullopt},
    };
    // The comparison is exact, so new rows need numbers whose crossing comes out without rounding
    // error.
    for (const Case& c : cases) EXPECT_EQ(c.a.crossing(c.b, c.near), c.crossing) << c.name;
}

// The one v range fills two members of the blend, and the surface is moved in.
Blended blended(geom::Surface surface, std::array<double, 2> v_range) {
    return {{}, std::nullopt, std::move(surface), v_range, v_range, {1, 0, 0}};
}

TEST(BlendedSection, TorusGivesTheTubeCircleOverTheContacts) {
    // An origin off zero and a tilted axis make the section depend on the torus's own frame, not
    // on the world axes.
    const math::Frame frame = *math::Frame::make({1, 2, 3}, {0, 1, 1}, {1, 0, 0});
    const geom::Torus torus{frame, 5, 1};
    const Blended blend = blended(geom::Surface(torus), {0.3, 1.2});
    for (double u : {0.0, 1.0, 4.0}) {
        // The direction at angle u around the torus axis, so the section must match the surface's
        // points at that same u.
        const Vec3 direction = std::cos(u) * frame.x() + std::sin(u) * frame.y();
        // The contact points are left at their defaults, as the torus section is fixed by the
        // direction and the v range.
        const auto [curve, range] = ok(blend.section(direction, {}, 1e-7));
        EXPECT_EQ(range, (std::array<double, 2>{0.3, 1.2}));
        for (double v : {0.3, 0.7, 1.2}) {
            // Equal points at equal v mean the circle's parameter is the tube angle itself, which
            // lets the v range serve unchanged as the curve's range.
            const Vec3 expected = geom::Surface(torus).point(u, v);
            EXPECT_NEAR((curve.point(v) - expected).norm(), 0.0, 1e-12) << u << " " << v;
        }
    }
    const auto reversed = blended(geom::Surface(torus), {1.2, 0.3}).section(frame.x(), {}, 1e-7);
    ASSERT_FALSE(reversed);
    EXPECT_EQ(reversed.error().message(), "kernel bug: a quarter of the tube was not found");
}

TEST(BlendedSection, ConeGivesTheSegmentBetweenTheContacts) {
    const Blended blend = blended(geom::Surface(geom::Cone{math::Frame::world(), 2, 0.5}), {0, 1});
    // The points differ by (3, 4, 0), of length 5, giving the unit direction (0.6, 0.8, 0) and the
    // range 0 to 5. The segment comes from these points alone: they do not lie on the cone, and
    // its v range of 0 to 1 does not show in the result.
    const auto [curve, range] = ok(blend.section({1, 0, 0}, {Vec3{1, 1, 1}, Vec3{4, 5, 1}}, 0.5));
    EXPECT_EQ(curve, geom::Curve(geom::Line{{1, 1, 1}, {0.6, 0.8, 0}}));
    EXPECT_EQ(range, (std::array<double, 2>{0, 5}));
    // Points as far apart as the tolerance, or nearer, make no segment.
    for (const Vec3 end : {Vec3{1.5, 1, 1}, Vec3{1, 1.25, 1}, Vec3{1, 1, 1}}) {
        // The three ends lie 0.5, 0.25 and 0 from the start, so the first pins the limit itself as
        // refused.
        const auto failed = blend.section({1, 0, 0}, {Vec3{1, 1, 1}, end}, 0.5);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), "kernel bug: a segment of positive length was not found");
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
