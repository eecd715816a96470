/*
 * Tests the stationary pairs between a curve and a cone, where the offset is normal to both. The
 * first test covers the step that reduces a curve point to its radius and height from the apex,
 * and the signed distances to the two sides of the cone. The others run the whole search on lines,
 * coaxial circles and general curves, through a helper that checks the raw pairs before finishing
 * them. Expected values come from the meridian half-plane where a closed form exists, and
 * otherwise from the normality conditions. Mere crossings of curve and cone are not expected here.
 */
#include "geom/extrema/curve_surface/cone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/nurbs/curve.h"
#include "support/expect_near.h"
#include "support/geom/extrema_pairs.h"
#include "support/numbers.h"

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;

using norve::testing::numbers::kPi;
const math::Tolerance kTol{1e-7, 1e-12};

// The cone of half-angle π/4 and radius 1 at v = 0 about the world's z: its apex at height −1.
const Surface kCone = Cone{math::Frame::world(), 1.0, kPi / 4};

// The consistency check has to come before finish, which takes the result by move. On an error the
// failure is recorded and empty lists are returned, so callers that need pairs must check for
// them.
CurveSurfaceExtrema run(const Curve& curve, const Surface& surface = kCone) {
    math::Meter meter;
    auto result = cone(curve, surface, meter, kTol);
    EXPECT_TRUE(result) << result.error().message();
    if (!result) return {};
    testing::expect_consistent(curve, surface, *result);
    return CurveSurfaceExtrema::finish(std::move(*result), kTol.linear);
}

// Each isolated pair's offset is normal to the curve and to the cone.
void expect_stationary(const Curve& curve, const CurveSurfaceExtrema& e, const char* what) {
    // An empty list passes without a check, so callers assert separately that pairs were found.
    for (const CurveSurfacePair& p : e.isolated) {
        const Vec3 d = p.curve_point - p.surface_point;
        // The derivatives come from kCone, so this helper is valid only for extrema computed
        // against that cone, not for another surface given to run.
        const SurfaceEval s = kCone.eval(p.uv.x, p.uv.y);
        EXPECT_NEAR(d.dot(curve.eval(p.t).d1), 0.0, 1e-9) << what << " t " << p.t;
        EXPECT_NEAR(d.dot(s.du), 0.0, 1e-9) << what << " t " << p.t;
        EXPECT_NEAR(d.dot(s.dv), 0.0, 1e-9) << what << " t " << p.t;
    }
}

TEST(Radial, SidesAndTheAxis) {
    const Curve across = Line{{2, 0, 0}, {0, 1, 0}};
    const auto r = Radial::at(across, math::Frame::world(), -1.0, 0.0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->r, 2.0);
    EXPECT_EQ(r->z, 1.0);
    // With radius 2 and height 1 above the apex, side +1 gives 2·cos(π/4) − 1·sin(π/4) = 1/√2.
    // Side −1 gives −(2·cos(π/4) + 1·sin(π/4)) = −3/√2; the sign is part of the result.
    EXPECT_NEAR(r->side(1.0, kPi / 4)[0], 1 / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(r->side(-1.0, kPi / 4)[0], -3 / std::sqrt(2.0), 1e-15);
    // On the axis, and within (|p| + 1)·2^-46 of it.
    const Curve axis = Line{{0, 0, 0}, {0, 0, 1}};
    EXPECT_FALSE(Radial::at(axis, math::Frame::world(), -1.0, 3.0));
    // 2^-46 is about 1.4e-14, so an offset of 1e-14 counts as on the axis, where no radial
    // direction is defined, and 1e-13 does not.
    const Curve near = Line{{1e-14, 0, 0}, {0, 0, 1}};
    EXPECT_FALSE(Radial::at(near, math::Frame::world(), -1.0, 0.0));
    const Curve off = Line{{1e-13, 0, 0}, {0, 0, 1}};
    EXPECT_TRUE(Radial::at(off, math::Frame::world(), -1.0, 0.0));
}

TEST(ConeExtrema, FeetOnBothNappes) {
    // The line through local (2, 0, 0) across the meridian plane: the side +1 foot at u = 0,
    // v = √2/2, and the side −1 foot at u = π, v = −3√2/2.
    const Curve across = Line{{2, 0, 0}, {0, 1, 0}};
    const CurveSurfaceExtrema e = run(across);
    EXPECT_TRUE(e.continua.empty());
    ASSERT_EQ(e.isolated.size(), 2u);
    EXPECT_EQ(e.isolated[0].uv.x, 0.0);
    EXPECT_NEAR(e.isolated[0].uv.y, std::sqrt(2.0) / 2, 1e-15);
    EXPECT_NEAR(e.isolated[0].distance, 1 / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(e.isolated[1].uv.x, kPi, 1e-15);
    // The radius 1 + v·sin(π/4) reaches 0 at v = −√2, so v ≈ −2.12 lies past the apex on the other
    // nappe. The foot is (0.5, 0, −1.5), and its distance to (2, 0, 0) is √(2.25 + 2.25) = 3/√2.
    EXPECT_NEAR(e.isolated[1].uv.y, -3 * std::sqrt(2.0) / 2, 1e-15);
    EXPECT_NEAR(e.isolated[1].distance, 3 / std::sqrt(2.0), 1e-15);
    expect_stationary(across, e, "across");
}

TEST(ConeExtrema, LinesInClosedForm) {
    const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    struct Row {
        const char* what;
        Curve line;
        std::size_t isolated;
        std::vector<double> continua;
    };
    // The first line starts 3 along the generator from (1, 0, 0), then 1 along the outward normal
    // (c, 0, −s). Along the other two, the distance to each side changes linearly and is never
    // stationary, so both lists stay empty even though the last line meets the cone.
    const Row rows[] = {
        // Its origin far enough up that the five samples stay on one side of the axis.
        {"parallel to a generator, 1 outside", Line{{1 + 3 * s + c, 0, 3 * c - s}, {s, 0, c}}, 0, {1.0}},
        {"parallel to the axis", Line{{3, 1, 0}, {0, 0, 1}}, 0, {}},
        {"crossing the axis at a right angle", Line{{-2, 0, 0.5}, {1, 0, 0}}, 0, {}},
    };
    for (const Row& r : rows) {
        const CurveSurfaceExtrema e = run(r.line);
        EXPECT_EQ(e.isolated.size(), r.isolated) << r.what;
        ASSERT_EQ(e.continua.size(), r.continua.size()) << r.what;
        for (std::size_t i = 0; i < e.continua.size(); ++i) {
            EXPECT_NEAR(e.continua[i].distance, r.continua[i], 1e-12) << r.what;
            EXPECT_EQ(e.continua[i].t, 0.0) << r.what;
        }
    }
    const Curve skew = Line{{0.5, -2, 3}, {0.2, 1, -0.3}};
    const CurveSurfaceExtrema e = run(skew);
    EXPECT_FALSE(e.isolated.empty());
    expect_stationary(skew, e, "skew line");
}

TEST(ConeExtrema, CurvesByPieces) {
    const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    // Coaxial circles: radius ρ0 at height ζ0 above the apex.
    struct Row {
        // Heights count from the apex at −1, so the circle's world height is zeta − 1.
        double rho, zeta;
    };
    for (const Row r : {Row{2.0, 3.0}, Row{0.5, 4.0}, Row{3.0, 3.0}}) {
        const Curve circle = Circle{testing::frame({0, 0, r.zeta - 1}, {0, 0, 1}, {1, 0, 0}), r.rho};
        const CurveSurfaceExtrema e = run(circle);
        EXPECT_TRUE(e.isolated.empty()) << r.rho;
        // Every point of a coaxial circle has the same distance to each side, which gives two
        // continua. For ρ = 2, ζ = 3 they are 1/√2 and 5/√2. For ρ = ζ = 3 the circle lies on the
        // cone, and the continuum at distance 0 is still expected.
        std::vector<double> want{std::abs(r.rho * c - r.zeta * s), std::abs(r.rho * c + r.zeta * s)};
        std::sort(want.begin(), want.end());
        ASSERT_EQ(e.continua.size(), 2u) << r.rho;
        EXPECT_NEAR(e.continua[0].distance, want[0], 1e-12) << r.rho;
        EXPECT_NEAR(e.continua[1].distance, want[1], 1e-12) << r.rho;
    }
    // A circle in a plane through the axis, and a NURBS curve: isolated stationary pairs only.
    const Curve upright = Circle{testing::frame({1.5, 0, 1}, {0, 1, 0}, {1, 0, 0}), 0.5};
    // Degree 3 with five control points needs 5 + 3 + 1 = 9 knots. The inner knot at 1 makes two
    // spans, and the weight 2 makes the curve rational.
    const Curve wave = *nurbs::NurbsCurve::make(3, {0, 0, 0, 0, 1, 2, 2, 2, 2},
                                                {{2, 0, 0}, {1, 2, 1}, {-1, 1, 2}, {-2, -1, 0.5}, {0, -2, -0.5}},
                                                {1, 2, 1, 1, 1});
    for (const Curve* curve : {&upright, &wave}) {
        const CurveSurfaceExtrema e = run(*curve);
        EXPECT_TRUE(e.continua.empty());
        EXPECT_FALSE(e.isolated.empty());
        expect_stationary(*curve, e, "pieces");
    }
    // This circle is searched by pieces, so a zero budget stops it, and the error must be the very
    // stop the meter recorded.
    math::Meter meter(0);
    const auto stopped = cone(upright, kCone, meter, kTol);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), GeomError(*meter.stop()));
}

}  // namespace
}  // namespace norve::geom::extrema
