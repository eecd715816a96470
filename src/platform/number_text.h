// platform/number_text.h
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norve::platform {

// The shortest decimal that reads back to the same double: digits d1 d2 ... dn (no leading or
// trailing zeros, "0" for zero) and the exponent of d1, so the value is d1.d2...dn × 10^exponent.
struct ShortestDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Only for finite doubles.
ShortestDigits shortest_digits(double v);

// The text layouts of doubles. Every double that reaches a system text goes through one of these.

// Positional, never an exponent, no ".0" on whole numbers: 1, 0.5, -2, 0.0000001, -0, inf, NaN.
std::string plain(double v);

// At least one digit after the point; exponent form (1e-7, 1.5e16) when the magnitude is
// non-zero and below 1e-4 or at least 1e16.
std::string debug(double v);

// Always mantissa and exponent: 1e-7, 2.5e2, 0e0, -1e0.
std::string exponent(double v);

// JSON number text of a finite double: positional for decimal exponents -5..15 with ".0" on whole
// numbers, else 1e-6, 1.5e+16 (the sign of the exponent always written).
std::string json(double v);

// The same text appended to `out` without any allocation of its own (the JSON writer's hot path).
void append_json(std::string& out, double v);

// Exchange-file real: positional, never an exponent, a "." appended when the digits hold none,
// negative zero written as zero: 0., 1., -2.5, 0.0000001, 1000000000000000000000. Non-finite
// values read "NaN", "inf", "-inf" (writers that must not emit them test first).
std::string real(double v);

// The same text appended to `out`.
void append_real(std::string& out, double v);

// The longest `real` text: a minus, "0.", 307 zeros and 17 digits of the smallest normal
// magnitudes, or 323 zeros and one digit of the subnormals.
inline constexpr std::size_t kRealMaxLength = 328;

// The same text written at `out`, which has room for kRealMaxLength characters; returns the end
// (the mesh writers' hot path, formatting whole lines in a stack buffer).
char* write_real(char* out, double v);

// A decimal number text (an optional sign, digits with an optional fraction and exponent, as
// JSON and STEP write them) read correctly rounded. A value below the smallest subnormal reads as
// zero of its sign; none when the value overflows or the text is not of that form.
std::optional<double> read_decimal(std::string_view text);

}  // namespace norve::platform
