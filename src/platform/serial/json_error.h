// platform/serial/json_error.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace norve::platform {

// Why JSON was refused: the description, and for JSON text the place where reading stopped
// (line and column count from 1; a document's readers have no place and leave both 0).
struct JsonError {
    std::string text;
    std::size_t line = 0;
    std::size_t column = 0;

    bool has_position() const { return line != 0; }
    // The description, followed by " at line {} column {}" when the error has a place.
    std::string message() const;
};

using JsonResult = std::expected<void, JsonError>;

// The one table of texts that describe a value found where another was expected.
namespace found {
inline constexpr std::string_view null = "null";
inline constexpr std::string_view sequence = "sequence";
inline constexpr std::string_view map = "map";
inline constexpr std::string_view unit_variant = "unit variant";
std::string boolean(bool b);                // boolean `true`
std::string unsigned_integer(std::uint64_t v);  // integer `5`
std::string signed_integer(std::int64_t v);     // integer `-5`
std::string floating(double v);             // floating point `1.5`
std::string string(std::string_view s);     // string "s"
}  // namespace found

// The reader texts that name what was expected. Built here once so every type reads alike.
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
// "unknown variant `x`, expected `A`", "... `A` or `B`", "... one of `A`, `B`, `C`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> variants);
// A record's array expectation: "struct X with 3 elements", "struct X with 1 element".
std::string with_elements(std::string_view expecting, std::size_t count);

}  // namespace norve::platform
