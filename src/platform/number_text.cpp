/*
 * Turns doubles into decimal text in several layouts and reads decimal text back. The writers
 * reduce a value to its shortest round-trip digits, without a point, and the power of ten of the
 * first digit; the layout then only decides where zeros, the point and an exponent go. The
 * string-returning layouts plain, debug and exponent share positional and scientific, while
 * append_json and write_real do the same work in stack buffers. Reading relies on from_chars, with
 * a separate look at the text when the result is out of range.
 */
#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace norve::platform {

namespace {

// NaN and the infinities read the same in every layout.
bool special(double v, std::string& out) {
    if (std::isnan(v)) { out = "NaN"; return true; }
    if (std::isinf(v)) { out = v < 0 ? "-inf" : "inf"; return true; }
    return false;
}

// Lays the digits out without an exponent, however long that gets. point_zero affects whole
// numbers alone: 3 becomes "3.0" with it and "3" without.
std::string positional(const ShortestDigits& d, bool point_zero) {
    std::string out = d.negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent < 0) {
        out += "0.";
        // The first digit sits at place -exponent after the point, so one zero fewer goes before
        // it: digits 15 with exponent -3 give "0.0015".
        out.append(static_cast<size_t>(-d.exponent - 1), '0');
        out += d.digits;
        return out;
    }
    const int whole = d.exponent + 1;
    if (n <= whole) {
        out += d.digits;
        // Zeros fill the places up to the units: digits 15 with exponent 3 have four whole places,
        // hence "1500".
        out.append(static_cast<size_t>(whole - n), '0');
        if (point_zero) out += ".0";
    } else {
        out.append(d.digits, 0, static_cast<size_t>(whole));
        out += '.';
        out.append(d.digits, static_cast<size_t>(whole));
    }
    return out;
}

// The shortest digits of a finite non-zero double straight from to_chars ("d.ddde-07"), without
// trailing zeros, in a stack buffer: the hot paths' form of `shortest_digits`.
struct StackDigits {
    explicit StackDigits(double v) {
        char sci[40];
        const auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
        const char* p = sci;
        negative = *p == '-';
        if (negative) ++p;
        // Scientific form has an 'e' for each finite value, which ends the loop. The text
        // "-1.5e-04" leaves digits 15 and, below, exponent -4.
        while (*p != 'e') {
            if (*p != '.') digits[n++] = *p;
            ++p;
        }
        while (n > 1 && digits[n - 1] == '0') --n;
        // from_chars reads a minus but no plus, so a plus is stepped over and a minus is kept.
        std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exponent);
    }
    bool negative = false;
    char digits[24];
    int n = 0;
    int exponent = 0;
};

std::string scientific(const ShortestDigits& d, bool plus_sign) {
    std::string out = d.negative ? "-" : "";
    out += d.digits[0];
    if (d.digits.size() > 1) {
        out += '.';
        out.append(d.digits, 1);
    }
    out += 'e';
    if (d.exponent < 0) out += '-';
    else if (plus_sign) out += '+';
    // to_string drops the padding zero that to_chars writes: "e-07" comes out as "e-7".
    out += std::to_string(std::abs(d.exponent));
    return out;
}

}  // namespace

ShortestDigits shortest_digits(double v) {
    ShortestDigits d;
    // signbit also sees the sign of -0.0, which a comparison with zero would miss.
    d.negative = std::signbit(v);
    if (v == 0.0) {
        d.digits = "0";
        return d;
    }
    char buf[64];
    // The sign is already stored, so the magnitude alone is converted and the digits start at
    // index 0.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') d.digits += text[i];
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), d.exponent);
    return d;
}

namespace {

// Whether a decimal text whose conversion was out of range is too large rather than too small:
// the power of ten of its first significant digit decides.
bool too_large_text(std::string_view text) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    std::size_t int_end = i;
    while (int_end < text.size() && is_digit(text[int_end])) ++int_end;
    // The power of ten of the first non-zero digit, before the exponent is applied: 2 for "250",
    // -3 for "0.00123".
    long long lead = 0;
    bool found_digit = false;
    for (std::size_t k = i; k < int_end && !found_digit; ++k)
        if (text[k] != '0') {
            lead = static_cast<long long>(int_end - 1 - k);
            found_digit = true;
        }
    std::size_t j = int_end;
    if (j < text.size() && text[j] == '.') {
        ++j;
        // The scan goes on after the digit is found, because j has to reach the exponent letter.
        for (long long place = -1; j < text.size() && is_digit(text[j]); ++j, --place)
            if (!found_digit && text[j] != '0') {
                lead = place;
                found_digit = true;
            }
    }
    if (!found_digit) return false;
    long long exp = 0;
    if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
        ++j;
        bool neg = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) neg = text[j++] == '-';
        // Growth stops once exp reaches 10^9, so a very long exponent cannot overflow it.
        for (; j < text.size() && exp < 1'000'000'000; ++j) exp = exp * 10 + (text[j] - '0');
        if (neg) exp = -exp;
    }
    // "1e400" gives 0 + 400, too large; "0.001e-400" gives -3 - 400, too small.
    return lead + exp > 0;
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // Requiring a digit right after the sign also refuses ".5", and "+-1", which would otherwise
    // read as -1 once the plus is skipped.
    if (text.size() <= sign || text[sign] < '0' || text[sign] > '9') return std::nullopt;  // no "inf", "nan"
    // from_chars takes no "+".
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars leaves value untouched here, so the text decides: "1e400" gives no value,
    // "-1e-400" gives -0.0.
    if (res.ec == std::errc::result_out_of_range) {
        if (too_large_text(text)) return std::nullopt;
        return text[0] == '-' ? -0.0 : 0.0;
    }
    // Stopping short of the end is a failure too, so "1.5x" is refused.
    if (res.ec != std::errc{} || res.ptr != last) return std::nullopt;
    return value;
}

std::string plain(double v) {
    std::string out;
    if (special(v, out)) return out;
    return positional(shortest_digits(v), false);
}

std::string debug(double v) {
    std::string out;
    if (special(v, out)) return out;
    const double a = std::fabs(v);
    const ShortestDigits d = shortest_digits(v);
    // Zero lies below 1e-4 as well and is kept positional by the first test. 1e16 gives "1e16",
    // while 1e15 is written out in full with ".0".
    if (a != 0.0 && (a < 1e-4 || a >= 1e16)) return scientific(d, false);
    return positional(d, true);
}

std::string exponent(double v) {
    std::string out;
    if (special(v, out)) return out;
    return scientific(shortest_digits(v), false);
}

std::string json(double v) {
    std::string out;
    append_json(out, v);
    return out;
}

void append_json(std::string& out, double v) {
    if (v == 0.0) {
        out += std::signbit(v) ? "-0.0" : "0.0";
        return;
    }
    const StackDigits d(v);
    const char* digits = d.digits;
    const int n = d.n, e = d.exponent;
    // Room enough: a sign, 17 digits, a point and an exponent such as "e-308" take 24 characters,
    // and the positional forms are held to that length by the range below.
    char buf[48];
    char* o = buf;
    if (d.negative) *o++ = '-';
    // Positional from 1e-5 up to but not including 1e16, one decade lower than in debug: 0.00001
    // stays as it is, 0.000001 becomes "1e-6".
    if (e >= -5 && e <= 15) {
        if (e < 0) {
            *o++ = '0';
            *o++ = '.';
            for (int i = 0; i < -e - 1; ++i) *o++ = '0';
            for (int i = 0; i < n; ++i) *o++ = digits[i];
        } else if (n <= e + 1) {
            for (int i = 0; i < n; ++i) *o++ = digits[i];
            for (int i = n; i < e + 1; ++i) *o++ = '0';
            *o++ = '.';
            *o++ = '0';
        } else {
            for (int i = 0; i < n; ++i) {
                *o++ = digits[i];
                // Digit i stands for 10^i downwards from e, so the units digit is at index e: 12.5
                // has e = 1 and takes its point after the 2. A digit follows it, since n > e + 1
                // here.
                if (i == e) *o++ = '.';
            }
        }
    } else {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            for (int i = 1; i < n; ++i) *o++ = digits[i];
        }
        *o++ = 'e';
        *o++ = e < 0 ? '-' : '+';
        o = std::to_chars(o, buf + sizeof buf, e < 0 ? -e : e).ptr;
    }
    out.append(buf, static_cast<size_t>(o - buf));
}

std::string real(double v) {
    std::string out;
    append_real(out, v);
    return out;
}

// Writes at o without a terminator and returns the end. There is no exponent form, so 5e-324 takes
// 326 characters; the caller's buffer must have room for such lengths.
char* write_real(char* o, double v) {
    const auto put = [&o](std::string_view text) {
        std::memcpy(o, text.data(), text.size());
        o += text.size();
    };
    if (!std::isfinite(v)) {
        put(std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf"));
        return o;
    }
    // Both zeros are written alike; the sign of -0.0 is dropped.
    if (v == 0.0) {
        put("0.");
        return o;
    }
    const StackDigits d(v);
    const auto n = static_cast<std::size_t>(d.n);
    const int e = d.exponent;
    if (d.negative) *o++ = '-';
    if (e < 0) {
        put("0.");
        o = std::fill_n(o, -e - 1, '0');
        put({d.digits, n});
    } else if (d.n <= e + 1) {
        put({d.digits, n});
        // Whole numbers keep a bare point: 1500 becomes "1500.".
        o = std::fill_n(o, e + 1 - d.n, '0');
        *o++ = '.';
    } else {
        const auto whole = static_cast<std::size_t>(e + 1);
        put({d.digits, whole});
        *o++ = '.';
        put({d.digits + whole, n - whole});
    }
    return o;
}

void append_real(std::string& out, double v) {
    char buf[kRealMaxLength];
    out.append(buf, static_cast<std::size_t>(write_real(buf, v) - buf));
}

}  // namespace norve::platform
