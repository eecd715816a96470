// math/control.h
#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace norve::math {

// Why an operation was stopped. Stored in one byte; the order is the serial order.
enum class StopCause : std::uint8_t { Poll, Budget };

// "Poll" or "Budget".
std::string_view name(StopCause cause);

// The record of a stop: how many ticks had succeeded, and why it stopped.
struct Interrupted {
    std::uint64_t steps = 0;
    StopCause cause = StopCause::Budget;

    // "interrupted: the budget of 3 steps is spent" or "interrupted by the caller's poll after 2 steps".
    std::string message() const;

    friend bool operator==(const Interrupted&, const Interrupted&) = default;
};

// A borrowed cancellation poll: a callable taking nothing and answering true to stop. It does
// not own the callable, so the callable must outlive every meter that holds the poll; a child
// meter shares its parent's poll (and so any call counting the poll does).
class Poll {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Poll> && std::is_invocable_r_v<bool, F&>)
    Poll(F& callable)  // NOLINT: implicit on purpose, so a lambda variable can be handed in
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* object) -> bool { return (*static_cast<F*>(object))(); }) {}

    // A temporary would be gone before the meter calls it.
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Poll> && !std::is_lvalue_reference_v<F>)
    Poll(F&&) = delete;

    bool operator()() const { return call_(object_); }

private:
    void* object_;
    bool (*call_)(void*);
};

// The step counter of one operation: an optional budget of ticks and an optional poll. Owned by
// the code that runs the operation and lent to it for the call; used by one thread.
class Meter {
public:
    explicit Meter(std::optional<std::uint64_t> budget = std::nullopt,
                   std::optional<Poll> poll = std::nullopt)
        : budget_(budget), poll_(poll) {}

    // One unit of work. The budget is tested first (the poll is not asked on a tick at the
    // budget), then the poll; only the first stop is recorded, and a later tick that meets either
    // stop condition returns that first record. A failing tick leaves the count unchanged.
    std::expected<void, Interrupted> tick();

    // Adds the steps of an interrupted sub-task to the count (saturating), capped at the budget
    // when `by_budget`; returns the new count. The recorded stop is not touched.
    std::uint64_t charge_stop(std::uint64_t steps, bool by_budget);

    // A meter for one item of nested work: the budget that is left (none when this meter has
    // none), the same poll, no stop and a count of 0.
    Meter child() const;

    // Asks the poll once as a tick does, for work that the operation's step counts leave out (a
    // parse before the first tick): the count does not change, and a spent budget is no stop here
    // (the next tick reports it) but leaves the poll unasked, as a tick at the budget does. A poll
    // that answers stop records the stop (unless one is recorded) and returns the first.
    std::expected<void, Interrupted> poll();

    // Ends one item run under `child` (made by `child()`). `item_stop` is the item's interruption
    // when it was interrupted, else empty. Returns the interruption to report in place of the
    // item's outcome, or empty when the item's outcome stands; the child's steps are charged here.
    std::optional<Interrupted> settle(const Meter& child, std::optional<Interrupted> item_stop);

    std::optional<std::uint64_t> budget() const { return budget_; }
    std::optional<Interrupted> stop() const { return stop_; }
    std::uint64_t count() const { return count_; }

private:
    std::optional<std::uint64_t> budget_;
    std::optional<Interrupted> stop_;
    std::optional<Poll> poll_;
    std::uint64_t count_ = 0;
};

}  // namespace norve::math
