// io/step/value.cpp
#include "io/step/value.h"

#include <cmath>
#include <cstdio>

#include "platform/number_text.h"
#include "platform/utf8.h"

namespace norve::io::step {

// Formats the numbers, lists, references and strings that entity texts are joined from. The
// functions for reals test each value before formatting it and fail with the caller's id, so no
// NaN or infinity reaches the text; references and strings have no failure path. Empty input gives
// "()" from reals but an empty string from refs.
std::expected<std::string, StepError> real(double value, topo::AnyId id) {
    if (!std::isfinite(value)) return std::unexpected(StepError::NonFinite{id});
    return platform::real(value);
}

std::expected<std::string, StepError> reals(std::span<const double> values, topo::AnyId id) {
    std::string out = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) return std::unexpected(StepError::NonFinite{id});
        if (i > 0) out += ',';
        platform::append_real(out, values[i]);
    }
    out += ')';
    return out;
}

std::string ref(std::size_t number) { return "#" + std::to_string(number); }

std::string refs(std::span<const std::size_t> numbers) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) out += ',';
        out += '#';
        out += std::to_string(numbers[i]);
    }
    return out;
}

std::string string(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const platform::Utf8Char c = platform::decode_utf8(text, pos);
        // Doubling keeps an apostrophe from ending the STEP string and a backslash from opening a
        // control sequence: it's becomes it''s.
        if (c.code == '\'' || c.code == '\\') {
            out += static_cast<char>(c.code);
            out += static_cast<char>(c.code);
        } else if (c.code < 32 || c.code > 126) {
            char buf[24];
            // Sixteen characters and a terminator fit the buffer; é, code E9, becomes
            // \X4\000000E9\X0\.
            std::snprintf(buf, sizeof buf, "\\X4\\%08X\\X0\\", static_cast<unsigned>(c.code));
            out += buf;
        } else {
            out += static_cast<char>(c.code);
        }
        pos += c.length;
    }
    return out;
}

}  // namespace norve::io::step
