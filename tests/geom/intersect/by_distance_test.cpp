#include "geom/intersect/by_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/expect_near.h"
#include "support/geom/meetings.h"
#include "support/numbers.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using testing::hits_of;
using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;
constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;

const Surface kFloor = Plane{math::Frame::world()};

std::expected<CurveSurfaceIntersection, GeomError> search(const Curve& curve, const Surface& surface,
                                                          std::vector<double> candidates) {
    return hits_by_distance(curve, surface, Implicit::of(surface).value(), std::move(candidates), kLinear,
                            kAngular);
}

// A degree-1 NURBS polyline through the points, one unit of parameter per leg.
Curve polyline(std::vector<Vec3> points) {
    std::vector<double> knots{0.0};
    for (std::size_t i = 0; i < points.size(); ++i) knots.push_back(static_cast<double>(i));
    knots.push_back(static_cast<double>(points.size() - 1));
    std::vector<double> weights(points.size(), 1.0);
    return nurbs::NurbsCurve::make(1, knots, std::move(points), std::move(weights)).value();
}

TEST(HitsByDistance, WithoutCandidatesIsAnEmptyListNeverCoincident) {
    const Curve lying = Circle{math::Frame::world(), 1.0};
    for (const auto& candidates : {std::vector<double>{}, std::vector<double>{NAN, INFINITY}}) {
        const auto r = search(lying, kFloor, candidates);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(hits_of(r).empty());
    }
}

TEST(HitsByDistance, DistancesThatAreNoNumberAreNeverCoincident) {
    // The offset from the plane's origin overflows along x, and infinity times the normal's zero
    // x part makes every distance NaN.
    const Surface far_plane = Plane{frame({-1e308, 0, 0}, {0, 0, 1}, {1, 0, 0})};
    const Curve line = Line{{1e308, 0, 1}, {0, 0, 1}};
    const Implicit implicit = Implicit::of(far_plane).value();
    ASSERT_TRUE(std::isnan(implicit.distance(line.point(0.0))));
    const auto r = search(line, far_plane, {-2.0, 0.0, 2.0});
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(hits_of(r).empty());
}

TEST(HitsByDistance, ACircleLyingInThePlaneIsCoincident) {
    const Curve lying = Circle{frame({0, 0, 5e-8}, {0, 0, 1}, {1, 0, 0}), 1.0};
    const auto r = search(lying, kFloor, {0.0, 1.0, 2.0, 4.0});
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->is<CurveSurfaceIntersection::Coincident>());
}

TEST(HitsByDistance, CrossesBetweenFarStopsAroundAClosedCurve) {
    // A vertical unit circle about (0, 0, 0.5): crossings where sin t = −1/2.
    const Curve circle = Circle{frame({0, 0, 0.5}, {0, 1, 0}, {1, 0, 0}), 1.0};
    ASSERT_NEAR(circle.point(kPi / 2).z, -0.5, 1e-15);  // the frame's y is −z
    const auto r = search(circle, kFloor, {kPi / 2, 3 * kPi / 2});
    const auto hits = hits_of(r);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].t, kPi / 6, 1e-12);
    EXPECT_NEAR(hits[1].t, 5 * kPi / 6, 1e-12);
    for (const auto& h : hits) {
        EXPECT_EQ(h.kind, MeetKind::Crossing);
        EXPECT_NEAR(h.point.z, 0.0, 1e-12);
    }
}

TEST(HitsByDistance, AnOpenCurveEndingOnTheSurfaceCrossesThere) {
    const Curve leg = polyline({{0, 0, 5e-8}, {1, 0, 1}});
    const auto hits = hits_of(search(leg, kFloor, {0.0, 1.0}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].t, 0.0);
    EXPECT_EQ(hits[0].kind, MeetKind::Crossing);
}

TEST(HitsByDistance, ATangencySpreadOverNearStopsGivesOneHitAtTheNearest) {
    // Near the floor from t = 1 to t = 4, nearest (twice) at t = 3 and 4.
    const Curve dip = polyline({{0, 0, 1}, {1, 0, 3e-8}, {2, 0, 3e-8}, {3, 0, 1e-8}, {4, 0, 1e-8}, {5, 0, 1}});
    const auto hits = hits_of(search(dip, kFloor, {0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].t, 3.0);
    EXPECT_EQ(hits[0].kind, MeetKind::Tangent);
}

TEST(HitsByDistance, ACrossingAtTheSeamOfACurveClosedByItsEndsIsReportedAtItsStart) {
    // The clamped NURBS circle starts and ends at (1, 0, 0); the slanted plane passes there and at
    // t = π/2.
    const Curve circle = nurbs::NurbsCurve::circle(math::Frame::world(), 1.0, 0.0, 2 * kPi).value();
    ASSERT_FALSE(std::get<nurbs::NurbsCurve>(circle).period().has_value());
    const Surface slanted = Plane{frame({1, 0, 0}, {1, 1, 0}, {0, 0, 1})};
    for (const auto& candidates : {std::vector<double>{0.5, kPi, 4.0, 5.5}, std::vector<double>{0.5, 4.0, 2 * kPi}}) {
        const auto hits = hits_of(search(circle, slanted, candidates));
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].t, 0.0);
        EXPECT_NEAR(hits[1].t, kPi / 2, 1e-9);
    }
}

TEST(HitsByDistance, AProjectionFailureEndsTheSearch) {
    // A line through a sphere's centre, with the centre among the candidates and near the surface
    // of a sphere of tiny radius: the foot of the centre is ambiguous.
    const Surface sphere = Sphere{math::Frame::world(), 5e-8};
    const Curve line = Line{{-1, 0, 0}, {1, 0, 0}};
    const auto r = search(line, sphere, {0.0, 1.0, 2.0});
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().is<GeomError::Ambiguous>());
}

}  // namespace
}  // namespace norve::geom::intersect
