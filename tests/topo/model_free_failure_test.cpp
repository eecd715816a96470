// tests/topo/model_free_failure_test.cpp: an allocation that fails part way through `retain` or
// `discard` leaves the model as it was, and no incidence list naming a freed slot, which a later
// push would reuse; one that fails in the frees after an edit takes the edit back too. Every
// allocation of this test binary goes through the counting `operator new` of
// support/platform/failing_new.h, except under the address sanitizer: its runtime keeps its own
// `operator new`, so some allocations would bypass ours and reach our `free`; the test is skipped
// there.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/platform/failing_new.h"
#include "support/topo/model_fixture.h"
#include "support/topo/rebuilt_indices.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using namespace testing;
using norve::testing::failing_new::allocations_before_failure;

// Every slot of every arena (index, generation, whether it holds a value) and the free sets: what
// a failed free must leave as it was.
struct Slots {
    std::vector<std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>>> slots;
    std::vector<std::set<std::uint32_t>> free;
    friend bool operator==(const Slots&, const Slots&) = default;
};

Slots slots_of(const TestModel& m) {
    Slots out;
    auto one = [&]<IdKind K>() {
        auto& listed = out.slots.emplace_back();
        m.arena<K>().slots(
            [&](std::uint32_t i, std::uint32_t g, const auto* v) { listed.emplace_back(i, g, v != nullptr); });
        out.free.push_back(m.arena<K>().free());
    };
    using enum IdKind;
    one.template operator()<Vertex>();
    one.template operator()<Edge>();
    one.template operator()<Face>();
    one.template operator()<Shell>();
    one.template operator()<Body>();
    one.template operator()<Curve>();
    one.template operator()<Surface>();
    one.template operator()<Curve2>();
    return out;
}

// Each bulk free runs with its n-th allocation failing, for every n until it runs through. After
// a failure the model is as it was before the call (before the edit the free tidies after, for
// `free_after`), the lists agree with a rebuild (no entry names a freed slot), a clone that shared
// them is untouched, and records pushed into the freed slots are listed where they belong.
TEST(Model, BulkFreesFailingPartWayLeaveTheModelAsItWas) {
    if (!NORVE_COUNTING_NEW) GTEST_SKIP() << "the address sanitizer keeps its own operator new";
    struct Case {
        const char* name;
        std::function<void(TestModel&, const Square&, const Square&)> free;
    };
    const Case cases[] = {
        {"retain", [](TestModel& m, const Square&, const Square& b) {
             const std::array keep{Body{b.body, Orientation::Forward}};
             ASSERT_TRUE(m.retain(keep));
         }},
        {"discard", [](TestModel& m, const Square& a, const Square&) {
             ASSERT_TRUE(m.discard(Body{a.body, Orientation::Forward}, {}));
         }},
        {"an edit, then a discard after it", [](TestModel& m, const Square& a, const Square& b) {
             // The edit itself runs with every allocation granted.
             const long n = allocations_before_failure;
             allocations_before_failure = -1;
             const Lengths mark = m.lengths();
             const Square scratch = push_square(m);
             allocations_before_failure = n;
             const std::array keep{Body{a.body, Orientation::Forward}, Body{b.body, Orientation::Forward}};
             m.free_after(mark, [&](TestModel& t) {
                 ASSERT_TRUE(t.discard(Body{scratch.body, Orientation::Forward}, keep));
             });
         }},
    };
    for (const Case& c : cases) {
        int failures = 0;
        for (long n = 0;; ++n) {
            const std::string name = std::string(c.name) + ", allocation " + std::to_string(n);
            TestModel m;
            const Square a = push_square(m);
            const Square b = push_square(m);
            const TestModel shared = m.clone();
            const Indices before = m.indices();
            const Slots slots = slots_of(m);
            bool failed = false;
            allocations_before_failure = n;
            try {
                c.free(m, a, b);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            allocations_before_failure = -1;
            if (failed) {
                EXPECT_TRUE(slots_of(m) == slots) << name;
                EXPECT_TRUE(m.lengths() == shared.lengths()) << name;
            }
            expect_indices_as_rebuilt(m, name.c_str());
            EXPECT_TRUE(shared.indices() == before) << name;
            push_square(m);
            expect_indices_as_rebuilt(m, name.c_str());
            if (!failed) break;
            ++failures;
            ASSERT_LT(n, 10'000) << name;
        }
        EXPECT_GT(failures, 0) << c.name;  // the failures reached the frees
    }
}

}  // namespace
}  // namespace norve::topo
