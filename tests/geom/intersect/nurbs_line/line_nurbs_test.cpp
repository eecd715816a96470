#include "geom/intersect/nurbs_line/line_nurbs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geom/intersect/curve_surface.h"
#include "support/geom/curve_fixture.h"
#include "support/expect_near.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/geom/meetings.h"
#include "support/numbers.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using testing::hits_of;
using platform::Vec3;
using testing::expect_near;
using testing::line;

using norve::testing::numbers::kPi;
constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;

using Result = std::expected<CurveSurfaceIntersection, GeomError>;

Result meet(const Curve& l, const nurbs::NurbsSurface& s, math::Meter& meter) {
    const auto& ln = std::get<Line>(l);
    return line_nurbs(l, ln.origin, ln.direction, s, meter, kLinear, kAngular);
}

Result meet(const Curve& l, const nurbs::NurbsSurface& s) {
    math::Meter meter;
    return meet(l, s, meter);
}

// Each hit's point is the line's point at t, and its surface point lies within the tolerance.
void expect_on_surface(const Curve& l, const nurbs::NurbsSurface& s, const std::vector<CurveSurfaceHit>& hits,
                       const std::string& what) {
    for (const auto& h : hits) {
        expect_near(h.point, l.point(h.t), 1e-12, what);
        EXPECT_LE((s.eval(h.uv.x, h.uv.y).point - h.point).norm(), kLinear) << what;
    }
}

// The wavy sheet is a graph z = f(x, y) with x depending on u only and y on v only: the
// parameter where a coordinate reaches a value, by bisection.
double parameter_of(const nurbs::NurbsSurface& s, bool along_v, double target, double hi) {
    double lo = 0.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2.0;
        const Vec3 p = along_v ? s.eval(0.0, mid).point : s.eval(mid, 0.0).point;
        ((along_v ? p.y : p.x) < target ? lo : hi) = mid;
    }
    return (lo + hi) / 2.0;
}

// The parameters where the line crosses the sheet, from the sign changes of its height over the
// sheet at many samples between t0 and t1 (where the line enters and leaves the sheet's shadow).
std::vector<double> sampled_crossings(const nurbs::NurbsSurface& s, const Curve& l, double t0, double t1) {
    const double top = 6.0;
    const auto height = [&](double t) {
        const Vec3 p = l.point(t);
        const double u = parameter_of(s, false, p.x, top), v = parameter_of(s, true, p.y, top);
        return p.z - s.eval(u, v).point.z;
    };
    std::vector<double> out;
    const int n = 400;
    double previous = height(t0);
    for (int i = 1; i <= n; ++i) {
        const double t = t0 + (t1 - t0) * i / n;
        const double h = height(t);
        if ((previous < 0.0) != (h < 0.0)) out.push_back(t);
        previous = h;
    }
    return out;
}

TEST(LineNurbs, AZeroDirectionIsRefusedWithTheFramesReason) {
    const auto sheet = testing::wavy_sheet(2, 0.5);
    const Curve l = Line{{0, 0, 0}, {0, 0, 0}};
    math::Meter meter;
    const auto r = line_nurbs(l, {0, 0, 0}, {0, 0, 0}, sheet, meter, kLinear, kAngular);
    ASSERT_FALSE(r);
    const std::string reason =
        "the line's direction has no frame: " + std::string(math::message(math::FrameError::ZeroAxis));
    EXPECT_EQ(r.error(), GeomError(GeomError::Degenerate{GeomKind::curve(CurveKind::Line), reason}));
    EXPECT_EQ(meter.count(), 0u);
}

TEST(LineNurbs, ALineFarFromTheSurfaceTicksNothing) {
    math::Meter meter;
    const auto r = meet(line({0, 0, 10}, {1, 0.3, 0}), testing::wavy_sheet(6, 0.5), meter);
    EXPECT_TRUE(hits_of(r).empty());
    EXPECT_EQ(meter.count(), 0u);
}

TEST(LineNurbs, CrossingsOfAWavySheetMatchASampledSearch) {
    const auto sheet = testing::wavy_sheet(6, 0.5);
    struct Case {
        const char* what;
        Curve l;
        double t0, t1;
    };
    const Case cases[] = {
        {"steep", line({1.3, 2.7, -3}, {0.1, -0.05, 1}), 0.0, 6.0},
        {"vertical", line({4.1, 0.6, 5}, {0, 0, -1}), 0.0, 10.0},
        {"shallow along x", line({0.05, 1.5, 0.1}, {1, 0.2, 0.0}), 0.0, 6.05},
        {"shallow diagonal", line({0.1, 0.3, -0.1}, {1, 0.9, 0.04}), 0.0, 7.9},
        {"slanted across y", line({5.5, 0.1, 0.3}, {-0.2, 1, -0.05}), 0.0, 6.0},
    };
    for (const auto& c : cases) {
        const auto hits = hits_of(meet(c.l, sheet));
        const auto sampled = sampled_crossings(sheet, c.l, c.t0, c.t1);
        ASSERT_EQ(hits.size(), sampled.size()) << c.what;
        const double step = (c.t1 - c.t0) / 400.0;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].kind, MeetKind::Crossing) << c.what;
            EXPECT_LE(hits[i].t, sampled[i] + 1e-12) << c.what;
            EXPECT_GE(hits[i].t, sampled[i] - step - 1e-12) << c.what;
        }
        expect_on_surface(c.l, sheet, hits, c.what);
    }
}

TEST(LineNurbs, ACrossingWherePatchesMeetIsReportedOnce) {
    const auto sheet = testing::wavy_sheet(6, 0.5);
    const Vec3 corner = sheet.eval(2.0, 3.0).point;
    for (const Vec3 d : {Vec3{0, 0, 1}, Vec3{0.2, -0.1, 1}}) {
        const Curve l = line(corner - 4.0 * d, d);
        const auto hits = hits_of(meet(l, sheet));
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].kind, MeetKind::Crossing);
        expect_near(hits[0].point, corner, 1e-9, "the knot corner");
        EXPECT_NEAR(hits[0].uv.x, 2.0, 1e-9);
        EXPECT_NEAR(hits[0].uv.y, 3.0, 1e-9);
    }
}

TEST(LineNurbs, ASphereOfRevolution) {
    const auto sphere = testing::nurbs_sphere({0, 0, 0}, 2.0);
    struct Case {
        const char* what;
        Curve l;
        std::vector<double> t;
        std::vector<MeetKind> kinds;
    };
    const double chord = std::sqrt(4.0 - 0.5);  // half the chord at distance sqrt(0.5) from the centre
    const Case cases[] = {
        {"along the axis through both poles", line({0, 0, -5}, {0, 0, 1}), {3, 7},
         {MeetKind::Crossing, MeetKind::Crossing}},
        {"a chord", line({-5, 0.5, 0.5}, {1, 0, 0}), {5 - chord, 5 + chord}, {MeetKind::Crossing, MeetKind::Crossing}},
        {"tangent at the north pole", line({-5, 0, 2}, {1, 0, 0}), {5}, {MeetKind::Tangent}},
        {"grazing within the tolerance", line({0.6, -5, std::sqrt(4.0 - 0.36) + 5e-8}, {0, 1, 0}), {5},
         {MeetKind::Tangent}},
        {"crossing twice within the tolerance of its closest approach",
         line({0.6, -5, std::sqrt(4.0 - 0.36) - 3e-8}, {0, 1, 0}), {5}, {MeetKind::Tangent}},
        {"passing just outside the tolerance", line({0.6, -5, std::sqrt(4.0 - 0.36) + 1e-6}, {0, 1, 0}), {}, {}},
    };
    for (const auto& c : cases) {
        const auto hits = hits_of(meet(c.l, sphere));
        ASSERT_EQ(hits.size(), c.t.size()) << c.what;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_NEAR(hits[i].t, c.t[i], 1e-6) << c.what;
            EXPECT_EQ(hits[i].kind, c.kinds[i]) << c.what;
        }
        expect_on_surface(c.l, sphere, hits, c.what);
    }
    // The poles are reported at their own parameters, once however many patches share them.
    const auto poles = hits_of(meet(line({0, 0, -5}, {0, 0, 1}), sphere));
    ASSERT_EQ(poles.size(), 2u);
    EXPECT_NEAR(poles[0].uv.y, -kPi / 2, 1e-12);
    EXPECT_NEAR(poles[1].uv.y, kPi / 2, 1e-12);
}

// The bilinear saddle S(u, v) = (u, v, uv) over [0, 1]².
nurbs::NurbsSurface saddle() {
    const std::vector<double> knots{0, 0, 1, 1};
    return nurbs::NurbsSurface::make({1, 1}, {knots, knots}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}},
                                     {1, 1, 1, 1})
        .value();
}

TEST(LineNurbs, ALineOnTheSurfaceIsCoincident) {
    struct Case {
        const char* what;
        nurbs::NurbsSurface surface;
        Curve l;
    };
    const Case cases[] = {
        {"in a plane", testing::nurbs_plane({0, 0, 0}, {3, 0, 0}, {0, 2, 0}), line({-1, 1, 0}, {1, 0.3, 0})},
        {"in a tilted plane", testing::nurbs_plane({0, 0, 0}, {3, 0, 1}, {0, 2, 0}), line({0, 1, 0}, {3, 0, 1})},
        {"along a ruling of a cylinder", testing::nurbs_cylinder(1.0, 2.0), line({0, 1, -1}, {0, 0, 1})},
        // S(u, v) = (u, v, uv) curves both ways along the ruling u = 0.5: the line runs along
        // one of its asymptotic directions.
        {"along a ruling of a saddle", saddle(), line({0.5, 0, 0}, {0, 1, 0.5})},
    };
    for (const auto& c : cases) {
        const auto r = meet(c.l, c.surface);
        ASSERT_TRUE(r) << c.what << ": " << r.error().message();
        EXPECT_TRUE(r->is<CurveSurfaceIntersection::Coincident>()) << c.what;
    }
    // Parallel to the plane but above it by more than the tolerance: nothing.
    EXPECT_TRUE(hits_of(meet(line({-1, 1, 1e-6}, {1, 0.3, 0}), cases[0].surface)).empty());
    // In the saddle's tangent plane at (0.5, 0.5) but along u = v, which is no asymptotic
    // direction: the line touches there only (z − xy = −t² along it).
    const auto touch = hits_of(meet(line({0.5, 0.5, 0.25}, {1, 1, 1}), cases[3].surface));
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_EQ(touch[0].kind, MeetKind::Tangent);
    EXPECT_NEAR(touch[0].t, 0.0, 1e-6);
    // Through the cylinder square to its axis: two crossings.
    const auto across = hits_of(meet(line({-3, 0.2, 1}, {1, 0, 0}), cases[2].surface));
    ASSERT_EQ(across.size(), 2u);
    EXPECT_NEAR(across[0].t, 3 - std::sqrt(1 - 0.04), 1e-9);
    EXPECT_NEAR(across[1].t, 3 + std::sqrt(1 - 0.04), 1e-9);
}

TEST(LineNurbs, AnInterruptionDropsEverythingFound) {
    const auto sphere = testing::nurbs_sphere({0, 0, 0}, 2.0);
    const Curve l = line({-5, 0.5, 0.5}, {1, 0, 0});
    math::Meter free;
    ASSERT_EQ(hits_of(meet(l, sphere, free)).size(), 2u);
    const std::uint64_t steps = free.count();
    ASSERT_GT(steps, 2u);
    // The fold phase of the last piece takes the last steps: a budget one short stops there, after
    // every crossing was found, and still nothing is returned.
    for (std::uint64_t budget : {std::uint64_t{0}, steps / 2, steps - 1}) {
        math::Meter meter(budget);
        const auto r = meet(l, sphere, meter);
        ASSERT_FALSE(r) << budget;
        const auto* stop = r.error().get_if<GeomError::Interrupted>();
        ASSERT_NE(stop, nullptr) << r.error().message();
        EXPECT_EQ(stop->record.cause, math::StopCause::Budget);
    }
    math::Meter enough(steps);
    EXPECT_TRUE(meet(l, sphere, enough));
}

TEST(LineNurbs, TheDispatcherRoutesALineAgainstANurbsSurfaceHere) {
    const Surface sphere = testing::nurbs_sphere({0, 0, 0}, 2.0);
    const Curve l = line({-5, 0.5, 0.5}, {1, 0, 0});
    math::Meter direct, routed;
    const auto r = intersect_curve_surface(l, sphere, routed, kLinear, kAngular);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, *meet(l, std::get<nurbs::NurbsSurface>(sphere), direct));
    EXPECT_EQ(routed.count(), direct.count());
}

}  // namespace
}  // namespace norve::geom::intersect
