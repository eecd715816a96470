/*
 * Composes the wording of JSON read errors. The functions in found describe what was met in the
 * input, the message builders join such a description with what was expected, and
 * JsonError::message adds the line and column when the error has a position. They only return
 * text; raising the error is left to the caller.
 */
#include "platform/serial/json_error.h"

#include "platform/number_text.h"
#include "platform/serial/json_writer.h"

namespace norve::platform {

std::string JsonError::message() const {
    if (!has_position()) return text;
    return text + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace found {

std::string boolean(bool b) { return b ? "boolean `true`" : "boolean `false`"; }
std::string unsigned_integer(std::uint64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string signed_integer(std::int64_t v) { return "integer `" + std::to_string(v) + "`"; }
// debug() keeps a digit after the point, so 1 reads as floating point `1.0` and stays distinct
// from integer `1`.
std::string floating(double v) { return "floating point `" + debug(v) + "`"; }
std::string string(std::string_view s) {
    std::string out = "string \"";
    append_json_escaped(out, s);
    out += '"';
    return out;
}

}  // namespace found

namespace {

// The prefix brings its own colon and space: "invalid type: ", "map" and "a string" give "invalid
// type: map, expected a string".
std::string found_expected(std::string_view what, std::string_view found, std::string_view expected) {
    std::string out(what);
    out += found;
    out += ", expected ";
    out += expected;
    return out;
}

}  // namespace

std::string invalid_type(std::string_view found, std::string_view expected) {
    return found_expected("invalid type: ", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return found_expected("invalid value: ", found, expected);
}

std::string invalid_length(std::size_t count, std::string_view expected) {
    std::string out = "invalid length " + std::to_string(count) + ", expected ";
    out += expected;
    return out;
}

std::string missing_field(std::string_view name) {
    std::string out = "missing field `";
    out += name;
    out += '`';
    return out;
}

std::string duplicate_field(std::string_view name) {
    std::string out = "duplicate field `";
    out += name;
    out += '`';
    return out;
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> variants) {
    std::string out = "unknown variant `";
    out += name;
    out += "`, expected ";
    if (variants.empty()) {
        // Starts the text again, because the prefix already built ends in "expected" and there is
        // nothing to list.
        out = "unknown variant `";
        out += name;
        out += "`, there are no variants";
        return out;
    }
    // Appends to out directly, so the order of the calls below is the order of the text. Two
    // variants read `A` or `B`, three read one of `A`, `B`, `C`.
    const auto quoted = [&](std::string_view v) {
        out += '`';
        out += v;
        out += '`';
    };
    if (variants.size() == 1) {
        quoted(variants[0]);
    } else if (variants.size() == 2) {
        quoted(variants[0]);
        out += " or ";
        quoted(variants[1]);
    } else {
        out += "one of ";
        for (std::size_t i = 0; i < variants.size(); ++i) {
            if (i > 0) out += ", ";
            quoted(variants[i]);
        }
    }
    return out;
}

std::string with_elements(std::string_view expecting, std::size_t count) {
    std::string out(expecting);
    // Only a count of 1 takes the singular; 0 reads "with 0 elements".
    out += " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
    return out;
}

}  // namespace norve::platform
