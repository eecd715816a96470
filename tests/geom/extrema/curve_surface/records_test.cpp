#include "geom/extrema/curve_surface/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

CurveSurfacePair pair(double t, double u, double v, Vec3 c, Vec3 s, double distance) {
    return {{u, v}, t, c, s, distance};
}

TEST(CurveSurfaceFinish, SortsAndThinsBothLists) {
    const double tol = 1e-7;
    CurveSurfaceExtrema e;
    e.isolated = {
        pair(2.0, 0.0, 0.0, {2, 0, 0}, {2, 0, 1}, 1.0),
        pair(1.0, 0.5, 0.0, {1, 0, 0}, {1, 0, 1}, 1.0),
        pair(1.0, 0.25, 0.0, {1, 0, 0.5e-7}, {1, 0, 1 - 0.5e-7}, 1.0),  // within tol of the pair above
        pair(1.0, 0.25, -1.0, {1, 5, 0}, {1, 5, 1}, 1.0),
    };
    e.continua = {
        pair(0.0, 0.0, 0.0, {}, {}, 1.0 + tol / 2),
        pair(3.0, 0.0, 0.0, {}, {}, 2.0),
        pair(5.0, 0.0, 0.0, {}, {}, 1.0),
    };
    const CurveSurfaceExtrema f = CurveSurfaceExtrema::finish(e, tol);
    // (t, u, v) order; of the close pair at t = 1 the one first in that order survives.
    ASSERT_EQ(f.isolated.size(), 3u);
    EXPECT_EQ(f.isolated[0].uv, (platform::Vec2{0.25, -1.0}));
    EXPECT_EQ(f.isolated[1].uv, (platform::Vec2{0.25, 0.0}));
    EXPECT_EQ(f.isolated[2].t, 2.0);
    // Distances 1 and 1 + tol/2 are one continuum, reported as the one at 1.
    ASSERT_EQ(f.continua.size(), 2u);
    EXPECT_EQ(f.continua[0].distance, 1.0);
    EXPECT_EQ(f.continua[0].t, 5.0);
    EXPECT_EQ(f.continua[1].distance, 2.0);
}

TEST(CurveSurfacePairRule, StoresTheEvaluatedPointsAndTheirDistance) {
    const Curve line = Line{{0, 0, 3}, {1, 0, 0}};
    const Surface sphere = Sphere{math::Frame::world(), 1.0};
    const CurveSurfacePair p = extrema::curve_surface_pair(line, sphere, 2.0, {0.0, 0.0});
    EXPECT_EQ(p.t, 2.0);
    EXPECT_EQ(p.curve_point, (Vec3{2, 0, 3}));
    EXPECT_EQ(p.surface_point, (Vec3{1, 0, 0}));
    EXPECT_DOUBLE_EQ(p.distance, std::sqrt(10.0));
}

}  // namespace
}  // namespace norve::geom
