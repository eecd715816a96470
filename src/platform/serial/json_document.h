// platform/serial/json_document.h
#pragma once
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/serial/json_error.h"
#include "platform/serial/json_reader.h"

namespace norve::platform {

// A parsed JSON document: a tree of objects, arrays, strings, numbers, booleans and nulls.
// An object holds each key once (the last occurrence in the text wins) and keeps its members in
// ascending byte order of their keys, which is the order its readers meet them in.
class JsonValue {
public:
    struct Member;
    using Array = std::vector<JsonValue>;
    using Object = std::vector<Member>;
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

    // Defined below, where `Member` is complete (clang instantiates the variant eagerly).
    JsonValue();
    explicit JsonValue(bool b);
    explicit JsonValue(JsonNumber n);
    explicit JsonValue(std::string s);
    explicit JsonValue(Array a);
    // Sorts the members by key and keeps the last of each run of equal keys.
    static JsonValue object(Object members);

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // Accessors of the matching kind only.
    bool as_bool() const { return std::get<bool>(v_); }
    const JsonNumber& as_number() const { return std::get<JsonNumber>(v_); }
    const std::string& as_string() const { return std::get<std::string>(v_); }
    const Array& as_array() const { return std::get<Array>(v_); }
    const Object& as_object() const { return std::get<Object>(v_); }

    // The member under `key` of an object, or null when there is none (or this is no object).
    const JsonValue* find(std::string_view key) const;

    // What the readers' messages call this value: "map", "sequence", "string \"x\"", ...
    std::string describe() const;

private:
    std::variant<std::monostate, bool, JsonNumber, std::string, Array, Object> v_;
};

struct JsonValue::Member {
    std::string key;
    JsonValue value;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(bool b) : v_(b) {}
inline JsonValue::JsonValue(JsonNumber n) : v_(n) {}
inline JsonValue::JsonValue(std::string s) : v_(std::move(s)) {}
inline JsonValue::JsonValue(Array a) : v_(std::move(a)) {}

// Parses the whole text into a document; only white space may follow the value.
std::expected<JsonValue, JsonError> parse_json(std::string_view text);
// Parses one value at the reader's position (for formats that embed a document).
std::expected<JsonValue, JsonError> parse_json_value(JsonReader& reader);

}  // namespace norve::platform
