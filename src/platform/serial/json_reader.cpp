/*
 * Reads JSON text token by token through one cursor, pos_, that only moves forward. Callers peek
 * at the next byte and then call a reader for a number, string, literal or container; next_element
 * and next_key step through arrays and objects with a `first` flag that the caller holds. depth_
 * counts the nesting, raised by open and lowered by the matching close. Failures are returned as
 * values whose place is worked out from the cursor, so an error must be made before further bytes
 * are consumed. Strings with escapes share one buffer, which the next such string overwrites.
 */
#include "platform/serial/json_reader.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "platform/number_text.h"
#include "platform/utf8.h"

namespace norve::platform {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string JsonNumber::describe() const {
    switch (kind) {
        case Kind::Unsigned: return found::unsigned_integer(u);
        case Kind::Signed: return found::signed_integer(i);
        case Kind::Float: return found::floating(f);
    }
    return found::floating(f);
}

JsonError JsonReader::at(std::size_t offset, std::string text) const {
    // Only failures pay for counting lines.
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    return {std::move(text), line, offset - line_start};
}

JsonError JsonReader::error(std::string text) const { return at(pos_, std::move(text)); }

// Adds one so that the column is that of the byte not yet consumed; at the end of the text there
// is none to name. In `[1 2]`, with the cursor on the `2` at offset 3, this gives column 4 where
// error gives 3.
JsonError JsonReader::peek_error(std::string text) const {
    return at(pos_ < text_.size() ? pos_ + 1 : pos_, std::move(text));
}

// The limit is tested before the level is taken, so the 129th nested bracket fails with depth_ and
// pos_ unchanged. The bracket itself is not checked: the caller must have peeked it, which also
// puts pos_ on it.
JsonResult JsonReader::open() {
    if (depth_ >= kDepthLimit) return std::unexpected(peek_error("recursion limit exceeded"));
    ++depth_;
    ++pos_;
    return {};
}

// Leaves the closing bracket for close_array and the element for a value reader. True does not
// promise a well-formed element: after `[1,` the text may end, and for `[,1]` the cursor stands on
// the comma; the value reader refuses both.
std::expected<bool, JsonError> JsonReader::next_element(bool& first) {
    const int c = peek();
    if (c == ']') {
        first = false;
        return false;
    }
    if (c == -1) return std::unexpected(peek_error("EOF while parsing a list"));
    if (first) {
        first = false;
        return true;
    }
    if (c != ',') return std::unexpected(peek_error("expected `,` or `]`"));
    ++pos_;
    if (peek() == ']') return std::unexpected(peek_error("trailing comma"));
    return true;
}

// Joins next_element and close_array for callers that want no further element. In `[1,2,3]` read
// as two elements, the comma is consumed first, so the error is placed at the `3`.
JsonResult JsonReader::close_array_exact() {
    const int c = peek();
    if (c == ']') {
        close_array();
        return {};
    }
    if (c == -1) return std::unexpected(peek_error("EOF while parsing a list"));
    if (c == ',') {
        ++pos_;
        if (peek() == ']') return std::unexpected(peek_error("trailing comma"));
    }
    return std::unexpected(peek_error("trailing characters"));
}

// An empty optional means the closing brace, which is left for close_object. The key `""` gives a
// filled optional holding an empty view, so callers must test the optional and not the length.
std::expected<std::optional<std::string_view>, JsonError> JsonReader::next_key(bool& first) {
    int c = peek();
    if (c == '}') {
        first = false;
        return std::optional<std::string_view>{};
    }
    if (c == -1) return std::unexpected(peek_error("EOF while parsing an object"));
    if (!first) {
        if (c != ',') return std::unexpected(peek_error("expected `,` or `}`"));
        ++pos_;
        c = peek();
    }
    first = false;
    if (c == '"') {
        auto key = parse_string();
        if (!key) return std::unexpected(key.error());
        return std::optional<std::string_view>{*key};
    }
    if (c == '}') return std::unexpected(peek_error("trailing comma"));
    if (c == -1) return std::unexpected(peek_error("EOF while parsing a value"));
    return std::unexpected(peek_error("key must be a string"));
}

JsonResult JsonReader::colon() {
    const int c = peek();
    if (c == ':') {
        ++pos_;
        return {};
    }
    if (c == -1) return std::unexpected(peek_error("EOF while parsing an object"));
    return std::unexpected(peek_error("expected `:`"));
}

// Checks the grammar while adding up the integer digits, then picks the kind. Integers that fit
// are built from mantissa; fractions, exponents, larger integers and `-0` are converted from their
// characters by read_decimal.
std::expected<JsonNumber, JsonError> JsonReader::number(std::string_view expecting) {
    const int c = peek();
    if (c != '-' && !(c >= '0' && c <= '9')) return std::unexpected(invalid_type(expecting));
    const std::size_t start = pos_;
    const std::size_t n = text_.size();
    const bool negative = c == '-';
    if (negative) ++pos_;
    if (pos_ == n) return std::unexpected(error("EOF while parsing a value"));
    std::uint64_t mantissa = 0;
    bool overflow = false;
    if (text_[pos_] == '0') {
        ++pos_;
        if (pos_ < n && is_digit(text_[pos_])) return std::unexpected(peek_error("invalid number"));
    } else if (is_digit(text_[pos_])) {
        while (pos_ < n && is_digit(text_[pos_])) {
            const auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
            // Tests, before multiplying, whether mantissa * 10 + d would pass 64 bits. With
            // mantissa 1844674407370955161, d = 5 gives the largest value and passes, while d = 6
            // sets the flag. The flag stays set, and the wrapped mantissa is then not used.
            if (mantissa > (UINT64_MAX - d) / 10) overflow = true;
            mantissa = mantissa * 10 + d;
            ++pos_;
        }
    } else {
        return std::unexpected(peek_error("invalid number"));
    }
    bool is_float = false;
    if (pos_ < n && text_[pos_] == '.') {
        is_float = true;
        ++pos_;
        if (pos_ == n) return std::unexpected(error("EOF while parsing a value"));
        if (!is_digit(text_[pos_])) return std::unexpected(peek_error("invalid number"));
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    }
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ == n) return std::unexpected(error("EOF while parsing a value"));
        if (!is_digit(text_[pos_])) return std::unexpected(peek_error("invalid number"));
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    }
    JsonNumber out;
    if (!is_float && !overflow) {
        if (!negative) {
            out.kind = JsonNumber::Kind::Unsigned;
            out.u = mantissa;
            return out;
        }
        // Negative integers reach down to -2^63, one further than the positive range of int64_t.
        // Zero is left out so that `-0` takes the float path and keeps its sign.
        if (mantissa != 0 && mantissa <= (std::uint64_t{1} << 63)) {
            out.kind = JsonNumber::Kind::Signed;
            // Negates in unsigned arithmetic, as 2^63 does not fit int64_t: 5 becomes 2^64 - 5,
            // which converts to -5, and 2^63 stays itself and converts to the smallest value.
            out.i = static_cast<std::int64_t>(~mantissa + 1);
            return out;
        }
    }
    out.kind = JsonNumber::Kind::Float;
    const std::string_view digits = text_.substr(start, pos_ - start);
    const auto value = read_decimal(digits);
    if (!value) return std::unexpected(error("number out of range"));
    out.f = *value;
    return out;
}

std::expected<double, JsonError> JsonReader::f64() {
    auto n = number("f64");
    if (!n) return std::unexpected(std::move(n).error());
    return n->as_double();
}

// The kind decides the wording. With max 255, `300` and `-1` are invalid values, while `1.5` and
// `1e2` are invalid types. Integers too large for 64 bits, and `-0`, arrive as floats and so are
// invalid types too.
std::expected<std::uint64_t, JsonError> JsonReader::unsigned_integer(std::uint64_t max,
                                                                     std::string_view expecting) {
    auto n = number(expecting);
    if (!n) return std::unexpected(std::move(n).error());
    switch (n->kind) {
        case JsonNumber::Kind::Unsigned:
            if (n->u > max) return std::unexpected(error(invalid_value(n->describe(), expecting)));
            return n->u;
        case JsonNumber::Kind::Signed:
            return std::unexpected(error(invalid_value(n->describe(), expecting)));
        case JsonNumber::Kind::Float: break;
    }
    // The namespace must be spelled out, because inside the class the member invalid_type hides
    // the free function.
    return std::unexpected(error(platform::invalid_type(n->describe(), expecting)));
}

std::expected<std::int64_t, JsonError> JsonReader::signed_integer(std::string_view expecting) {
    auto n = number(expecting);
    if (!n) return std::unexpected(std::move(n).error());
    switch (n->kind) {
        case JsonNumber::Kind::Unsigned:
            if (n->u > static_cast<std::uint64_t>(INT64_MAX))
                return std::unexpected(error(invalid_value(n->describe(), expecting)));
            return static_cast<std::int64_t>(n->u);
        case JsonNumber::Kind::Signed: return n->i;
        case JsonNumber::Kind::Float: break;
    }
    return std::unexpected(error(platform::invalid_type(n->describe(), expecting)));
}

std::expected<bool, JsonError> JsonReader::boolean() {
    const int c = peek();
    if (c == 't' || c == 'f') {
        ++pos_;
        auto lit = parse_literal(c == 't' ? "rue" : "alse");
        if (!lit) return std::unexpected(std::move(lit).error());
        return c == 't';
    }
    return std::unexpected(invalid_type("a boolean"));
}

std::expected<std::string_view, JsonError> JsonReader::string(std::string_view expecting) {
    if (peek() != '"') return std::unexpected(invalid_type(expecting));
    return parse_string();
}

// False consumes nothing but white space, so the caller can still read the value. An `n` commits
// to null: `nil` is an error, not false.
std::expected<bool, JsonError> JsonReader::null() {
    if (peek() != 'n') return false;
    ++pos_;
    auto lit = parse_literal("ull");
    if (!lit) return std::unexpected(std::move(lit).error());
    return true;
}

JsonResult JsonReader::unit() {
    if (peek() == 'n') {
        ++pos_;
        return parse_literal("ull");
    }
    return std::unexpected(invalid_type("unit"));
}

// Discards a value but checks it in full: strings are decoded, numbers converted, and brackets
// take nesting levels, which bounds the recursion. Decoding may overwrite scratch_, so a key view
// the caller still holds may no longer be valid afterwards.
JsonResult JsonReader::skip_value() {
    const int c = peek();
    switch (c) {
        case -1: return std::unexpected(peek_error("EOF while parsing a value"));
        case '{': {
            if (auto o = open(); !o) return o;
            bool first = true;
            while (true) {
                auto key = next_key(first);
                if (!key) return std::unexpected(std::move(key).error());
                if (!*key) break;
                if (auto r = colon(); !r) return r;
                if (auto r = skip_value(); !r) return r;
            }
            close_object();
            return {};
        }
        case '[': {
            if (auto o = open(); !o) return o;
            bool first = true;
            while (true) {
                auto more = next_element(first);
                if (!more) return std::unexpected(std::move(more).error());
                if (!*more) break;
                if (auto r = skip_value(); !r) return r;
            }
            close_array();
            return {};
        }
        case '"': {
            auto s = parse_string();
            if (!s) return std::unexpected(std::move(s).error());
            return {};
        }
        case 't': ++pos_; return parse_literal("rue");
        case 'f': ++pos_; return parse_literal("alse");
        case 'n': ++pos_; return parse_literal("ull");
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                auto n = number("a value");
                if (!n) return std::unexpected(std::move(n).error());
                return {};
            }
            return std::unexpected(peek_error("expected value"));
    }
}

// Reads a scalar in order to name it; if the scalar is malformed, its own error is returned
// instead. Arrays and objects are named from the bracket alone and left unread, so the error is
// placed before them. number also calls this method, but not when it starts on a digit or minus,
// so the two do not loop.
JsonError JsonReader::invalid_type(std::string_view expecting) {
    const int c = peek();
    std::string what;
    switch (c) {
        case -1: return peek_error("EOF while parsing a value");
        case '[': return error(platform::invalid_type(found::sequence, expecting));
        case '{': return error(platform::invalid_type(found::map, expecting));
        case '"': {
            auto s = parse_string();
            if (!s) return std::move(s).error();
            what = found::string(*s);
            break;
        }
        case 't':
        case 'f': {
            ++pos_;
            if (auto lit = parse_literal(c == 't' ? "rue" : "alse"); !lit) return std::move(lit).error();
            what = found::boolean(c == 't');
            break;
        }
        case 'n': {
            ++pos_;
            if (auto lit = parse_literal("ull"); !lit) return std::move(lit).error();
            what = found::null;
            break;
        }
        default: {
            if (c != '-' && !(c >= '0' && c <= '9')) return peek_error("expected value");
            auto n = number(expecting);
            if (!n) return std::move(n).error();
            what = n->describe();
        }
    }
    return error(platform::invalid_type(what, expecting));
}

JsonResult JsonReader::finish() {
    if (peek() != -1) return std::unexpected(peek_error("trailing characters"));
    return {};
}

// The caller has consumed the first letter. What follows the word is not looked at: in `nullx` the
// `x` is left for the next call to refuse.
JsonResult JsonReader::parse_literal(std::string_view rest) {
    for (const char expected : rest) {
        if (pos_ == text_.size()) return std::unexpected(error("EOF while parsing a value"));
        if (text_[pos_] != expected) return std::unexpected(peek_error("expected ident"));
        ++pos_;
    }
    return {};
}

// For `00e9` v goes 0, 0, 14, 233. Surrogates are returned as they are, for parse_string to pair.
std::expected<std::uint32_t, JsonError> JsonReader::parse_hex4() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        if (pos_ == text_.size()) return std::unexpected(error("EOF while parsing a string"));
        const char h = text_[pos_];
        std::uint32_t d;
        if (h >= '0' && h <= '9') d = static_cast<std::uint32_t>(h - '0');
        else if (h >= 'a' && h <= 'f') d = static_cast<std::uint32_t>(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F') d = static_cast<std::uint32_t>(h - 'A' + 10);
        else return std::unexpected(peek_error("invalid escape"));
        v = v * 16 + d;
        ++pos_;
    }
    return v;
}

// Without escapes the result is a view into the text; with them the pieces are joined in scratch_
// and the view is of that. The cursor must stand on the opening quote, which is skipped unchecked.
std::expected<std::string_view, JsonError> JsonReader::parse_string() {
    ++pos_;  // the opening quote
    const std::size_t n = text_.size();
    std::size_t run = pos_;
    bool escaped = false;
    unsigned char high = 0;  // OR of all raw bytes: non-ASCII ones need a UTF-8 check
    while (true) {
        if (pos_ == n) return std::unexpected(error("EOF while parsing a string"));
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken
        // for control characters below.
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            const std::string_view raw = text_.substr(run, pos_ - run);
            // high covers the run since the last escape, so a plain ASCII run skips the check.
            // Runs are checked one at a time, so an escape cannot stand inside a multi-byte
            // character.
            if ((high & 0x80) && !valid_utf8(raw)) return std::unexpected(error("invalid unicode code point"));
            ++pos_;
            if (!escaped) return raw;
            scratch_.append(raw);
            return std::string_view(scratch_);
        }
        if (c < 0x20) {
            return std::unexpected(peek_error("control character (\\u0000-\\u001F) found while parsing a string"));
        }
        if (c != '\\') {
            high |= c;
            ++pos_;
            continue;
        }
        // An escape: flush the raw run into the scratch buffer.
        const std::string_view raw = text_.substr(run, pos_ - run);
        if ((high & 0x80) && !valid_utf8(raw)) return std::unexpected(error("invalid unicode code point"));
        high = 0;
        // Cleared at the first escape of this string; later ones append. From here on a view of an
        // earlier escaped string has lost its content.
        if (!escaped) scratch_.clear();
        escaped = true;
        scratch_.append(raw);
        ++pos_;
        if (pos_ == n) return std::unexpected(error("EOF while parsing a string"));
        const char e = text_[pos_++];
        switch (e) {
            case '"': scratch_ += '"'; break;
            case '\\': scratch_ += '\\'; break;
            case '/': scratch_ += '/'; break;
            case 'b': scratch_ += '\b'; break;
            case 'f': scratch_ += '\f'; break;
            case 'n': scratch_ += '\n'; break;
            case 'r': scratch_ += '\r'; break;
            case 't': scratch_ += '\t'; break;
            case 'u': {
                auto cp = parse_hex4();
                if (!cp) return std::unexpected(std::move(cp).error());
                std::uint32_t code = *cp;
                if (code >= 0xDC00 && code <= 0xDFFF)
                    return std::unexpected(error("lone trailing surrogate in hex escape"));
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (pos_ + 1 >= n || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
                        return std::unexpected(error("lone leading surrogate in hex escape"));
                    pos_ += 2;
                    auto low = parse_hex4();
                    if (!low) return std::unexpected(std::move(low).error());
                    if (*low < 0xDC00 || *low > 0xDFFF)
                        return std::unexpected(error("lone leading surrogate in hex escape"));
                    // The halves carry ten bits each: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                    // = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                }
                append_utf8(scratch_, code);
                break;
            }
            default: return std::unexpected(error("invalid escape"));
        }
        run = pos_;
    }
}

}  // namespace norve::platform
