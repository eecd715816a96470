// The surface/surface extrema entry: kind ranks and the swap, the sphere's centre, the cylinder's
// axis and the torus's spine lifted, the closed forms, and the refusals.
#include "geom/extrema/surfaces/surface_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/expect_near.h"
#include "support/extrema_pairs.h"
#include "support/nurbs_surface_fixture.h"

namespace norve::geom {
namespace {

using platform::Vec3;

constexpr double kPi = std::numbers::pi;
// Linear tolerance 1e-7, then angular tolerance 1e-12.
const math::Tolerance kTol{1e-7, 1e-12};

// Runs the entry with a fresh meter. On a refusal it records a failure and returns empty lists, so
// the caller's own checks still run and report which row was affected.
SurfaceExtrema run(const Surface& a, const Surface& b) {
    math::Meter meter;
    auto result = extrema_surface_surface(a, b, meter, kTol);
    // The streamed message is evaluated only when the expectation fails, so error() is not asked
    // for on a successful result.
    EXPECT_TRUE(result) << result.error().message();
    if (!result) return {};
    testing::expect_consistent(a, b, *result);
    return *result;
}

// Sorts the found distances but not want, which must be given in ascending order. A size mismatch
// ends this helper only, before the loop could index past want; the calling test carries on.
void expect_distances(const std::vector<SurfacePair>& pairs, std::vector<double> want, const std::string& what) {
    std::vector<double> got;
    for (const SurfacePair& p : pairs) got.push_back(p.distance);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " #" << i;
}

// Frame at the origin with z up and x along the world's x axis, shared by the rows below.
const math::Frame kUp = testing::frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0});

// Builds a frame from an origin and an axis, choosing an x direction that is not parallel to that
// axis. For z = (1, 0, 0) the x component is not below 0.9, so (0, 1, 0) is used; for (0.6, 0,
// 0.8) it is (1, 0, 0).
math::Frame at(Vec3 origin, Vec3 z = {0, 0, 1}) { return testing::frame(origin, z, std::abs(z.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0}); }

TEST(ExtremaSurfaceSurface, EveryMethodThroughTheEntry) {
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    struct Row {
        const char* what;
        Surface a, b;
        std::vector<double> isolated, continua;
    };
    // Lifting adds or subtracts each radius in turn: parallel cylinders 5 apart with radii 1 and 2
    // give 5 ± 1 ± 2, that is 2, 4, 6 and 8. Continua at equal distance are expected once: the
    // cylinder lying on the plane has rulings 1 above and 1 below it, yet the row lists a single
    // 1. The second coaxial cone starts at z = 1 with radius 1 + tan(0.5), which is the first
    // cone's radius at that height, so both are the same surface and the distance is 0.
    const Row rows[] = {
        {"spheres 10 apart", Sphere{kUp, 1.0}, Sphere{at({10, 0, 0}), 2.0}, {7.0, 9.0, 11.0, 13.0}, {}},
        {"concentric spheres", Sphere{kUp, 1.0}, Sphere{at({0, 0, 0}, {0, 1, 0}), 2.0}, {}, {1.0, 3.0}},
        {"sphere above a plane", Sphere{at({0, 0, 5}), 1.0}, Plane{kUp}, {4.0, 6.0}, {}},
        // The axis parallel to the plane at height 3, lifted to both sides.
        {"cylinder lying above a plane", Cylinder{at({0, 0, 3}, {1, 0, 0}), 1.0}, Plane{kUp}, {}, {2.0, 4.0}},
        {"cylinder lying on a plane", Cylinder{at({0, 0, 0}, {1, 0, 0}), 1.0}, Plane{kUp}, {}, {1.0}},
        // The axis meets the plane: the plane's normal runs along the axis, so nothing is lifted.
        {"cylinder standing on a plane", Cylinder{at({0, 0, 0}, {0.6, 0, 0.8}), 1.0}, Plane{kUp}, {}, {}},
        {"parallel cylinders 5 apart", Cylinder{kUp, 1.0}, Cylinder{at({5, 0, 0}), 2.0}, {}, {2.0, 4.0, 6.0, 8.0}},
        {"cylinder inside an elliptic cylinder", Cylinder{kUp, 1.0}, EllipticCylinder{at({0, 0, 2}), 3.0, 2.0}, {},
         {1.0, 2.0, 3.0, 4.0}},
        // The spine parallel to the plane at height 2, lifted within the meridian plane.
        {"torus above a plane", Torus{at({0, 0, 2}), 3.0, 1.0}, Plane{kUp}, {}, {1.0, 3.0}},
        // The spine lies in the plane: lifted along the plane's normal, which is square to the spine.
        {"torus cut by its equatorial plane", Torus{kUp, 3.0, 1.0}, Plane{at({0, 0, 0}, {0, 0, -1})}, {}, {1.0}},
        {"parallel planes 3 apart", Plane{kUp}, Plane{at({1, 2, 3}, {0, 0, -1})}, {}, {3.0}},
        {"crossing planes", Plane{kUp}, Plane{at({0, 0, 0}, {0, 1, 1})}, {}, {}},
        {"plane touching a cone along a ruling", Plane{at({1, 0, 0}, {std::cos(kPi / 4), 0, -std::sin(kPi / 4)})},
         Cone{kUp, 1.0, kPi / 4}, {}, {0.0}},
        {"plane along an elliptic cylinder", Plane{at({0, 5, 0}, {0, 1, 0})}, EllipticCylinder{kUp, 3.0, 2.0}, {},
         {3.0, 7.0}},
        {"coaxial cones", Cone{kUp, 1.0, 0.5}, Cone{at({0, 0, 1}), 1.0 + std::tan(0.5), 0.5}, {}, {0.0}},
    };
    for (const Row& r : rows) {
        const SurfaceExtrema e = run(r.a, r.b);
        expect_distances(e.isolated, r.isolated, r.what);
        expect_distances(e.continua, r.continua, r.what);
        // The distance checks sort their own copy and would miss a wrong order, so the order of
        // the returned list is checked separately.
        EXPECT_TRUE(std::is_sorted(e.isolated.begin(), e.isolated.end(), SurfacePair::order)) << r.what;
    }
}

// Finds the feet of the sphere's centre independently with feet() and compares the nearest one
// with the nearest pair from the entry.
TEST(ExtremaSurfaceSurface, ASphereAgainstANurbsSheetLiftsItsCentresFeet) {
    const Surface sphere = Sphere{at({1, 1, 3}), 0.5};
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    const SurfaceExtrema e = run(sphere, sheet);
    math::Meter meter;
    // The point must equal the sphere's centre above, or the two searches would answer different
    // questions.
    const auto feet = sheet.feet({1, 1, 3}, meter, kTol);
    ASSERT_TRUE(feet);
    ASSERT_FALSE(feet->isolated.empty());
    // The nearest foot, lifted to the sphere's near side, is the nearest pair.
    double nearest = INFINITY, nearest_foot = INFINITY;
    // If no pair was found, nearest stays infinite and the comparison below fails instead of
    // passing by accident.
    for (const SurfacePair& p : e.isolated) nearest = std::min(nearest, p.distance);
    for (const SurfaceProjection& f : feet->isolated) nearest_foot = std::min(nearest_foot, f.distance);
    // Subtracting the radius 0.5 holds while the centre is farther than that from the sheet. With
    // the centre closer, the nearest pair would be at 0.5 minus the foot's distance.
    EXPECT_NEAR(nearest, nearest_foot - 0.5, 1e-9);
}

// Swapping the arguments may only exchange the a and b sides of each pair. The values are compared
// without a tolerance, so even a rounding difference between the two calls fails the test.
TEST(ExtremaSurfaceSurface, EitherOrderGivesTheSamePairsExchanged) {
    const Surface surfaces[] = {
        Sphere{at({0.3, -0.2, 4}), 1.0},
        Cylinder{at({0, 0, 3}, {1, 0, 0}), 1.0},
        Torus{at({0.5, 0, 2.5}, {0.1, 0, 1}), 2.0, 0.5},
        Plane{at({0, 0, -1}, {0, 0.1, 1})},  // parallel to the cylinder's axis
    };
    for (const Surface& a : surfaces)
        for (const Surface& b : surfaces) {
            // Skips a surface paired with itself, by address. The four surfaces leave 12 ordered
            // pairs, so each combination is tried from both sides.
            if (&a == &b) continue;
            math::Meter m1, m2;
            const auto ab = extrema_surface_surface(a, b, m1, kTol);
            const auto ba = extrema_surface_surface(b, a, m2, kTol);
            const std::string what = std::string(text(a.kind())) + " / " + std::string(text(b.kind()));
            ASSERT_TRUE(ab && ba) << what;
            // Two empty results would match each other and prove nothing, so at least one list has
            // to hold a pair.
            EXPECT_FALSE(ab->isolated.empty() && ab->continua.empty()) << what;
            // Goes through the two lists by pointer to member, so isolated pairs and continua get
            // the same checks.
            for (auto list : {&SurfaceExtrema::isolated, &SurfaceExtrema::continua}) {
                const std::vector<SurfacePair>& x = (*ab).*list;
                const std::vector<SurfacePair>& y = (*ba).*list;
                // Equal sizes are needed before y can be indexed with the positions of x.
                ASSERT_EQ(x.size(), y.size()) << what;
                for (std::size_t i = 0; i < x.size(); ++i) {
                    EXPECT_EQ(x[i].uv_a, y[i].uv_b) << what;
                    EXPECT_EQ(x[i].uv_b, y[i].uv_a) << what;
                    EXPECT_EQ(x[i].point_a, y[i].point_b) << what;
                    EXPECT_EQ(x[i].point_b, y[i].point_a) << what;
                    EXPECT_EQ(x[i].distance, y[i].distance) << what;
                }
            }
        }
}

// The message names the two kinds in rank order, not in argument order: cone with elliptic
// cylinder reads the same both ways round in the first two rows.
TEST(ExtremaSurfaceSurface, PairsWithoutAMethodAreRefusedInRankOrder) {
    const Surface cone = Cone{kUp, 1.0, 0.5};
    const Surface elliptic = EllipticCylinder{at({5, 0, 0}), 2.0, 1.0};
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    const Surface cylinder = Cylinder{at({1, 1, 0}, {1, 0, 0}), 0.5};
    const Surface torus = Torus{at({1, 1, 2}), 2.0, 0.5};
    // The surfaces are held by reference. The temporaries written inside the table below stay
    // alive as long as rows does, because brace initialisation of an aggregate extends their
    // lifetime.
    struct Row {
        const Surface& a;
        const Surface& b;
        const char* message;
    };
    // The last two rows pair surfaces of one kind whose positions rule out a closed form: axes 45
    // degrees apart for the elliptic cylinders, and axes 0.5 apart for the cones.
    const Row rows[] = {
        {cone, elliptic, "no closed form for cone surface against elliptic cylinder surface"},
        {elliptic, cone, "no closed form for cone surface against elliptic cylinder surface"},
        {sheet, sheet, "no closed form for NURBS surface against NURBS surface"},
        {sheet, cone, "no closed form for cone surface against NURBS surface"},
        {elliptic, sheet, "no closed form for elliptic cylinder surface against NURBS surface"},
        // The lower curve/surface search refuses the NURBS sheet; the refusal names the surfaces.
        {sheet, cylinder, "no closed form for cylinder surface against NURBS surface"},
        {torus, sheet, "no closed form for torus surface against NURBS surface"},
        // Not parallel, not coaxial.
        {elliptic, Surface(EllipticCylinder{at({0, 0, 0}, {1, 0, 1}), 2.0, 1.0}),
         "no closed form for elliptic cylinder surface against elliptic cylinder surface"},
        {cone, Surface(Cone{at({0.5, 0, 0}), 1.0, 0.5}), "no closed form for cone surface against cone surface"},
    };
    for (const Row& r : rows) {
        math::Meter meter;
        const auto result = extrema_surface_surface(r.a, r.b, meter, kTol);
        ASSERT_FALSE(result) << r.message;
        // Checks the kind of error as well as its text, so another error with a similar message
        // would not pass.
        EXPECT_TRUE(result.error().is<GeomError::Unsupported>()) << r.message;
        EXPECT_EQ(result.error().message(), r.message);
    }
}

// The sheet against itself has no method and would otherwise be refused as unsupported. Getting
// InvalidTolerance for it shows that the tolerance is examined before the kinds.
TEST(ExtremaSurfaceSurface, RefusesAnUnusableToleranceFirst) {
    const double inf = INFINITY, nan = NAN;
    // Covers a linear part that is zero, negative, infinite or not a number, and an angular part
    // that is zero or not a number. The other part is usable in each entry, so one bad value has
    // to be enough.
    const math::Tolerance bad[] = {{0.0, 1e-12}, {-1e-7, 1e-12}, {inf, 1e-12}, {nan, 1e-12}, {1e-7, 0.0}, {1e-7, nan}};
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    const Surface sphere = Sphere{kUp, 1.0};
    for (const math::Tolerance& tolerance : bad)
        for (const Surface* b : {&sheet, &sphere}) {
            math::Meter meter;
            const auto result = extrema_surface_surface(sheet, *b, meter, tolerance);
            ASSERT_FALSE(result);
            EXPECT_TRUE(result.error().is<GeomError::InvalidTolerance>()) << result.error().message();
        }
}

TEST(ExtremaSurfaceSurface, LowerErrorsRiseUnchanged) {
    // A meter that stops at its first tick, inside the torus's spine against a cone (by pieces)
    // and the plane's critical heights over a NURBS sheet.
    const Surface torus = Torus{at({0.2, 0, 3}, {0.1, 0, 1}), 2.0, 0.5};
    const Surface cone = Cone{kUp, 1.0, 0.5};
    const Surface plane = Plane{at({0, 0, 2})};
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    // Pairs of addresses avoid copying the surfaces. The two cases reach the meter through
    // different searches.
    for (const auto& [a, b] : {std::pair{&torus, &cone}, std::pair{&sheet, &plane}}) {
        math::Meter meter(0);
        const auto result = extrema_surface_surface(*a, *b, meter, kTol);
        ASSERT_FALSE(result);
        // stop() must hold a value before the next line dereferences it; this also shows that the
        // meter itself ended the search.
        ASSERT_TRUE(meter.stop());
        // The entry has to return the meter's own stop as the error, not replace it with a refusal
        // that names the surfaces.
        EXPECT_EQ(result.error(), GeomError(*meter.stop()));
    }
}

}  // namespace
}  // namespace norve::geom
