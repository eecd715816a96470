// platform/serial/read_binary.h
#pragma once
#include "platform/serial/forms.h"

// Reading a value from binary.
namespace norve::platform {

namespace serial_detail {

// A record: its fields in declaration order, with nothing between them.
template <class T>
std::expected<T, BinaryError> read_binary_record(BinaryReader& r) {
    // The bytes hold no field names, so changing the order of Serial<T>::fields changes the
    // format. A return inside the lambda does not leave this function, so a failure is kept in
    // status and handed on after the walk.
    T out{};
    BinaryResult status;
    each_index<std::tuple_size_v<std::remove_cvref_t<decltype(Serial<T>::fields)>>>([&](auto I) {
        auto& member = out.*(std::get<I>(Serial<T>::fields).member);
        auto value = read_binary<std::remove_cvref_t<decltype(member)>>(r);
        // The comma operator stores the error and yields false, which ends the walk before later
        // fields are read from the wrong place.
        if (!value) return (status = std::unexpected(value.error())), false;
        member = std::move(*value);
        return true;
    });
    NORVE_TRY(status);
    return out;
}

// An enum with content: the variant's index, then its content.
template <class T>
std::expected<T, BinaryError> read_binary_variant(BinaryReader& r) {
    const std::uint32_t index = NORVE_TRY(r.varint32());
    // Checked before at_index, so that the lambda runs for a real alternative and result is filled
    // when it is dereferenced below.
    if (index >= std::variant_size_v<T>) return std::unexpected(BinaryError::Invalid);
    std::optional<std::expected<T, BinaryError>> result;
    at_index<std::variant_size_v<T>>(index, [&](auto I) {
        auto content = read_binary<Alternative<T, I>>(r);
        if (!content) result.emplace(std::unexpected(content.error()));
        else result.emplace(T(std::in_place_index<I>, std::move(*content)));
    });
    return std::move(*result);
}

}  // namespace serial_detail

// Picks the form by type at compile time. The order of the tests matters: bool is itself an
// unsigned integral type, usually of one byte, and without its own earlier test would be read as a
// plain byte.
template <class T>
std::expected<T, BinaryError> read_binary(BinaryReader& r) {
    using namespace serial_detail;
    if constexpr (std::same_as<T, double>) {
        return r.f64();
    } else if constexpr (std::same_as<T, bool>) {
        return r.boolean();
    } else if constexpr (std::unsigned_integral<T> && sizeof(T) == 1) {
        return r.byte();
    } else if constexpr (std::unsigned_integral<T> && sizeof(T) == 2) {
        return static_cast<T>(NORVE_TRY(r.varint16()));
    } else if constexpr (std::unsigned_integral<T> && sizeof(T) == 4) {
        return r.varint32();
    } else if constexpr (std::unsigned_integral<T>) {
        return r.varint64();
    } else if constexpr (std::same_as<T, std::int64_t>) {
        return r.zigzag();
    } else if constexpr (std::same_as<T, std::string>) {
        return r.string();
    } else if constexpr (std::same_as<T, Vec3>) {
        Vec3 p;
        p.x = NORVE_TRY(r.f64());
        p.y = NORVE_TRY(r.f64());
        p.z = NORVE_TRY(r.f64());
        return p;
    } else if constexpr (std::same_as<T, Vec2>) {
        Vec2 p;
        p.x = NORVE_TRY(r.f64());
        p.y = NORVE_TRY(r.f64());
        return p;
    } else if constexpr (IsVector<T>::value) {
        const std::uint64_t count = NORVE_TRY(r.varint64());
        T out;
        // The count comes from the input, so the room reserved is what reservation returns for it,
        // not count itself. The first element that fails ends the loop.
        out.reserve(r.reservation<typename T::value_type>(count));
        for (std::uint64_t i = 0; i < count; ++i) out.push_back(NORVE_TRY(read_binary<typename T::value_type>(r)));
        return out;
    } else if constexpr (IsStdArray<T>::value) {
        // The length is part of the type, so no count is read.
        T out{};
        for (auto& e : out) e = NORVE_TRY(read_binary<typename T::value_type>(r));
        return out;
    } else if constexpr (IsOptional<T>::value) {
        if (!NORVE_TRY(r.marker())) return T{};
        return T(NORVE_TRY(read_binary<typename T::value_type>(r)));
    } else if constexpr (IsPair<T>::value) {
        T out{};
        out.first = NORVE_TRY(read_binary<typename T::first_type>(r));
        out.second = NORVE_TRY(read_binary<typename T::second_type>(r));
        return out;
    } else if constexpr (SerialRecord<T>) {
        return read_binary_record<T>(r);
    } else if constexpr (SerialValidated<T>) {
        // The stored representation is decoded first, then from_repr decides whether it makes a T;
        // its reason for a refusal is reduced to Invalid.
        const auto repr = NORVE_TRY(read_binary<typename Serial<T>::Repr>(r));
        auto value = Serial<T>::from_repr(repr);
        if (!value) return std::unexpected(BinaryError::Invalid);
        return std::move(*value);
    } else if constexpr (SerialUnitEnum<T>) {
        // The index is cast straight to the enum, so the enumerators must be numbered from 0 in
        // the order of variants. With three variants, index 3 is refused.
        const std::uint32_t index = NORVE_TRY(r.varint32());
        if (index >= Serial<T>::variants.size()) return std::unexpected(BinaryError::Invalid);
        return static_cast<T>(index);
    } else if constexpr (SerialVariant<T>) {
        return read_binary_variant<T>(r);
    } else if constexpr (SerialCustom<T>) {
        return Serial<T>::read_binary(r);
    } else {
        // The condition depends on T, so it fails the build only when a type that matches no
        // branch is used.
        static_assert(sizeof(T) == 0, "no serial form for this type");
    }
}

}  // namespace norve::platform
