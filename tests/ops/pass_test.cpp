// tests/ops/pass_test.cpp
#include "ops/pass.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using math::Interrupted;
using math::StopCause;

// Work that ticks its meter `ticks[item]` times and answers the item; an item of 99 fails with
// a kernel bug after its ticks.
struct Ticking {
    // Items whose work was started, in order, including one that is later stopped or fails.
    std::vector<int> ran;
    std::expected<int, OpError> operator()(const int& item, math::Meter& meter) {
        // Recorded before the first tick, so an item interrupted halfway still shows up.
        ran.push_back(item);
        // The last digit sets the number of ticks: 3 ticks three times, 99 nine times.
        for (int i = 0; i < item % 10; ++i)
            if (auto t = meter.tick(); !t) return std::unexpected(OpError(t.error()));
        if (item == 99) return std::unexpected(OpError::not_found("a test item"));
        return item;
    }
};

// Empty both for a success and for a failure of another kind, so comparing with a wanted stop
// fails in either case.
std::optional<Interrupted> interruption(const std::expected<std::vector<int>, OpError>& r) {
    if (r) return std::nullopt;
    const auto* i = r.error().get_if<OpError::Interrupted>();
    return i ? std::optional(i->record) : std::nullopt;
}

TEST(Pass, ChargesOneStepPerItemPlusItsWork) {
    math::Meter meter;
    Ticking work;
    const std::vector<int> items = {2, 0, 3};
    const auto out = pass(meter, std::span<const int>(items), work);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, items);
    // One step for each of the three items, plus 2 + 0 + 3 from the work.
    EXPECT_EQ(meter.count(), 3u + 5u);
}

TEST(Pass, StopsByBudgetWithTheCountReached) {
    struct Case {
        const char* name;
        // Steps spent on the meter before the pass begins.
        std::uint64_t budget, already;
        std::vector<int> items;
        std::vector<int> ran;
        Interrupted want;
    };
    // In the third row the first item costs 1 + 2 steps, the second its own tick and one of work,
    // which makes 5; its next tick is refused. In the last row two items cost 2 each, so the third
    // is refused before its work starts.
    const Case cases[] = {
        {"a budget of 0 stops the first tick", 0, 0, {1}, {}, {0, StopCause::Budget}},
        {"a spent budget stops the next item", 4, 4, {1}, {}, {4, StopCause::Budget}},
        {"the work runs out within an item", 5, 0, {2, 2}, {2, 2}, {5, StopCause::Budget}},
        {"the tick of the third item", 4, 0, {1, 1, 1}, {1, 1}, {4, StopCause::Budget}},
    };
    for (const Case& c : cases) {
        math::Meter meter(c.budget);
        for (std::uint64_t i = 0; i < c.already; ++i) ASSERT_TRUE(meter.tick());
        Ticking work;
        const auto out = pass(meter, std::span<const int>(c.items), work);
        EXPECT_EQ(interruption(out), c.want) << c.name;
        EXPECT_EQ(work.ran, c.ran) << c.name;
        // A refused tick is not counted.
        EXPECT_EQ(meter.count(), c.want.steps) << c.name;
    }
}

TEST(Pass, StopsByPollWithTheCauseCarriedThrough) {
    int asked = 0;
    // Lets three ticks through and stops the fourth: the first item uses 1 + 2.
    auto poll = [&asked] { return ++asked > 3; };
    math::Meter meter(std::nullopt, math::Poll(poll));
    Ticking work;
    const std::vector<int> items = {2, 2};
    const auto out = pass(meter, std::span<const int>(items), work);
    // The second item's own tick meets the poll, so its work never runs.
    EXPECT_EQ(interruption(out), (Interrupted{3, StopCause::Poll}));
    EXPECT_EQ(work.ran, (std::vector<int>{2}));
    EXPECT_EQ(meter.count(), 3u);
}

TEST(Pass, DropsAnOutcomeWhoseStepsPassTheBudget) {
    // Work that charges steps without ticking can pass the budget it was given.
    math::Meter meter(3);
    int ran = 0;
    auto work = [&ran](const int&, math::Meter& m) -> std::expected<int, OpError> {
        ++ran;
        // Together with the item's own tick this makes 11 steps against a budget of 3. The work
        // still returns a value, which pass must discard.
        m.charge_stop(10, false);
        return 1;
    };
    const std::vector<int> items = {0, 0};
    const auto out = pass(meter, std::span<const int>(items), work);
    EXPECT_EQ(interruption(out), (Interrupted{3, StopCause::Budget}));
    EXPECT_EQ(ran, 1);
    // The count is held at the budget, not left at 11.
    EXPECT_EQ(meter.count(), 3u);
}

TEST(Pass, EndsAtTheFirstFailureWithItsStepsCharged) {
    math::Meter meter;
    Ticking work;
    const std::vector<int> items = {1, 99, 1};
    const auto out = pass(meter, std::span<const int>(items), work);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(), "kernel bug: a test item was not found");
    EXPECT_EQ(work.ran, (std::vector<int>{1, 99}));
    // Item 1 costs its tick and one of work, and 99 its tick and nine of work. The third item is
    // never reached.
    EXPECT_EQ(meter.count(), 2u + 1u + 9u);
}

}  // namespace
}  // namespace norve::ops
