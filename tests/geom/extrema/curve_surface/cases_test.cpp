// The plane, cylinder, sphere, torus and elliptic cylinder cases of the curve/surface extrema.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/extrema/curve_surface/elliptic.h"
#include "geom/extrema/curve_surface/locus.h"
#include "geom/extrema/curve_surface/plane.h"
#include "geom/nurbs/curve.h"
#include "support/expect_near.h"
#include "support/geom/extrema_pairs.h"
#include "support/numbers.h"

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;
using testing::segment;

using norve::testing::numbers::kPi;
const math::Tolerance kTol{1e-7, 1e-12};

using Case = std::expected<CurveSurfaceExtrema, GeomError> (*)(const Curve&, const Surface&, math::Meter&,
                                                               const math::Tolerance&);

// The case's pairs, finished; every pair is checked against the rule that builds it.
CurveSurfaceExtrema run(Case search, const Curve& curve, const Surface& surface,
                        const math::Tolerance& tolerance = kTol) {
    math::Meter meter;
    auto result = search(curve, surface, meter, tolerance);
    EXPECT_TRUE(result) << result.error().message();
    if (!result) return {};
    testing::expect_consistent(curve, surface, *result);
    return CurveSurfaceExtrema::finish(std::move(*result), tolerance.linear);
}

std::vector<double> distances(const std::vector<CurveSurfacePair>& pairs) {
    std::vector<double> out;
    for (const auto& p : pairs) out.push_back(p.distance);
    return out;
}

void expect_distances(const std::vector<CurveSurfacePair>& pairs, std::vector<double> want, const char* what) {
    const std::vector<double> got = distances(pairs);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " #" << i;
}

TEST(AgainstPlane, HeightExtremaAndParallelStretches) {
    const Surface plane = Plane{testing::frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0})};
    const double tilt = 1e-13;
    struct Row {
        const char* what;
        Curve curve;
        std::vector<double> isolated, continua;
    };
    const Row rows[] = {
        {"parallel line at height 2", Line{{5, 1, 3}, {0.6, 0.8, 0}}, {}, {2.0}},
        {"line tilted below the angular tolerance", Line{{0, 0, 4}, {std::cos(tilt), 0, std::sin(tilt)}}, {}, {3.0}},
        {"crossing line", Line{{0, 0, 0}, {0.6, 0, 0.8}}, {}, {}},
        {"parallel circle", Circle{testing::frame({1, 1, -2}, {0, 0, 1}, {1, 0, 0}), 2.0}, {}, {3.0}},
        {"tilted circle crossing the plane", Circle{testing::frame({0, 0, 1.5}, {0, 0.6, 0.8}, {1, 0, 0}), 1.0},
         {0.1, 1.1}, {}},  // heights 0.5 ± 0.6
        {"straight parallel NURBS", segment({0, 0, 2}, {3, 1, 2}), {}, {1.0}},
    };
    for (const Row& r : rows) {
        const CurveSurfaceExtrema e = run(against_plane, r.curve, plane);
        std::vector<double> iso = distances(e.isolated);
        std::sort(iso.begin(), iso.end());
        ASSERT_EQ(iso.size(), r.isolated.size()) << r.what;
        for (std::size_t i = 0; i < iso.size(); ++i) EXPECT_NEAR(iso[i], r.isolated[i], 1e-12) << r.what;
        expect_distances(e.continua, r.continua, r.what);
    }
    const CurveSurfaceExtrema parallel = run(against_plane, Line{{5, 1, 3}, {0.6, 0.8, 0}}, plane);
    EXPECT_EQ(parallel.continua[0].t, 0.0);
    EXPECT_EQ(parallel.continua[0].uv, (platform::Vec2{5, 1}));

    math::Meter meter(0);
    const auto stopped = against_plane(Curve(Circle{math::Frame::world(), 1.0}), plane, meter, kTol);
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().is<GeomError::Interrupted>());
}

TEST(AgainstCylinder, LiftsTheExtremaAgainstTheAxis) {
    const math::Frame frame = testing::frame({1, 0, 0}, {0, 0, 1}, {1, 0, 0});
    const Surface cylinder = Cylinder{frame, 2.0};
    struct Row {
        const char* what;
        Curve curve;
        std::vector<double> isolated, continua;
    };
    const Row rows[] = {
        {"line along the axis", Line{{1, 0, 7}, {0, 0, 1}}, {}, {2.0}},
        {"line parallel at 5 from the axis", Line{{1, 5, 0}, {0, 0, -1}}, {}, {3.0, 7.0}},
        {"line crossing the axis at a right angle", Line{{0, 0, 1}, {1, 0, 0}}, {}, {}},
        {"coaxial circle of radius 5", Circle{testing::frame({1, 0, 4}, {0, 0, 1}, {0, 1, 0}), 5.0}, {}, {3.0, 7.0}},
        {"skew line at 4 from the axis", Line{{1, 4, 0}, {1, 0, 1}}, {2.0, 6.0}, {}},
    };
    for (const Row& r : rows) {
        const CurveSurfaceExtrema e = run(against_cylinder, r.curve, cylinder);
        expect_distances(e.isolated, r.isolated, r.what);
        expect_distances(e.continua, r.continua, r.what);
    }
}

TEST(AgainstSphere, LiftsTheFeetOfTheCentre) {
    const Surface sphere = Sphere{testing::frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0}), 2.0};
    // A line through the centre touches it: nothing from this case.
    const CurveSurfaceExtrema through = run(against_sphere, Line{{0, 0, 1}, {0.6, 0.8, 0}}, sphere);
    EXPECT_TRUE(through.isolated.empty());
    EXPECT_TRUE(through.continua.empty());
    // A line 5 above the centre: its foot lifted to the top and the bottom of the sphere.
    const CurveSurfaceExtrema above = run(against_sphere, Line{{-1, 0, 6}, {1, 0, 0}}, sphere);
    // In (t, u, v) order the bottom (v = −π/2, distance 7) comes first; u = 0 on the axis.
    expect_distances(above.isolated, {7.0, 3.0}, "line above");
    ASSERT_EQ(above.isolated.size(), 2u);
    EXPECT_EQ(above.isolated[0].t, above.isolated[1].t);
    EXPECT_NEAR(above.isolated[0].uv.y, -kPi / 2, 1e-15);
    EXPECT_NEAR(above.isolated[1].uv.y, kPi / 2, 1e-15);
    EXPECT_EQ(above.isolated[0].uv.x, 0.0);
    EXPECT_EQ(above.isolated[1].uv.x, 0.0);
    // A circle about the centre: two continua.
    const CurveSurfaceExtrema round =
        run(against_sphere, Circle{testing::frame({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), 0.5}, sphere);
    EXPECT_TRUE(round.isolated.empty());
    expect_distances(round.continua, {1.5, 2.5}, "circle about the centre");
}

TEST(AgainstTorus, LiftsTheExtremaAgainstTheSpine) {
    const math::Frame frame = testing::frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    const Surface torus = Torus{frame, 3.0, 1.0};
    // The spine itself touches the spine everywhere: the nearest family is at distance r, v = 0.
    const CurveSurfaceExtrema spine = run(against_torus, Circle{frame, 3.0}, torus);
    ASSERT_FALSE(spine.continua.empty());
    EXPECT_NEAR(spine.continua[0].distance, 1.0, 1e-12);
    EXPECT_EQ(spine.continua[0].uv.y, 0.0);
    // The axis: every point sees the spine at one distance, lifted to the inner and outer side.
    const CurveSurfaceExtrema axis = run(against_torus, Line{{0, 0, 0}, {0, 0, 1}}, torus);
    expect_distances(axis.continua, {2.0, 4.0}, "axis");
    // A line crossing the spine at (3, 0, 0) along z is dropped there; its other extrema remain.
    const CurveSurfaceExtrema crossing = run(against_torus, Line{{3, 0, -1}, {0, 0, 1}}, torus);
    EXPECT_TRUE(crossing.continua.empty());
    for (const auto& p : crossing.isolated) EXPECT_GT(p.distance, 3.0);
}

TEST(Elliptic, ProjectsAlongTheAxis) {
    const math::Frame frame = testing::frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0});
    const Surface cylinder = EllipticCylinder{frame, 3.0, 2.0};
    const Curve section = Ellipse{frame, 3.0, 2.0};
    // Parallel to the axis through the centre: four feet of the trace, two at each distance.
    const CurveSurfaceExtrema centre = run(elliptic, Line{{0, 0, 5}, {0, 0, 1}}, cylinder);
    EXPECT_TRUE(centre.isolated.empty());
    expect_distances(centre.continua, {2.0, 3.0}, "through the centre");
    const double tilt = 1e-13;
    const CurveSurfaceExtrema tilted =
        run(elliptic, Line{{0, 0, 5}, {std::sin(tilt), 0, std::cos(tilt)}}, cylinder);
    EXPECT_TRUE(tilted.isolated.empty());
    expect_distances(tilted.continua, {2.0, 3.0}, "tilted below the angular tolerance");

    // Lines at right angles and at 60 degrees to the axis, and a tilted circle: each pair's foot on
    // the ellipse is a foot of the curve point's trace, and the pair is stationary along the curve.
    const double c60 = std::cos(kPi / 3), s60 = std::sin(kPi / 3);
    const Curve curves[] = {
        Line{{0.5, 4, 2}, {1, 0, 0}},
        Line{{0.5, 4, 2}, {s60, 0, c60}},
        Circle{testing::frame({0.5, 0.2, 3}, {0.3, 0.2, 1}, {1, 0, 0}), 1.0},
    };
    for (const Curve& curve : curves) {
        const CurveSurfaceExtrema e = run(elliptic, curve, cylinder);
        ASSERT_FALSE(e.isolated.empty());
        for (const CurveSurfacePair& p : e.isolated) {
            const CurveEval c = curve.eval(p.t);
            const CurveEval f = section.eval(p.uv.x);
            const Vec3 local = frame.to_local(c.point);
            const Vec3 trace = frame.to_world({local.x, local.y, 0.0});
            const Vec3 across = c.d1 - frame.z() * c.d1.dot(frame.z());
            EXPECT_NEAR((trace - f.point).dot(f.d1) / f.d1.norm(), 0.0, 1e-9) << p.t;
            EXPECT_NEAR((trace - f.point).dot(across) / across.norm(), 0.0, 1e-9) << p.t;
            EXPECT_NEAR(p.uv.y, local.z, 1e-12);
            if (geom::holds<Circle>(curve)) {
                EXPECT_GE(p.t, 0.0);
                EXPECT_LT(p.t, 2 * kPi);
            }
        }
    }
}

}  // namespace
}  // namespace norve::geom::extrema
