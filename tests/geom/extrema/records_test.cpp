/*
 * Checks how lists of extremum pairs are put in order and thinned. `Extrema::sorted` fixes the
 * order, and `finish` returns sorted lists with near-duplicates removed, so which duplicate
 * survives depends on that order and not on the input's. `dedup` is the exception: it thins a list
 * in the order given. NaN entries are ordered but never merged.
 */
#include "geom/extrema/records.h"
#include "platform/ieee.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

// Large against double rounding, so offsets such as 0.5 or 2 times the tolerance fall clearly on
// one side of it.
constexpr double kTol = 1e-3;
using norve::testing::numbers::kNaN;

// By default both feet sit at the origin, so pairs that differ only in s and t count as duplicates
// in `finish`.
ExtremumPair pair(double s, double t, Vec3 p = {}, Vec3 q = {}, double distance = 0.0) {
    return {s, t, p, q, distance};
}

std::vector<std::pair<double, double>> params(const std::vector<ExtremumPair>& list) {
    std::vector<std::pair<double, double>> out;
    for (const auto& e : list) out.emplace_back(e.s, e.t);
    return out;
}

TEST(ExtremaSorted, OrdersIsolatedByFirstThenSecondParameter) {
    Extrema e;
    e.isolated = {pair(1, 5), pair(1, 2), pair(0, 9)};
    const Extrema s = Extrema::sorted(e);
    EXPECT_EQ(params(s.isolated), (std::vector<std::pair<double, double>>{{0, 9}, {1, 2}, {1, 5}}));
}

TEST(ExtremaSorted, UsesTheTotalOrderOfDoubles) {
    // -NaN first, then -0.0 before +0.0, then the finite values, +NaN last.
    Extrema e;
    // Plain `<` cannot rank these: NaN is unordered and −0.0 equals 0.0. The negated NaN differs
    // from the other only in its sign bit.
    e.isolated = {pair(kNaN, 0), pair(0.0, 0), pair(-0.0, 0), pair(2.0, 0), pair(-kNaN, 0),
                  pair(-platform::kInf, 0)};
    const Extrema s = Extrema::sorted(e);
    ASSERT_EQ(s.isolated.size(), 6u);
    EXPECT_TRUE(std::isnan(s.isolated[0].s) && std::signbit(s.isolated[0].s));
    EXPECT_EQ(s.isolated[1].s, -platform::kInf);
    EXPECT_TRUE(s.isolated[2].s == 0.0 && std::signbit(s.isolated[2].s));
    EXPECT_TRUE(s.isolated[3].s == 0.0 && !std::signbit(s.isolated[3].s));
    EXPECT_EQ(s.isolated[4].s, 2.0);
    EXPECT_TRUE(std::isnan(s.isolated[5].s) && !std::signbit(s.isolated[5].s));
}

// Distance outranks the parameters: the three pairs at distance 1 come before both (0, 0) pairs at
// distance 2, although their parameters are larger.
TEST(ExtremaSorted, OrdersContinuaByDistanceThenParametersAndIsStable) {
    Extrema e;
    // The p field tells apart pairs whose keys are all equal.
    e.continua = {pair(0, 0, {1, 0, 0}, {}, 2.0), pair(3, 1, {}, {}, 1.0), pair(0, 0, {2, 0, 0}, {}, 2.0),
                  pair(2, 7, {}, {}, 1.0), pair(2, 5, {}, {}, 1.0)};
    const Extrema s = Extrema::sorted(e);
    EXPECT_EQ(params(s.continua), (std::vector<std::pair<double, double>>{{2, 5}, {2, 7}, {3, 1}, {0, 0}, {0, 0}}));
    EXPECT_EQ(s.continua[3].p.x, 1.0);
    EXPECT_EQ(s.continua[4].p.x, 2.0);
}

// A shared foot on one curve is not enough, since one point can have extrema with several points
// of the other curve. In "both feet within tol" the pair (1, 1) is given first, yet (0, 0)
// survives because sorting comes before thinning.
TEST(Finish, DropsIsolatedPairsOnlyWhenBothFeetAreClose) {
    struct Case {
        const char* what;
        std::vector<ExtremumPair> in;
        std::vector<std::pair<double, double>> kept;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"second feet 2 tol apart", {pair(0, 0, {}, {0, 0, 0}), pair(1, 1, {}, {2 * kTol, 0, 0})}, {{0, 0}, {1, 1}}},
        {"both feet within tol", {pair(1, 1, {}, {0.5 * kTol, 0, 0}), pair(0, 0, {}, {})}, {{0, 0}}},
        {"first feet apart", {pair(0, 0, {}, {}), pair(1, 1, {2 * kTol, 0, 0}, {})}, {{0, 0}, {1, 1}}},
        // Compared with every kept pair: the third is close to the first, not to the second.
        {"close to an earlier kept pair",
         {pair(0, 0, {}, {}), pair(1, 0, {5 * kTol, 0, 0}, {}), pair(2, 0, {0.5 * kTol, 0, 0}, {})},
         {{0, 0}, {1, 0}}},
        {"NaN feet never drop", {pair(0, 0, {kNaN, 0, 0}, {}), pair(1, 0, {kNaN, 0, 0}, {})}, {{0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        Extrema e;
        e.isolated = c.in;
        EXPECT_EQ(params(finish(e, kTol).isolated), c.kept) << c.what;
    }
}

// In the chain, 1.0006 is dropped against 1.0. Then 1.0012 is compared with 1.0, not with the
// dropped value, and stays because it is 1.2 tolerances away. A chain of small steps therefore
// cannot collapse into one entry.
TEST(Finish, ThinsContinuaAgainstTheLastKeptDistance) {
    struct Case {
        const char* what;
        std::vector<double> distances;
        std::vector<double> kept;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"chain of 0.6 tol steps", {1.0 + 1.2 * kTol, 1.0, 1.0 + 0.6 * kTol}, {1.0, 1.0 + 1.2 * kTol}},
        {"apart", {3.0, 1.0}, {1.0, 3.0}},
        {"NaN kept", {kNaN, 1.0, kNaN}, {1.0, kNaN, kNaN}},
    };
    for (const Case& c : cases) {
        Extrema e;
        // Parameters and feet are all equal here, so only the distance can keep two continua
        // apart.
        for (double d : c.distances) e.continua.push_back(pair(0, 0, {}, {}, d));
        const Extrema f = finish(e, kTol);
        ASSERT_EQ(f.continua.size(), c.kept.size()) << c.what;
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            if (std::isnan(c.kept[i]))
                EXPECT_TRUE(std::isnan(f.continua[i].distance)) << c.what;
            else
                EXPECT_EQ(f.continua[i].distance, c.kept[i]) << c.what;
        }
    }
}

TEST(Finish, ReturnsSortedLists) {
    Extrema e;
    e.isolated = {pair(2, 0, {9, 0, 0}), pair(1, 0, {0, 0, 0})};
    const Extrema f = finish(e, kTol);
    EXPECT_EQ(params(f.isolated), (std::vector<std::pair<double, double>>{{1, 0}, {2, 0}}));
}

// The first of a cluster wins, so a caller that wants a certain representative must order the list
// beforehand.
TEST(Dedup, KeepsTheFirstOfEachClusterInGivenOrder) {
    // Each x serves as both the parameter and the point's coordinate, so feet close in one are
    // close in the other.
    const auto feet = [](std::vector<double> xs) {
        std::vector<CurveProjection> out;
        for (double x : xs) out.push_back({x, {x, 0, 0}, 0.0});
        return out;
    };
    struct Case {
        std::vector<double> in, kept;
    };
    const Case cases[] = {
        {{}, {}},
        {{0.0, 5.0, 0.5 * kTol}, {0.0, 5.0}},         // A, B, A' gives A, B
        {{5.0, 0.0, 5.0 + 0.9 * kTol}, {5.0, 0.0}},   // compared with every kept foot, not the last
        {{3.0, 1.0, 3.0 + 2 * kTol}, {3.0, 1.0, 3.0 + 2 * kTol}},  // nothing is sorted
    };
    for (const Case& c : cases) {
        std::vector<double> kept;
        for (const auto& f : dedup(feet(c.in), same_curve_foot(kTol))) kept.push_back(f.t);
        EXPECT_EQ(kept, c.kept);
    }
}

}  // namespace
}  // namespace norve::geom
