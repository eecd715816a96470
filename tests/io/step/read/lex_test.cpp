// tests/io/step/read/lex_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/step/read/parser.h"

namespace norve::io::step::part21 {
namespace NORVE_TEST_NAMESPACE {

// Every token of `text` up to the end, or the first error's text.
std::expected<std::vector<Token>, std::string> tokens(std::string_view text) {
    Parser p(text);
    std::vector<Token> out;
    // The loop ends only at the end token or at an error. An error discards the tokens read before
    // it, so callers see either a full list or a message.
    for (;;) {
        auto t = p.lex();
        if (!t) return std::unexpected(t.error().message());
        // The end token is not stored, so blank text gives an empty list.
        if (t->kind == TokenKind::End) return out;
        out.push_back(std::move(*t));
    }
}

// Fields other than the kind keep their defaults; the helpers below fill in just the one that
// belongs to the kind.
Token make(TokenKind kind) {
    Token t;
    t.kind = kind;
    return t;
}
// For the kinds whose value is text: keywords, strings and enumerations.
Token make(TokenKind kind, std::string text) {
    Token t = make(kind);
    t.text = std::move(text);
    return t;
}
Token keyword(std::string text) { return make(TokenKind::Keyword, std::move(text)); }
Token text(std::string v) { return make(TokenKind::String, std::move(v)); }
Token name(std::uint64_t v) {
    Token t = make(TokenKind::Name);
    t.name = v;
    return t;
}
Token integer(std::int64_t v) {
    Token t = make(TokenKind::Integer);
    t.integer = v;
    return t;
}
Token real(double v) {
    Token t = make(TokenKind::Real);
    t.real = v;
    return t;
}
Token binary(Bits bits) {
    Token t = make(TokenKind::Binary);
    t.bits = std::move(bits);
    return t;
}

// The one token of `source`; the test fails when there is not exactly one.
Token only(std::string_view source) {
    auto all = tokens(source);
    if (!all) {
        // A fatal assertion needs a function returning void, so the failure is recorded and an end
        // token returned, which matches none of the tokens the callers expect.
        ADD_FAILURE() << source << ": " << all.error();
        return make(TokenKind::End);
    }
    EXPECT_EQ(all->size(), 1u) << source;
    // The size check above does not stop the function, so `front()` still has to be guarded
    // against an empty list.
    return all->empty() ? make(TokenKind::End) : all->front();
}

TEST(Part21Lex, KeywordsNamesAndEnumerations) {
    struct Case {
        const char* source;
        Token token;
    };
    // Keywords and enumerations come out in upper case, a leading `!` stays and the enumeration's
    // dots go. The hyphenated file markers are one keyword each. Instance numbers drop leading
    // zeros and reach the largest unsigned 64-bit value.
    const Case cases[] = {
        {"iso-10303-21", keyword("ISO-10303-21")},
        {"END-ISO-10303-21", keyword("END-ISO-10303-21")},
        {"Cartesian_Point", keyword("CARTESIAN_POINT")},
        {"!my_Entity", keyword("!MY_ENTITY")},
        {"_x1", keyword("_X1")},
        {".t.", make(TokenKind::Enumeration, std::string("T"))},
        {".Not_Known2.", make(TokenKind::Enumeration, std::string("NOT_KNOWN2"))},
        {"#0", name(0)},
        {"#007", name(7)},
        {"#18446744073709551615", name(18446744073709551615u)},
        {"$", make(TokenKind::Dollar)},
        {"*", make(TokenKind::Star)},
    };
    for (const Case& c : cases) EXPECT_EQ(only(c.source), c.token) << c.source;
}

TEST(Part21Lex, PunctuationAndBlanksBetweenTokens) {
    // Space, tab, carriage return, vertical tab, form feed and line feed each stand between tokens
    // here, and none of them yields a token.
    const auto all = tokens(" (\t),\r;\v=\f$ * \n");
    ASSERT_TRUE(all.has_value()) << all.error();
    const TokenKind kinds[] = {TokenKind::LeftParen, TokenKind::RightParen, TokenKind::Comma, TokenKind::Semicolon,
                               TokenKind::Equals,    TokenKind::Dollar,     TokenKind::Star};
    // Equal sizes are required before the loop, which indexes `kinds` by the position in `all`.
    ASSERT_EQ(all->size(), std::size(kinds));
    for (std::size_t i = 0; i < all->size(); ++i) EXPECT_EQ((*all)[i], make(kinds[i])) << i;
}

TEST(Part21Lex, IntegersAndReals) {
    struct Case {
        const char* source;
        // A list, because one source can split: `1E5` has no decimal point, so it is the integer 1
        // followed by the keyword `E5`.
        std::vector<Token> tokens;
    };
    // The decimal point is what makes a number real. The integers include both ends of the signed
    // 64-bit range, where the lowest has a magnitude one above the highest. A real too small for a
    // double becomes zero instead of an error, while 4.9E-324 still survives as the smallest
    // subnormal.
    const Case cases[] = {
        {"1.", {real(1.0)}},
        {"-0.5E-3", {real(-0.0005)}},
        {"1.E2", {real(100.0)}},
        {"2.5e+1", {real(25.0)}},
        {"+3.25", {real(3.25)}},
        {"12", {integer(12)}},
        {"+7", {integer(7)}},
        {"-0", {integer(0)}},
        {"1E5", {integer(1), keyword("E5")}},
        {"9223372036854775807", {integer(9223372036854775807)}},
        {"-9223372036854775808", {integer(std::numeric_limits<std::int64_t>::min())}},
        {"1.0E-400", {real(0.0)}},
        {"4.9E-324", {real(4.9e-324)}},
        {"1.7976931348623157E308", {real(1.7976931348623157e308)}},
        {"0.1", {real(0.1)}},
    };
    for (const Case& c : cases) {
        const auto all = tokens(c.source);
        ASSERT_TRUE(all.has_value()) << c.source << ": " << all.error();
        EXPECT_EQ(*all, c.tokens) << c.source;
    }
    // Token equality treats 0.0 and -0.0 as the same, so the sign kept through underflow has to be
    // read from the bit.
    EXPECT_TRUE(std::signbit(only("-1.0E-400").real));
    EXPECT_FALSE(std::signbit(only("1.0E-400").real));
}

TEST(Part21Lex, StringsDecodeTheirDirectives) {
    struct Case {
        const char* source;
        std::string value;
    };
    // Values are UTF-8. `\S\` adds 0x80 to the next character: D is 0x44, giving 0xC4, which is
    // written C3 84. `\X\` takes two hex digits, `\X2\` groups of four and `\X4\` groups of eight,
    // so 00410042 gives A and B. A `+` is accepted in place of a leading digit. `\PA\` adds
    // nothing to the value, and raw line breaks vanish while a raw tab stays.
    const Case cases[] = {
        {"''", ""},
        {"'It''s'", "It's"},
        {"'a\\\\b'", "a\\b"},
        {"'\\S\\D'", "\xC3\x84"},
        {"'\\X\\E9'", "\xC3\xA9"},
        {"'\\X\\e9'", "\xC3\xA9"},
        {"'\\X\\+F'", "\x0F"},
        {"'\\X2\\00E9\\X0\\'", "\xC3\xA9"},
        {"'\\X2\\00410042\\X0\\'", "AB"},
        {"'\\X2\\+0E9\\X0\\'", "\xC3\xA9"},
        {"'\\X2\\\\X0\\'", ""},
        {"'\\X4\\0001F600\\X0\\'", "\xF0\x9F\x98\x80"},
        {"'\\PA\\x'", "x"},
        {"'\\N\\'", "\n"},
        {"'\\T\\'", "\t"},
        {"'a\r\nb'", "ab"},
        {"'\xC3\xA9\t'", "\xC3\xA9\t"},
        // Bytes that start no UTF-8 character (Latin-1, a lone continuation, a cut sequence, an
        // overlong form) each stand as U+FFFD; whole characters pass.
        {"'caf\xE9'", "caf\xEF\xBF\xBD"},
        {"'\x80\xE2\x82\xAC'", "\xEF\xBF\xBD\xE2\x82\xAC"},
        {"'\xE2\x82'", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"'\xC0\xAF'", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"'/* no comment */'", "/* no comment */"},
    };
    for (const Case& c : cases) EXPECT_EQ(only(c.source), text(c.value)) << c.source;
}

TEST(Part21Lex, BinariesDropTheirUnusedBits) {
    struct Case {
        const char* source;
        Bits bits;
    };
    // The first digit says how many leading bits of the remaining digits to drop. `1FF` has eight
    // bits and loses one, leaving seven. `2c` is 1100 and leaves 00, where dropping from the other
    // end would have left 11.
    const Case cases[] = {
        {"\"0\"", {}},
        {"\"3F\"", {true}},
        {"\"0A5\"", {true, false, true, false, false, true, false, true}},
        {"\"2c\"", {false, false}},
        {"\"1FF\"", {true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(only(c.source), binary(c.bits)) << c.source;
}

// The place in a message is where the token starts, not where the bad character is: `1.5e+x` is
// reported at column 1.
TEST(Part21Lex, RefusalsNameTheirPlace) {
    struct Case {
        const char* source;
        const char* message;
    };
    // The number rows go one past each limit, and the message repeats the source spelling, sign
    // and leading zeros included. In `'a''` the doubled quote is an apostrophe, so the string
    // never closes. D800 is a surrogate and 110000 is past the last Unicode code point, 10FFFF. A
    // lone byte FF is shown as U+FFFD, so the message itself stays valid UTF-8.
    const Case cases[] = {
        {"9223372036854775808", "line 1, column 1: the integer 9223372036854775808 does not fit 64 bits"},
        {" -9223372036854775809", "line 1, column 2: the integer -9223372036854775809 does not fit 64 bits"},
        {"+00009223372036854775808", "line 1, column 1: the integer +00009223372036854775808 does not fit 64 bits"},
        {"1.0E400", "line 1, column 1: the real 1.0E400 is not a finite number"},
        {"-1.E309", "line 1, column 1: the real -1.E309 is not a finite number"},
        {"+", "line 1, column 1: a sign is not followed by a digit"},
        {"- 1", "line 1, column 1: a sign is not followed by a digit"},
        {"1.E", "line 1, column 1: an exponent has no digits"},
        {"1.5e+x", "line 1, column 1: an exponent has no digits"},
        {"#", "line 1, column 1: `#` is not followed by an instance number"},
        {"#+1", "line 1, column 1: `#` is not followed by an instance number"},
        {"#18446744073709551616", "line 1, column 1: `#` is not followed by an instance number"},
        {".", "line 1, column 1: an enumeration is not `.NAME.`"},
        {"..", "line 1, column 1: an enumeration is not `.NAME.`"},
        {".T", "line 1, column 1: an enumeration is not `.NAME.`"},
        {".T-.", "line 1, column 1: an enumeration is not `.NAME.`"},
        {"/", "line 1, column 1: `/` starts no token"},
        {"a /b", "line 1, column 3: `/` starts no token"},
        {"{", "line 1, column 1: `{` starts no token"},
        {"\xC3\xA9", "line 1, column 1: `\xC3\xA9` starts no token"},
        {"\xFF", "line 1, column 1: `\xEF\xBF\xBD` starts no token"},
        {"@1", "line 1, column 1: a value instance (`@`, edition 3) is not read"},
        {"x\n  /* open\n*", "line 2, column 3: a comment is not closed"},
        {"x 'open", "line 1, column 3: a string is not closed"},
        {"'a''", "line 1, column 1: a string is not closed"},
        {"  '\\X2\\D800\\X0\\'", "line 1, column 3: a string has a code point that is not a character"},
        {"'\\X4\\00110000\\X0\\'", "line 1, column 1: a string has a code point that is not a character"},
        {"'\\X2\\00E\\X0\\'", "line 1, column 1: a string has an `\\X2\\` or `\\X4\\` run that is not hex closed by `\\X0\\`"},
        {"'\\X2\\00E9'", "line 1, column 1: a string has an `\\X2\\` or `\\X4\\` run that is not hex closed by `\\X0\\`"},
        {"'\\X4\\00E9\\X0\\'", "line 1, column 1: a string has an `\\X2\\` or `\\X4\\` run that is not hex closed by `\\X0\\`"},
        {"'\\q'", "line 1, column 1: a string has a `\\` that starts no directive"},
        {"'\\", "line 1, column 1: a string has a `\\` that starts no directive"},
        {"'\\Pa\\'", "line 1, column 1: a string has a `\\` that starts no directive"},
        {"'\\S\\\x01'", "line 1, column 1: a string has `\\S\\` without a character"},
        {"'\\S\\", "line 1, column 1: a string has `\\S\\` without a character"},
        {"'\\X\\G0'", "line 1, column 1: a string has `\\X\\` without two hex digits"},
        {"'\\X\\E'", "line 1, column 1: a string has `\\X\\` without two hex digits"},
        {"\"1\"", "line 1, column 1: a binary does not start with its unused bits, 0 to 3"},
        {"\"4FF\"", "line 1, column 1: a binary does not start with its unused bits, 0 to 3"},
        {"\"\"", "line 1, column 1: a binary does not start with its unused bits, 0 to 3"},
        {"\"1G\"", "line 1, column 1: a binary is not hex closed by `\"`"},
        {"\"0", "line 1, column 1: a binary is not hex closed by `\"`"},
    };
    for (const Case& c : cases) {
        const auto all = tokens(c.source);
        // Stops the test before `error()` is read from a result that holds tokens.
        ASSERT_FALSE(all.has_value()) << c.source;
        EXPECT_EQ(all.error(), c.message) << c.source;
    }
}

TEST(Part21Lex, LinesAndColumnsCountCharacters) {
    // The literal is split before `B` because B is a hex digit and would otherwise be taken into
    // the `\xA9` escape.
    Parser p("/* one\n two \xC3\xA9 */ A\n'x\ny' \xC3\xA9" "B 'ab\xE2\x82\xAC' C");
    const auto a = p.lex();
    ASSERT_TRUE(a.has_value());
    // The line feed inside the comment counts, so the position is right even after text that
    // yields no token.
    EXPECT_EQ(a->line, 2u);
    EXPECT_EQ(a->column, 11u);  // the é is one character
    const auto s = p.lex();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(*s, text("xy"));  // the raw line feed is dropped and counted
    EXPECT_EQ(s->line, 3u);
    EXPECT_EQ(s->column, 1u);
    const auto after = p.lex();
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error().message(), "line 4, column 4: `\xC3\xA9` starts no token");
    // A second parser reads the last string by itself, since the first one has stopped at an
    // error.
    Parser q("'ab\xE2\x82\xAC' C");
    ASSERT_TRUE(q.lex().has_value());
    const auto c = q.lex();
    ASSERT_TRUE(c.has_value());
    // The euro sign takes three bytes but one column: quote, a, b, the sign, quote and blank fill
    // columns 1 to 6. Counting bytes would give 9.
    EXPECT_EQ(c->column, 7u);
}

TEST(Part21Lex, DescriptionsForMessages) {
    struct Case {
        Token token;
        const char* text;
    };
    // Names and enumerations get back the `#` and dots that lexing removed. Reals are written
    // without an exponent, even 1e21, and a whole value has no decimal point. Strings and binaries
    // are named by kind only, without their contents.
    const Case cases[] = {
        {keyword("HEADER"), "`HEADER`"},
        {name(12), "`#12`"},
        {integer(-3), "the integer -3"},
        {real(1.0), "the real 1"},
        {real(0.25), "the real 0.25"},
        {real(1e21), "the real 1000000000000000000000"},
        {text("x"), "a string"},
        {make(TokenKind::Enumeration, std::string("T")), "`.T.`"},
        {binary({}), "a binary"},
        {make(TokenKind::LeftParen), "`(`"},
        {make(TokenKind::RightParen), "`)`"},
        {make(TokenKind::Comma), "`,`"},
        {make(TokenKind::Semicolon), "`;`"},
        {make(TokenKind::Equals), "`=`"},
        {make(TokenKind::Dollar), "`$`"},
        {make(TokenKind::Star), "`*`"},
        {make(TokenKind::End), "the end of the file"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.token.describe(), c.text);
}

// The other tests compare against tokens built without a position, which works only because
// equality ignores line and column.
TEST(Part21Lex, TokensCompareKindsAndValuesNotPositions) {
    Token a = integer(1);
    Token b = integer(1);
    b.line = 9;
    b.column = 4;
    EXPECT_EQ(a, b);
    // The kind is compared as well as the value, so equal numbers or equal text in different kinds
    // stay different.
    EXPECT_NE(integer(1), real(1.0));
    EXPECT_NE(keyword("A"), make(TokenKind::Enumeration, std::string("A")));
    EXPECT_EQ(real(0.0), real(-0.0));
    // Text left in an integer token must not matter, because the comparison reads only the field
    // that its kind uses.
    Token stale = integer(5);
    stale.text = "left over";
    EXPECT_EQ(stale, integer(5));  // only the field of the kind counts
}

// Peeking twice must give the same token, and the next `take` must return that token before
// anything further is read.
TEST(Part21Lex, LookaheadIsTakenFirst) {
    Parser p("A B");
    const auto peeked = p.peek();
    ASSERT_TRUE(peeked.has_value());
    // Dereferenced twice: once for the expected result and once to reach the token, whereas `take`
    // hands over the token itself.
    EXPECT_EQ(**peeked, keyword("A"));
    const auto again = p.peek();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(**again, keyword("A"));
    const auto taken = p.take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, keyword("A"));
    const auto next = p.take();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, keyword("B"));
    // The lookahead must not disturb positions: B is the third character.
    EXPECT_EQ(next->column, 3u);
    const auto end = p.take();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, TokenKind::End);
    // The end token has a position too, one column past the three characters of the text.
    EXPECT_EQ(end->column, 4u);
}

}  // namespace
}  // namespace norve::io::step::part21
