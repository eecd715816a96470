// platform/serial/forms.h
#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/serial/binary.h"
#include "platform/serial/json_document.h"
#include "platform/serial/json_error.h"
#include "platform/boxed.h"
#include "platform/serial/json_reader.h"
#include "platform/serial/json_writer.h"
#include "platform/small_list.h"
#include "platform/try.h"
#include "platform/vec.h"

// The serial forms of the kernel's values, in JSON text, a parsed JSON document and compact
// binary, from one description per type. A type describes itself by specialising `Serial`:
//
//   Record (fields in declaration order; the repr must be default-constructible):
//     template <> struct Serial<IntervalRepr> {
//         using Form = RecordForm;
//         static constexpr std::string_view expecting = "struct IntervalRepr";
//         static constexpr auto fields = std::tuple{field("lo", &IntervalRepr::lo),
//                                                   field("hi", &IntervalRepr::hi)};
//     };
//   Validated (written as its repr, read through a validating constructor):
//     template <> struct Serial<Interval> {
//         using Repr = IntervalRepr;
//         static IntervalRepr to_repr(const Interval&);
//         static std::expected<Interval, std::string> from_repr(const IntervalRepr&);
//     };
//   Unit enum (an enum whose values are 0..N-1 in declaration order):
//     template <> struct Serial<Orientation> {
//         using Form = UnitEnumForm;
//         static constexpr std::array<std::string_view, 2> variants{"Forward", "Reversed"};
//     };
//   Enum with content (a std::variant, one alternative per variant, in order): Form =
//     VariantForm and `variants`. An alternative whose description has Form = StructVariantForm
//     (a record with "struct variant X::Y" as its expectation) is a struct variant; any other
//     alternative is a newtype variant (its content is the value itself).
//   Custom: Form = CustomForm and the five functions write_json, write_binary, read_json (text
//     and document) and read_binary.
//
// Built in: double, bool, unsigned integers (u8 as a plain byte in binary), int64_t, std::string,
// Vec2/Vec3 (points: exactly their coordinates, "a matrix array"), std::vector (lists, "a
// sequence"), std::optional, std::array ("an array of length N") and std::pair ("a tuple of
// size 2").
//
// The generic messages ("invalid type", "invalid length", "missing field", "unknown variant",
// "string or map", ...) all come from these readers, so every type reads alike.
namespace norve::platform {

template <class T>
struct Serial;

struct RecordForm {};
struct StructVariantForm {};
struct UnitEnumForm {};
struct VariantForm {};
struct CustomForm {};

template <class C, class M>
struct Field {
    std::string_view name;
    M C::*member;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view name, M C::*member) {
    return {name, member};
}

namespace serial_detail {

template <class T, class Form>
concept HasForm = requires { typename Serial<T>::Form; } && std::same_as<typename Serial<T>::Form, Form>;

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T, std::uint32_t N>
struct IsVector<SmallList<T, N>> : std::true_type {};  // the same list form
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// The type of alternative I of the variant T (the value type of a boxed one: it is read and
// written as that value).
template <class T, std::size_t I>
using Alternative = unboxed_t<std::variant_alternative_t<I, T>>;

template <std::size_t N, class F>
constexpr bool each_index(F&& f) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (f(std::integral_constant<std::size_t, I>{}) && ...);
    }(std::make_index_sequence<N>{});
}

// Calls f(integral_constant<I>) for the one I equal to `index`.
template <std::size_t N, class F>
constexpr void at_index(std::size_t index, F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((index == I ? (f(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
    }(std::make_index_sequence<N>{});
}

template <class T>
constexpr std::string_view unsigned_name() {
    if constexpr (sizeof(T) == 1) return "u8";
    else if constexpr (sizeof(T) == 2) return "u16";
    else if constexpr (sizeof(T) == 4) return "u32";
    else return "u64";
}

template <class E>
std::string refusal_text(const E& e) {
    if constexpr (std::convertible_to<const E&, std::string_view>) return std::string(e);
    else if constexpr (requires { e.message(); }) return std::string(e.message());
    else return std::string(message(e));
}

std::string array_of_length(std::size_t n);
std::string tuple_of_size(std::size_t n);

}  // namespace serial_detail

template <class T>
concept SerialRecord =
    serial_detail::HasForm<T, RecordForm> || serial_detail::HasForm<T, StructVariantForm>;
template <class T>
concept SerialValidated = requires { typename Serial<T>::Repr; };
template <class T>
concept SerialUnitEnum = serial_detail::HasForm<T, UnitEnumForm>;
template <class T>
concept SerialVariant = serial_detail::HasForm<T, VariantForm>;
template <class T>
concept SerialCustom = serial_detail::HasForm<T, CustomForm>;

template <class T>
void write_json(JsonWriter& w, const T& v);
template <class T>
void write_binary(BinaryWriter& w, const T& v);
template <class T>
std::expected<T, JsonError> read_json(JsonReader& r);
template <class T>
std::expected<T, JsonError> read_json(const JsonValue& v);
template <class T>
std::expected<T, BinaryError> read_binary(BinaryReader& r);

}  // namespace norve::platform
