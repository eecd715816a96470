// platform/serial/read_json.h
#pragma once
#include "platform/serial/forms.h"

// Reading a value from JSON text and from a parsed JSON document.
namespace norve::platform {

namespace serial_detail {

inline constexpr std::string_view kMatrixArray = "a matrix array";
inline constexpr std::string_view kFewerElements = "fewer elements in array";

// A point or vector: exactly N coordinates, a wrong count refused either way.
template <std::size_t N>
std::expected<std::array<double, N>, JsonError> read_coordinates(JsonReader& r) {
    if (r.peek() != '[') return std::unexpected(r.invalid_type(kMatrixArray));
    NORVE_TRY(r.open());
    std::array<double, N> c{};
    bool first = true;
    for (std::size_t i = 0; i < N; ++i) {
        if (!NORVE_TRY(r.next_element(first))) {
            // The bracket is consumed first so that the error is placed on it. `[1,2]` for three
            // coordinates is reported as length 2.
            r.close_array();
            return std::unexpected(r.error(invalid_length(i, kMatrixArray)));
        }
        c[i] = NORVE_TRY(r.f64());
    }
    if (NORVE_TRY(r.next_element(first))) {
        // The surplus value must be well-formed, or its own error is returned instead. Reading
        // stops after it, so `[1,2,3,4,5]` for three coordinates is reported as length 4.
        NORVE_TRY(r.skip_value());
        return std::unexpected(r.error(invalid_length(N + 1, kMatrixArray)));
    }
    r.close_array();
    return c;
}

template <std::size_t N>
std::expected<std::array<double, N>, JsonError> read_coordinates(const JsonValue& v) {
    if (!v.is_array()) return std::unexpected(JsonError{invalid_type(v.describe(), kMatrixArray)});
    const auto& a = v.as_array();
    if (a.size() != N) {
        // Gives the same count as the text reader: the true size when short, and N + 1 when long,
        // however many follow.
        const std::size_t count = a.size() < N ? a.size() : N + 1;
        return std::unexpected(JsonError{invalid_length(count, kMatrixArray)});
    }
    std::array<double, N> c{};
    for (std::size_t i = 0; i < N; ++i) c[i] = NORVE_TRY(read_json<double>(a[i]));
    return c;
}

template <class T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(Serial<T>::fields)>>;

// The name of the first field, in declaration order, that is neither optional nor in `seen`.
template <class T>
std::optional<std::string_view> first_missing_field(std::uint64_t seen) {
    using D = Serial<T>;
    std::optional<std::string_view> missing;
    each_index<kFieldCount<T>>([&](auto I) {
        using M = std::remove_cvref_t<decltype(std::declval<T&>().*(std::get<I>(D::fields).member))>;
        if (IsOptional<M>::value || (seen & (std::uint64_t{1} << I))) return true;
        missing = std::get<I>(D::fields).name;
        return false;
    });
    return missing;
}

// A record written as an array: its fields in declaration order, exactly as many.
template <class T>
std::expected<T, JsonError> read_record_elements(JsonReader& r) {
    using D = Serial<T>;
    constexpr std::size_t N = kFieldCount<T>;
    T out{};
    // Carries an error out of the lambda, since a return there leaves the lambda and not this
    // function. Fields after a failure are not read.
    JsonResult status;
    NORVE_TRY(r.open());
    bool first = true;
    each_index<N>([&](auto I) {
        auto more = r.next_element(first);
        if (!more) return (status = std::unexpected(std::move(more).error())), false;
        if (!*more) {
            // Optional fields need an element here as well, which may be null. Closing first
            // places the error on the bracket: two elements for three fields give length 2.
            r.close_array();
            status = std::unexpected(r.error(invalid_length(I, with_elements(D::expecting, N))));
            return false;
        }
        auto& member = out.*(std::get<I>(D::fields).member);
        auto value = read_json<std::remove_cvref_t<decltype(member)>>(r);
        if (!value) return (status = std::unexpected(std::move(value).error())), false;
        member = std::move(*value);
        return true;
    });
    NORVE_TRY(std::move(status));
    // Refuses a surplus element without reading it; on success it also gives back the nesting
    // level taken by open.
    NORVE_TRY(r.close_array_exact());
    return out;
}

// A record written as an object: fields by name in any order, unknown keys skipped, a key twice
// refused, and every field that is not optional present.
template <class T>
std::expected<T, JsonError> read_record_members(JsonReader& r) {
    using D = Serial<T>;
    constexpr std::size_t N = kFieldCount<T>;
    T out{};
    JsonResult status;
    NORVE_TRY(r.open());
    std::uint64_t seen = 0;
    bool first = true;
    while (true) {
        // The key is a view that the next string read may overwrite, so it is matched and checked
        // for a duplicate before the value is read.
        const std::optional<std::string_view> key = NORVE_TRY(r.next_key(first));
        if (!key) break;
        // N is no field's index and so marks an unknown key.
        std::size_t index = N;
        each_index<N>([&](auto I) {
            if (std::get<I>(D::fields).name != *key) return true;
            index = I;
            return false;
        });
        if (index == N) {
            // The value is still parsed, so malformed text under an unknown key is refused.
            // Unknown keys are not recorded in seen, so one may occur twice.
            NORVE_TRY(r.colon());
            NORVE_TRY(r.skip_value());
            continue;
        }
        // Tested before the colon is consumed, which places the error on the closing quote of the
        // second key.
        if (seen & (std::uint64_t{1} << index))
            return std::unexpected(r.error(duplicate_field(*key)));
        NORVE_TRY(r.colon());
        // Turns the run-time index into a compile-time one, since the type to read depends on the
        // field.
        at_index<N>(index, [&](auto I) {
            auto& member = out.*(std::get<I>(D::fields).member);
            auto value = read_json<std::remove_cvref_t<decltype(member)>>(r);
            if (!value) status = std::unexpected(std::move(value).error());
            else member = std::move(*value);
        });
        NORVE_TRY(std::move(status));
        seen |= std::uint64_t{1} << index;
    }
    // Closing before the check places a missing-field error on the closing brace.
    r.close_object();
    if (const auto missing = first_missing_field<T>(seen)) return std::unexpected(r.error(missing_field(*missing)));
    return out;
}

// The first byte picks the form. The limit of 64 fields comes from seen, a 64-bit set with one bit
// for each field.
template <class T>
std::expected<T, JsonError> read_record(JsonReader& r) {
    static_assert(kFieldCount<T> <= 64, "a record has at most 64 fields");
    const int c = r.peek();
    if (c == '[') return read_record_elements<T>(r);
    if (c != '{') return std::unexpected(r.invalid_type(Serial<T>::expecting));
    return read_record_members<T>(r);
}

// From a document: members in ascending key order; a struct variant's content only as an object.
template <class T>
std::expected<T, JsonError> read_record(const JsonValue& v, bool object_only) {
    using D = Serial<T>;
    constexpr std::size_t N = kFieldCount<T>;
    T out{};
    JsonResult status;
    // With object_only set, an array goes on to the object check below and is refused there as not
    // being a struct variant.
    if (v.is_array() && !object_only) {
        const auto& a = v.as_array();
        each_index<N>([&](auto I) {
            if (I >= a.size()) {
                status = std::unexpected(JsonError{invalid_length(a.size(), with_elements(D::expecting, N))});
                return false;
            }
            auto& member = out.*(std::get<I>(D::fields).member);
            auto value = read_json<std::remove_cvref_t<decltype(member)>>(a[I]);
            if (!value) return (status = std::unexpected(std::move(value).error())), false;
            member = std::move(*value);
            return true;
        });
        NORVE_TRY(std::move(status));
        // Checked last, so a bad element among the first N is reported before a wrong length. Four
        // elements for three fields give length 4.
        if (a.size() > N) return std::unexpected(JsonError{invalid_length(a.size(), kFewerElements)});
        return out;
    }
    if (!v.is_object())
        return std::unexpected(JsonError{invalid_type(v.describe(), object_only ? "struct variant" : D::expecting)});
    std::uint64_t seen = 0;
    // A member that matches no field changes nothing. status is tested after each member, so the
    // first failure ends the loop.
    for (const auto& m : v.as_object()) {
        each_index<N>([&](auto I) {
            if (std::get<I>(D::fields).name != m.key) return true;
            auto& member = out.*(std::get<I>(D::fields).member);
            auto value = read_json<std::remove_cvref_t<decltype(member)>>(m.value);
            if (!value) status = std::unexpected(std::move(value).error());
            else member = std::move(*value);
            seen |= std::uint64_t{1} << I;
            return false;
        });
        NORVE_TRY(std::move(status));
    }
    if (const auto missing = first_missing_field<T>(seen)) return std::unexpected(JsonError{missing_field(*missing)});
    return out;
}

// The position found is used as the enumerator's value or as the variant's alternative index, so
// the variants table must keep the same order as the type.
template <class T>
std::optional<std::size_t> variant_index(std::string_view name) {
    const auto& names = Serial<T>::variants;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return std::nullopt;
}

template <class T>
std::string unknown_variant_of(std::string_view name) {
    const auto& names = Serial<T>::variants;
    return unknown_variant(name, std::span<const std::string_view>(names.data(), names.size()));
}

template <class Alt>
constexpr std::string_view content_kind() {
    if constexpr (HasForm<Alt, StructVariantForm>) return "struct variant";
    else return "newtype variant";
}

// The content of variant `index` of T, from the text (after the colon of its one-key object).
template <class T>
std::expected<T, JsonError> read_variant_content(JsonReader& r, std::size_t index) {
    // Starts empty and is filled inside the lambda with the error or the finished variant. The
    // index must be in range, as the return dereferences result. Building by alternative index
    // also works when two alternatives have the same type.
    std::optional<std::expected<T, JsonError>> result;
    at_index<std::variant_size_v<T>>(index, [&](auto I) {
        using Alt = Alternative<T, I>;
        // Plain read_json is used, so from text a struct variant's content follows the rules of
        // its own type; from a document it must be an object.
        std::expected<Alt, JsonError> content = read_json<Alt>(r);
        if (!content) result.emplace(std::unexpected(std::move(content).error()));
        else result.emplace(T(std::in_place_index<I>, std::move(*content)));
    });
    return std::move(*result);
}

// An enum from the text: a string naming a unit variant, or an object with one key naming the
// variant and holding its content.
template <class T>
std::expected<T, JsonError> read_enum(JsonReader& r) {
    // There are two shapes, `"A"` and `{"A": ...}`. A unit enum accepts both, the second with null
    // as its content; an enum with content accepts just the second.
    const int c = r.peek();
    if (c == '"') {
        const std::string_view name = NORVE_TRY(r.string("variant identifier"));
        const auto index = variant_index<T>(name);
        if (!index) return std::unexpected(r.error(unknown_variant_of<T>(name)));
        if constexpr (SerialUnitEnum<T>) {
            return static_cast<T>(*index);
        } else {
            // A bare name cannot supply content, so even a known name is refused, and the kind of
            // its alternative goes into the error.
            std::string_view kind;
            at_index<std::variant_size_v<T>>(*index, [&](auto I) { kind = content_kind<Alternative<T, I>>(); });
            return std::unexpected(r.error(invalid_type(found::unit_variant, kind)));
        }
    }
    if (c == -1) return std::unexpected(r.peek_error("EOF while parsing a value"));
    if (c != '{') return std::unexpected(r.peek_error("expected value"));
    NORVE_TRY(r.open());
    const int k = r.peek();
    // An empty object names no variant. The key is read with string and not next_key, so the cases
    // next_key would sort out are handled here.
    if (k == '}') return std::unexpected(r.peek_error("expected value"));
    if (k == -1) return std::unexpected(r.peek_error("EOF while parsing a value"));
    if (k != '"') return std::unexpected(r.peek_error("key must be a string"));
    const std::string_view name = NORVE_TRY(r.string("variant identifier"));
    // Resolved to an index at once, because reading the content may overwrite the view in name.
    const auto index = variant_index<T>(name);
    if (!index) return std::unexpected(r.error(unknown_variant_of<T>(name)));
    NORVE_TRY(r.colon());
    std::optional<T> out;
    if constexpr (SerialUnitEnum<T>) {
        NORVE_TRY(r.unit());
        out = static_cast<T>(*index);
    } else {
        out = NORVE_TRY(read_variant_content<T>(r, *index));
    }
    // One key is all that is allowed: in `{"A":1,"B":2}` the comma is refused like other bytes
    // that are not the closing brace.
    const int end = r.peek();
    if (end == -1) return std::unexpected(r.peek_error("EOF while parsing an object"));
    if (end != '}') return std::unexpected(r.peek_error("expected value"));
    r.close_object();
    return std::move(*out);
}

template <class T>
std::expected<T, JsonError> read_enum(const JsonValue& v) {
    // Both point into v, so nothing is copied. content stays null for a bare name, which is how
    // the two shapes are told apart below.
    const std::string* name = nullptr;
    const JsonValue* content = nullptr;
    if (v.is_string()) {
        name = &v.as_string();
    } else if (v.is_object()) {
        const auto& members = v.as_object();
        if (members.size() != 1)
            return std::unexpected(JsonError{invalid_value(found::map, "map with a single key")});
        name = &members[0].key;
        content = &members[0].value;
    } else {
        return std::unexpected(JsonError{invalid_type(v.describe(), "string or map")});
    }
    const auto index = variant_index<T>(*name);
    if (!index) return std::unexpected(JsonError{unknown_variant_of<T>(*name)});
    if constexpr (SerialUnitEnum<T>) {
        // A bare name and a name with null content mean the same unit variant.
        if (content && !content->is_null())
            return std::unexpected(JsonError{invalid_type(content->describe(), "unit")});
        return static_cast<T>(*index);
    } else {
        std::optional<std::expected<T, JsonError>> result;
        at_index<std::variant_size_v<T>>(*index, [&](auto I) {
            using Alt = Alternative<T, I>;
            if (!content) {
                result.emplace(std::unexpected(JsonError{invalid_type(found::unit_variant, content_kind<Alt>())}));
                return;
            }
            // The lambda is called on the spot, so the choice is made at compile time and value is
            // initialised once. A struct variant goes straight to read_record with object_only
            // set, because read_json passes false for a record and would let an array through.
            std::expected<Alt, JsonError> value = [&] {
                if constexpr (HasForm<Alt, StructVariantForm>) return read_record<Alt>(*content, true);
                else return read_json<Alt>(*content);
            }();
            if (!value) result.emplace(std::unexpected(std::move(value).error()));
            else result.emplace(T(std::in_place_index<I>, std::move(*value)));
        });
        return std::move(*result);
    }
}

// A fixed-size tuple or array from the text: exactly its elements, more refused.
template <class T, std::size_t N, class ReadAt>
JsonResult read_fixed(JsonReader& r, std::string_view expected, ReadAt&& read_at) {
    // read_at(i) must consume exactly one value, since next_element then looks for a comma or the
    // bracket. `[1]` for a pair fails with length 1.
    if (r.peek() != '[') return std::unexpected(r.invalid_type(expected));
    NORVE_TRY(r.open());
    bool first = true;
    for (std::size_t i = 0; i < N; ++i) {
        if (!NORVE_TRY(r.next_element(first))) {
            r.close_array();
            return std::unexpected(r.error(invalid_length(i, expected)));
        }
        NORVE_TRY(read_at(i));
    }
    // A surplus element gives "trailing characters" here, whereas the document form below reports
    // the length.
    return r.close_array_exact();
}

template <std::size_t N, class ReadAt>
JsonResult read_fixed(const JsonValue& v, std::string_view expected, ReadAt&& read_at) {
    if (!v.is_array()) return std::unexpected(JsonError{invalid_type(v.describe(), expected)});
    const auto& a = v.as_array();
    for (std::size_t i = 0; i < N; ++i) {
        if (i >= a.size()) return std::unexpected(JsonError{invalid_length(a.size(), expected)});
        NORVE_TRY(read_at(i, a[i]));
    }
    if (a.size() > N) return std::unexpected(JsonError{invalid_length(a.size(), kFewerElements)});
    return {};
}

}  // namespace serial_detail

// Chooses the reader by type at compile time. bool must be tested before the unsigned integers, as
// std::unsigned_integral counts it among them. Composite types call this function again for their
// parts, so nested types are read by the same rules.
template <class T>
std::expected<T, JsonError> read_json(JsonReader& r) {
    using namespace serial_detail;
    if constexpr (std::same_as<T, double>) {
        return r.f64();
    } else if constexpr (std::same_as<T, bool>) {
        return r.boolean();
    } else if constexpr (std::unsigned_integral<T>) {
        // For types narrower than int, ~T{0} is computed as int and gives -1; the cast back yields
        // the largest T, 255 for one byte. Larger numbers are refused by the reader, so the cast
        // below loses nothing.
        const std::uint64_t v = NORVE_TRY(r.unsigned_integer(static_cast<T>(~T{0}), unsigned_name<T>()));
        return static_cast<T>(v);
    } else if constexpr (std::same_as<T, std::int64_t>) {
        return r.signed_integer("i64");
    } else if constexpr (std::same_as<T, std::string>) {
        // Copied at once, as the view may not outlive the next string read.
        return std::string(NORVE_TRY(r.string("a string")));
    } else if constexpr (std::same_as<T, Vec3>) {
        const auto c = NORVE_TRY(read_coordinates<3>(r));
        return Vec3{c[0], c[1], c[2]};
    } else if constexpr (std::same_as<T, Vec2>) {
        const auto c = NORVE_TRY(read_coordinates<2>(r));
        return Vec2{c[0], c[1]};
    } else if constexpr (IsVector<T>::value) {
        if (r.peek() != '[') return std::unexpected(r.invalid_type("a sequence"));
        NORVE_TRY(r.open());
        // The text does not give the count in advance, so the vector grows as elements arrive; the
        // document form below can reserve.
        T out;
        bool first = true;
        while (NORVE_TRY(r.next_element(first))) out.push_back(NORVE_TRY(read_json<typename T::value_type>(r)));
        r.close_array();
        return out;
    } else if constexpr (IsOptional<T>::value) {
        // When no null stands here, the cursor is still on the value for the next line to read.
        // For a nested optional, null empties the outer one.
        if (NORVE_TRY(r.null())) return T{};
        return T(NORVE_TRY(read_json<typename T::value_type>(r)));
    } else if constexpr (IsStdArray<T>::value) {
        T out{};
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument. A failure inside the lambda returns from the lambda, and read_fixed
        // passes it on.
        NORVE_TRY((read_fixed<T, std::tuple_size_v<T>>(r, array_of_length(out.size()), [&](std::size_t i) -> JsonResult {
            out[i] = NORVE_TRY(read_json<typename T::value_type>(r));
            return {};
        })));
        return out;
    } else if constexpr (IsPair<T>::value) {
        T out{};
        NORVE_TRY((read_fixed<T, 2>(r, tuple_of_size(2), [&](std::size_t i) -> JsonResult {
            if (i == 0) out.first = NORVE_TRY(read_json<typename T::first_type>(r));
            else out.second = NORVE_TRY(read_json<typename T::second_type>(r));
            return {};
        })));
        return out;
    } else if constexpr (SerialRecord<T>) {
        return read_record<T>(r);
    } else if constexpr (SerialValidated<T>) {
        // The representation is read in full before from_repr judges it, so a refusal is placed
        // after the value and not at its start.
        const auto repr = NORVE_TRY(read_json<typename Serial<T>::Repr>(r));
        auto value = Serial<T>::from_repr(repr);
        if (!value) return std::unexpected(r.error(refusal_text(value.error())));
        return std::move(*value);
    } else if constexpr (SerialUnitEnum<T> || SerialVariant<T>) {
        return read_enum<T>(r);
    } else if constexpr (SerialCustom<T>) {
        return Serial<T>::read_json(r);
    } else {
        static_assert(sizeof(T) == 0, "no serial form for this type");
    }
}

// Follows the text form branch by branch for a parsed document. Errors made here carry no place,
// and nothing is consumed, so v can be read again.
template <class T>
std::expected<T, JsonError> read_json(const JsonValue& v) {
    using namespace serial_detail;
    if constexpr (std::same_as<T, double>) {
        if (v.kind() != JsonValue::Kind::Number) return std::unexpected(JsonError{invalid_type(v.describe(), "f64")});
        // Integers are accepted too and converted; above 2^53 the result may be rounded.
        return v.as_number().as_double();
    } else if constexpr (std::same_as<T, bool>) {
        if (v.kind() != JsonValue::Kind::Bool) return std::unexpected(JsonError{invalid_type(v.describe(), "a boolean")});
        return v.as_bool();
    } else if constexpr (std::unsigned_integral<T>) {
        constexpr std::string_view name = unsigned_name<T>();
        if (v.kind() != JsonValue::Kind::Number) return std::unexpected(JsonError{invalid_type(v.describe(), name)});
        const JsonNumber& n = v.as_number();
        // A fraction or exponent makes the wrong type, while a negative or too large integer is
        // the right type with a bad value: for one byte, `1.5` is an invalid type and `300` an
        // invalid value.
        if (n.kind == JsonNumber::Kind::Float) return std::unexpected(JsonError{invalid_type(v.describe(), name)});
        if (n.kind == JsonNumber::Kind::Signed || n.u > static_cast<T>(~T{0}))
            return std::unexpected(JsonError{invalid_value(v.describe(), name)});
        return static_cast<T>(n.u);
    } else if constexpr (std::same_as<T, std::int64_t>) {
        if (v.kind() != JsonValue::Kind::Number) return std::unexpected(JsonError{invalid_type(v.describe(), "i64")});
        const JsonNumber& n = v.as_number();
        if (n.kind == JsonNumber::Kind::Float) return std::unexpected(JsonError{invalid_type(v.describe(), "i64")});
        if (n.kind == JsonNumber::Kind::Signed) return n.i;
        // 9223372036854775807 passes and 9223372036854775808 is refused.
        if (n.u > static_cast<std::uint64_t>(INT64_MAX)) return std::unexpected(JsonError{invalid_value(v.describe(), "i64")});
        return static_cast<std::int64_t>(n.u);
    } else if constexpr (std::same_as<T, std::string>) {
        if (!v.is_string()) return std::unexpected(JsonError{invalid_type(v.describe(), "a string")});
        return v.as_string();
    } else if constexpr (std::same_as<T, Vec3>) {
        const auto c = NORVE_TRY(read_coordinates<3>(v));
        return Vec3{c[0], c[1], c[2]};
    } else if constexpr (std::same_as<T, Vec2>) {
        const auto c = NORVE_TRY(read_coordinates<2>(v));
        return Vec2{c[0], c[1]};
    } else if constexpr (IsVector<T>::value) {
        if (!v.is_array()) return std::unexpected(JsonError{invalid_type(v.describe(), "a sequence")});
        T out;
        out.reserve(v.as_array().size());
        for (const auto& e : v.as_array()) out.push_back(NORVE_TRY(read_json<typename T::value_type>(e)));
        return out;
    } else if constexpr (IsOptional<T>::value) {
        if (v.is_null()) return T{};
        return T(NORVE_TRY(read_json<typename T::value_type>(v)));
    } else if constexpr (IsStdArray<T>::value) {
        T out{};
        NORVE_TRY(read_fixed<std::tuple_size_v<T>>(v, array_of_length(out.size()),
                                                   [&](std::size_t i, const JsonValue& e) -> JsonResult {
            out[i] = NORVE_TRY(read_json<typename T::value_type>(e));
            return {};
        }));
        return out;
    } else if constexpr (IsPair<T>::value) {
        T out{};
        NORVE_TRY(read_fixed<2>(v, tuple_of_size(2), [&](std::size_t i, const JsonValue& e) -> JsonResult {
            if (i == 0) out.first = NORVE_TRY(read_json<typename T::first_type>(e));
            else out.second = NORVE_TRY(read_json<typename T::second_type>(e));
            return {};
        }));
        return out;
    } else if constexpr (SerialRecord<T>) {
        // A record that is not a struct variant's content may be given as an array too, hence
        // false.
        return read_record<T>(v, false);
    } else if constexpr (SerialValidated<T>) {
        const auto repr = NORVE_TRY(read_json<typename Serial<T>::Repr>(v));
        auto value = Serial<T>::from_repr(repr);
        if (!value) return std::unexpected(JsonError{refusal_text(value.error())});
        return std::move(*value);
    } else if constexpr (SerialUnitEnum<T> || SerialVariant<T>) {
        return read_enum<T>(v);
    } else if constexpr (SerialCustom<T>) {
        return Serial<T>::read_json(v);
    } else {
        static_assert(sizeof(T) == 0, "no serial form for this type");
    }
}

}  // namespace norve::platform
