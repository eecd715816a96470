// The surface/surface extrema entry: kind ranks and the swap, the sphere's centre, the cylinder's
// axis and the torus's spine lifted, the closed forms, and the refusals.
#include "geom/extrema/surface_surface/surface_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <numbers>
#include <string>
#include <vector>

#include "support/expect_near.h"
#include "support/geom/extrema_pairs.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

using norve::testing::numbers::kPi;
const math::Tolerance kTol{1e-7, 1e-12};

SurfaceExtrema run(const Surface& a, const Surface& b) {
    math::Meter meter;
    auto result = extrema_surface_surface(a, b, meter, kTol);
    EXPECT_TRUE(result) << result.error().message();
    if (!result) return {};
    testing::expect_consistent(a, b, *result);
    return *result;
}

void expect_distances(const std::vector<SurfacePair>& pairs, std::vector<double> want, const std::string& what) {
    std::vector<double> got;
    for (const SurfacePair& p : pairs) got.push_back(p.distance);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " #" << i;
}

const math::Frame kUp = testing::frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0});

math::Frame at(Vec3 origin, Vec3 z = {0, 0, 1}) { return testing::frame(origin, z, std::abs(z.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0}); }

TEST(ExtremaSurfaceSurface, EveryMethodThroughTheEntry) {
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    struct Row {
        const char* what;
        Surface a, b;
        std::vector<double> isolated, continua;
    };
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
        EXPECT_TRUE(std::is_sorted(e.isolated.begin(), e.isolated.end(), SurfacePair::order)) << r.what;
    }
}

TEST(ExtremaSurfaceSurface, ASpineCrossingThePlaneAlongItsTangentIsNotLifted) {
    // The spine of the torus {3, 1} crosses a plane through its axis at s = 0 and π, where the
    // plane's normal runs along the spine's tangent: those crossings give nothing. The spine's
    // farthest points, 3 from the plane, are lifted to 2 and 4.
    const Surface torus = Torus{kUp, 3.0, 1.0};
    const Surface plane = Plane{at({0, 0, 0}, {0, 1, 0})};
    for (const bool torus_first : {true, false}) {
        const SurfaceExtrema e = torus_first ? run(torus, plane) : run(plane, torus);
        expect_distances(e.isolated, {2.0, 2.0, 4.0, 4.0}, torus_first ? "torus first" : "plane first");
        EXPECT_TRUE(e.continua.empty());
    }
}

TEST(ExtremaSurfaceSurface, TheLowerRankDecidesTheMethod) {
    // A sphere on a cylinder's axis is reduced to its centre, whose feet on the cylinder are one
    // continuum 3 away, lifted to 2 and 4; the cylinder's axis through the sphere would see the
    // sphere's own points instead.
    const Surface sphere = Sphere{kUp, 1.0};
    const Surface cylinder = Cylinder{at({0, 0, 5}), 3.0};
    const SurfaceExtrema ab = run(sphere, cylinder), ba = run(cylinder, sphere);
    expect_distances(ab.continua, {2.0, 4.0}, "sphere first");
    expect_distances(ba.continua, {2.0, 4.0}, "cylinder first");
    EXPECT_TRUE(ab.isolated.empty());
    ASSERT_EQ(ab.continua.size(), ba.continua.size());
    for (std::size_t i = 0; i < ab.continua.size(); ++i) {
        EXPECT_EQ(ab.continua[i].point_a, ba.continua[i].point_b);
        EXPECT_EQ(ab.continua[i].point_b, ba.continua[i].point_a);
    }
    // The sphere's points lie at 1 from the centre, the cylinder's at 3 from the axis.
    for (const SurfacePair& p : ab.continua) {
        EXPECT_NEAR(p.point_a.norm(), 1.0, 1e-12);
        EXPECT_NEAR(std::hypot(p.point_b.x, p.point_b.y), 3.0, 1e-12);
    }
}

TEST(ExtremaSurfaceSurface, ALiftAlongANormalThatIsNotANumberGivesNothing) {
    const Surface cylinder = Cylinder{kUp, 1.0};
    const math::Tolerance tol{1e-7, 1e-12};
    CurveSurfacePair touching{};
    touching.distance = 0.0;
    touching.uv = {0, 0};
    // A torus so large that its normal overflows to a vector that is not a number.
    const Surface huge = Torus{kUp, 1e200, 1e200};
    const auto overflowed = huge.normal(0, 0);
    ASSERT_TRUE(overflowed.has_value());
    ASSERT_TRUE(std::isnan(overflowed->x));
    EXPECT_FALSE(extrema::lift_direction(touching, huge, {0, 1, 0}, tol).has_value());
    // A normal square to the locus is lifted along; one along it is not.
    const auto square = extrema::lift_direction(touching, cylinder, {0, 0, 1}, tol);
    ASSERT_TRUE(square.has_value());
    testing::expect_near(*square, {1, 0, 0}, 1e-15);
    EXPECT_FALSE(extrema::lift_direction(touching, cylinder, {1, 0, 0}, tol).has_value());
    // Apart by more than half the tolerance: along the pair.
    CurveSurfacePair apart{};
    apart.distance = 2.0;
    apart.curve_point = {0, 0, 0};
    apart.surface_point = {0, 2, 0};
    const auto along = extrema::lift_direction(apart, cylinder, {0, 1, 0}, tol);
    ASSERT_TRUE(along.has_value());
    EXPECT_EQ(*along, (Vec3{0, 1, 0}));
}

TEST(ExtremaSurfaceSurface, ASphereAgainstANurbsSheetLiftsItsCentresFeet) {
    const Surface sphere = Sphere{at({1, 1, 3}), 0.5};
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    const SurfaceExtrema e = run(sphere, sheet);
    math::Meter meter;
    const auto feet = sheet.feet({1, 1, 3}, meter, kTol);
    ASSERT_TRUE(feet);
    ASSERT_FALSE(feet->isolated.empty());
    // The nearest foot, lifted to the sphere's near side, is the nearest pair.
    double nearest = INFINITY, nearest_foot = INFINITY;
    for (const SurfacePair& p : e.isolated) nearest = std::min(nearest, p.distance);
    for (const SurfaceProjection& f : feet->isolated) nearest_foot = std::min(nearest_foot, f.distance);
    EXPECT_NEAR(nearest, nearest_foot - 0.5, 1e-9);
}

// (a, b) and (b, a) give the same pairs in the same order, each exchanged, bit for bit.
void expect_exchanged(const Surface& a, const Surface& b, const std::string& what) {
    math::Meter m1, m2;
    const auto ab = extrema_surface_surface(a, b, m1, kTol);
    const auto ba = extrema_surface_surface(b, a, m2, kTol);
    ASSERT_TRUE(ab && ba) << what;
    EXPECT_FALSE(ab->isolated.empty() && ab->continua.empty()) << what;
    for (auto list : {&SurfaceExtrema::isolated, &SurfaceExtrema::continua}) {
        const std::vector<SurfacePair>& x = (*ab).*list;
        const std::vector<SurfacePair>& y = (*ba).*list;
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

TEST(ExtremaSurfaceSurface, EitherOrderGivesTheSamePairsExchanged) {
    const Surface surfaces[] = {
        Sphere{at({0.3, -0.2, 4}), 1.0},
        Cylinder{at({0, 0, 3}, {1, 0, 0}), 1.0},
        Torus{at({0.5, 0, 2.5}, {0.1, 0, 1}), 2.0, 0.5},
        Plane{at({0, 0, -1}, {0, 0.1, 1})},  // parallel to the cylinder's axis
    };
    for (const Surface& a : surfaces)
        for (const Surface& b : surfaces) {
            if (&a == &b) continue;
            expect_exchanged(a, b, std::string(text(a.kind())) + " / " + std::string(text(b.kind())));
        }
    // Two surfaces of one kind run one search, whichever is named first.
    struct Row {
        const char* what;
        Surface a, b;
    };
    const Row same_kind[] = {
        {"spheres", Sphere{kUp, 1.0}, Sphere{at({10, 0.3, 0.1}, {0, 1, 0}), 2.0}},
        {"parallel cylinders", Cylinder{kUp, 1.0}, Cylinder{at({5, 1, 0}), 1.5}},
        {"skew cylinders", Cylinder{kUp, 1.0}, Cylinder{at({0, 4, 5}, {1, 0.2, 0}), 1.5}},
        {"tori", Torus{kUp, 3.0, 1.0}, Torus{at({10, 0, 1}, {0, 0.1, 1}), 2.0, 0.5}},
        {"parallel planes", Plane{kUp}, Plane{at({1, 2, 3})}},
        {"coaxial cones", Cone{kUp, 1.0, 0.5}, Cone{at({0, 0, 3}), 2.0, 0.5}},
        {"parallel elliptic cylinders", EllipticCylinder{kUp, 3.0, 2.0}, EllipticCylinder{at({10, 1, 0}), 2.0, 1.0}},
    };
    for (const Row& r : same_kind) {
        expect_exchanged(r.a, r.b, r.what);
        expect_exchanged(r.b, r.a, r.what);
    }
}

TEST(ExtremaSurfaceSurface, PairsWithoutAMethodAreRefusedInRankOrder) {
    const Surface cone = Cone{kUp, 1.0, 0.5};
    const Surface elliptic = EllipticCylinder{at({5, 0, 0}), 2.0, 1.0};
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    const Surface cylinder = Cylinder{at({1, 1, 0}, {1, 0, 0}), 0.5};
    const Surface torus = Torus{at({1, 1, 2}), 2.0, 0.5};
    struct Row {
        const Surface& a;
        const Surface& b;
        const char* message;
    };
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
        EXPECT_TRUE(result.error().is<GeomError::Unsupported>()) << r.message;
        EXPECT_EQ(result.error().message(), r.message);
        // Refused before any search ticks.
        EXPECT_EQ(meter.count(), 0u) << r.message;
    }
}

TEST(ExtremaSurfaceSurface, RefusesAnUnusableToleranceFirst) {
    const double inf = INFINITY, nan = NAN;
    const math::Tolerance bad[] = {{0.0, 1e-12}, {-1e-7, 1e-12}, {inf, 1e-12}, {nan, 1e-12}, {1e-7, 0.0}, {1e-7, nan}};
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    const Surface sphere = Sphere{kUp, 1.0};
    for (const math::Tolerance& tolerance : bad)
        for (const Surface* b : {&sheet, &sphere}) {
            math::Meter meter;
            const auto result = extrema_surface_surface(sheet, *b, meter, tolerance);
            ASSERT_FALSE(result);
            const auto* invalid = result.error().get_if<GeomError::InvalidTolerance>();
            ASSERT_NE(invalid, nullptr) << result.error().message();
            EXPECT_TRUE(std::strong_order(invalid->tolerance.linear, tolerance.linear) == 0);
            EXPECT_TRUE(std::strong_order(invalid->tolerance.angular, tolerance.angular) == 0);
            EXPECT_EQ(meter.count(), 0u);
        }
}

TEST(ExtremaSurfaceSurface, LowerErrorsRiseUnchanged) {
    // A meter that stops at its first tick, inside the torus's spine against a cone (by pieces)
    // and the plane's critical heights over a NURBS sheet.
    const Surface torus = Torus{at({0.2, 0, 3}, {0.1, 0, 1}), 2.0, 0.5};
    const Surface cone = Cone{kUp, 1.0, 0.5};
    const Surface plane = Plane{at({0, 0, 2})};
    const Surface sheet = testing::wavy_sheet(2, 0.1);
    for (const auto& [a, b] : {std::pair{&torus, &cone}, std::pair{&sheet, &plane}}) {
        math::Meter meter(0);
        const auto result = extrema_surface_surface(*a, *b, meter, kTol);
        ASSERT_FALSE(result);
        ASSERT_TRUE(meter.stop());
        EXPECT_EQ(result.error(), GeomError(*meter.stop()));
    }
}

}  // namespace
}  // namespace norve::geom
