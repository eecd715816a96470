/*
 * Checks the zeros of c0 cos t + c1 sin t + c2 cos 2t + c3 sin 2t + c4 over one turn, the distance
 * from a point to a planar ellipse, and the ways two such conics can meet. Expected angles are
 * worked out by hand and compared with the results by index, so the lists in the tables must
 * ascend. A failure, an absent value and a list are different answers of the solver, and the tests
 * tell them apart.
 */
#include "geom/intersect/conic2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include "math/periodic.h"
#include "support/numbers.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;

using norve::testing::numbers::kPi;
using norve::math::kTwoPi;
constexpr double kLinear = 1e-7;

// Flattens the nested result: an absent list comes back as an empty vector, and a failure is
// recorded by EXPECT before it does the same. ASSERT cannot be used here, since it returns void
// from the enclosing function. A test that must tell absence from failure calls trig2_roots
// itself.
std::vector<double> roots_of(double c0, double c1, double c2, double c3, double c4) {
    auto r = trig2_roots(c0, c1, c2, c3, c4);
    EXPECT_TRUE(r.has_value());
    if (!r || !*r) return {};
    return **r;
}

TEST(Trig2Roots, FindsTheZerosInOneTurn) {
    struct Case {
        const char* name;
        double c[5];
        std::vector<double> roots;
    };
    // The last row is sin(t + 1e-12) expanded into its sine and cosine parts, with zeros at π −
    // 1e-12 and 2π − 1e-12. If the upper zero were snapped to 0 it would sort first, and the
    // comparison by index would be off by about π.
    const Case cases[] = {
        {"cos t", {1, 0, 0, 0, 0}, {kPi / 2, 3 * kPi / 2}},
        {"sin t: 0 and the added π", {0, 1, 0, 0, 0}, {0, kPi}},
        {"cos 2t", {0, 0, 1, 0, 0}, {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4}},
        {"sin 2t", {0, 0, 0, 1, 0}, {0, kPi / 2, kPi, 3 * kPi / 2}},
        {"cos t − 1/2", {1, 0, 0, 0, -0.5}, {kPi / 3, 5 * kPi / 3}},
        {"sin t + cos t", {1, 1, 0, 0, 0}, {3 * kPi / 4, 7 * kPi / 4}},
        {"1 + cos t: a double zero at π", {1, 0, 0, 0, 1}, {kPi}},
        {"a zero 1e-12 below one turn is kept", {-std::sin(-1e-12), std::cos(-1e-12), 0, 0, 0},
         {kPi - 1e-12, kTwoPi - 1e-12}},
    };
    for (const auto& c : cases) {
        const std::vector<double> roots = roots_of(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4]);
        // The fatal form guards the loop below, which indexes both lists with one counter.
        ASSERT_EQ(roots.size(), c.roots.size()) << c.name;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            EXPECT_NEAR(roots[i], c.roots[i], 1e-12) << c.name << " root " << i;
            // The turn is half open: 0 is a legal root, 2π is not, so a zero at the seam is
            // reported once.
            EXPECT_GE(roots[i], 0.0) << c.name;
            EXPECT_LT(roots[i], kTwoPi) << c.name;
        }
    }
}

TEST(Trig2Roots, SnapsAZeroJustBelowOneTurnToZero) {
    // sin(t + 1e-13) vanishes at 2π − 1e-13, which is within 2^-44 of a turn.
    const std::vector<double> roots = roots_of(std::sin(1e-13), std::cos(1e-13), 0, 0, 0);
    ASSERT_EQ(roots.size(), 2u);
    // Compared exactly, because a snapped root is the value 0 itself and not something near it.
    // The snap width is 2π · 2^-44, about 3.6e-13, which covers 1e-13 here but not the 1e-12 of
    // the table above.
    EXPECT_EQ(roots[0], 0.0);
    EXPECT_NEAR(roots[1], kPi - 1e-13, 1e-15);
}

TEST(Trig2Roots, GivesNoneWithoutZerosOrForTheZeroFunction) {
    // The constant 1 never vanishes, the zero function vanishes everywhere, and cos t + sin t + 3
    // stays above 3 − √2 ≈ 1.59. Each must give success without a list, not an error.
    for (const auto& c : {std::vector<double>{0, 0, 0, 0, 1}, std::vector<double>{0, 0, 0, 0, 0},
                          std::vector<double>{1, 1, 0, 0, 3}}) {
        auto r = trig2_roots(c[0], c[1], c[2], c[3], c[4]);
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->has_value()) << c[0] << " " << c[1] << " " << c[4];
    }
}

TEST(Trig2Roots, RefusesANonFiniteCoefficient) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto r = trig2_roots(1, nan, 0, 0, 0);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), math::RootError::NonFinite);
}

Conic2 circle(Vec2 centre, double radius) { return {math::Frame2::identity().translated(centre), radius, radius}; }

TEST(Conic2Distance, MeasuresToTheEllipseAndFallsBackOnItsCentre) {
    // The major axis points along +y from (1, 1), so its upper end is (1, 4) and a minor end is
    // (2, 1). The distances below are then 6 − 4 = 2 and 2.5 − 2 = 0.5.
    const Conic2 ellipse{math::Frame2::make({1, 1}, {0, 1}, false).value(), 3, 1};
    EXPECT_NEAR(ellipse.distance({1, 6}), 2.0, 1e-14);   // beyond the end of the major axis
    EXPECT_NEAR(ellipse.distance({2.5, 1}), 0.5, 1e-14);  // inside, beyond the end of the minor axis
    // The centre has two nearest points; the fallback angle atan2(0, 0) = 0 gives the major radius.
    EXPECT_NEAR(ellipse.distance({1, 1}), 3.0, 1e-14);
}

// Coincident and Empty results also come out as an empty vector, so tests that care about the
// difference ask the meeting for its kind instead.
std::vector<ConicMeeting::Meeting> meetings_of(const ConicMeeting& m) {
    const auto* points = m.get_if<ConicMeeting::Points>();
    return points == nullptr ? std::vector<ConicMeeting::Meeting>{} : points->meetings;
}

TEST(ConicPair, TellsCoincidentAndDisjointCircles) {
    const auto same = conic_pair(circle({1, 2}, 2), circle({1, 2}, 2), kLinear, 1e-12);
    ASSERT_TRUE(same.has_value());
    EXPECT_TRUE(same->is<ConicMeeting::Coincident>());
    // Concentric circles of radii 1 and 2 share a centre but no point, so a shared centre alone
    // must not count as coincidence.
    const auto inner = conic_pair(circle({1, 2}, 1), circle({1, 2}, 2), kLinear, 1e-12);
    EXPECT_TRUE(inner->is<ConicMeeting::Empty>());
    const auto apart = conic_pair(circle({0, 0}, 1), circle({5, 0}, 1), kLinear, 1e-12);
    EXPECT_TRUE(apart->is<ConicMeeting::Empty>());
    // The same circle drawn from another start and sense.
    const Conic2 turned{math::Frame2::make({1, 2}, {0, -1}, true).value(), 2, 2};
    EXPECT_TRUE(conic_pair(circle({1, 2}, 2), turned, kLinear, 1e-12)->is<ConicMeeting::Coincident>());
}

TEST(ConicPair, FindsTouchingsAndCrossings) {
    struct Case {
        const char* name;
        Conic2 first, second;
        std::vector<ConicMeeting::Meeting> meetings;
    };
    // Angles are parameters on the first conic. In the crossing row the unit circles have centres
    // 1 apart, so they share the line x = 1/2, where cos t = 1/2 gives π/3 and 5π/3.
    const Case cases[] = {
        {"touching from outside", circle({0, 0}, 1), circle({2, 0}, 1), {{0.0, true}}},
        {"touching from outside, above", circle({0, 0}, 1), circle({0, 3}, 2), {{kPi / 2, true}}},
        {"touching from inside", circle({0, 0}, 1), circle({-1, 0}, 2), {{0.0, true}}},
        {"crossing", circle({0, 0}, 1), circle({1, 0}, 1), {{kPi / 3, false}, {5 * kPi / 3, false}}},
        {"a circle in an ellipse touching at its minor ends", circle({0, 0}, 1),
         {math::Frame2::identity(), 2, 1},
         {{kPi / 2, true}, {3 * kPi / 2, true}}},
    };
    for (const auto& c : cases) {
        const auto m = conic_pair(c.first, c.second, kLinear, 1e-12);
        ASSERT_TRUE(m.has_value()) << c.name;
        const auto got = meetings_of(*m);
        ASSERT_EQ(got.size(), c.meetings.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].t, c.meetings[i].t, 1e-7) << c.name << " meeting " << i;
            EXPECT_EQ(got[i].tangent, c.meetings[i].tangent) << c.name << " meeting " << i;
        }
    }
}

TEST(ConicPair, CrossingsLieOnBothConicsAscendingInOneTurn) {
    // An ellipse and a circle of radius between its semi-axes cross four times.
    const Conic2 ellipse{math::Frame2::make({0.25, -0.5}, {1, 1}, false).value(), 2, 1};
    const Conic2 round = circle({0.25, -0.5}, 1.5);
    // Both orders are tried so that t is measured once on the ellipse and once on the circle. On
    // the ellipse, 4 cos² t + sin² t = 2.25 gives cos² t = 5/12, one solution in each quadrant.
    for (const auto& [a, b] : {std::pair{ellipse, round}, std::pair{round, ellipse}}) {
        const auto m = conic_pair(a, b, kLinear, 1e-12);
        ASSERT_TRUE(m.has_value());
        const auto got = meetings_of(*m);
        ASSERT_EQ(got.size(), 4u);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_FALSE(got[i].tangent);
            EXPECT_GE(got[i].t, 0.0);
            EXPECT_LT(got[i].t, kTwoPi);
            // Strict ascent also rules out one crossing being reported twice.
            if (i > 0) {
                EXPECT_LT(got[i - 1].t, got[i].t);
            }
            EXPECT_LE(b.distance(a.point(got[i].t)), 1e-12);
        }
    }
}

}  // namespace
}  // namespace norve::geom::intersect
