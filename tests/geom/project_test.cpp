/*
 * Checks nearest-point projection at two levels: ellipse_nearest and ellipse_distance in the
 * plane, then Surface::project on the analytic surface kinds. A query yields either a foot, with
 * its parameters and distance, or an error naming the locus on which no single foot exists. The
 * tabulated surface cases are written in local coordinates and carried to world space through
 * kTilted, so the expected uv stay simple while the frame conversion is exercised too. The
 * returned foot is then checked against the surface itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geom/projection.h"
#include "geom/surface.h"
#include "math/periodic.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using testing::expect_near;
using testing::frame;

using platform::Vec2;
using platform::Vec3;

using norve::testing::numbers::kPi;

const math::Frame kWorld = math::Frame::world();
// Off the origin and aligned with no world axis, so mixing up local and world coordinates changes
// the results. The two directions are perpendicular: 1·0 + 2·1 + 2·(−1) = 0.
const math::Frame kTilted = frame({1, -2, 0.5}, {1, 2, 2}, {0, 1, -1});

TEST(EllipseNearest, FeetAndLoci) {
    struct Case {
        const char* name;
        double a, b, x, y;
        std::optional<AmbiguousLocus> locus;
        double theta, distance;
    };
    // The evolute meets the major axis at (a² − b²)/a, here 8/3 ≈ 2.667. Nearer the centre than
    // that, a point on the axis has two feet mirrored across it; farther out, as at 2.8, the
    // vertex is the single foot.
    const double evolute = (9.0 - 1.0) / 3.0;
    const Case cases[] = {
        {"centre", 3, 1, 0, 0, AmbiguousLocus::Centre, 0, 0},
        {"centre, major along y", 1, 3, 0, 0, AmbiguousLocus::Centre, 0, 0},
        {"inside the evolute", 3, 1, 1, 0, AmbiguousLocus::Evolute, 0, 0},
        {"inside the evolute, negative side", 3, 1, -2, 0, AmbiguousLocus::Evolute, 0, 0},
        {"just inside the evolute", 3, 1, evolute - 0.01, 0, AmbiguousLocus::Evolute, 0, 0},
        {"beyond the evolute", 3, 1, 2.8, 0, std::nullopt, 0, 0.2},
        {"beyond the evolute, negative side", 3, 1, -2.8, 0, std::nullopt, kPi, 0.2},
        {"outside on the major axis", 3, 1, 5, 0, std::nullopt, 0, 2},
        {"minor axis above", 3, 1, 0, 2, std::nullopt, kPi / 2, 1},
        {"minor axis below", 3, 1, 0, -0.5, std::nullopt, 3 * kPi / 2, 0.5},
        {"circle off the centre", 2, 2, 1, 1, std::nullopt, kPi / 4, 2 - std::sqrt(2.0)},
        {"circle centre", 2, 2, 0, 0, AmbiguousLocus::Centre, 0, 0},
    };
    for (const Case& c : cases) {
        const double s = std::hypot(c.x, c.y);
        const auto foot = ellipse_nearest(c.a, c.b, c.x, c.y, s);
        // In rows with a locus, theta and distance are fillers and are not compared.
        if (c.locus) {
            ASSERT_FALSE(foot.has_value()) << c.name;
            EXPECT_EQ(foot.error(), *c.locus) << c.name;
            continue;
        }
        ASSERT_TRUE(foot.has_value()) << c.name;
        EXPECT_NEAR(foot->theta, c.theta, 1e-12) << c.name;
        EXPECT_NEAR(foot->distance, c.distance, 1e-12) << c.name;
        // Exact bounds, because the tolerance above would accept a theta of −1e-13 where 0 is
        // expected. The range is half-open, so the point below the centre has 3π/2, not −π/2.
        EXPECT_GE(foot->theta, 0.0) << c.name;
        EXPECT_LT(foot->theta, 2 * kPi) << c.name;
    }
}

// The sampled minimum can only overestimate the distance. Samples are 3.14e-5 apart in t, and the
// distance is flat at its minimum, so missing the foot by half a step costs a second-order error
// that fits within 1e-7. No point lies on an axis, so a foot is required even for (−0.5, 0.2),
// close to the centre.
TEST(EllipseNearest, GeneralPointsAgreeWithDenseSampling) {
    const struct {
        double a, b, x, y;
    } cases[] = {{3, 1, 2, 3}, {3, 1, -0.5, 0.2}, {1, 4, 0.3, -5}, {2, 1.5, -7, -1}, {5, 0.2, 1, 0.1}};
    for (const auto& c : cases) {
        const auto foot = ellipse_nearest(c.a, c.b, c.x, c.y, std::hypot(c.x, c.y));
        ASSERT_TRUE(foot.has_value());
        double best = INFINITY;
        for (int i = 0; i < 200000; ++i) {
            const double t = 2 * kPi * i / 200000;
            best = std::min(best, std::hypot(c.a * std::cos(t) - c.x, c.b * std::sin(t) - c.y));
        }
        EXPECT_NEAR(foot->distance, best, 1e-7) << c.a << " " << c.b << " " << c.x << " " << c.y;
        // Ties the two returned fields together: distance has to be the one measured at theta, far
        // more tightly than sampling can show.
        EXPECT_NEAR(foot->distance,
                    std::hypot(c.a * std::cos(foot->theta) - c.x, c.b * std::sin(foot->theta) - c.y), 1e-15);
    }
}

// Where ellipse_nearest reports a locus, ellipse_distance still returns a number, but not the
// least distance. At (1, 0) the ellipse comes within about 0.94, at cos θ = 3/8, while the result
// is 2, measured to the vertex.
TEST(EllipseDistance, FallsBackOnALocus) {
    EXPECT_EQ(ellipse_distance(3, 1, 0, 0, 0), 3.0) << "the centre measures to (a, 0), not b";
    EXPECT_NEAR(ellipse_distance(3, 1, 2.8, 0, 2.8), 0.2, 1e-15);
    const double x = 1.0;
    EXPECT_NEAR(ellipse_distance(3, 1, x, 0, x), 2.0, 1e-15) << "atan2(0, x/a) = 0: the vertex";
}

TEST(SurfaceProject, FeetByKind) {
    struct Case {
        const char* name;
        Surface surface;
        Vec3 local;  // the query point in the surface's frame
        Vec2 uv;
        double distance;
    };
    // On the cone of radius 1 at z = 0, with ρ the signed distance from the axis, the foot has v =
    // z·cos h + (ρ − 1)·sin h and lies |(ρ − 1)·cos h − z·sin h| away. The other nappe is reached
    // with ρ = −2 and u = π: at z = −10 that gives about 2.2, against 5.7 for ρ = 2.
    const double h = 0.5, sh = std::sin(h), ch = std::cos(h);
    // Points on the sphere's axis are not ambiguous: the pole is a single foot although any u
    // describes it, and u = 0 is the value expected. Only the centre has no single foot.
    const Case cases[] = {
        {"plane", Plane{kTilted}, {2, -3, -4}, {2, -3}, 4},
        {"cylinder", Cylinder{kTilted, 1}, {0, -3, 7}, {3 * kPi / 2, 7}, 2},
        {"elliptic cylinder", EllipticCylinder{kTilted, 3, 1}, {0, 2, -1}, {kPi / 2, -1}, 1},
        {"cone", Cone{kTilted, 1, h}, {2, 0, 1}, {0, 1 * ch + 1 * sh}, std::fabs(1 * ch - 1 * sh)},
        {"cone's other nappe", Cone{kTilted, 1, h}, {2, 0, -10}, {kPi, -10 * ch + (-2 - 1) * sh},
         std::fabs((-2 - 1) * ch + 10 * sh)},
        {"sphere", Sphere{kTilted, 2}, {0, 3, 3}, {kPi / 2, kPi / 4}, std::sqrt(18.0) - 2},
        {"sphere axis above", Sphere{kTilted, 2}, {0, 0, 5}, {0, kPi / 2}, 3},
        {"sphere axis below", Sphere{kTilted, 2}, {0, 0, -0.5}, {0, -kPi / 2}, 1.5},
        {"torus", Torus{kTilted, 3, 1}, {0, 5, 0.3}, {kPi / 2, std::atan2(0.3, 2.0)}, std::hypot(2.0, 0.3) - 1},
        {"torus inner side", Torus{kTilted, 3, 1}, {-2.5, 0, 0}, {kPi, kPi}, 0.5},
    };
    for (const Case& c : cases) {
        const Vec3 p = kTilted.to_world(c.local);
        const auto foot = c.surface.project(p);
        ASSERT_TRUE(foot.has_value()) << c.name << ": " << foot.error().message();
        EXPECT_NEAR(foot->uv.x, c.uv.x, 1e-13) << c.name;
        EXPECT_NEAR(foot->uv.y, c.uv.y, 1e-13) << c.name;
        EXPECT_NEAR(foot->distance, c.distance, 1e-13) << c.name;
        // Equality, not a tolerance: the returned point has to be what evaluating the surface at
        // the returned uv gives.
        EXPECT_EQ(foot->point, c.surface.point(foot->uv.x, foot->uv.y)) << c.name;
        EXPECT_NEAR((p - foot->point).norm(), foot->distance, 1e-13) << c.name;
    }
}

// Here v ≈ −10.21, so the signed radius 1 + v·sin h is about −3.9. Past the apex the radius
// changes sign, which is why the foot's u is turned by π from the query point's.
TEST(SurfaceProject, ConeFootOnTheOtherNappeHasNegativeRho) {
    const double h = 0.5;
    const Cone cone{kWorld, 1, h};
    const auto foot = Surface(cone).project({2, 0, -10});
    ASSERT_TRUE(foot.has_value());
    EXPECT_LT(1 + foot->uv.y * std::sin(h), 0.0);
}

TEST(SurfaceProject, AmbiguousLoci) {
    struct Case {
        const char* name;
        Surface surface;
        Vec3 local;
        AmbiguousLocus locus;
    };
    const double h = 0.5;
    const double apex_height = -1 / std::tan(h);  // z of the apex: r·cos h + z·sin h = 0
    // The elliptic cylinder reports Axis where the plain ellipse reports Centre. In the plane
    // through the cone's apex, square to its axis, both nappes are equally far away. A torus point
    // on its centre circle is equally far from the whole tube section around it.
    const Case cases[] = {
        {"cylinder axis", Cylinder{kTilted, 1}, {0, 0, 4}, AmbiguousLocus::Axis},
        {"elliptic cylinder axis", EllipticCylinder{kTilted, 3, 1}, {0, 0, 4}, AmbiguousLocus::Axis},
        {"elliptic cylinder evolute", EllipticCylinder{kTilted, 3, 1}, {1, 0, 4}, AmbiguousLocus::Evolute},
        {"cone axis", Cone{kTilted, 1, h}, {0, 0, 4}, AmbiguousLocus::Axis},
        {"cone apex plane", Cone{kTilted, 1, h}, {3, -1, apex_height}, AmbiguousLocus::ApexPlane},
        {"sphere centre", Sphere{kTilted, 2}, {0, 0, 0}, AmbiguousLocus::Centre},
        {"torus axis", Torus{kTilted, 3, 1}, {0, 0, 0.5}, AmbiguousLocus::Axis},
        {"torus axis, tube reaching it", Torus{kTilted, 1, 2}, {0, 0, 0.5}, AmbiguousLocus::Axis},
        {"torus centre circle", Torus{kTilted, 3, 1}, {0, 3, 0}, AmbiguousLocus::CentreCircle},
    };
    for (const Case& c : cases) {
        const Vec3 p = kTilted.to_world(c.local);
        const auto foot = c.surface.project(p);
        ASSERT_FALSE(foot.has_value()) << c.name;
        // get_if gives null for another kind of error, so the assertion has to come before the
        // dereferences. A failed ASSERT also leaves the test, and later cases do not run.
        const auto* ambiguous = foot.error().get_if<GeomError::Ambiguous>();
        ASSERT_NE(ambiguous, nullptr) << c.name;
        EXPECT_EQ(ambiguous->locus, c.locus) << c.name;
        // The error carries the world point as passed in, not its local coordinates.
        EXPECT_EQ(ambiguous->point, p) << c.name;
        EXPECT_EQ(ambiguous->kind, c.surface.geom_kind()) << c.name;
    }
    EXPECT_EQ(Surface(EllipticCylinder{kWorld, 3, 1}).project({0, 0, 2}).error().message(),
              "projection of {0, 0, 2} onto a elliptic cylinder surface is ambiguous: the point is on the axis");
}

}  // namespace
}  // namespace norve::geom
