// topo/slot_blocks.h
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/fault.h"

namespace norve::topo {

// Whether an arena of T keeps each slot's variant kind apart from its payload (`PackedSlots`).
// Opt-in per type, for a class derived from a std::variant: the model's geometry set turns it
// on for the values it stores (topo/geometry_store.h), next to the types themselves, so every
// arena of one type takes the same form.
template <class T>
inline constexpr bool kPackedSlots = false;

// The storage of one chunk's values, in one of two forms sharing one interface: `allocate`
// and `release`, whether a slot is live, putting a value into an empty slot (from a value, a
// copy of another block's slot, or a move for growth), emptying one, and reading one (`Ref`, a
// pointer or a copy, and `with`, which hands a callback a pointer alive during the call).
// Neither knows the count in use: the chunk passes it to `release`.

// The values themselves, constructed in one block where live, with the live bits beside.
template <class T>
struct PlainSlots {
    using Ref = const T*;

    std::array<std::uint64_t, 4> live{};
    std::byte* block = nullptr;

    static constexpr std::size_t bytes(std::uint32_t room) { return std::size_t{room} * sizeof(T); }
    static constexpr std::align_val_t kAlign{alignof(T)};

    void allocate(std::uint32_t room) { block = static_cast<std::byte*>(::operator new(bytes(room), kAlign)); }
    void release(std::uint32_t count) {
        for (std::uint32_t p = 0; p < count; ++p) reset(p);
        ::operator delete(block, kAlign);
        block = nullptr;
    }

    bool is_live(std::uint32_t p) const { return (live[p >> 6] >> (p & 63)) & 1u; }
    Ref value(std::uint32_t p) const { return is_live(p) ? std::launder(place(p)) : nullptr; }
    template <class F>
    void with(std::uint32_t p, F&& f) const {
        f(value(p));
    }
    // A copy of a live slot's value.
    T copy(std::uint32_t p) const { return *std::launder(place(p)); }

    void put(std::uint32_t p, T&& v) {
        std::construct_at(place(p), std::move(v));
        mark_live(p);
    }
    void put_copy(std::uint32_t p, const PlainSlots& from) {
        std::construct_at(place(p), *std::launder(from.place(p)));
        mark_live(p);
    }
    void put_moved(std::uint32_t p, PlainSlots& from) {
        std::construct_at(place(p), std::move_if_noexcept(*std::launder(from.place(p))));
        mark_live(p);
    }
    void reset(std::uint32_t p) {
        if (!is_live(p)) return;
        std::destroy_at(std::launder(place(p)));
        live[p >> 6] &= ~(std::uint64_t{1} << (p & 63));
    }
    void swap(PlainSlots& other) noexcept {
        std::swap(live, other.live);
        std::swap(block, other.block);
    }

private:
    T* place(std::uint32_t p) { return reinterpret_cast<T*>(block) + p; }
    const T* place(std::uint32_t p) const { return reinterpret_cast<const T*>(block) + p; }
    void mark_live(std::uint32_t p) { live[p >> 6] |= std::uint64_t{1} << (p & 63); }
};

// The std::variant a type derives from.
template <class... A>
std::variant<A...> variant_base_of(const std::variant<A...>&);
template <class T>
using VariantBase = decltype(variant_base_of(std::declval<const T&>()));

// The padding at the end of B that a derived class's members may reuse: a member added in a class
// derived from B lands there first, so two types of one size with the same room hold the same data.
template <class B, std::size_t N>
struct TailProbe : B {
    char tail[N];
};
template <class B>
consteval std::size_t tail_room() {
    return [&]<std::size_t... N>(std::index_sequence<N...>) {
        return (std::size_t{0} + ... + std::size_t{sizeof(TailProbe<B, N + 1>) == sizeof(B)});
    }(std::make_index_sequence<alignof(B)>());
}

// A variant's alternatives without the variant's index: per slot a payload the size and
// alignment of the largest alternative, holding the alternative the slot's kind byte names,
// and after every payload the block's kind bytes, one a slot, `kEmpty` for an empty slot. A
// slot costs the payload and one byte rather than the variant padded to its alignment. Reading
// a slot builds a T from its alternative; each alternative is constructed, copied, moved and
// destroyed as itself.
template <class T>
struct PackedSlots {
    using Variant = VariantBase<T>;
    // A slot keeps only the variant's alternative: a member T adds beyond its base would be lost.
    static_assert(sizeof(T) == sizeof(Variant) && tail_room<T>() == tail_room<Variant>(),
                  "a packed type adds no member to its variant base");
    using Ref = std::optional<T>;
    static constexpr std::size_t kKinds = std::variant_size_v<Variant>;
    static_assert(kKinds < 255, "a kind byte names every alternative and the empty slot");
    static constexpr std::uint8_t kEmpty = 0xFF;

    std::byte* block = nullptr;
    std::uint8_t* kinds = nullptr;  // inside the block, after the payloads

    static constexpr std::size_t kPayload = [] {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::max({sizeof(std::variant_alternative_t<I, Variant>)...});
        }(std::make_index_sequence<kKinds>());
    }();
    static constexpr std::size_t kPayloadAlign = [] {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::max({alignof(std::variant_alternative_t<I, Variant>)...});
        }(std::make_index_sequence<kKinds>());
    }();
    static constexpr std::size_t kStride = (kPayload + kPayloadAlign - 1) / kPayloadAlign * kPayloadAlign;
    static constexpr std::align_val_t kAlign{kPayloadAlign};

    static constexpr std::size_t bytes(std::uint32_t room) { return std::size_t{room} * (kStride + 1); }

    void allocate(std::uint32_t room) {
        block = static_cast<std::byte*>(::operator new(bytes(room), kAlign));
        kinds = reinterpret_cast<std::uint8_t*>(block + std::size_t{room} * kStride);
        std::fill_n(kinds, room, kEmpty);
    }
    void release(std::uint32_t count) {
        for (std::uint32_t p = 0; p < count; ++p) reset(p);
        ::operator delete(block, kAlign);
        block = nullptr;
        kinds = nullptr;
    }

    bool is_live(std::uint32_t p) const { return kinds[p] != kEmpty; }
    Ref value(std::uint32_t p) const {
        Ref out;
        by_kind(kinds[p], [&]<std::size_t I>() { out.emplace(std::in_place_index<I>, alternative<I>(p)); });
        return out;
    }
    template <class F>
    void with(std::uint32_t p, F&& f) const {
        const Ref v = value(p);
        f(v ? &*v : static_cast<const T*>(nullptr));
    }
    // A copy of a live slot's value, built from its alternative in place (no variant moved).
    T copy(std::uint32_t p) const {
        static constexpr auto kCopies = []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<T (*)(const std::byte*), kKinds>{&copy_as<I>...};
        }(std::make_index_sequence<kKinds>());
        if (kinds[p] >= kKinds) throw InternalFault("a slot copied is live");
        return kCopies[kinds[p]](block + std::size_t{p} * kStride);
    }

    void put(std::uint32_t p, T&& v) {
        Variant& whole = v;
        if (whole.valueless_by_exception()) throw InternalFault("a stored value holds an alternative");
        const auto k = static_cast<std::uint8_t>(whole.index());
        by_kind(k, [&]<std::size_t I>() { std::construct_at(storage<I>(p), std::get<I>(std::move(whole))); });
        kinds[p] = k;  // only once the payload is in: a constructor that throws leaves the slot empty
    }
    void put_copy(std::uint32_t p, const PackedSlots& from) {
        const std::uint8_t k = from.kinds[p];
        by_kind(k, [&]<std::size_t I>() { std::construct_at(storage<I>(p), from.alternative<I>(p)); });
        kinds[p] = k;
    }
    void put_moved(std::uint32_t p, PackedSlots& from) {
        const std::uint8_t k = from.kinds[p];
        by_kind(k, [&]<std::size_t I>() { std::construct_at(storage<I>(p), std::move_if_noexcept(from.place<I>(p))); });
        kinds[p] = k;
    }
    void reset(std::uint32_t p) {
        const std::uint8_t k = kinds[p];
        if (k == kEmpty) return;
        by_kind(k, [&]<std::size_t I>() { std::destroy_at(&place<I>(p)); });
        kinds[p] = kEmpty;
    }
    void swap(PackedSlots& other) noexcept {
        std::swap(block, other.block);
        std::swap(kinds, other.kinds);
    }

private:
    template <std::size_t I>
    using Alt = std::variant_alternative_t<I, Variant>;

    template <std::size_t I>
    static T copy_as(const std::byte* payload) {
        return T(std::in_place_index<I>, *std::launder(reinterpret_cast<const Alt<I>*>(payload)));
    }

    // Calls f.template operator()<k>() for the alternative k names; nothing for an empty slot.
    template <class F>
    static void by_kind(std::uint8_t k, F&& f) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((k == I ? (f.template operator()<I>(), true) : false) || ...);
        }(std::make_index_sequence<kKinds>());
    }

    // Where alternative I of slot p goes (no object there yet), and the one that lives there.
    template <std::size_t I>
    Alt<I>* storage(std::uint32_t p) {
        return reinterpret_cast<Alt<I>*>(block + std::size_t{p} * kStride);
    }
    template <std::size_t I>
    Alt<I>& place(std::uint32_t p) {
        return *std::launder(reinterpret_cast<Alt<I>*>(block + std::size_t{p} * kStride));
    }
    template <std::size_t I>
    const Alt<I>& alternative(std::uint32_t p) const {
        return *std::launder(reinterpret_cast<const Alt<I>*>(block + std::size_t{p} * kStride));
    }
};

// The slot form an arena of T uses.
template <class T>
using SlotsOf = std::conditional_t<kPackedSlots<T>, PackedSlots<T>, PlainSlots<T>>;

}  // namespace norve::topo
