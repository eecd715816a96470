#include "geom/trace/torus/patched_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "geom/trace/torus/tracer.h"
#include "math/periodic.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::trace::torus {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;
constexpr double kQ = kQuarter;

const math::Tolerance kTol{1e-7, 1e-9};
const Surface kTorus = Torus{frame({0.2, -0.1, 0.3}, {0.1, 0.2, 1.0}, {1, 0, 0}), 3.0, 1.0};

Tracer tracer_against(const Surface& other) { return *Tracer::make(kTorus, other, kTol); }

TEST(Quarters, CutsARangeIntoQuarterPieces) {
    struct Case {
        double lo, hi;
        std::vector<QuarterPiece> pieces;
    };
    const Case cases[] = {
        // A full turn: four quarters, then a piece of zero width in the next turn.
        {0.0, 2 * kPi, {{0, 0, 1, false}, {1, 0, 1, false}, {2, 0, 1, false}, {3, 0, 1, false}, {0, 0, 0, true}}},
        // One point: one piece of zero width.
        {kPi / 4, kPi / 4, {{0, 0.5, 0.5, false}}},
        // Below zero the range lies in the last quarter of the turn before, an odd one.
        {-kQ / 2, kQ / 2, {{3, 0.5, 1, true}, {0, 0, 0.5, false}}},
        // Reversed: one piece whose end is raised to its start.
        {kPi / 4, 0.0, {{0, 0.5, 0.5, false}}},
        // Longer than five quarters: cut after the fifth, which ends at 1.
        {kQ / 2, 10.0, {{0, 0.5, 1, false}, {1, 0, 1, false}, {2, 0, 1, false}, {3, 0, 1, false}, {0, 0, 1, true}}},
        // Quarter 9 lies in the third turn, an even one.
        {9 * kQ + kQ / 2, 9 * kQ + kQ / 2, {{1, 0.5, 0.5, false}}},
    };
    for (const auto& c : cases) {
        const auto got = quarters(c.lo, c.hi);
        ASSERT_EQ(got.size(), c.pieces.size()) << c.lo << ".." << c.hi;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].quarter, c.pieces[i].quarter) << c.lo << " piece " << i;
            EXPECT_NEAR(got[i].s0, c.pieces[i].s0, 1e-15) << c.lo << " piece " << i;
            EXPECT_NEAR(got[i].s1, c.pieces[i].s1, 1e-15) << c.lo << " piece " << i;
            EXPECT_EQ(got[i].odd_turn, c.pieces[i].odd_turn) << c.lo << " piece " << i;
        }
    }
}

TEST(Quarters, NonFiniteEndsAreSafe) {
    // No quarter holds a NaN or infinite start: nothing to test.
    EXPECT_TRUE(quarters(kNaN, 1.0).empty());
    EXPECT_TRUE(quarters(-std::numeric_limits<double>::infinity(), 1.0).empty());
    EXPECT_TRUE(quarters(1e300, 1e300).empty());
    // A NaN end counts as no difference: one piece of zero width at the start.
    const auto one = quarters(1.0, kNaN);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].s0, one[0].s1);
}

TEST(LocalAngles, RoundTrip) {
    for (std::size_t k = 0; k < 4; ++k)
        for (const double s : {0.0, 0.13, 0.5, 0.77, 1.0}) {
            const double angle = global_angle(k, s);
            EXPECT_NEAR(local_parameter(static_cast<long long>(k), angle), s, 1e-15);
        }
    EXPECT_DOUBLE_EQ(global_angle(1, 0.5), kQ + kPi / 4);
    EXPECT_NEAR(global_angle(0, 0.0), 0.0, 1e-15);
}

TEST(PatchedSection, PatchesComposeTheImplicitWithTheTorus) {
    const Surface others[] = {
        Plane{frame({0.5, 0.2, 0.3}, {0.3, -0.2, 1}, {1, 0, 0})},
        Cylinder{frame({0.5, 0, 0}, {0, 1, 0.2}, {1, 0, 0}), 1.2},
        EllipticCylinder{frame({0.5, 0, 0}, {0, 1, 0.2}, {1, 0, 0}), 2.0, 1.5},
        Cone{frame({0.1, 0.3, -2}, {0, 0.1, 1}, {1, 0, 0}), 1.5, 0.4},
        Sphere{frame({2.5, 0.4, 0.2}, {0, 0, 1}, {1, 0, 0}), 1.3},
        Torus{frame({1.0, 0.5, 0.0}, {1, 0, 0.3}, {0, 1, 0}), 2.5, 0.7},
    };
    for (const Surface& other : others) {
        const Tracer tracer = tracer_against(other);
        const PatchedSection& section = tracer.section;
        ASSERT_EQ(section.patches.size(), 16u);
        const double d = section.degree();
        const Implicit form = *Implicit::of(other);
        for (std::size_t index = 0; index < 16; ++index) {
            const Patch& patch = section.patches[index];
            EXPECT_EQ(4 * patch.u_quarter + patch.v_quarter, index);
            for (const auto& [s, t] : {std::pair{0.0, 0.0}, {0.3, 0.8}, {1.0, 0.45}}) {
                const double u = global_angle(patch.u_quarter, s), v = global_angle(patch.v_quarter, t);
                const double want = form.value(form.frame().to_local(kTorus.point(u, v)));
                const double got = patch.numerator.eval(s, t) / std::pow(patch.weight.eval(s, t), d);
                EXPECT_NEAR(got, want, 1e-12 * (1.0 + std::fabs(want))) << other.geom_kind().text() << " patch " << index;
            }
        }
        EXPECT_GT(section.noise, 0.0);
        EXPECT_EQ(section.level, section.noise + section.slack);
        EXPECT_FALSE(section.flipped);
    }
}

TEST(PatchedSection, BoundsOfAPlane) {
    // A plane: the value bound is |o| + R + r, the gradient bound 1.
    const Surface torus = Torus{math::Frame::world(), 3.0, 1.0};
    const Tracer tracer = *Tracer::make(torus, Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})}, kTol);
    const double o = 0.3;
    EXPECT_DOUBLE_EQ(tracer.section.noise, (o + 4.0) * 0x1p-46);
    EXPECT_DOUBLE_EQ(tracer.section.slack, kTol.linear);
}

TEST(PatchedSection, BoundsByKind) {
    // The world torus R = 3, r = 1 against surfaces whose origin lies 1.25 from its centre:
    // every torus point is within G₀ = 5.25 of that origin, H = G₀², E = G₀ + t.
    const Surface torus = Torus{math::Frame::world(), 3.0, 1.0};
    const math::Frame at = frame({0, 0.75, 1.0}, {0, 0, 1}, {1, 0, 0});
    const double t = kTol.linear, g0 = 5.25, h = g0 * g0, e = g0 + t;
    const double sin_h = std::sin(0.5), cos_h = std::cos(0.5), n = 1.0 * cos_h / sin_h;
    const double d = 4.0 - 0.25;
    struct Case {
        Surface other;
        double m, g;
    };
    const Case cases[] = {
        {Plane{at}, g0, 1.0},
        {Cylinder{at, 2.0}, 4.0 + 2.0 * h, 2.0 * e},
        {EllipticCylinder{at, 2.0, 0.5}, h / 4.0 + h / 0.25 + 1.0, 2.0 * e / 0.25},
        {Cone{at, 1.0, 0.5}, sin_h * sin_h * (n + g0) * (n + g0) + 2.0 * cos_h * cos_h * h,
         2.0 * (sin_h * sin_h * (n + g0 + t) + cos_h * cos_h * e)},
        {Sphere{at, 2.0}, 4.0 + 3.0 * h, 2.0 * e},
        {Torus{at, 2.0, 0.5}, 8.0 * 4.0 * h + (3.0 * h + d) * (3.0 * h + d), 8.0 * 4.0 * e + 4.0 * e * (e * e + d)},
    };
    for (const auto& c : cases) {
        const Tracer tracer = *Tracer::make(torus, c.other, kTol);
        const std::string kind = c.other.geom_kind().text();
        EXPECT_DOUBLE_EQ(tracer.section.noise, c.m * 0x1p-46) << kind;
        EXPECT_DOUBLE_EQ(tracer.section.slack, c.g * t) << kind;
        EXPECT_EQ(tracer.section.level, tracer.section.noise + tracer.section.slack) << kind;
    }
}

TEST(SignOver, DecidesOnlyWhereTheProbeIsProvenOfOneSign) {
    // The plane z = 0.3 against the world torus: F = sin v − 0.3 (times the weight), cut at
    // v = asin 0.3 and π − asin 0.3.
    const Surface torus = Torus{math::Frame::world(), 3.0, 1.0};
    const Tracer tracer = *Tracer::make(torus, Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})}, kTol);
    const PatchedSection& s = tracer.section;
    const double cut = std::asin(0.3);
    struct Case {
        SignProbe probe;
        double u_lo, u_hi, v_lo, v_hi;
        std::optional<bool> sign;
    };
    const Case cases[] = {
        {SignProbe::Value, 0.0, 2 * kPi, 1.0, 2.0, true},
        {SignProbe::Value, 0.2, 0.9, 4.0, 5.0, false},
        {SignProbe::Value, 0.2, 0.9, cut - 0.01, cut + 0.01, std::nullopt},
        // Segments: zero width in u, in v, or both.
        {SignProbe::Value, 1.0, 1.0, cut + 1e-3, 1.5, true},
        {SignProbe::Value, 0.1, 3.0, cut - 1e-3, cut - 1e-3, false},
        {SignProbe::Value, 5.0, 5.0, 1.0, 1.0, true},
        // cos v > 0 on (−π/2, π/2), across the seam in v.
        {SignProbe::Dv, 0.3, 0.5, -1.0, 1.0, true},
        {SignProbe::Dv, 0.3, 0.5, 2.0, 4.0, false},
        // F does not depend on u, but the numerator W^d·F does through the weight, which falls
        // toward the middle of each quarter and rises after it.
        {SignProbe::Du, 0.3, 0.5, 1.0, 2.0, false},
        {SignProbe::Du, 1.0, 1.3, 1.0, 2.0, true},
        {SignProbe::Du, 0.6, 1.0, 1.0, 2.0, std::nullopt},
        // The second v operator of sin v − 0.3 is negative where sin v is well above 0.3.
        {SignProbe::Dvv, 0.3, 0.5, 1.2, 1.9, false},
        // NaN boxes decide nothing.
        {SignProbe::Value, kNaN, 0.5, 1.0, 2.0, std::nullopt},
        {SignProbe::Value, 0.3, 0.5, kNaN, kNaN, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.sign_over(c.probe, c.u_lo, c.u_hi, c.v_lo, c.v_hi), c.sign)
            << static_cast<int>(c.probe) << " " << c.u_lo << ".." << c.u_hi << " x " << c.v_lo << ".." << c.v_hi;
}

TEST(SignOver, FlippedReversesOddTurnsOnly) {
    const Surface torus = Torus{math::Frame::world(), 3.0, 1.0};
    Tracer tracer = *Tracer::make(torus, Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})}, kTol);
    tracer.section.flipped = true;
    const PatchedSection& s = tracer.section;
    EXPECT_EQ(s.sign_over(SignProbe::Value, 0.1, 0.5, 1.0, 2.0), true);
    EXPECT_EQ(s.sign_over(SignProbe::Value, 2 * kPi + 0.1, 2 * kPi + 0.5, 1.0, 2.0), false);
    EXPECT_EQ(s.sign_over(SignProbe::Value, -0.5, -0.1, 1.0, 2.0), false);
    // Across the seam the two turns disagree: no sign.
    EXPECT_EQ(s.sign_over(SignProbe::Value, -0.1, 0.1, 1.0, 2.0), std::nullopt);
}

TEST(SignOver, NoiseLevelCoefficientsDecideNothing) {
    // |F| ≤ 1.3 on the torus: with the noise above that, no coefficient counts as a sign.
    const Surface torus = Torus{math::Frame::world(), 3.0, 1.0};
    Tracer tracer = *Tracer::make(torus, Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})}, kTol);
    tracer.section.noise = 2.0;
    EXPECT_EQ(tracer.section.sign_over(SignProbe::Value, 0.0, 2 * kPi, 1.0, 2.0), std::nullopt);
}

TEST(PatchedSection, CensusAndCandidatesMapToGlobalAngles) {
    const Tracer tracer = tracer_against(Sphere{frame({2.5, 0.4, 0.2}, {0, 0, 1}, {1, 0, 0}), 1.3});
    const Zero2 local{{0.5, 0.0}, {0.0, 0.0}, {1.0, 1.0}, false};
    // Patch 6 is u quarter 1, v quarter 2.
    const auto global = tracer.section.census(6, std::span(&local, 1));
    ASSERT_EQ(global.size(), 1u);
    EXPECT_DOUBLE_EQ(global[0].point.x, kQ + kPi / 4);
    EXPECT_DOUBLE_EQ(global[0].point.y, 2 * kQ);
    EXPECT_DOUBLE_EQ(global[0].hi.x, 2 * kQ);
    EXPECT_DOUBLE_EQ(global[0].hi.y, 3 * kQ);
    EXPECT_FALSE(global[0].isolated);

    const std::vector<double> first{1.0}, second{0.5};
    // The end of quarter 3 is 2π, wrapped to 0.
    const auto mapped = PatchedSection::tube_circle_candidates(3, first, second);
    ASSERT_EQ(mapped.size(), 2u);
    EXPECT_NEAR(mapped[0], 0.0, 1e-15);
    EXPECT_LT(mapped[0], 2 * kPi);
    EXPECT_DOUBLE_EQ(mapped[1], 3 * kQ + kPi / 4);
}

}  // namespace
}  // namespace norve::geom::trace::torus
