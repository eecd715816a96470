/*
 * Counts units of work against an optional budget and an optional poll, and turns either limit
 * into an interruption record. Nested work runs on a child meter that starts with the remaining
 * budget; settling it afterwards adds its steps to the parent's count.
 */
#include "math/control.h"

#include <algorithm>
#include <limits>

namespace norve::math {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Comparing with max - a cannot wrap, whereas a + b could.
    return b > max - a ? max : a + b;
}

}  // namespace

std::string_view name(StopCause cause) {
    return cause == StopCause::Poll ? "Poll" : "Budget";
}

std::string Interrupted::message() const {
    if (cause == StopCause::Budget)
        return "interrupted: the budget of " + std::to_string(steps) + " steps is spent";
    return "interrupted by the caller's poll after " + std::to_string(steps) + " steps";
}

std::expected<void, Interrupted> Meter::tick() {
    if (budget_ && count_ >= *budget_) {
        if (!stop_) stop_ = Interrupted{count_, StopCause::Budget};
        return std::unexpected(*stop_);
    }
    if (poll_ && (*poll_)()) {
        if (!stop_) stop_ = Interrupted{count_, StopCause::Poll};
        return std::unexpected(*stop_);
    }
    ++count_;
    return {};
}

std::expected<void, Interrupted> Meter::poll() {
    // Past the budget the poll is never asked, so a budget of 0 runs no signal check and a set
    // cancel does not take the place of the budget's stop at the first tick.
    if (budget_ && count_ >= *budget_) return {};
    if (poll_ && (*poll_)()) {
        if (!stop_) stop_ = Interrupted{count_, StopCause::Poll};
        return std::unexpected(*stop_);
    }
    return {};
}

std::uint64_t Meter::charge_stop(std::uint64_t steps, bool by_budget) {
    count_ = saturating_add(count_, steps);
    if (by_budget && budget_) count_ = std::min(count_, *budget_);
    return count_;
}

Meter Meter::child() const {
    std::optional<std::uint64_t> left;
    // charge_stop can leave the count above the budget when by_budget is false, and the unsigned
    // subtraction would then wrap: budget 10 with count 12 must give 0.
    if (budget_) left = count_ > *budget_ ? 0 : *budget_ - count_;
    return Meter(left, poll_);
}

std::optional<Interrupted> Meter::settle(const Meter& child, std::optional<Interrupted> item_stop) {
    if (item_stop) {
        const bool by_budget = item_stop->cause == StopCause::Budget;
        // The item counted its steps from 0, so the report carries this meter's total: 7 counted
        // before plus 2 in the item gives 9.
        return Interrupted{charge_stop(item_stop->steps, by_budget), item_stop->cause};
    }
    count_ = saturating_add(count_, child.count_);
    // Landing exactly on the budget lets the item's outcome stand; the next tick reports the stop.
    if (budget_ && count_ > *budget_) {
        count_ = *budget_;
        return Interrupted{*budget_, StopCause::Budget};
    }
    return std::nullopt;
}

}  // namespace norve::math
