/*
 * Runs `check` on small models and compares mostly whole report texts, so an extra or missing row
 * fails a test as surely as a wrong one. Bodies come either from model descriptions that testing
 * helpers build and `load` turns into a `topo::Model`, or from solids that the ops construct
 * straight into a model. Loops over `kLevels` hold Fast and Full to the same expectations. The
 * metered overload of `check` is measured against the plain one, whose report is the reference.
 */
#include "check/check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "platform/ieee.h"
#include "support/check/checked.h"
#include "support/numbers.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::kBody0;
using testing::NativeModel;
using testing::report_text;

using norve::testing::numbers::kNaN;
using platform::kInf;
constexpr Level kLevels[] = {Level::Fast, Level::Full};

// The two ids fail in different ways: {3, 0} names an index the sheet has no body at, while {0, 1}
// has the index of the real body but another generation. The generation shows in the text only
// when it is not zero, hence b3 but b0g1.
TEST(Check, BodyThatDoesNotResolveGivesOneRowAndNoEulerLine) {
    const topo::Model m = testing::square_sheet().load().value();
    struct Case {
        topo::BodyId body;
        const char* text;
    };
    const Case cases[] = {
        {{3, 0}, "M1 b3: references b3, which does not resolve\n"},
        {{0, 1}, "M1 b0g1: references b0g1, which does not resolve\n"},
    };
    for (const Case& c : cases)
        for (const Level level : kLevels) {
            const Report r = check(m, {c.body, topo::Orientation::Reversed}, level);
            EXPECT_EQ(r.text(), c.text);
            ASSERT_EQ(r.violations.size(), 1u);
            EXPECT_FALSE(r.euler.has_value());
            EXPECT_TRUE(r.unchecked.empty());
        }
}

TEST(Check, SoundBodiesGiveEmptyReportsWithTheirEulerLine) {
    struct Case {
        const char* name;
        topo::Model model;
        topo::Body body;
        std::uint64_t vertices, edges, faces;
    };
    // Both solids go into one model before the table is built, because each row that names
    // `solids` stores its own copy of it. The cylinder's axis at x = 5 keeps it clear of the box.
    topo::Model solids;
    math::Meter meter;
    const topo::Body box = ops::primitive_box(solids, {0, 0, 0}, {1, 2, 3}, meter).value().body;
    const topo::Body cylinder =
        ops::primitive_cylinder(solids, math::Axis::make({5, 0, 0}, {0, 0, 1}).value(), 1.0, 2.0, meter).value().body;
    // The counts fit V - E + F: 4 - 4 + 1 = 1 for the sheet, 2 - 3 + 1 = 0 for the open wall, 8 -
    // 12 + 6 = 2 for the box and 2 - 3 + 3 = 2 for the closed cylinder.
    const Case cases[] = {
        {"square sheet", testing::square_sheet().load().value(), kBody0, 4, 4, 1},
        {"cylinder wall", testing::cylinder_wall().load().value(), kBody0, 2, 3, 1},
        {"hemisphere (its pole edge is degenerate)", testing::hemisphere().load().value(), kBody0, 2, 2, 1},
        {"box", solids, box, 8, 12, 6},
        {"cylinder", solids, cylinder, 2, 3, 3},
    };
    for (const Case& c : cases)
        for (const Level level : kLevels) {
            const Report r = check(c.model, c.body, level);
            EXPECT_EQ(r.text(), "") << c.name;
            // An assertion rather than an expectation, since the next lines dereference the
            // optional.
            ASSERT_TRUE(r.euler.has_value()) << c.name;
            EXPECT_EQ(r.euler->vertices, c.vertices) << c.name;
            EXPECT_EQ(r.euler->edges, c.edges) << c.name;
            EXPECT_EQ(r.euler->faces, c.faces) << c.name;
            EXPECT_TRUE(r.unchecked.empty()) << c.name;
        }
}

// A first run counts the ticks, then every smaller budget must stop the check and the exact count
// must let it finish. With 3 ticks, budgets 0, 1 and 2 stop after 0, 1 and 2 steps, and 3
// completes.
TEST(Check, EveryTickCanStopTheCheckAndTheWholeCountGivesTheSameReport) {
    topo::Model solids;
    math::Meter meter;
    const topo::Body box = ops::primitive_box(solids, {0, 0, 0}, {1, 2, 3}, meter).value().body;
    const topo::Body cylinder =
        ops::primitive_cylinder(solids, math::Axis::make({5, 0, 0}, {0, 0, 1}).value(), 1.0, 2.0, meter).value().body;
    struct Case {
        const char* name;
        topo::Model model;
        topo::Body body;
    };
    const Case cases[] = {
        {"square sheet", testing::square_sheet().load().value(), kBody0},
        {"hemisphere", testing::hemisphere().load().value(), kBody0},
        {"box", solids, box},
        {"cylinder", solids, cylinder},
        {"a body that does not resolve", solids, {{9, 0}, topo::Orientation::Forward}},
    };
    for (const Case& c : cases)
        for (const Level level : kLevels) {
            const std::string text = check(c.model, c.body, level).text();
            math::Meter counting;
            const auto whole = check(c.model, c.body, level, counting);
            ASSERT_TRUE(whole) << c.name;
            EXPECT_EQ(whole->text(), text) << c.name;
            const std::uint64_t ticks = counting.count();
            // With no ticks the budget loop below would be empty and prove nothing. This also
            // requires a body that does not resolve to charge at least one tick.
            EXPECT_GE(ticks, 1u) << c.name;
            for (std::uint64_t budget = 0; budget < ticks; ++budget) {
                math::Meter short_meter(budget);
                const auto stopped = check(c.model, c.body, level, short_meter);
                ASSERT_FALSE(stopped) << c.name << " at " << budget;
                EXPECT_EQ(stopped.error().steps, budget) << c.name;
            }
            math::Meter exact(ticks);
            const auto made = check(c.model, c.body, level, exact);
            ASSERT_TRUE(made) << c.name;
            EXPECT_EQ(made->text(), text) << c.name;
        }
}

// Rows on one entity order by row code, and the rows of lower entity kinds come first, whatever
// order the passes ran in.
TEST(Check, ReportOrdersByEntityThenRowCode) {
    struct Case {
        const char* name;
        double x, tolerance;
        const char* text;
    };
    // Edge rows appear only in the second case: the edges' 1e-7 exceeds a vertex tolerance of
    // 1e-13 but not an infinite one.
    const Case cases[] = {
        {"NaN x and an infinite tolerance: coordinate before tolerance", kNaN, kInf,
         "M3 v0: non-finite coordinate\n"
         "M3 v0: non-finite tolerance\n"},
        {"NaN x and a tolerance below the minimum: M3 before V1, both before the edges' rows", kNaN, 1e-13,
         "M3 v0: non-finite coordinate\n"
         "V1 v0: tolerance 1e-13 is below Precision::min_tolerance\n"
         "E5 e0: tolerance 1e-7 is out of order with v0 at 1e-13\n"
         "E5 e3: tolerance 1e-7 is out of order with v0 at 1e-13\n"},
    };
    for (const Case& c : cases) {
        const topo::Model m = testing::bent(testing::square_sheet(), [&](testing::Slots& s) {
            s.vertices[0].value->point.x = c.x;
            s.vertices[0].value->tolerance = c.tolerance;
        });
        const Report first = check(m, kBody0, Level::Fast);
        EXPECT_EQ(first.text(), c.text) << c.name;
        // Two runs give the same report; a NaN field never compares equal, so compare the texts.
        EXPECT_EQ(check(m, kBody0, Level::Fast).text(), first.text()) << c.name;
    }
}

TEST(Check, BrokenBodyGivesEqualReportsOnEveryRun) {
    NativeModel broken = testing::square_sheet();
    broken.vertices[1] = testing::vertex("1,2e-7,0");
    broken.faces[0] = testing::face(0, {testing::loop({"+0/0", "+1/1", "+2/2", "+3/3"}), testing::loop({})}, "1e-6");
    const topo::Model m = broken.load().value();
    const Report first = check(m, kBody0, Level::Fast);
    // Without this, two empty reports would compare equal and the test would pass on a sound body.
    EXPECT_FALSE(first.violations.empty());
    // Reports can be compared directly here, as no NaN is put into the model. The loop covers a
    // second Fast run and a Full run against the first.
    for (const Level level : kLevels) EXPECT_EQ(check(m, kBody0, level), first);
}

// `check` has no budget: its cost is bounded by refusing, when a model loads, a sample count that
// would keep a check running for too long.
TEST(Check, SampleCountIsBoundedWhereTheModelLoads) {
    struct Case {
        const char* samples;
        bool loads;
    };
    // 10000 is the largest count accepted and 10001 the first refused. The last value is 2^64 - 1,
    // which must be refused as too large and not wrap to a small count.
    const Case cases[] = {{"1", true}, {"10000", true}, {"10001", false}, {"18446744073709551615", false}};
    for (const Case& c : cases) {
        NativeModel m = testing::square_sheet();
        std::string p = testing::kDefaultPrecision;
        // The key with its quotes and colon is 16 characters long, so the offset lands on the two
        // digits of 23. The default precision text must contain exactly this spelling for the
        // replacement to hit the value.
        m.precision = p.replace(p.find("\"check_samples\":23") + 16, 2, c.samples);
        const auto loaded = m.load();
        EXPECT_EQ(loaded.has_value(), c.loads) << c.samples;
        // A refusal must quote the rejected value in full, which the closing " }" ensures; an
        // accepted count must still give an empty report.
        if (!loaded)
            EXPECT_NE(loaded.error().message().find(std::string("check_samples: ") + c.samples + " }"), std::string::npos)
                << loaded.error().message();
        else
            EXPECT_EQ(report_text(*loaded), "") << c.samples;
    }
}

}  // namespace
}  // namespace norve::check
