#include "geom/intersect/curves/intersect_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/expect_near.h"
#include "support/geom/curve_fixture.h"
#include "support/geom/meetings.h"
#include "support/numbers.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using testing::hits_of;
using platform::Vec3;
using testing::expect_near;
using testing::cubic;
using testing::frame;
using testing::line;

using norve::testing::numbers::kPi;
constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;
const math::Frame W = math::Frame::world();

using Coincident = CurveCurveIntersection::Coincident;

CurvesResult meet(const Curve& a, const Curve& b) {
    math::Meter meter;
    return intersect_curves(a, b, meter, kLinear, kAngular);
}

void expect_coincident(const CurvesResult& r, const std::string& what) {
    ASSERT_TRUE(r) << what << ": " << r.error().message();
    EXPECT_TRUE(r->is<Coincident>()) << what;
}

// The meeting point lies on both curves at the reported parameters.
void expect_on_both(const Curve& a, const Curve& b, const CurveCurveHit& h, double tol, const std::string& what) {
    expect_near(a.point(h.ta), h.point, tol, what + " (on a)");
    expect_near(b.point(h.tb), h.point, tol, what + " (on b)");
}

// (x, y) of a plane through the x axis turned 30 degrees about it.
Vec3 tilt(platform::Vec2 p) { return {p.x, p.y * std::cos(kPi / 6), p.y * std::sin(kPi / 6)}; }

TEST(IntersectCurves, RefusesUnusableTolerances) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [l, a] : {std::pair{0.0, kAngular}, std::pair{kLinear, -1.0}, std::pair{nan, kAngular},
                               std::pair{kLinear, std::numeric_limits<double>::infinity()}}) {
        math::Meter meter;
        const auto r = intersect_curves(line({0, 0, 0}, {1, 0, 0}), Circle{W, 1.0}, meter, l, a);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().is<GeomError::InvalidTolerance>()) << r.error().message();
    }
}

TEST(IntersectCurves, TwoLines) {
    const Curve x_axis = line({0, 0, 0}, {1, 0, 0});
    expect_coincident(meet(x_axis, line({5, 5e-8, 0}, {-1, 0, 0})), "parallel within linear");
    EXPECT_TRUE(hits_of(meet(x_axis, line({0, 1e-6, 0}, {1, 0, 0}))).empty()) << "parallel apart";
    EXPECT_TRUE(hits_of(meet(x_axis, line({2, -3, 1e-6}, {0, 1, 0}))).empty()) << "skew apart";

    const auto crossing = hits_of(meet(x_axis, line({2, -3, 5e-8}, {0, 1, 0})));
    ASSERT_EQ(crossing.size(), 1u);
    EXPECT_NEAR(crossing[0].ta, 2.0, 1e-15);
    EXPECT_NEAR(crossing[0].tb, 3.0, 1e-15);
    EXPECT_EQ(crossing[0].kind, MeetKind::Crossing);
    expect_near(crossing[0].point, {2, 0, 0}, 1e-15, "the point on a");
}

TEST(IntersectCurves, ALineAgainstACircle) {
    const Curve circle = Circle{frame({1, 2, 0}, {0, 0, 1}, {1, 0, 0}), 2.0};
    // In the circle's plane: two crossings measured along the line; a tangent line touches once.
    const Curve chord = line({-5, 2, 0}, {1, 0, 0});
    const auto two = hits_of(meet(chord, circle));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].ta, 4.0, 1e-12);
    EXPECT_NEAR(two[1].ta, 8.0, 1e-12);
    EXPECT_NEAR(two[0].tb, kPi, 1e-12);
    EXPECT_NEAR(two[1].tb, 0.0, 1e-12);
    for (const auto& h : two) {
        EXPECT_EQ(h.kind, MeetKind::Crossing);
        expect_on_both(chord, circle, h, 1e-12, "chord");
    }
    const auto touch = hits_of(meet(line({0, 4, 0}, {1, 0, 0}), circle));
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_EQ(touch[0].kind, MeetKind::Tangent);
    EXPECT_NEAR(touch[0].ta, 1.0, 1e-12);
    EXPECT_NEAR(touch[0].tb, kPi / 2, 1e-12);

    // Through the plane: a crossing at the rim; through the centre the foot is ambiguous and dropped.
    const auto rim = hits_of(meet(line({3, 2, -1}, {0, 0, 1}), circle));
    ASSERT_EQ(rim.size(), 1u);
    EXPECT_NEAR(rim[0].ta, 1.0, 1e-12);
    EXPECT_NEAR(rim[0].tb, 0.0, 1e-12);
    EXPECT_TRUE(hits_of(meet(line({1, 2, -1}, {0, 0, 1}), circle)).empty());
    EXPECT_TRUE(hits_of(meet(line({3.5, 2, -1}, {0, 0, 1}), circle)).empty());
}

TEST(IntersectCurves, ACircleAgainstALineIsSwappedAndSortedByTheCircleParameter) {
    const Curve circle = Circle{frame({1, 2, 0}, {0, 0, 1}, {1, 0, 0}), 2.0};
    const Curve chord = line({-5, 2, 0}, {1, 0, 0});
    const auto hits = hits_of(meet(circle, chord));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].ta, 0.0, 1e-12);
    EXPECT_NEAR(hits[0].tb, 8.0, 1e-12);
    EXPECT_NEAR(hits[1].ta, kPi, 1e-12);
    EXPECT_NEAR(hits[1].tb, 4.0, 1e-12);
}

TEST(IntersectCurves, TwoCirclesInOnePlane) {
    const math::Frame base = frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0});
    const Curve b = Circle{base, 2.0};
    // A rotated frame about the normal: the same circle.
    expect_coincident(meet(Circle{frame({0, 0, 1}, {0, 0, 1}, {0, 1, 0}), 2.0}, b), "same circle");
    EXPECT_TRUE(hits_of(meet(Circle{base, 1.0}, b)).empty()) << "concentric, other radius";
    EXPECT_TRUE(hits_of(meet(Circle{frame({9, 0, 1}, {0, 0, 1}, {1, 0, 0}), 1.0}, b)).empty()) << "apart";

    struct Case {
        const char* what;
        Vec3 centre;
        double radius;
        Vec3 touch;
    };
    const Case touches[] = {
        {"outside", {3, 0, 1}, 1.0, {2, 0, 1}},
        {"inside, the second larger", {1, 0, 1}, 1.0, {2, 0, 1}},
        {"inside, the second smaller", {-1, 0, 1}, 3.0, {2, 0, 1}},
    };
    for (const auto& c : touches) {
        const Curve a = Circle{frame(c.centre, {0, 0, 1}, {1, 0, 0}), c.radius};
        const auto hits = hits_of(meet(a, b));
        ASSERT_EQ(hits.size(), 1u) << c.what;
        EXPECT_EQ(hits[0].kind, MeetKind::Tangent) << c.what;
        expect_near(hits[0].point, c.touch, 1e-12, c.what);
        expect_on_both(a, b, hits[0], 1e-12, c.what);
    }

    const Curve a = Circle{frame({2, 0, 1}, {0, 0, 1}, {1, 0, 0}), 2.0};
    const auto two = hits_of(meet(a, b));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_LT(two[0].ta, two[1].ta);
    for (const auto& h : two) {
        EXPECT_EQ(h.kind, MeetKind::Crossing);
        EXPECT_NEAR(h.point.x, 1.0, 1e-12);
        expect_on_both(a, b, h, 1e-12, "crossing circles");
    }
}

TEST(IntersectCurves, AnEllipseAndACircleInOnePlane) {
    const Curve circle = Circle{W, 1.5};
    const Curve ellipse = Ellipse{frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), 2.0, 1.0};
    const auto hits = hits_of(meet(ellipse, circle));
    ASSERT_EQ(hits.size(), 4u);
    for (const auto& h : hits) {
        EXPECT_EQ(h.kind, MeetKind::Crossing);
        expect_on_both(ellipse, circle, h, 1e-9, "ellipse against circle");
    }
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].ta, hits[i].ta);
    // Touching at the ends of the minor axis.
    const auto touch = hits_of(meet(ellipse, Circle{W, 1.0}));
    ASSERT_EQ(touch.size(), 2u);
    EXPECT_EQ(touch[0].kind, MeetKind::Tangent);
    EXPECT_NEAR(touch[0].ta, kPi / 2, 1e-6);
    EXPECT_NEAR(touch[1].ta, 3 * kPi / 2, 1e-6);
}

TEST(IntersectCurves, ASplineAgainstACircle) {
    // Across the circle's plane: one crossing at the rim.
    const Curve circle = Circle{W, 2.0};
    const Curve across = cubic({{2, 0, -1}, {2, 0.1, -0.3}, {2, -0.1, 0.3}, {2, 0, 1}});
    const auto rim = hits_of(meet(across, circle));
    ASSERT_EQ(rim.size(), 1u);
    expect_on_both(across, circle, rim[0], 1e-9, "across");
    expect_near(rim[0].point, {2, 0, 0}, 1e-9, "across");

    // In the plane: against the circle's cylinder, tb the foot's parameter; swapped the other way.
    const Curve flat = cubic({{-3, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {3, -1, 0}});
    const auto in_plane = hits_of(meet(flat, circle));
    ASSERT_EQ(in_plane.size(), 2u);
    for (const auto& h : in_plane) expect_on_both(flat, circle, h, 1e-9, "in plane");
    const auto back = hits_of(meet(circle, flat));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_LT(back[0].ta, back[1].ta);
    for (const auto& h : back) expect_on_both(circle, flat, h, 1e-9, "swapped");

    const Curve exact = nurbs::NurbsCurve::circle(W, 2.0, 0.0, 2 * kPi).value();
    expect_coincident(meet(exact, circle), "an exact NURBS circle on the circle");
}

TEST(IntersectCurves, ASplineAgainstALine) {
    // An S crossing the x axis three times, in a plane through the axis that is neither of the
    // two planes the search cuts with: each crossing of both planes merges into one hit.
    const Curve s = cubic({tilt({0, -1}), tilt({1, 3}), tilt({2, -3}), tilt({3, 1})});
    const Curve x_axis = line({0, 0, 0}, {1, 0, 0});
    const auto hits = hits_of(meet(s, x_axis));
    ASSERT_EQ(hits.size(), 3u);
    for (const auto& h : hits) {
        EXPECT_EQ(h.kind, MeetKind::Crossing);
        EXPECT_NEAR(h.point.y, 0.0, 1e-9);
        EXPECT_NEAR(h.point.z, 0.0, 1e-9);
        EXPECT_NEAR(h.tb, h.point.x, 1e-12);
    }
    const auto back = hits_of(meet(x_axis, s));
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].ta, hits[i].tb);
        EXPECT_EQ(back[i].tb, hits[i].ta);
    }
    // A spline off the line in z crosses one plane but never comes near: nothing.
    EXPECT_TRUE(hits_of(meet(cubic({{0, -1, 1}, {1, 3, 1}, {2, -3, 1}, {3, 1, 1}}), x_axis)).empty());
    // A straight spline along the line lies in both planes.
    expect_coincident(meet(cubic({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}}), x_axis), "along the line");
}

TEST(IntersectCurves, ASplineRunningAlongALineOverAStretchIsOneHit) {
    // A polyline lying on the x axis between x = 1 and x = 3, off both cutting planes elsewhere:
    // every meeting along the stretch is one hit; coming back to the side it came from, the
    // polyline only touches the line there.
    for (const platform::Vec2 end : {platform::Vec2{4, -1}, platform::Vec2{4, 1}}) {
        const Curve polyline =
            nurbs::NurbsCurve::make(1, {0, 0, 1, 2, 3, 3}, {tilt({0, 1}), {1, 0, 0}, {3, 0, 0}, tilt(end)},
                                    {1, 1, 1, 1})
                .value();
        const auto hits = hits_of(meet(polyline, line({0, 0, 0}, {1, 0, 0})));
        ASSERT_EQ(hits.size(), 1u) << end.y;
        EXPECT_GE(hits[0].point.x, 1.0 - 1e-9);
        EXPECT_LE(hits[0].point.x, 3.0 + 1e-9);
        if (end.y > 0) {
            EXPECT_EQ(hits[0].kind, MeetKind::Tangent);
        }
    }
}

TEST(IntersectCurves, MergedMeetingsAreACrossingUnlessEveryOneIsATangent) {
    // Parabolas through (2, 0, 0) on the x axis, whose cutting planes are z = 0 and y = 0: y = s²
    // touches the plane y = 0 there, z = s crosses z = 0 (one crossing and one tangent merged),
    // z = s²/2 touches it too (two tangents merged); s = x − 2.
    struct Case {
        const char* what;
        std::vector<Vec3> points;
        MeetKind kind;
    };
    const Case cases[] = {
        {"a crossing and a tangent", {{1, 1, -1}, {2, -1, 0}, {3, 1, 1}}, MeetKind::Crossing},
        {"two tangents", {{1, 1, 0.5}, {2, -1, -0.5}, {3, 1, 0.5}}, MeetKind::Tangent},
    };
    for (const auto& c : cases) {
        const Curve parabola = nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, c.points, {1, 1, 1}).value();
        const auto hits = hits_of(meet(parabola, line({0, 0, 0}, {1, 0, 0})));
        ASSERT_EQ(hits.size(), 1u) << c.what;
        expect_near(hits[0].point, {2, 0, 0}, 1e-7, c.what);
        EXPECT_EQ(hits[0].kind, c.kind) << c.what;
    }
}

TEST(IntersectCurves, TwoSplinesAreRefused) {
    const Curve s = cubic({{0, -1, 0}, {1, 3, 0}, {2, -3, 0}, {3, 1, 0}});
    const auto r = meet(s, s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), GeomError(GeomError::Unsupported{s.geom_kind(), s.geom_kind()}));
}

TEST(IntersectCurves, DegenerateReasons) {
    math::Meter meter;
    const Curve circle = Circle{W, 1.0};
    struct Case {
        const char* what;
        CurvesResult result;
        GeomKind kind;
        std::string reason;
    };
    const Case cases[] = {
        {"ellipse square to the plane", coplanar(Ellipse{frame({0, 0, 0}, {0, 1, 0}, {1, 0, 0}), 1.0, 1e-9}, circle,
                                                 meter, kLinear, kAngular),
         GeomKind::curve(CurveKind::Ellipse), "a conic axis square to the plane it lies in"},
        {"line along the normal", coplanar(line({0, 0, 0}, {0, 0, 1}), circle, meter, kLinear, kAngular),
         GeomKind::curve(CurveKind::Line), "a line in the conic's plane whose direction is not a direction"},
        {"flat ellipse along the line", meet(line({-3, 0, 0}, {1, 0, 0}), Ellipse{W, 2.0, 1e-9}),
         GeomKind::curve(CurveKind::Ellipse), "a conic inside a plane perpendicular to its own"},
        {"zero direction", nurbs_curve_line(cubic({{0, -1, 0}, {1, 3, 0}, {2, -3, 0}, {3, 1, 0}}), {0, 0, 0}, {0, 0, 0},
                                      meter, kLinear, kAngular),
         GeomKind::curve(CurveKind::Line), "a line whose direction is not a direction"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.result) << c.what;
        EXPECT_EQ(c.result.error(), GeomError(GeomError::Degenerate{c.kind, c.reason}))
            << c.what << ": " << c.result.error().message();
    }
    EXPECT_EQ(through_plane(circle, line({0, 0, 0}, {1, 0, 0}), meter, kLinear, kAngular).error(),
              GeomError(GeomError::Unsupported{GeomKind::curve(CurveKind::Circle), GeomKind::curve(CurveKind::Line)}));
}

}  // namespace
}  // namespace norve::geom::intersect
