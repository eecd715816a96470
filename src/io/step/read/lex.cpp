// io/step/read/lex.cpp: the tokens of Part 21 text.
#include <charconv>
#include <limits>

#include "io/step/read/parser.h"
#include "platform/number_text.h"
#include "platform/try.h"
#include "platform/utf8.h"

namespace norve::io::step::part21 {

namespace {

// Cuts Part 21 text into tokens, one at each call of `lex_into`. It skips blanks and comments,
// notes the position, and chooses by the first character whether to finish the token itself or to
// hand over to `number`, `string` or `binary`; `string` passes each backslash on to `directive`.
// They all share `pos_` and move it past what they read. `line_`, `line_start_` and
// `continuation_` must be kept in step with it, since error positions are taken along the way.
// Long stretches of text poll the meter each time `pos_` reaches `next_poll_`.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The hyphen and the digits let `END-ISO-10303-21` come out as a single keyword.
constexpr bool is_keyword_byte(char c) { return is_letter(c) || is_digit(c) || c == '-' || c == '_'; }
constexpr bool is_name_byte(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
constexpr bool is_hex(char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// In UTF-8 each byte of a character after its first has 10 as its top bits. Counting these bytes
// tells characters from bytes on a line.
constexpr bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// An ASCII byte a string holds as it is: not a quote, backslash, line feed, carriage return.
constexpr bool is_plain_in_string(char c) {
    // The cast matters where `char` is signed: a byte of 0x80 or more would be negative there and
    // pass for ASCII.
    return static_cast<unsigned char>(c) < 0x80 && c != '\'' && c != '\\' && c != '\n' && c != '\r';
}

// Needs a character that `is_hex` accepts. Setting bit 0x20 folds the case: 'B' (0x42) becomes 'b'
// (0x62), which gives 11.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Only ASCII letters change, whatever the locale. Keywords and enumeration names pass through
// here, so `data` in the text matches `DATA`.
void assign_upper(std::string& out, std::string_view text) {
    out.assign(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// The value of a fixed-width group of hexadecimal digits, where a leading "+" stands in for a
// digit as in an unsigned hexadecimal reading; none when the group is not of that form.
std::optional<std::uint32_t> hex_group(std::string_view group) {
    std::size_t i = !group.empty() && group[0] == '+' ? 1 : 0;
    // Covers both an empty group and a lone "+".
    if (i == group.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (; i < group.size(); ++i) {
        if (!is_hex(group[i])) return std::nullopt;
        // Groups here have 2, 4 or 8 digits, so the value fits 32 bits. "1F" gives 1 × 16 + 15 =
        // 31.
        value = value * 16 + static_cast<std::uint32_t>(hex_value(group[i]));
    }
    return value;
}

// The range D800 to DFFF belongs to UTF-16 surrogates, which are not characters and have no valid
// UTF-8 form.
constexpr bool is_scalar_value(std::uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

std::string string_error(std::string_view what) { return "a string has " + std::string(what); }

}  // namespace

// Must be called once `pos_` is past the line feed, because the new line is taken to start at
// `pos_`. The line number stops at `kMaxPosition` and does not wrap.
void Parser::new_line() {
    if (line_ < kMaxPosition) ++line_;
    line_start_ = pos_;
    continuation_ = 0;
}

std::expected<void, Part21Error> Parser::blanks() {
    const std::size_t n = text_.size();
    while (pos_ < n) {
        // Blanks and comments can run long between two tokens, so the poll is asked here too.
        if (pos_ >= next_poll_) NORVE_TRY(poll());
        const char c = text_[pos_];
        // A carriage return is a plain blank and only the line feed counts a line, so CR LF
        // advances the count by one.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
            ++pos_;
        } else if (c == '\n') {
            ++pos_;
            new_line();
        } else if (c == '/' && pos_ + 1 < n && text_[pos_ + 1] == '*') {
            // Saved now because the comment may span lines; an unclosed comment is reported where
            // it opens.
            const std::uint32_t line = line_, column = column_at(pos_);
            pos_ += 2;
            for (;;) {
                if (pos_ >= n) return std::unexpected(error(Part21ErrorKind::CommentNotClosed{}, line, column));
                if (pos_ >= next_poll_) NORVE_TRY(poll());
                const char b = text_[pos_++];
                if (b == '*' && pos_ < n && text_[pos_] == '/') {
                    ++pos_;
                    break;
                }
                if (b == '\n') new_line();
                else if (is_continuation(b)) ++continuation_;
            }
        } else {
            // A slash that opens no comment also stops here, and `lex_into` then refuses it as
            // starting no token.
            break;
        }
    }
    return {};
}

std::expected<Token, Part21Error> Parser::lex() {
    Token t;
    NORVE_TRY(lex_into(t));
    return t;
}

std::expected<void, Part21Error> Parser::poll() {
    // Set before the meter is asked, so that polls stay about `kPollBytes` apart.
    next_poll_ = pos_ + kPollBytes;
    if (auto polled = meter_->poll(); !polled) {
        // The meter's reason is kept on the parser, while the error returned serves to unwind the
        // parse. The `parse` that takes a meter reports the reason instead.
        stopped_ = polled.error();
        return std::unexpected(error(Part21ErrorKind::NotRead{"the rest of the text, the parse being stopped"}, line_,
                                     column_at(pos_)));
    }
    return {};
}

// The token may be a used one. Its kind, line and column are set anew, but a value field that the
// new kind does not use can still hold what an earlier token left there.
std::expected<void, Part21Error> Parser::lex_into(Token& token) {
    if (pos_ >= next_poll_) NORVE_TRY(poll());
    // A quick test that saves the call when a token follows at once. Other control characters pass
    // it too, but `blanks` does not skip them and they are refused below.
    if (pos_ < text_.size() && (static_cast<unsigned char>(text_[pos_]) <= ' ' || text_[pos_] == '/'))
        NORVE_TRY(blanks());
    token.line = line_;
    token.column = column_at(pos_);
    // At the end of the text `pos_` stays put, so asking again gives `End` again.
    token.kind = TokenKind::End;
    if (pos_ >= text_.size()) return {};
    const char c = text_[pos_];
    const auto punctuation = [&](TokenKind kind) -> std::expected<void, Part21Error> {
        token.kind = kind;
        ++pos_;
        return {};
    };
    switch (c) {
        case '(': return punctuation(TokenKind::LeftParen);
        case ')': return punctuation(TokenKind::RightParen);
        case ',': return punctuation(TokenKind::Comma);
        case ';': return punctuation(TokenKind::Semicolon);
        case '=': return punctuation(TokenKind::Equals);
        case '$': return punctuation(TokenKind::Dollar);
        case '*': return punctuation(TokenKind::Star);
        case '\'': ++pos_; return string(token);
        case '"': ++pos_; return binary(token);
        case '#': {
            ++pos_;
            const std::string_view digits = take_while(is_digit);
            // A number too large for `token.name` fails here too and gets the same message as
            // missing digits.
            const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), token.name);
            if (digits.empty() || res.ec != std::errc{})
                return std::unexpected(syntax("`#` is not followed by an instance number", token));
            token.kind = TokenKind::Name;
            return {};
        }
        case '.': {
            ++pos_;
            // Both points are required: `.T.` gives the text "T", while `.5` is refused as an
            // enumeration, since a real has to start with a digit or a sign.
            const std::string_view name = take_while(is_name_byte);
            if (name.empty() || pos_ >= text_.size() || text_[pos_] != '.')
                return std::unexpected(syntax("an enumeration is not `.NAME.`", token));
            ++pos_;
            token.kind = TokenKind::Enumeration;
            assign_upper(token.text, name);
            return {};
        }
        case '@':
            return std::unexpected(
                error(Part21ErrorKind::NotRead{"a value instance (`@`, edition 3)"}, token.line, token.column));
        default: break;
    }
    if (c == '+' || c == '-' || is_digit(c)) return number(token);
    if (c == '!' || c == '_' || is_letter(c)) {
        // The first character is taken unchecked because `!` may only stand at the start; it stays
        // in the text, so `!a_b` becomes `!A_B`.
        const std::size_t start = pos_++;
        take_while(is_keyword_byte);
        token.kind = TokenKind::Keyword;
        assign_upper(token.text, text_.substr(start, pos_ - start));
        return {};
    }
    // The whole character; a byte that starts no UTF-8 character shows as U+FFFD.
    const platform::Utf8Char ch = platform::decode_utf8(text_, pos_);
    const std::string shown = ch.valid ? std::string(text_.substr(pos_, ch.length)) : "\xEF\xBF\xBD";
    return std::unexpected(syntax("`" + shown + "` starts no token", token));
}

// The decimal point alone separates reals from integers: `12` is an integer, `12.` and `1.E3` are
// reals. `1E3` yields the integer 1 and leaves `E3` to be read as a keyword.
std::expected<void, Part21Error> Parser::number(Token& token) {
    const std::size_t start = pos_;
    const bool plus = text_[pos_] == '+';
    if (text_[pos_] == '+' || text_[pos_] == '-') ++pos_;
    if (take_while(is_digit).empty()) return std::unexpected(syntax("a sign is not followed by a digit", token));
    if (pos_ >= text_.size() || text_[pos_] != '.') {
        const std::string_view text = text_.substr(start, pos_ - start);
        // `from_chars` accepts a leading minus but not a plus, so the plus is stepped over.
        const auto res = std::from_chars(text.data() + (plus ? 1 : 0), text.data() + text.size(), token.integer);
        if (res.ec != std::errc{})
            return std::unexpected(syntax("the integer " + std::string(text) + " does not fit 64 bits", token));
        token.kind = TokenKind::Integer;
        return {};
    }
    ++pos_;
    take_while(is_digit);
    if (pos_ < text_.size() && (text_[pos_] == 'E' || text_[pos_] == 'e')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (take_while(is_digit).empty()) return std::unexpected(syntax("an exponent has no digits", token));
    }
    const std::string_view text = text_.substr(start, pos_ - start);
    const std::optional<double> value = platform::read_decimal(text);
    if (!value) return std::unexpected(syntax("the real " + std::string(text) + " is not a finite number", token));
    token.kind = TokenKind::Real;
    token.real = *value;
    return {};
}

// Starts just past the opening quote and ends just past the closing one. If the text runs out, the
// error points at the opening quote.
std::expected<void, Part21Error> Parser::string(Token& token) {
    const std::size_t n = text_.size();
    std::string& out = token.text;
    out.clear();
    while (pos_ < n) {
        // A string can be as long as the text; the poll is asked inside it as between tokens.
        if (pos_ >= next_poll_) NORVE_TRY(poll());
        // A run of plain characters goes in at once.
        const std::size_t run = pos_;
        while (pos_ < n && is_plain_in_string(text_[pos_])) ++pos_;
        out.append(text_, run, pos_ - run);
        if (pos_ >= n) break;
        const char c = text_[pos_];
        // Two quotes in a row stand for one: `'it''s'` gives "it's". A single quote ends the
        // string.
        if (c == '\'') {
            ++pos_;
            if (pos_ < n && text_[pos_] == '\'') {
                out += '\'';
                ++pos_;
                continue;
            }
            token.kind = TokenKind::String;
            return {};
        }
        if (c == '\\') {
            NORVE_TRY(directive(out, token));
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A name goes on into texts that must be UTF-8: a byte that starts no character of
            // it stands as U+FFFD.
            const platform::Utf8Char ch = platform::decode_utf8(text_, pos_);
            // After an invalid byte reading resumes at the very next one, which may start a good
            // character.
            const std::size_t length = ch.valid ? ch.length : 1;
            for (std::size_t k = 0; k < length; ++k)
                if (is_continuation(text_[pos_ + k])) ++continuation_;
            if (ch.valid)
                out.append(text_, pos_, length);
            else
                out += "\xEF\xBF\xBD";
            pos_ += length;
            continue;
        }
        ++pos_;
        // A line break inside a string adds nothing to its value, so "ab" and "cd" on two lines
        // join as "abcd", but the line is still counted.
        if (c == '\n') {
            new_line();
        } else if (c != '\r') {
            out += c;
        }
    }
    return std::unexpected(error(Part21ErrorKind::StringNotClosed{}, token.line, token.column));
}

// The directives are tried in a fixed order; the first that the text at the "\" starts decides.
std::expected<void, Part21Error> Parser::directive(std::string& out, const Token& token) {
    const std::string_view at = text_.substr(pos_);
    const auto fail = [&](std::string_view what) { return std::unexpected(syntax(string_error(what), token)); };
    if (at.starts_with("\\\\")) {
        out += '\\';
        pos_ += 2;
    } else if (at.starts_with("\\S\\")) {
        // Bytes of 0x80 and above fail this test whether `char` is signed or not.
        if (at.size() < 4 || at[3] < 0x20 || at[3] > 0x7E) return fail("`\\S\\` without a character");
        // The character is moved up by 0x80: 'd' (0x64) becomes U+00E4. The code page directive
        // below is skipped, so it has no effect on this.
        platform::append_utf8(out, 0x80 + static_cast<std::uint32_t>(at[3]));
        pos_ += 4;
    } else if (at.size() >= 4 && at[1] == 'P' && at[2] >= 'A' && at[2] <= 'Z' && at[3] == '\\') {
        pos_ += 4;  // the code page stays
    } else if (at.starts_with("\\X2\\") || at.starts_with("\\X4\\")) {
        const std::size_t width = at[2] == '2' ? 4 : 8;
        std::size_t p = 4;
        while (!at.substr(p).starts_with("\\X0\\")) {
            // The length is checked first, so a run cut off by the end of the text is refused, not
            // read as a shorter group.
            const auto value = at.size() - p >= width ? hex_group(at.substr(p, width)) : std::nullopt;
            if (!value) return fail("an `\\X2\\` or `\\X4\\` run that is not hex closed by `\\X0\\`");
            // Surrogates are refused one by one, so a pair of them in an `\X2\` run is refused as
            // well.
            if (!is_scalar_value(*value)) return fail("a code point that is not a character");
            platform::append_utf8(out, *value);
            p += width;
        }
        // `p` counts from the backslash, and the 4 passes the closing `\X0\`. In `\X2\00E9\X0\`
        // one group takes `p` from 4 to 8, and `pos_` moves on by 12.
        pos_ += p + 4;
    } else if (at.starts_with("\\X\\")) {
        const auto value = at.size() >= 5 ? hex_group(at.substr(3, 2)) : std::nullopt;
        if (!value) return fail("`\\X\\` without two hex digits");
        platform::append_utf8(out, *value);
        pos_ += 5;
    } else if (at.starts_with("\\N\\")) {
        out += '\n';
        pos_ += 3;
    } else if (at.starts_with("\\T\\")) {
        out += '\t';
        pos_ += 3;
    } else {
        return fail("a `\\` that starts no directive");
    }
    return {};
}

// Starts past the opening quote. The first hex digit tells how many leading bits of the rest to
// drop.
std::expected<void, Part21Error> Parser::binary(Token& token) {
    const std::string_view digits = take_while(is_hex);
    if (pos_ >= text_.size() || text_[pos_] != '"')
        return std::unexpected(syntax("a binary is not hex closed by `\"`", token));
    ++pos_;
    const int unused = digits.empty() ? -1 : hex_value(digits[0]);
    // Bits can only be dropped if a digit follows, so `"0"` is an empty binary while `"1"` is
    // refused.
    if (unused < 0 || unused > 3 || (unused > 0 && digits.size() < 2))
        return std::unexpected(syntax("a binary does not start with its unused bits, 0 to 3", token));
    Bits& bits = token.bits;
    bits.clear();
    // `digits` is not empty here, so the subtraction cannot wrap.
    bits.reserve((digits.size() - 1) * 4);
    for (const char d : digits.substr(1))
        for (int shift = 3; shift >= 0; --shift) bits.push_back(((hex_value(d) >> shift) & 1) != 0);
    // `"23"` gives 0011 from its second digit; dropping 2 bits leaves 11.
    bits.erase(bits.begin(), bits.begin() + unused);
    token.kind = TokenKind::Binary;
    return {};
}

}  // namespace norve::io::step::part21
