/*
 * Pins down the result type for the meeting of two surfaces: which variant a list of curves turns
 * into, and what makes two results equal. It also covers two helpers, the angle between two
 * undirected lines and the error for a degenerate frame. Results are read with is<> where the
 * variant alone matters and with get_if<> where its curves or points do.
 */
#include "geom/intersect/surface_intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

using norve::testing::numbers::kPi;

TEST(CurvesOf, AnEmptyListIsEmptyNeverCurvesWithTwoEmptyLists) {
    for (MeetKind kind : {MeetKind::Crossing, MeetKind::Tangent}) {
        const SurfaceIntersection result = SurfaceIntersection::curves_of(kind, {});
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
    EXPECT_EQ(curves->curves, (std::vector<MeetCurve>{{line, MeetKind::Tangent},
                                                      {circle, MeetKind::Tangent},
                                                      {other_line, MeetKind::Tangent}}));
    EXPECT_TRUE(curves->points.empty());
}

TEST(SurfaceIntersection, TellsItsVariantsApart) {
    const SurfaceIntersection empty = SurfaceIntersection::Empty{};
    const SurfaceIntersection coincident = SurfaceIntersection::Coincident{};
    // Isolated points travel in the Curves variant too, so holding Curves does not mean there is a
    // curve: here the curve list is empty and one point is set.
    const SurfaceIntersection points =
        SurfaceIntersection::Curves{{}, {MeetPoint{{1, 2, 3}, MeetKind::Tangent}}};
    EXPECT_NE(empty, coincident);
    EXPECT_NE(coincident, points);
    EXPECT_EQ(points, (SurfaceIntersection::Curves{{}, {MeetPoint{{1, 2, 3}, MeetKind::Tangent}}}));
    // Equality looks at the kind as well as the position, so the same point met as a crossing is a
    // different result.
    EXPECT_NE(points, (SurfaceIntersection::Curves{{}, {MeetPoint{{1, 2, 3}, MeetKind::Crossing}}}));
}

TEST(LineAngle, IgnoresSenseAndLength) {
    struct Case {
        Vec3 a, b;
        double angle;
    };
    // Directions more than a right angle apart fold back: (1, 0, 0) and (−1, √3, 0) are 120° apart
    // as vectors but 60° as lines, which keeps the result within 0 to π/2.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, 0.0},
        {{1, 2, 3}, {-1, -2, -3}, 0.0},
        {{1, 2, 3}, {-2, -4, -6}, 0.0},
        {{1, 0, 0}, {0, 3, 0}, kPi / 2},
        {{1, 0, 0}, {0, 0, -1}, kPi / 2},
        {{1, 0, 0}, {1, 1, 0}, kPi / 4},
        {{1, 0, 0}, {-1, 1, 0}, kPi / 4},
        {{1, 0, 0}, {-1, std::sqrt(3.0), 0}, kPi / 3},
    };
    for (const auto& c : cases) {
        const double angle = intersect::line_angle(c.a, c.b);
        EXPECT_NEAR(angle, c.angle, 1e-15) << c.a.x << " " << c.a.y << " " << c.a.z << " / " << c.b.x
                                           << " " << c.b.y << " " << c.b.z;
        EXPECT_GE(angle, 0.0);
        EXPECT_LE(angle, kPi / 2);
    }
    // Exact here, where the table allows 1e-15: opposite directions give zero, and perpendicular
    // ones the very double that atan2(1, 0) returns.
    EXPECT_EQ(intersect::line_angle({1, 2, 3}, {-1, -2, -3}), 0.0);
    EXPECT_EQ(intersect::line_angle({1, 0, 0}, {0, 1, 0}), std::atan2(1.0, 0.0));
}

// The helper takes no argument, so the surface kind and the reason are fixed inside it, and the
// message is put together from both.
TEST(FrameDegenerate, NamesTheEllipticCylinder) {
    const GeomError error = intersect::frame_degenerate();
    const auto* degenerate = error.get_if<GeomError::Degenerate>();
    ASSERT_NE(degenerate, nullptr);
    EXPECT_EQ(degenerate->kind, GeomKind::surface(SurfaceKind::EllipticCylinder));
    EXPECT_EQ(degenerate->reason, "non-finite frame");
    EXPECT_EQ(error.message(), "degenerate elliptic cylinder surface: non-finite frame");
}

}  // namespace
}  // namespace norve::geom
