// platform/serial/json_reader.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial/json_error.h"

namespace norve::platform {

// A JSON number as its text classifies it: an integer without fraction or exponent that fits
// 64 bits (unsigned, or negative signed), else a float, correctly rounded from its text.
// "-0" is a float (-0.0), so the sign of zero survives.
struct JsonNumber {
    enum class Kind : std::uint8_t { Unsigned, Signed, Float };
    Kind kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;

    double as_double() const {
        switch (kind) {
            case Kind::Unsigned: return static_cast<double>(u);
            case Kind::Signed: return static_cast<double>(i);
            case Kind::Float: return f;
        }
        return f;
    }
    std::string describe() const;
};

// A pull parser over JSON text. It hands out one token at a time and keeps no tree; keys and
// strings without escapes are views into the text, so reading allocates nothing per value.
// Every failure carries the line and column where it arose. Nesting is bounded (128 levels of
// arrays and objects, skipped values included): "recursion limit exceeded".
class JsonReader {
public:
    static constexpr int kDepthLimit = 128;

    explicit JsonReader(std::string_view text) : text_(text) {}

    // The next byte after white space, or -1 at the end of the text. Consumes only white space.
    int peek() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
            ++pos_;
        }
        return -1;
    }

    // An error placed after the last byte consumed.
    JsonError error(std::string text) const;
    // An error placed at the next byte (the one just peeked).
    JsonError peek_error(std::string text) const;

    // Consumes the '[' or '{' just peeked, taking one level of nesting.
    JsonResult open();
    // Whether another array element follows (consuming the comma before it); `first` is the
    // caller's state, true before the first call.
    std::expected<bool, JsonError> next_element(bool& first);
    // Closes an array after `next_element` said no more elements.
    void close_array() { ++pos_; --depth_; }
    // Closes an array of a fixed number of elements, all of them read: a further element fails
    // with "trailing characters", a comma before the bracket with "trailing comma".
    JsonResult close_array_exact();
    // The next key of an object, or nothing at its closing brace. The view stays valid until the
    // next string is read. The colon is left for `colon`.
    std::expected<std::optional<std::string_view>, JsonError> next_key(bool& first);
    JsonResult colon();
    // Closes an object after `next_key` said no more keys.
    void close_object() { ++pos_; --depth_; }

    // Values. `expecting` is the expectation text used when a value of another kind stands here.
    std::expected<JsonNumber, JsonError> number(std::string_view expecting);
    std::expected<double, JsonError> f64();
    // A JSON integer from 0 to `max`: "invalid type" for a fraction or an exponent, "invalid
    // value" for a negative number or one above `max`.
    std::expected<std::uint64_t, JsonError> unsigned_integer(std::uint64_t max, std::string_view expecting);
    std::expected<std::int64_t, JsonError> signed_integer(std::string_view expecting);
    std::expected<bool, JsonError> boolean();
    // A string; the view stays valid until the next string is read.
    std::expected<std::string_view, JsonError> string(std::string_view expecting);
    // Consumes a null when one stands here.
    std::expected<bool, JsonError> null();
    // The null of a unit variant given as an object: anything else is an invalid type.
    JsonResult unit();
    // Skips one well-formed value of any kind.
    JsonResult skip_value();
    // "invalid type: <the value found>, expected <expecting>": reads the value to describe it.
    // At the end of the text "EOF while parsing a value"; before no value "expected value".
    JsonError invalid_type(std::string_view expecting);
    // Nothing but white space may follow the value read: else "trailing characters".
    JsonResult finish();

    std::size_t offset() const { return pos_; }

private:
    JsonError at(std::size_t offset, std::string text) const;
    std::expected<std::string_view, JsonError> parse_string();
    JsonResult parse_literal(std::string_view rest);
    std::expected<std::uint32_t, JsonError> parse_hex4();

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::string scratch_;  // decoded strings that held escapes
};

}  // namespace norve::platform
