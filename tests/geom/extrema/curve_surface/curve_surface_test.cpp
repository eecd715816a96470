// The curve/surface extrema entry: its checks, its dispatch by surface kind, and the meetings.
#include "geom/extrema/curve_surface/curve_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <numbers>
#include <string>
#include <vector>

#include "geom/nurbs/curve.h"
#include "support/expect_near.h"
#include "support/geom/extrema_pairs.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::segment;

using norve::testing::numbers::kPi;
const math::Tolerance kTol{1e-7, 1e-12};

Surface patch() { return testing::wavy_sheet(2, 0.1); }

CurveSurfaceExtrema run(const Curve& curve, const Surface& surface) {
    math::Meter meter;
    auto result = extrema_curve_surface(curve, surface, meter, kTol);
    EXPECT_TRUE(result) << result.error().message();
    if (!result) return {};
    testing::expect_consistent(curve, surface, *result);
    return *result;
}

std::vector<double> distances(const std::vector<CurveSurfacePair>& pairs) {
    std::vector<double> out;
    for (const auto& p : pairs) out.push_back(p.distance);
    return out;
}

// The distances of `pairs` against `want`, both ascending.
void expect_distances(const std::vector<CurveSurfacePair>& pairs, std::vector<double> want, const std::string& what) {
    std::vector<double> got = distances(pairs);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " #" << i;
}

// The lists are in their final order: isolated by (t, u, v), continua by distance.
void expect_finished(const CurveSurfaceExtrema& e, const std::string& what) {
    EXPECT_TRUE(std::is_sorted(e.isolated.begin(), e.isolated.end(), CurveSurfacePair::order)) << what;
    EXPECT_TRUE(std::is_sorted(e.continua.begin(), e.continua.end(),
                               [](const auto& a, const auto& b) { return a.distance < b.distance; }))
        << what;
}

TEST(ExtremaCurveSurface, RefusesAnUnusableToleranceFirst) {
    const double inf = INFINITY, nan = NAN;
    const math::Tolerance bad[] = {{0.0, 1e-12}, {-1e-7, 1e-12}, {inf, 1e-12}, {nan, 1e-12},
                                   {1e-7, 0.0},  {1e-7, -1.0},   {1e-7, inf},  {1e-7, nan}};
    const Curve line = Line{{0, 0, 1}, {1, 0, 0}};
    for (const Surface& surface : {Surface(Plane{math::Frame::world()}), patch()})
        for (const math::Tolerance& tolerance : bad) {
            math::Meter meter;
            const auto result = extrema_curve_surface(line, surface, meter, tolerance);
            ASSERT_FALSE(result);
            const auto* invalid = result.error().get_if<GeomError::InvalidTolerance>();
            ASSERT_TRUE(invalid) << result.error().message();
            EXPECT_TRUE(std::strong_order(invalid->tolerance.linear, tolerance.linear) == 0);
            EXPECT_TRUE(std::strong_order(invalid->tolerance.angular, tolerance.angular) == 0);
        }
    // A subnormal tolerance is still positive.
    math::Meter meter;
    EXPECT_TRUE(extrema_curve_surface(line, Surface(Plane{math::Frame::world()}), meter, {4.9e-324, 1e-12}));
}

TEST(ExtremaCurveSurface, RefusesNurbsSurfacesBeforeAnyMeeting) {
    const Surface nurbs = patch();
    struct Row {
        Curve curve;
        const char* message;
    };
    const Row rows[] = {
        // The line crosses the patch, so a meeting search would have found it.
        {Line{{0.5, 0.5, -1}, {0, 0, 1}}, "no closed form for line curve against NURBS surface"},
        {Circle{math::Frame::world(), 0.5}, "no closed form for circle curve against NURBS surface"},
        {Ellipse{math::Frame::world(), 0.5, 0.25}, "no closed form for ellipse curve against NURBS surface"},
        {segment({0, 0, -1}, {1, 1, 1}), "no closed form for NURBS curve against NURBS surface"},
    };
    for (const Row& r : rows) {
        math::Meter meter(0);  // any work would stop at its first tick
        const auto result = extrema_curve_surface(r.curve, nurbs, meter, kTol);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GeomError(GeomError::Unsupported{r.curve.geom_kind(), nurbs.geom_kind()}));
        EXPECT_EQ(result.error().message(), r.message);
        EXPECT_FALSE(meter.stop());
        EXPECT_EQ(meter.count(), 0u);
    }
}

TEST(ExtremaCurveSurface, EveryKindWithItsMeetings) {
    const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    const math::Frame up = testing::frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0});
    const Surface plane = Plane{up};
    const Surface cylinder = Cylinder{up, 2.0};
    const Surface elliptic = EllipticCylinder{up, 3.0, 2.0};
    const Surface cone = Cone{math::Frame::world(), 1.0, kPi / 4};  // apex at height −1
    const Surface sphere = Sphere{up, 2.0};
    const Surface torus = Torus{math::Frame::world(), 3.0, 1.0};
    struct Row {
        const char* what;
        Curve curve;
        const Surface& surface;
        std::vector<double> isolated, continua;
    };
    const Row rows[] = {
        {"line lying in the plane", Line{{3, -1, 1}, {0.6, 0.8, 0}}, plane, {}, {0.0}},
        {"line crossing the plane", Line{{0, 0, 0}, {0.6, 0, 0.8}}, plane, {0.0}, {}},
        {"line parallel to the plane at height 2", Line{{0, 0, 3}, {1, 0, 0}}, plane, {}, {2.0}},
        {"circle lying in the plane", Circle{testing::frame({1, 2, 1}, {0, 0, -1}, {1, 0, 0}), 2.0}, plane, {}, {0.0}},
        // Heights 0.5 ± 0.6: the highest and lowest points, and two crossings.
        {"tilted circle crossing the plane", Circle{testing::frame({0, 0, 1.5}, {0, 0.6, 0.8}, {1, 0, 0}), 1.0},
         plane, {0.0, 0.0, 0.1, 1.1}, {}},
        {"straight NURBS lying in the plane", segment({0, 0, 1}, {2, 1, 1}), plane, {}, {0.0}},
        {"line parallel to the cylinder's axis", Line{{0, 5, 0}, {0, 0, -1}}, cylinder, {}, {3.0, 7.0}},
        {"line crossing the cylinder's axis", Line{{0, 0, 1}, {1, 0, 0}}, cylinder, {0.0, 0.0}, {}},
        {"generator line of the cylinder", Line{{2, 0, 0}, {0, 0, 1}}, cylinder, {}, {0.0, 4.0}},
        // Its meetings at the major vertices; its stationary pairs to the minor vertices.
        {"line across the elliptic cylinder", Line{{-5, 0, 1}, {1, 0, 0}}, elliptic, {0.0, 0.0, 2.0, 2.0}, {}},
        {"line along the elliptic cylinder's axis", Line{{0, 0, 5}, {0, 0, 1}}, elliptic, {}, {2.0, 3.0}},
        {"generator line of the cone", Line{{1, 0, 0}, {s, 0, c}}, cone, {}, {0.0}},
        {"line crossing the cone's axis", Line{{-2, 0, 0.5}, {1, 0, 0}}, cone, {0.0, 0.0}, {}},
        {"circle lying on the cone", Circle{testing::frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0}), 2.0}, cone, {},
         {0.0, 2 * std::sqrt(2.0)}},
        {"line through the sphere's centre", Line{{0, 0, 1}, {0.6, 0.8, 0}}, sphere, {0.0, 0.0}, {}},
        {"line 5 from the sphere's centre", Line{{-1, 0, 6}, {1, 0, 0}}, sphere, {3.0, 7.0}, {}},
        {"great circle of the sphere", Circle{testing::frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), 2.0}, sphere, {},
         {0.0, 4.0}},
        {"torus's axis", Line{{0, 0, 0}, {0, 0, 1}}, torus, {}, {2.0, 4.0}},
    };
    for (const Row& r : rows) {
        const CurveSurfaceExtrema e = run(r.curve, r.surface);
        expect_distances(e.isolated, r.isolated, r.what);
        expect_distances(e.continua, r.continua, r.what);
        expect_finished(e, r.what);
    }
}

TEST(ExtremaCurveSurface, ALineParallelToAConesGeneratorWhereverItsOrigin) {
    // The cone of half-angle π/4 about z with its apex at (0, 0, −1); the line runs 1 outside the
    // generator through (1, 0, 0), crosses the axis and meets the opposite generator once. Its
    // origin slides along it, past the axis crossing (at μ = −1) and back.
    const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    const Surface cone = Cone{math::Frame::world(), 1.0, kPi / 4};
    for (const double mu : {-6.0, -2.0, -1.0, -0.5, 0.0, 0.5, 3.0}) {
        const Curve line = Line{Vec3{c, 0, -1 - s} + Vec3{s, 0, c} * mu, {s, 0, c}};
        const std::string what = "origin at " + std::to_string(mu);
        const CurveSurfaceExtrema e = run(line, cone);
        expect_distances(e.isolated, {0.0}, what);
        expect_distances(e.continua, {1.0}, what);
    }
}

TEST(ExtremaCurveSurface, ALineParallelToAConesGeneratorIsRepresentedAtItsOrigin) {
    // The line of the test above: wherever its origin lies off the axis, near the crossing or far
    // from it, its continuum is the pair at t = 0; with the origin at the crossing, a pair on one
    // of the halves.
    const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    const Surface cone = Cone{math::Frame::world(), 1.0, kPi / 4};
    for (const double mu : {-6.0, -2.0, -1.5, -0.5, 0.0, 0.5, 3.0}) {
        const Curve line = Line{Vec3{c, 0, -1 - s} + Vec3{s, 0, c} * mu, {s, 0, c}};
        const std::string what = "origin at " + std::to_string(mu);
        const CurveSurfaceExtrema e = run(line, cone);
        ASSERT_EQ(e.continua.size(), 1u) << what;
        EXPECT_EQ(e.continua[0].t, 0.0) << what;
        EXPECT_NEAR(e.continua[0].distance, 1.0, 1e-12) << what;
    }
    const Curve through = Line{Vec3{c, 0, -1 - s} - Vec3{s, 0, c}, {s, 0, c}};
    const CurveSurfaceExtrema e = run(through, cone);
    ASSERT_EQ(e.continua.size(), 1u);
    EXPECT_NE(e.continua[0].t, 0.0);
    EXPECT_NEAR(e.continua[0].distance, 1.0, 1e-12);
}

TEST(ExtremaCurveSurface, ACurveOnTheSurfaceStartsAtItsDomain) {
    const Surface plane = Plane{math::Frame::world()};
    struct Row {
        const char* what;
        Curve curve;
        double t;
    };
    const Row rows[] = {
        {"line", Line{{4, 1, 0}, {1, 0, 0}}, 0.0},
        {"circle", Circle{testing::frame({1, 1, 0}, {0, 0, 1}, {1, 0, 0}), 1.0}, 0.0},
        {"NURBS over [2, 5]", *nurbs::NurbsCurve::make(1, {2, 2, 5, 5}, {{0, 0, 0}, {3, 1, 0}}, {1, 1}), 2.0},
    };
    for (const Row& r : rows) {
        const CurveSurfaceExtrema e = run(r.curve, plane);
        EXPECT_TRUE(e.isolated.empty()) << r.what;
        ASSERT_EQ(e.continua.size(), 1u) << r.what;
        EXPECT_EQ(e.continua[0].t, r.t) << r.what;
        EXPECT_LE(e.continua[0].distance, 1e-15) << r.what;
    }
    // The section of an elliptic cylinder lies on it: one continuum at distance 0, and of the
    // isolated pairs only the farthest points across, not the points of the continuum.
    const math::Frame up = testing::frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0});
    const CurveSurfaceExtrema section = run(Ellipse{up, 3.0, 2.0}, EllipticCylinder{up, 3.0, 2.0});
    expect_distances(section.continua, {0.0}, "section");
    EXPECT_EQ(section.continua[0].t, 0.0);
    expect_distances(section.isolated, {4.0, 4.0, 6.0, 6.0}, "section across");
    // A great circle of a sphere: the lies-on pair's foot is the nearest foot of the circle's start.
    const Surface sphere = Sphere{math::Frame::world(), 2.0};
    const Curve great = Circle{testing::frame({0, 0, 0}, {0, 1, 0}, {0, 0, 1}), 2.0};
    const CurveSurfaceExtrema e = run(great, sphere);
    ASSERT_FALSE(e.continua.empty());
    EXPECT_EQ(e.continua[0].t, 0.0);
    testing::expect_near(e.continua[0].surface_point, Vec3{0, 0, 2}, 1e-12, "foot of the start");
}

TEST(ExtremaCurveSurface, ACurveLyingOnTheSurfaceIsOneContinuumAtItsStartOnTheNearestFoot) {
    // The meetings alone, so the lying-on pair is not hidden behind the case's own continuum.
    struct Row {
        const char* what;
        Curve curve;
        Surface surface;
        double t;
        platform::Vec2 uv;
    };
    const Row rows[] = {
        {"line in a plane", Line{{4, 1, 0}, {1, 0, 0}}, Plane{math::Frame::world()}, 0.0, {4, 1}},
        {"NURBS ruling over [2, 5]", *nurbs::NurbsCurve::make(1, {2, 2, 5, 5}, {{0, 2, 1}, {0, 2, 4}}, {1, 1}),
         Cylinder{math::Frame::world(), 2.0}, 2.0, {kPi / 2, 1}},
        // The great circle starts at the pole, where the sphere's u is 0.
        {"great circle from the pole", Circle{testing::frame({0, 0, 0}, {0, 1, 0}, {0, 0, 1}), 2.0},
         Sphere{math::Frame::world(), 2.0}, 0.0, {0, kPi / 2}},
    };
    for (const Row& r : rows) {
        math::Meter meter;
        CurveSurfaceExtrema found;
        ASSERT_TRUE(extrema::add_meetings(r.curve, r.surface, meter, kTol, found)) << r.what;
        EXPECT_TRUE(found.isolated.empty()) << r.what;
        ASSERT_EQ(found.continua.size(), 1u) << r.what;
        EXPECT_EQ(found.continua[0].t, r.t) << r.what;
        testing::expect_near(found.continua[0].uv, r.uv, 1e-12, r.what);
        EXPECT_LE(found.continua[0].distance, 1e-12) << r.what;
    }
    // The nearest foot: of a point above a sphere the near pole, not the far one; of its centre
    // the one continuum.
    const Surface sphere = Sphere{math::Frame::world(), 2.0};
    math::Meter meter;
    const auto above = extrema::nearest_uv(sphere, {0, 0, 5}, meter, kTol);
    ASSERT_TRUE(above);
    EXPECT_NEAR(above->y, kPi / 2, 1e-12);
    const auto below = extrema::nearest_uv(sphere, {0, 0, -5}, meter, kTol);
    ASSERT_TRUE(below);
    EXPECT_NEAR(below->y, -kPi / 2, 1e-12);
    math::Meter fresh;
    const auto feet = sphere.feet({0, 0, 0}, fresh, kTol);
    ASSERT_TRUE(feet && feet->isolated.empty() && feet->continua.size() == 1u);
    const auto centre = extrema::nearest_uv(sphere, {0, 0, 0}, meter, kTol);
    ASSERT_TRUE(centre);
    EXPECT_EQ(*centre, feet->continua[0].uv);
}

TEST(ExtremaCurveSurface, MeetingsAreTheIntersectionsHits) {
    // A line crossing a torus's tube twice on each side: four meetings, ascending in t, each foot
    // on the curve.
    const Surface torus = Torus{math::Frame::world(), 3.0, 1.0};
    const Curve line = Line{{-5, 0, 0.5}, {1, 0, 0}};
    const CurveSurfaceExtrema e = run(line, torus);
    std::vector<double> meetings;
    for (const CurveSurfacePair& p : e.isolated)
        if (p.distance <= 1e-9) meetings.push_back(p.t);
    const double x = std::sqrt(1 - 0.25);
    const double want[] = {5 - 3 - x, 5 - 3 + x, 5 + 3 - x, 5 + 3 + x};
    ASSERT_EQ(meetings.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(meetings[i], want[i], 1e-12);
}

TEST(ExtremaCurveSurface, ErrorsOfTheCasesRiseUnchanged) {
    const Surface surfaces[] = {
        Plane{math::Frame::world()}, Cylinder{math::Frame::world(), 1.0},
        EllipticCylinder{math::Frame::world(), 2.0, 1.0}, Cone{math::Frame::world(), 1.0, 0.4},
        Sphere{math::Frame::world(), 1.0}, Torus{math::Frame::world(), 2.0, 0.5},
    };
    const math::Frame frame = testing::frame({0.2, 0.1, 0.3}, {0.3, 0.2, 1}, {1, 0, 0});
    const Curve tilted = Ellipse{frame, 0.8, 0.5};  // searched by pieces against every kind
    for (const Surface& surface : surfaces) {
        const std::string what(text(surface.kind()));
        math::Meter stopped(0);
        const auto interrupted = extrema_curve_surface(tilted, surface, stopped, kTol);
        ASSERT_FALSE(interrupted) << what;
        ASSERT_TRUE(stopped.stop()) << what;
        EXPECT_EQ(interrupted.error(), GeomError(*stopped.stop())) << what;
    }
    // The cases that cut the curve into pieces refuse a circle of no radius there.
    const Curve point = Circle{frame, 0.0};
    for (const Surface& surface : {surfaces[0], surfaces[1], surfaces[2], surfaces[3]}) {
        math::Meter meter;
        const auto degenerate = extrema_curve_surface(point, surface, meter, kTol);
        ASSERT_FALSE(degenerate) << text(surface.kind());
        EXPECT_EQ(degenerate.error().message(), "degenerate NURBS curve: radius 0 is not finite and positive");
    }
}

}  // namespace
}  // namespace norve::geom
