#include "math/control.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>
#include <vector>

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

// A poll that answers from a script, true meaning stop, and counts its calls.
struct ScriptedPoll {
    std::vector<bool> answers;
    size_t calls = 0;
    bool operator()() { return calls < answers.size() ? answers[calls++] : (++calls, false); }
};

// A poll borrows its callable, so a temporary (gone before the meter calls it) is refused.
struct AnswerNo { bool operator()() const { return false; } };
static_assert(std::is_constructible_v<Poll, AnswerNo&>);
static_assert(!std::is_constructible_v<Poll, AnswerNo>);
static_assert(!std::is_constructible_v<Meter, std::optional<std::uint64_t>, AnswerNo>);

TEST(Meter, WithoutBudgetOrPollNeverStops) {
    Meter meter;
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(meter.tick().has_value());
    EXPECT_EQ(meter.count(), 1000u);
    EXPECT_FALSE(meter.stop().has_value());
}

TEST(Meter, BudgetAllowsExactlyThatManyTicks) {
    for (std::uint64_t budget : {0u, 1u, 3u, 10u}) {
        Meter meter(budget);
        for (std::uint64_t i = 0; i < budget; ++i) ASSERT_TRUE(meter.tick().has_value());
        const auto stopped = meter.tick();
        ASSERT_FALSE(stopped.has_value()) << "budget " << budget;
        EXPECT_EQ(stopped.error(), (Interrupted{budget, StopCause::Budget}));
        EXPECT_EQ(meter.count(), budget);
        // A later tick returns the same record.
        EXPECT_EQ(meter.tick().error(), (Interrupted{budget, StopCause::Budget}));
        EXPECT_EQ(meter.stop(), (Interrupted{budget, StopCause::Budget}));
    }
}

TEST(Meter, PollIsNotAskedOnATickAtTheBudget) {
    ScriptedPoll poll;
    Meter meter(0, poll);
    EXPECT_EQ(meter.tick().error(), (Interrupted{0, StopCause::Budget}));
    EXPECT_EQ(poll.calls, 0u);

    ScriptedPoll poll2;
    Meter meter2(2, poll2);
    (void)meter2.tick(), (void)meter2.tick(), (void)meter2.tick();
    EXPECT_EQ(poll2.calls, 2u);
}

TEST(Meter, PollStopsAndLaterTicksReturnTheFirstRecord) {
    ScriptedPoll poll{{false, false, true, false, true}};
    Meter meter(std::nullopt, poll);
    EXPECT_TRUE(meter.tick().has_value());
    EXPECT_TRUE(meter.tick().has_value());
    const auto stopped = meter.tick();
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error(), (Interrupted{2, StopCause::Poll}));
    EXPECT_EQ(meter.count(), 2u);
    // A tick whose poll answers false succeeds and counts; the record stays.
    EXPECT_TRUE(meter.tick().has_value());
    EXPECT_EQ(meter.count(), 3u);
    EXPECT_EQ(meter.tick().error(), (Interrupted{2, StopCause::Poll}));
    EXPECT_EQ(meter.count(), 3u);
    EXPECT_EQ(poll.calls, 5u);
}

TEST(Meter, RecordedStopIsReturnedWhateverTheLaterCause) {
    ScriptedPoll poll{{true}};
    Meter meter(1, poll);
    EXPECT_EQ(meter.tick().error(), (Interrupted{0, StopCause::Poll}));
    EXPECT_TRUE(meter.tick().has_value());  // the poll now answers false
    // The budget is spent now, but the poll's stop was first.
    EXPECT_EQ(meter.tick().error(), (Interrupted{0, StopCause::Poll}));
}

TEST(Meter, APollCountsNoStepAndIsNotAskedOnceTheBudgetIsSpent) {
    ScriptedPoll poll{{false, false, false, true}};
    Meter meter(2, poll);
    EXPECT_TRUE(meter.poll().has_value());
    EXPECT_TRUE(meter.tick().has_value());
    EXPECT_TRUE(meter.tick().has_value());
    EXPECT_EQ(meter.count(), 2u);
    // At the budget neither asks the poll: a poll is no stop, the tick stops by the budget.
    EXPECT_TRUE(meter.poll().has_value());
    EXPECT_EQ(meter.tick().error(), (Interrupted{2, StopCause::Budget}));
    EXPECT_TRUE(meter.poll().has_value());
    EXPECT_EQ(poll.calls, 3u);
    EXPECT_EQ(meter.count(), 2u);

    // Within the budget a poll's stop is recorded with the count, which it leaves as it was; a
    // later tick whose poll answers go on counts, the record staying.
    ScriptedPoll once{{true}};
    Meter stopped(5, once);
    EXPECT_EQ(stopped.poll().error(), (Interrupted{0, StopCause::Poll}));
    EXPECT_TRUE(stopped.tick().has_value());
    EXPECT_EQ(stopped.count(), 1u);
    EXPECT_EQ(stopped.stop(), (Interrupted{0, StopCause::Poll}));

    // A budget of 0: the poll is never asked, however often a poll comes before the first tick.
    ScriptedPoll asked{{true, true}};
    Meter spent(0, asked);
    EXPECT_TRUE(spent.poll().has_value());
    EXPECT_TRUE(spent.poll().has_value());
    EXPECT_EQ(spent.tick().error(), (Interrupted{0, StopCause::Budget}));
    EXPECT_TRUE(spent.poll().has_value());
    EXPECT_EQ(asked.calls, 0u);
    EXPECT_EQ(spent.count(), 0u);
}

TEST(Meter, ChargeStopAddsSaturatesAndCapsAtTheBudget) {
    struct Case { std::optional<std::uint64_t> budget; std::uint64_t count, steps; bool by_budget; std::uint64_t out; };
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const Case cases[] = {
        {10, 8, 5, true, 10},
        {10, 8, 5, false, 13},
        {std::nullopt, 8, 5, true, 13},
        {std::nullopt, max - 2, 5, false, max},
        {std::nullopt, 8, max, true, max},
        {10, 8, 1, true, 9},
    };
    for (const auto& c : cases) {
        Meter meter(c.budget);
        meter.charge_stop(c.count, false);
        ASSERT_EQ(meter.count(), c.count);
        EXPECT_EQ(meter.charge_stop(c.steps, c.by_budget), c.out);
        EXPECT_EQ(meter.count(), c.out);
        EXPECT_FALSE(meter.stop().has_value());
    }
}

TEST(Meter, ChildGetsTheBudgetLeftAndThePoll) {
    ScriptedPoll poll;
    Meter parent(5, poll);
    (void)parent.tick(), (void)parent.tick();
    const Meter child = parent.child();
    EXPECT_EQ(child.budget(), 3u);
    EXPECT_EQ(child.count(), 0u);
    EXPECT_FALSE(child.stop().has_value());
    Meter child_copy = child;
    (void)child_copy.tick();
    EXPECT_EQ(poll.calls, 3u);  // the same poll, shared

    Meter over(2);
    over.charge_stop(7, false);
    EXPECT_EQ(over.child().budget(), 0u);
    EXPECT_FALSE(Meter().child().budget().has_value());
}

TEST(Meter, SettleChargesTheChildAndReportsStops) {
    // An item that ends on its own adds its count.
    Meter parent(10);
    (void)parent.tick();
    Meter child = parent.child();
    for (int i = 0; i < 4; ++i) (void)child.tick();
    EXPECT_FALSE(parent.settle(child, std::nullopt).has_value());
    EXPECT_EQ(parent.count(), 5u);

    // An item interrupted by the budget is charged up to the budget.
    Meter child2 = parent.child();
    while (child2.tick()) {}
    const auto budget_stop = parent.settle(child2, child2.stop());
    EXPECT_EQ(budget_stop, (Interrupted{10, StopCause::Budget}));
    EXPECT_EQ(parent.count(), 10u);

    // An item interrupted by the poll is charged its steps, uncapped.
    Meter parent2(4);
    EXPECT_EQ(parent2.settle(parent2.child(), Interrupted{3, StopCause::Poll}), (Interrupted{3, StopCause::Poll}));
    EXPECT_EQ(parent2.settle(parent2.child(), Interrupted{3, StopCause::Poll}), (Interrupted{6, StopCause::Poll}));

    // A child that counted past what was left is reported as a budget stop at the budget.
    Meter parent3(4);
    Meter wide(std::nullopt);
    for (int i = 0; i < 6; ++i) (void)wide.tick();
    EXPECT_EQ(parent3.settle(wide, std::nullopt), (Interrupted{4, StopCause::Budget}));
    EXPECT_EQ(parent3.count(), 4u);
}

TEST(Interrupted, MessagesNameTheSteps) {
    EXPECT_EQ((Interrupted{3, StopCause::Budget}).message(), "interrupted: the budget of 3 steps is spent");
    EXPECT_EQ((Interrupted{2, StopCause::Poll}).message(), "interrupted by the caller's poll after 2 steps");
    EXPECT_EQ((Interrupted{0, StopCause::Budget}).message(), "interrupted: the budget of 0 steps is spent");
    EXPECT_EQ(name(StopCause::Poll), "Poll");
    EXPECT_EQ(name(StopCause::Budget), "Budget");
    EXPECT_EQ(static_cast<int>(StopCause::Poll), 0);
    EXPECT_EQ(static_cast<int>(StopCause::Budget), 1);
}

}  // namespace
}  // namespace norve::math
