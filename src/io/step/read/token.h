// io/step/read/token.h
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norve::io::step::part21 {

// A binary's bits, most significant first, one entry per bit.
using Bits = std::vector<bool>;

// Token kinds in the catalogue's order.
enum class TokenKind : std::uint8_t {
    Keyword,
    Name,
    Integer,
    Real,
    String,
    Enumeration,
    Binary,
    LeftParen,
    RightParen,
    Comma,
    Semicolon,
    Equals,
    Dollar,
    Star,
    End,
};

// One token of the text with the line and column of its first character. Its value is in the
// field of its kind: `text` for a keyword (upper case), string (decoded) or enumeration (upper
// case, without the dots), `name` for an instance name, `integer`, `real` (finite), `bits` for a
// binary; punctuation and the end have none, and the fields of other kinds are not read.
struct Token {
    TokenKind kind = TokenKind::End;
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::string text;
    std::uint64_t name = 0;
    std::int64_t integer = 0;
    double real = 0.0;
    Bits bits;

    bool is_keyword(std::string_view keyword) const { return kind == TokenKind::Keyword && text == keyword; }

    // For messages: "`{}`" of a keyword, "`#{}`", "the integer {}", "the real {}" (plain, never an
    // exponent), "a string", "`.{}.`", "a binary", the punctuation between backticks, "the end of
    // the file".
    std::string describe() const;
    static std::string describe(TokenKind punctuation);

    // Kinds and the values of the kind; positions are not compared. Reals compare by numeric
    // equality.
    friend bool operator==(const Token& a, const Token& b);
};

}  // namespace norve::io::step::part21
