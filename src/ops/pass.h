// ops/pass.h
#pragma once
#include <expected>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "math/control.h"
#include "ops/op_error.h"

namespace norve::ops {

// One metered item of work: a fresh meter with what is left of `meter`'s budget and its poll,
// ticked once before `work(item, fresh)` runs (a stop there means the work never runs); then
// the fresh meter's steps are charged to `meter`. An interruption of the tick or of the work is
// charged as `Meter::charge_stop` charges it and reported with the resulting count; steps beyond
// the budget drop the work's outcome for the budget's interruption; otherwise the outcome stands.
template <class Item, class Work>
auto metered(math::Meter& meter, const Item& item, Work& work)
    -> std::invoke_result_t<Work&, const Item&, math::Meter&> {
    math::Meter fresh = meter.child();
    if (auto ticked = fresh.tick(); !ticked) return std::unexpected(OpError(*meter.settle(fresh, ticked.error())));
    auto outcome = work(item, fresh);
    std::optional<math::Interrupted> stop;
    if (!outcome)
        if (const auto* interrupted = outcome.error().template get_if<OpError::Interrupted>())
            stop = interrupted->record;
    if (const auto charged = meter.settle(fresh, stop)) return std::unexpected(OpError(*charged));
    return outcome;
}

// `metered` over every item in order, each outcome appended; the first error ends the pass.
// Every item costs one step on `meter` plus whatever its work ticks.
template <class Item, class Work>
auto pass(math::Meter& meter, std::span<const Item> items, Work&& work)
    -> std::expected<std::vector<typename std::invoke_result_t<Work&, const Item&, math::Meter&>::value_type>,
                     OpError> {
    std::vector<typename std::invoke_result_t<Work&, const Item&, math::Meter&>::value_type> out;
    out.reserve(items.size());
    for (const Item& item : items) {
        auto outcome = metered(meter, item, work);
        if (!outcome) return std::unexpected(std::move(outcome).error());
        out.push_back(std::move(*outcome));
    }
    return out;
}

}  // namespace norve::ops
