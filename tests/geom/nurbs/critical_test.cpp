/*
 * Looks for the points of a NURBS surface where a scalar field is stationary, the field being
 * either the height along a direction or the distance from a point. A field yields a jet of
 * derivatives at one surface point, and for a whole patch a pair of polynomials whose common zeros
 * are the critical points. Results per patch are merged into one list for the surface, split into
 * isolated points and continua where the field does not vary. The fixtures are surfaces whose
 * critical points are known by hand. Work is counted on a meter that can stop the search.
 */
#include "geom/nurbs/critical.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace norve::geom::nurbs {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;

// z = x^2 + y^2 over [-1, 1]^2 as one biquadratic patch: x = 2u - 1 has the Bernstein
// coefficients -1, 0, 1 and x^2 the coefficients 1, -1, 1.
NurbsSurface paraboloid() {
    const double x[] = {-1, 0, 1}, sq[] = {1, -1, 1};
    std::vector<Vec3> points;
    // The first index runs along u and the second along v, the order the surface expects its
    // points in. The heights simply add, because the Bernstein functions of the other direction
    // sum to 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) points.push_back({x[i], x[j], sq[i] + sq[j]});
    return *NurbsSurface::make({2, 2}, {std::vector<double>{0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}}, points,
                               std::vector<double>(9, 1.0));
}

// The same surface cut at u = 0.5 into two patches (the vertex lies on their common edge).
NurbsSurface split_paraboloid() {
    const double x[] = {-1, 0, 1}, sq[] = {1, -1, 1};
    std::vector<Vec3> rows[3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[i].push_back({x[i], x[j], sq[i] + sq[j]});
    std::vector<Vec3> points;
    const auto mid = [](Vec3 a, Vec3 b) { return (a + b) * 0.5; };
    // Inserting the knot 0.5 once turns three rows into four: the outer rows stay and the two new
    // ones are midpoints of neighbours. In x the rows become -1, -0.5, 0.5 and 1, and the shape
    // does not change.
    for (int j = 0; j < 3; ++j) points.push_back(rows[0][j]);
    for (int j = 0; j < 3; ++j) points.push_back(mid(rows[0][j], rows[1][j]));
    for (int j = 0; j < 3; ++j) points.push_back(mid(rows[1][j], rows[2][j]));
    for (int j = 0; j < 3; ++j) points.push_back(rows[2][j]);
    return *NurbsSurface::make({2, 2}, {std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 1, 1, 1}}, points,
                               std::vector<double>(12, 1.0));
}

// A flat bilinear patch in the plane z = 2.
NurbsSurface plane() {
    // Here u runs along x and v along y, each from 0 to 3, which NoPointCritical relies on.
    return *NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, {0, 0, 1, 1}},
                               {{0, 0, 2}, {0, 3, 2}, {3, 0, 2}, {3, 3, 2}}, std::vector<double>(4, 1.0));
}

// One eighth of the unit sphere as a rational biquadratic patch: the quarter meridian from the
// equator to the pole revolved by a quarter turn.
NurbsSurface sphere_octant() {
    const double h = std::sqrt(0.5);
    const double mx[] = {1, 1, 0}, mz[] = {0, 1, 1}, w[] = {1, h, 1};
    const double cx[] = {1, 1, 0}, cy[] = {0, 1, 1};
    std::vector<Vec3> points;
    std::vector<double> weights;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The meridian's x is the radius of the turn. In the last row it is 0, so all three
            // points fall on the pole (0, 0, 1) and the patch has one edge of no length.
            points.push_back({mx[i] * cx[j], mx[i] * cy[j], mz[i]});
            // Weights of the two arcs multiply, so the middle point gets h * h, about 0.5.
            weights.push_back(w[i] * w[j]);
        }
    return *NurbsSurface::make({2, 2}, {std::vector<double>{0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}}, points,
                               weights);
}

const math::Tolerance kTol{1e-7, 1e-12};

Critical run(const NurbsSurface& s, const Field& f, math::Tolerance tol = kTol) {
    math::Meter meter;
    auto r = critical_points(s, f, meter, tol);
    // A failed search is recorded here and an empty result returned, so the caller's own size
    // checks go on without reading a missing value. The message is built only on failure, when
    // there is an error to read.
    EXPECT_TRUE(r.has_value()) << r.error().message();
    return r.has_value() ? *r : Critical{};
}

TEST(Field, JetOfBothFields) {
    // The members are the point, then the derivatives by u, v, uu, uv and vv.
    const SurfaceEval s{{1, 2, 3}, {1, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, 0, 0.5}, {0, 0, 2}};
    const Field h{Field::Height{{0, 0, 1}, {0, 0, 1}}};
    const Jet jh = h.jet(s);
    EXPECT_EQ(jh.f, 2.0);
    EXPECT_EQ(jh.fu, 0.0);
    EXPECT_EQ(jh.fuu, 1.0);
    EXPECT_EQ(jh.fuv, 0.5);
    EXPECT_EQ(jh.fvu, 0.5);
    EXPECT_EQ(jh.fvv, 2.0);
    // The level is a length without sign: -4 lies 5 below the origin's height of 1.
    EXPECT_EQ(h.level({0, 0, -4}), 5.0);
    const Field d{Field::Distance{{1, 0, 3}}};
    const Jet jd = d.jet(s);  // D = (0, 2, 0)
    // f is half the squared distance, 4 / 2. Its second derivatives add a product of first
    // derivatives to D times the second one: fvv = 2 * 2 + 0 = 4.
    EXPECT_EQ(jd.f, 2.0);
    EXPECT_EQ(jd.fu, 0.0);
    EXPECT_EQ(jd.fv, 4.0);
    EXPECT_EQ(jd.fuu, 1.0);
    EXPECT_EQ(jd.fuv, 0.0);
    EXPECT_EQ(jd.fvv, 4.0);
    EXPECT_EQ(d.level({4, 4, 3}), 5.0);
}

TEST(PatchSystem, DegreesAndTolerances) {
    const auto patches = paraboloid().patches();
    ASSERT_EQ(patches.size(), 1u);
    const Vec3 p{0, 0, -1};
    const auto distance = patch_system(patches[0], Field{Field::Distance{p}});
    // The numerator of a rational first derivative has degree 2 + 2 - 1 = 3 along its own
    // direction and 4 along the other. The distance field multiplies it by S - P, which adds 2 to
    // both; a height multiplies by a constant vector.
    EXPECT_EQ(distance.gu.degrees(), (Poly2::Degrees{5, 6}));
    EXPECT_EQ(distance.gv.degrees(), (Poly2::Degrees{6, 5}));
    // m = 2 (the corner heights), w_max = 1, d = 2, |P| = 1.
    const double tol = ((1.0 * 1.0 + 2.0) * 3.0 * 0x1p-46) * 4.0 * 2.0 * 2.0 * 1.0;
    EXPECT_EQ(distance.tol_u, tol);
    EXPECT_EQ(distance.tol_v, tol);
    const auto height = patch_system(patches[0], Field{Field::Height{{0, 0, 1}, {0, 0, 1}}});
    EXPECT_EQ(height.gu.degrees(), (Poly2::Degrees{3, 4}));
    EXPECT_EQ(height.gv.degrees(), (Poly2::Degrees{4, 3}));
    EXPECT_EQ(height.tol_u, 2.0 * 0x1p-44 * (1.0 * 1.0 + 3.0 * 2.0) * 1.0);
    // G_u / W^3 is the derivative of |S - P|^2 / 2 along u: at the vertex it vanishes.
    EXPECT_NEAR(distance.gu.eval(0.5, 0.5), 0.0, 1e-15);
    // All weights are 1, so W is 1 and G_v is the derivative itself: y is -0.5 at v = 0.25, which
    // gives -2.
    EXPECT_NEAR(height.gv.eval(0.5, 0.25), 4 * (2 * 0.25 - 1), 1e-14);  // dz/dv = 2 y * dy/dv
}

TEST(CriticalPoints, FootOfAPointBelowTheVertex) {
    // With r the distance from the axis, the field is (r^2 + (r^2 + 1)^2) / 2, whose slope
    // vanishes at r = 0 alone.
    const auto c = run(paraboloid(), Field{Field::Distance{{0, 0, -1}}});
    ASSERT_EQ(c.isolated.size(), 1u);
    EXPECT_NEAR(c.isolated[0].x, 0.5, 1e-12);
    EXPECT_NEAR(c.isolated[0].y, 0.5, 1e-12);
    EXPECT_TRUE(c.continua.empty());
}

TEST(CriticalPoints, LowestPointForTheHeightField) {
    const auto c = run(paraboloid(), Field{Field::Height{{0, 0, 0}, {0, 0, 1}}});
    ASSERT_EQ(c.isolated.size(), 1u);
    EXPECT_NEAR(c.isolated[0].x, 0.5, 1e-12);
    EXPECT_NEAR(c.isolated[0].y, 0.5, 1e-12);
}

TEST(CriticalPoints, APointOnACommonPatchEdgeIsListedOnce) {
    const auto surface = split_paraboloid();
    const auto patches = surface.patches();
    ASSERT_EQ(patches.size(), 2u);
    const Field field{Field::Distance{{0, 0, -1}}};
    // Each patch finds the vertex on its edge u = 0.5.
    for (const auto& patch : patches) {
        math::Meter meter;
        // Patch results are given in the surface's parameters, so both patches report u = 0.5
        // although it is the end of one and the start of the other.
        const auto found = patch_critical(surface, patch, field, meter, kTol);
        ASSERT_TRUE(found.has_value());
        ASSERT_EQ(found->size(), 1u);
        EXPECT_FALSE((*found)[0].continuum);
        EXPECT_NEAR((*found)[0].u, 0.5, 1e-12);
    }
    const auto c = run(surface, field);
    ASSERT_EQ(c.isolated.size(), 1u);
    EXPECT_NEAR(c.isolated[0].x, 0.5, 1e-12);
    EXPECT_NEAR(c.isolated[0].y, 0.5, 1e-12);
}

TEST(CriticalPoints, EveryPointCriticalIsOneContinuum) {
    // The height is 2 everywhere, so both derivatives vanish over the whole patch. That must give
    // one entry and not a crowd of isolated points.
    const auto c = run(plane(), Field{Field::Height{{0, 0, 0}, {0, 0, 1}}});
    EXPECT_TRUE(c.isolated.empty());
    EXPECT_EQ(c.continua.size(), 1u);
}

TEST(CriticalPoints, ASpherePatchSeenFromItsCentreIsOneContinuum) {
    const auto c = run(sphere_octant(), Field{Field::Distance{{0, 0, 0}}});
    EXPECT_TRUE(c.isolated.empty());
    ASSERT_EQ(c.continua.size(), 1u);
    // The continuum is represented by a parameter pair, which is evaluated to show that it leads
    // to a surface point.
    const auto s = sphere_octant().eval(c.continua[0].x, c.continua[0].y).point;
    EXPECT_NEAR(s.norm(), 1.0, 1e-12);
}

TEST(CriticalPoints, FootOnASpherePatch) {
    // The foot of (1, 1, 1) on the unit sphere is its direction, inside the octant.
    const auto surface = sphere_octant();
    const auto c = run(surface, Field{Field::Distance{{1, 1, 1}}});
    ASSERT_FALSE(c.isolated.empty());
    bool found = false;
    for (const auto& p : c.isolated) {
        const auto s = surface.eval(p.x, p.y).point;
        // The search may list other isolated points too; one of them has to be the foot.
        if ((s - Vec3{1, 1, 1} / std::sqrt(3.0)).norm() < 1e-9) found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(c.continua.empty());
}

TEST(CriticalPoints, NoPointCritical) {
    // The field is x = 3u, with slope 3 throughout. Its smallest and largest values on the patch
    // edges are not critical points and are not reported.
    const auto c = run(plane(), Field{Field::Height{{0, 0, 0}, {1, 0, 0}}});
    EXPECT_TRUE(c.isolated.empty());
    EXPECT_TRUE(c.continua.empty());
}

TEST(CriticalPoints, AngularToleranceHasNoEffect) {
    const Field f{Field::Distance{{0.3, -0.2, 2}}};
    const auto a = run(paraboloid(), f, {1e-7, 1e-12});
    const auto b = run(paraboloid(), f, {1e-7, 0.5});
    ASSERT_EQ(a.isolated.size(), b.isolated.size());
    // Compared exactly, since a tolerance that plays no part must not change a single bit. The
    // last check below keeps two empty lists from passing.
    for (std::size_t i = 0; i < a.isolated.size(); ++i) EXPECT_EQ(a.isolated[i], b.isolated[i]);
    EXPECT_EQ(a.continua.size(), b.continua.size());
    EXPECT_FALSE(a.isolated.empty());
}

TEST(CriticalPoints, InterruptionReturnsNothingPartial) {
    const Field f{Field::Distance{{0, 0, -1}}};
    math::Meter unlimited;
    ASSERT_TRUE(critical_points(split_paraboloid(), f, unlimited, kTol).has_value());
    // The unlimited run measures the full cost. One tick less stops the search at its last step,
    // when most of the work is done, and still only the error may come back.
    for (std::uint64_t budget : {std::uint64_t{0}, unlimited.count() - 1}) {
        math::Meter meter(budget);
        const auto r = critical_points(split_paraboloid(), f, meter, kTol);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), GeomError(math::Interrupted{budget, math::StopCause::Budget}));
    }
}

}  // namespace
}  // namespace norve::geom::nurbs
