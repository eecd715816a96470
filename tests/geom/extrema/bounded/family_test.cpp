/*
 * Exercises the accumulator that judges whether sampled pairs all lie at one distance with small
 * residuals. Samples go in one at a time through add(), and holds() gives the verdict once the
 * last is in. A bad residual shows in the answer of add() at once, while a wide spread of
 * distances shows only in the verdict.
 */
#include "geom/extrema/bounded/family.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

TEST(FamilyTest, HoldsForSmallResidualsAtOneDistance) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Sample {
        double residual, distance;
    };
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        bool holds;
    };
    // These finite inputs are exact binary fractions, so limits are tested without rounding: 2.125
    // − 2.0 is exactly 0.125 and still passes.
    const Case cases[] = {
        {"one distance, residuals within", {{0.0, 2.0}, {-0.125, 2.0625}, {0.125, 2.125}}, true},
        {"a residual past the tolerance", {{0.0, 2.0}, {0.25, 2.0}, {0.0, 2.0}}, false},
        {"a negative residual past it", {{-0.25, 2.0}}, false},
        {"a residual that is not a number", {{0.0, 2.0}, {nan, 2.0}, {0.0, 2.0}}, false},
        {"an infinite residual", {{inf, 2.0}}, false},
        {"distances spread past the tolerance", {{0.0, 2.0}, {0.0, 2.25}}, false},
        {"a distance that is not a number is passed over", {{0.0, 2.0}, {0.0, nan}, {0.0, 2.125}}, true},
        {"an infinite distance", {{0.0, 2.0}, {0.0, inf}}, false},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh accumulator, since a failed residual is never forgiven.
        FamilyTest family(0.125);
        for (const Sample& s : c.samples) family.add(s.residual, s.distance);
        EXPECT_EQ(family.holds(), c.holds) << c.what;
    }
}

TEST(FamilyTest, AddAnswersWhetherSamplingMayGoOn) {
    FamilyTest family(0.125);
    EXPECT_TRUE(family.add(0.0625, 1.0));
    EXPECT_TRUE(family.add(0.0, 5.0));  // the spread is judged at the end
    EXPECT_FALSE(family.add(std::numeric_limits<double>::quiet_NaN(), 1.0));
    EXPECT_FALSE(family.add(0.0, 1.0));  // a failed residual stays failed
    EXPECT_FALSE(family.holds());
}

}  // namespace
}  // namespace norve::geom::extrema
