/*
 * Builds single hits from a curve, a surface, a kind and a parameter, and checks where each part
 * comes from: the point from the curve, the surface parameters from projecting that point. The
 * cone's apex, where projection fails, has its own answer, while other failures are passed on.
 * Sorting of finished hits is checked last.
 */
#include "geom/intersect/curve_surface_hit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;

TEST(Hit, TakesTheCurvePointAndTheFootParameters) {
    const Curve line = Line{{-5, 0.5, 0}, {1, 0, 0}};
    const Surface sphere = Sphere{math::Frame::world(), 1.0};
    // The line leaves the unit sphere at x = √(1 − 0.5²) = √0.75, and starts at x = −5.
    const double t = 5.0 + std::sqrt(0.75);
    const auto h = intersect::hit(line, sphere, MeetKind::Crossing, t);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->t, t);
    EXPECT_EQ(h->point, line.point(t));
    EXPECT_EQ(h->uv, sphere.project(line.point(t))->uv);
    EXPECT_EQ(h->kind, MeetKind::Crossing);
    const auto tangent = intersect::hit(line, sphere, MeetKind::Tangent, t);
    EXPECT_EQ(tangent->kind, MeetKind::Tangent);
}

TEST(Hit, AtTheConeApexTakesTheApexParameters) {
    // Radius 1 and half-angle π/6 put the apex at height −√3 on the axis.
    const double h = kPi / 6;
    const Surface cone = Cone{math::Frame::world(), 1.0, h};
    const Curve line = Line{{-1, 0, -std::sqrt(3.0)}, {1, 0, 0}};
    // Confirms that plain projection fails here, so the hit below must come from the apex rule.
    ASSERT_FALSE(cone.project(line.point(1.0)).has_value());
    const auto hit = intersect::hit(line, cone, MeetKind::Crossing, 1.0);
    ASSERT_TRUE(hit.has_value()) << hit.error().message();
    // The radius shrinks by sin h per unit along the slant, so from radius 1 the apex is at v = −1
    // / 0.5 = −2.
    EXPECT_EQ(hit->uv, (platform::Vec2{0.0, -1.0 / std::sin(h)}));
    expect_near(hit->point, {0, 0, -std::sqrt(3.0)}, 1e-15);
}

TEST(Hit, ReturnsAnyOtherProjectionFailure) {
    const Curve line = Line{{-1, 0, 0}, {1, 0, 0}};
    const Surface sphere = Sphere{math::Frame::world(), 2.0};
    const auto h = intersect::hit(line, sphere, MeetKind::Crossing, 1.0);  // the centre
    ASSERT_FALSE(h.has_value());
    EXPECT_EQ(h.error(), sphere.project({0, 0, 0}).error());
}

TEST(Points, SortsByTheTotalOrderKeepingTheOrderOfEqualParameters) {
    // The tag travels in uv.x, so the order of equal parameters can be read back after sorting.
    auto at = [](double t, double tag) { return CurveSurfaceHit{t, {tag, 0}, {}, MeetKind::Crossing}; };
    const std::vector<CurveSurfaceHit> sorted =
        intersect::points({at(2, 0), at(kNaN, 1), at(0.0, 2), at(1, 3), at(-0.0, 4), at(1, 5), at(-kNaN, 6)});
    std::vector<double> tags;
    for (const auto& h : sorted) tags.push_back(h.uv.x);
    // Negative NaN comes first and positive NaN last, −0.0 goes before 0.0, and the two hits at 1
    // keep their input order, 3 then 5.
    EXPECT_EQ(tags, (std::vector<double>{6, 4, 2, 3, 5, 0, 1}));
}

}  // namespace
}  // namespace norve::geom
