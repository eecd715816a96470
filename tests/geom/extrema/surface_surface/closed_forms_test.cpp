/*
 * Calls the closed-form and lifting routines for surface/surface extrema one at a time and checks
 * the pairs they write into a SurfaceExtrema. A pair is either isolated or stands for a continuum,
 * a whole family of pairs at one distance. The routines that take a meter also return a result,
 * which the tests check before they read the lists. Nothing here relies on the raw order of the
 * lists: distances are sorted before they are compared, or the lists first go through finish,
 * which orders and thins them. The surfaces are placed so that the expected distances follow by
 * hand from radii and offsets.
 */
#include "geom/extrema/surface_surface/closed_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geom/nurbs/surface.h"
#include "support/expect_near.h"
#include "support/geom/extrema_pairs.h"
#include "support/numbers.h"

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_consistent;
using testing::expect_near;

using norve::testing::numbers::kPi;
// Linear tolerance 1e-7, then angular tolerance 1e-12. Some rows below depend on these sizes, such
// as a tilt of 1e-9 that already counts as not parallel.
const math::Tolerance kTol{1e-7, 1e-12};


// Returns the distances in ascending order, so that a check does not depend on the order in which
// a routine found its pairs.
std::vector<double> distances(const std::vector<SurfacePair>& pairs) {
    std::vector<double> out;
    for (const SurfacePair& p : pairs) out.push_back(p.distance);
    std::sort(out.begin(), out.end());
    return out;
}

// Here want must already be ascending, because only the found distances are sorted. The size
// assertion comes first so that the loop cannot index past want; when it fails it leaves this
// helper only, and the calling test goes on.
void expect_distances(const std::vector<SurfacePair>& pairs, const std::vector<double>& want, const char* what) {
    const std::vector<double> got = distances(pairs);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " #" << i;
}

TEST(SurfaceFinish, SortsAndThinsBothLists) {
    SurfaceExtrema e;
    // Puts the second point straight above pa by the given distance, so the stored distance agrees
    // with the two points. Both v parameters are 0, which leaves u_a and u_b to order pairs at
    // equal distances.
    const auto pair = [](double ua, double ub, Vec3 pa, double distance) {
        return SurfacePair{{ua, 0.0}, {ub, 0.0}, pa, pa + Vec3{0, 0, distance}, distance};
    };
    // All three are at distance 1, so the parameters order them: (0.5, 0, -1, 0), (0.5, 0, 0, 0),
    // (1, 0, 0, 0). The last two have points 0.5e-7 apart, under the tolerance of 1e-7, so only
    // the earlier one stays.
    e.isolated = {pair(1.0, 0.0, {1, 0, 0}, 1.0), pair(0.5, 0.0, {1, 0, 0.5e-7}, 1.0), pair(0.5, -1.0, {5, 0, 0}, 1.0)};
    // Sorted, the distances are 1, 2 and 2 + 0.5e-7. The last two merge and the smaller stays
    // although its u_a of 3 is the larger, so distance has to be compared before the parameters.
    e.continua = {pair(0.0, 0.0, {}, 2.0 + 0.5e-7), pair(3.0, 0.0, {}, 2.0), pair(0.0, 0.0, {}, 1.0)};
    const SurfaceExtrema f = SurfaceExtrema::finish(e, kTol.linear);
    ASSERT_EQ(f.isolated.size(), 2u);
    EXPECT_EQ(f.isolated[0].uv_b.x, -1.0);  // (u_a, v_a, u_b, v_b) order
    EXPECT_EQ(f.isolated[1].uv_a.x, 0.5);   // the first of the close pair in that order
    ASSERT_EQ(f.continua.size(), 2u);
    EXPECT_EQ(f.continua[0].distance, 1.0);
    EXPECT_EQ(f.continua[1].distance, 2.0);
    EXPECT_EQ(f.continua[1].uv_a.x, 3.0);
}

// A foot of the sphere's centre at distance d gives two pairs, because the sphere's end can move
// by the radius to either side: d - 1 and d + 1 for the unit sphere.
TEST(CentreFeet, SpheresLiftTheirCentresFeet) {
    const Surface small = Sphere{math::Frame::world(), 1.0};
    struct Row {
        const char* what;
        Surface other;
        std::vector<double> isolated, continua;
    };
    // From the origin the sphere of radius 2 placed 10 away has feet at 8 and 12, which give 7, 9,
    // 11 and 13. With a shared centre every direction has a foot at 2, so the result is two
    // continua, at 1 and 3, and no isolated pair.
    const Row rows[] = {
        {"spheres 10 apart", Sphere{testing::frame({10, 0, 0}, {0, 1, 1}, {1, 0, 0}), 2.0}, {7, 9, 11, 13}, {}},
        {"concentric spheres", Sphere{testing::frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 2.0}, {}, {1, 3}},
        {"a plane 4 away", Plane{testing::frame({0, 0, 4}, {0, 0, 1}, {1, 0, 0})}, {3, 5}, {}},
    };
    for (const Row& r : rows) {
        SurfaceExtrema e;
        math::Meter meter;
        ASSERT_TRUE(centre_feet(small, r.other, meter, kTol, e)) << r.what;
        expect_consistent(small, r.other, e);
        const SurfaceExtrema f = SurfaceExtrema::finish(e, kTol.linear);
        expect_distances(f.isolated, r.isolated, r.what);
        expect_distances(f.continua, r.continua, r.what);
    }
    // A plane through the centre: the foot is the centre itself, lifted along the plane's normal.
    SurfaceExtrema through;
    math::Meter meter;
    const Surface plane = Plane{math::Frame::world()};
    ASSERT_TRUE(centre_feet(small, plane, meter, kTol, through));
    expect_distances(through.isolated, {1, 1}, "a plane through the centre");
    // The plane's normal is the sphere's own z axis, so the lifted points are its poles, at v =
    // -π/2 and π/2. Taking abs accepts them in either order.
    for (const SurfacePair& p : through.isolated) EXPECT_NEAR(std::abs(p.uv_a.y), kPi / 2, 1e-15);
}

// Parallel planes are equally far apart everywhere, so one pair stands for them all, whichever way
// the normals point.
TEST(PlanePlane, ParallelPlanesAreOneContinuum) {
    const Surface a = Plane{math::Frame::world()};
    struct Row {
        const char* what;
        Surface b;
        std::size_t count;
    };
    // The second origin is 3 higher, and its shift of (1, 2) within the plane adds nothing to the
    // distance. The last normal is tilted by about 1e-9, well above the angular tolerance of
    // 1e-12, so those planes must give no continuum.
    const Row rows[] = {
        {"3 above", Plane{testing::frame({1, 2, 3}, {0, 0, 1}, {0, 1, 0})}, 1},
        {"opposite normal", Plane{testing::frame({1, 2, 3}, {0, 0, -1}, {1, 0, 0})}, 1},
        {"at an angle", Plane{testing::frame({1, 2, 3}, {0, 1e-9, 1}, {1, 0, 0})}, 0},
    };
    for (const Row& r : rows) {
        SurfaceExtrema e;
        plane_plane(a, r.b, kTol, e);
        expect_consistent(a, r.b, e);
        ASSERT_EQ(e.continua.size(), r.count) << r.what;
        EXPECT_TRUE(e.isolated.empty());
        if (r.count == 1) {
            EXPECT_EQ(e.continua[0].uv_a, (platform::Vec2{0, 0}));
            EXPECT_NEAR(e.continua[0].distance, 3.0, 1e-15);
        }
    }
}

// A continuum arises where a whole ruling keeps one distance from the plane and the quadric's
// normal along it is parallel to the plane's.
TEST(PlaneQuadric, RulingsParallelToThePlane) {
    const Surface elliptic = EllipticCylinder{testing::frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), 3.0, 2.0};
    const Surface cone = Cone{math::Frame::world(), 1.0, kPi / 4};
    const double c = std::cos(kPi / 4);
    struct Row {
        const char* what;
        Surface plane, quadric;
        std::vector<double> continua;
    };
    // The elliptic cylinder reaches 3 along x, so from x = 5 its rulings are at 5 - 3 = 2 and 5 +
    // 3 = 8. The cone has radius 1 at z = 0 and opens at 45 degrees, so its ruling through (1, 0,
    // 0) runs along (1, 0, 1), square to the normal (c, 0, -c). Moving that plane 2 along its
    // normal gives the origin (1 + 2c, 0, -2c).
    const Row rows[] = {
        {"plane along the axis, 5 from it", Plane{testing::frame({5, 0, 0}, {1, 0, 0}, {0, 1, 0})}, elliptic, {2, 8}},
        {"plane tilted out of the axis", Plane{testing::frame({5, 0, 0}, {1, 0, 1e-9}, {0, 1, 0})}, elliptic, {}},
        {"plane touching the cone along a ruling", Plane{testing::frame({1, 0, 0}, {c, 0, -c}, {0, 1, 0})}, cone, {0}},
        {"plane 2 outside the ruling", Plane{testing::frame({1 + 2 * c, 0, -2 * c}, {c, 0, -c}, {0, 1, 0})}, cone, {2}},
        {"plane at another angle", Plane{testing::frame({1, 0, 0}, {0.6, 0, -0.8}, {0, 1, 0})}, cone, {}},
        {"not a quadric of this form", Plane{math::Frame::world()}, Sphere{math::Frame::world(), 1.0}, {}},
    };
    for (const Row& r : rows) {
        SurfaceExtrema e;
        plane_quadric(r.plane, r.quadric, kTol, e);
        expect_consistent(r.plane, r.quadric, e);
        EXPECT_TRUE(e.isolated.empty()) << r.what;
        expect_distances(e.continua, r.continua, r.what);
    }
}

TEST(PlaneNurbs, CriticalHeightsOfAPatch) {
    // A bicubic hill over [−2, 2]² with its top near the middle.
    const std::vector<double> knots{0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<Vec3> points;
    // Evenly spaced x and y make the patch linear in plan. Only the four inner control points are
    // raised, to 2, so the border stays at height 0.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            points.push_back({4.0 * i / 3 - 2, 4.0 * j / 3 - 2, (i == 1 || i == 2) && (j == 1 || j == 2) ? 2.0 : 0.0});
    const Surface hill = *nurbs::NurbsSurface::make({3, 3}, {knots, knots}, points, std::vector<double>(16, 1.0));
    const Surface plane = Plane{testing::frame({0, 0, -1}, {0, 0, 1}, {1, 0, 0})};
    SurfaceExtrema e;
    math::Meter meter;
    ASSERT_TRUE(plane_nurbs(plane, hill, meter, kTol, e));
    expect_consistent(plane, hill, e);
    ASSERT_FALSE(e.isolated.empty());
    // The nearest or farthest point of the patch is joined to the plane along the plane's normal,
    // here z, so the segment may have no x or y part.
    for (const SurfacePair& p : e.isolated) {
        const Vec3 d = p.point_b - p.point_a;
        EXPECT_NEAR(d.x, 0.0, 1e-12);
        EXPECT_NEAR(d.y, 0.0, 1e-12);
    }
    // The whole patch lies above the plane, so its top has the greatest distance. At u = v = 0.5
    // the two inner cubic terms add up to 0.375 + 0.375 = 0.75 in each direction, and 2 * 0.75 *
    // 0.75 = 1.125.
    const auto top = std::max_element(e.isolated.begin(), e.isolated.end(),
                                      [](const SurfacePair& p, const SurfacePair& q) { return p.distance < q.distance; });
    EXPECT_NEAR(top->distance, 1.0 + 2.0 * 0.75 * 0.75, 1e-9);  // the top, 1.125 high, above the plane at −1
}

TEST(EllipticElliptic, ParallelAxesGiveContinuaOnly) {
    const Surface a = EllipticCylinder{math::Frame::world(), 2.0, 1.0};
    // The axis points down and the origin is 5 higher; neither may change the distances, since the
    // cylinders run on without end along z.
    const Surface b = EllipticCylinder{testing::frame({6, 0, 5}, {0, 0, -1}, {1, 0, 0}), 1.0, 0.5};
    SurfaceExtrema e;
    math::Meter meter;
    ASSERT_TRUE(elliptic_elliptic(a, b, meter, kTol, e));
    expect_consistent(a, b, e);
    EXPECT_TRUE(e.isolated.empty());
    ASSERT_FALSE(e.continua.empty());
    const SurfaceExtrema f = SurfaceExtrema::finish(e, kTol.linear);
    EXPECT_NEAR(f.continua.front().distance, 3.0, 1e-12);  // (2, 0) against (5, 0)
    EXPECT_NEAR(f.continua.back().distance, 9.0, 1e-12);   // (−2, 0) against (7, 0)
    for (const SurfacePair& p : e.continua) EXPECT_NEAR(p.point_a.z, p.point_b.z, 1e-12);

    const struct {
        const char* what;
        Surface b;
        GeomError error;
    } refusals[] = {
        {"crossing axes", EllipticCylinder{testing::frame({6, 0, 5}, {1, 0, 0}, {0, 1, 0}), 1.0, 0.5},
         GeomError::Unsupported{a.geom_kind(), a.geom_kind()}},
        {"another kind", Cone{math::Frame::world(), 1.0, 0.5},
         GeomError::Unsupported{a.geom_kind(), GeomKind::surface(SurfaceKind::Cone)}},
    };
    for (const auto& r : refusals) {
        // Each refusal starts from an empty result, so the last check shows that a refused call
        // leaves no continua behind.
        SurfaceExtrema none;
        const auto result = elliptic_elliptic(a, r.b, meter, kTol, none);
        ASSERT_FALSE(result) << r.what;
        EXPECT_EQ(result.error(), r.error) << r.what;
        EXPECT_TRUE(none.continua.empty());
    }
    EXPECT_EQ(GeomError(GeomError::Unsupported{a.geom_kind(), a.geom_kind()}).message(),
              "no closed form for elliptic cylinder surface against elliptic cylinder surface");
}

// Equal half-angles on a common axis allow a continuum. Another half-angle is still a success,
// with nothing found, whereas cones that do not share an axis are refused.
TEST(ConeCone, CoaxialCones) {
    const Surface a = Cone{math::Frame::world(), 1.0, kPi / 4};
    // The same apex (0, 0, −1), the same half-angle: every generator pair is at distance 0.
    const Surface same = Cone{testing::frame({0, 0, 1}, {0, 0, 1}, {0, 1, 0}), 2.0, kPi / 4};
    // A coaxial cone of another half-angle.
    const Surface wider = Cone{testing::frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), 2.0, kPi / 3};
    math::Meter meter;
    SurfaceExtrema e;
    ASSERT_TRUE(cone_cone(a, same, meter, kTol, e));
    expect_consistent(a, same, e);
    ASSERT_EQ(e.continua.size(), 1u);
    EXPECT_NEAR(e.continua[0].distance, 0.0, 1e-12);
    EXPECT_EQ(e.continua[0].uv_a, (platform::Vec2{0, 0}));
    SurfaceExtrema none;
    ASSERT_TRUE(cone_cone(a, wider, meter, kTol, none));
    EXPECT_TRUE(none.continua.empty());
    // A shift of 1e-3 is far above the linear tolerance of 1e-7, so the axes are parallel but not
    // shared.
    const Surface off = Cone{testing::frame({1e-3, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.0, kPi / 4};
    const auto refused = cone_cone(a, off, meter, kTol, none);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "no closed form for cone surface against cone surface");
}

}  // namespace
}  // namespace norve::geom::extrema
