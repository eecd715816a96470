// tests/ops/boolean/frees_failure_test.cpp: an allocation that fails while a split frees its
// scratch box, or while a boolean frees the copies it paved of operands sharing entities, leaves
// the model as it was before the call: the result made just before goes too. Every allocation of
// this test binary goes through the counting `operator new` of support/platform/failing_new.h, except
// under the address sanitizer, whose runtime keeps its own; the test is skipped there.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "ops/boolean/boolean.h"
#include "ops/boolean/split.h"
#include "support/ops/expect_ok.h"
#include "support/ops/plane_cut.h"
#include "support/ops/query_fixture.h"
// Only the failing allocation fails: unwinding from it gives back what the call had taken, and the
// undo after it allocates again.
#define NORVE_FAILING_NEW_ONCE
#include "support/platform/failing_new.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::failing_new::allocations_before_failure;
using norve::testing::failing_new::allocations_made;
using ops::testing::cutting_plane;
using ops::testing::made_box;
using ops::testing::ModelState;

// Each call runs on a model of its own with one of its last allocations failing, every tenth one
// back from the last until past the frees that end the call (they make the last allocations). A
// call that fails is std::bad_alloc with the model as it was; some must fail, and the call still
// runs through once nothing fails.
TEST(FreesAfterAnEdit, AnAllocationFailingThereLeavesTheModelAsItWasBeforeTheCall) {
    if (!NORVE_COUNTING_NEW) GTEST_SKIP() << "the address sanitizer keeps its own operator new";
    using Bodies = std::vector<topo::Body>;
    struct Case {
        const char* name;
        std::function<Bodies(topo::Model&)> input;
        std::function<bool(topo::Model&, const Bodies&)> call;  // whether it made its result
    };
    const Case cases[] = {
        {"a split frees its scratch box", [](topo::Model& m) { return Bodies{made_box(m, {0, 0, 0}, {2, 2, 2}).body}; },
         [](topo::Model& m, const Bodies& bodies) {
             math::Meter meter;
             return split(m, bodies[0], cutting_plane({1, 1, 1}, {0, 0, 1}), meter).has_value();
         }},
        // Each side of a split keeps the untouched faces of its whole, so the fuse paves a copy.
        {"a fuse frees the copies of operands sharing entities",
         [](topo::Model& m) {
             const topo::Body whole = made_box(m, {0, 0, 0}, {4, 2, 2}).body;
             math::Meter meter;
             const Split sides = ops::testing::ok(split(m, whole, cutting_plane({1, 0, 0}, {1, 0, 0}), meter));
             return Bodies{sides.positive, whole};
         },
         [](topo::Model& m, const Bodies& bodies) {
             math::Meter meter;
             return fuse(m, bodies[0], bodies[1], meter).has_value();
         }},
    };
    constexpr long kBack = 300, kStride = 10;
    for (const Case& c : cases) {
        const long total = [&] {
            topo::Model model;
            const Bodies bodies = c.input(model);
            const long start = allocations_made;
            EXPECT_TRUE(c.call(model, bodies)) << c.name;
            return allocations_made - start;
        }();
        ASSERT_GT(total, kBack) << c.name;
        int failures = 0;
        for (long n = total - 1; n >= total - kBack; n -= kStride) {
            const std::string name = std::string(c.name) + ", allocation " + std::to_string(n);
            topo::Model model;
            const Bodies bodies = c.input(model);
            // The edits the call's frees tidy after are made first; a mark is kept of the model.
            const topo::Lengths lengths = model.lengths();
            const ModelState before(model);
            allocations_before_failure = n;
            bool failed = false;
            try {
                EXPECT_TRUE(c.call(model, bodies)) << name;
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            allocations_before_failure = -1;
            if (!failed) continue;
            ++failures;
            EXPECT_TRUE(ModelState(model) == before) << name;
            EXPECT_TRUE(model.lengths() == lengths) << name;
            EXPECT_TRUE(c.call(model, bodies)) << name << ": the model is usable after";
        }
        EXPECT_GT(failures, 0) << c.name;
    }
}

}  // namespace
}  // namespace norve::ops::boolean
