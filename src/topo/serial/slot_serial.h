// topo/serial/slot_serial.h
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/serial/serial.h"
#include "topo/arena.h"

namespace norve::topo {

// One slot as stored: its generation and its value, absent for a free slot.
template <class T>
struct SlotRepr {
    std::uint32_t generation = 0;
    std::optional<T> value;

    friend bool operator==(const SlotRepr&, const SlotRepr&) = default;
};

// Every slot of an arena in index order, values copied.
template <class T>
std::vector<SlotRepr<T>> slots_of(const Arena<T>& arena) {
    std::vector<SlotRepr<T>> out;
    out.reserve(static_cast<std::size_t>(arena.len()));
    arena.slots([&](std::uint32_t, std::uint32_t generation, const T* value) {
        out.push_back({generation, value ? std::optional<T>(*value) : std::nullopt});
    });
    return out;
}

}  // namespace norve::topo

// One stored slot: {"generation":g,"value":v}, a free slot's value null (or left out when read);
// binary: the generation, the presence byte, the value.
template <class T>
struct norve::platform::Serial<norve::topo::SlotRepr<T>> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct SlotRepr";
    static constexpr auto fields = std::tuple{field("generation", &norve::topo::SlotRepr<T>::generation),
                                              field("value", &norve::topo::SlotRepr<T>::value)};
};

