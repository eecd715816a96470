/*
 * Checks how the result of intersecting two surfaces is built and compared, without intersecting
 * any. A result is empty, coincident, or a set of curves and points that each carry a kind of
 * meeting.
 */
#include "geom/surface_intersection.h"

#include <gtest/gtest.h>

#include <vector>

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

TEST(CurvesOf, AnEmptyListIsEmptyNeverCurvesWithTwoEmptyLists) {
    for (MeetKind kind : {MeetKind::Crossing, MeetKind::Tangent}) {
        const SurfaceIntersection result = SurfaceIntersection::curves_of(kind, {});
        // Otherwise "nothing meets" would have two forms, and a caller testing for Empty would
        // miss one.
        EXPECT_TRUE(result.is<SurfaceIntersection::Empty>());
    }
}

TEST(CurvesOf, KeepsTheCurvesInOrderEachWithTheKindAndNoPoints) {
    const Curve line = Line{{0, 0, 1}, {1, 0, 0}};
    const Curve circle = Circle{math::Frame::world(), 2.0};
    const Curve other_line = Line{{0, 0, -1}, {0, 1, 0}};
    const SurfaceIntersection result =
        SurfaceIntersection::curves_of(MeetKind::Tangent, {line, circle, other_line});
    const auto* curves = result.get_if<SurfaceIntersection::Curves>();
    ASSERT_NE(curves, nullptr);
    // Compares the whole list, so a changed order, a lost curve or a wrong kind each fail.
    EXPECT_EQ(curves->curves, (std::vector<MeetCurve>{{line, MeetKind::Tangent},
                                                      {circle, MeetKind::Tangent},
                                                      {other_line, MeetKind::Tangent}}));
    EXPECT_TRUE(curves->points.empty());
}

TEST(SurfaceIntersection, TellsItsVariantsApart) {
    const SurfaceIntersection empty = SurfaceIntersection::Empty{};
    const SurfaceIntersection coincident = SurfaceIntersection::Coincident{};
    // Points without curves still make a Curves value, not an Empty one.
    const SurfaceIntersection points =
        SurfaceIntersection::Curves{{}, {MeetPoint{{1, 2, 3}, MeetKind::Tangent}}};
    EXPECT_NE(empty, coincident);
    EXPECT_NE(coincident, points);
    EXPECT_EQ(points, (SurfaceIntersection::Curves{{}, {MeetPoint{{1, 2, 3}, MeetKind::Tangent}}}));
    // Only the kind differs here, so equality must look past the position.
    EXPECT_NE(points, (SurfaceIntersection::Curves{{}, {MeetPoint{{1, 2, 3}, MeetKind::Crossing}}}));
}

}  // namespace
}  // namespace norve::geom
