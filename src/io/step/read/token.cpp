// io/step/read/token.cpp
#include "io/step/read/token.h"

#include "platform/number_text.h"

namespace norve::io::step::part21 {

// Words tokens for messages and compares them by value. A token that carries a value is described
// here from the field of its kind; punctuation and the end go on to the static overload, which
// looks at the kind alone. Strings and binaries are named without their content.
std::string Token::describe() const {
    switch (kind) {
        case TokenKind::Keyword: return "`" + text + "`";
        case TokenKind::Name: return "`#" + std::to_string(name) + "`";
        case TokenKind::Integer: return "the integer " + std::to_string(integer);
        case TokenKind::Real: return "the real " + platform::plain(real);
        case TokenKind::String: return "a string";
        case TokenKind::Enumeration: return "`." + text + ".`";
        case TokenKind::Binary: return "a binary";
        default: return describe(kind);
    }
}

// Any kind not listed falls through to the end of the file, so a value kind passed here directly
// would be misnamed.
std::string Token::describe(TokenKind punctuation) {
    switch (punctuation) {
        case TokenKind::LeftParen: return "`(`";
        case TokenKind::RightParen: return "`)`";
        case TokenKind::Comma: return "`,`";
        case TokenKind::Semicolon: return "`;`";
        case TokenKind::Equals: return "`=`";
        case TokenKind::Dollar: return "`$`";
        case TokenKind::Star: return "`*`";
        default: break;
    }
    return "the end of the file";
}

bool operator==(const Token& a, const Token& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case TokenKind::Keyword:
        case TokenKind::String:
        case TokenKind::Enumeration: return a.text == b.text;
        case TokenKind::Name: return a.name == b.name;
        case TokenKind::Integer: return a.integer == b.integer;
        case TokenKind::Real: return a.real == b.real;
        case TokenKind::Binary: return a.bits == b.bits;
        // Punctuation and the end carry no value, so equal kinds are enough.
        default: return true;
    }
}

}  // namespace norve::io::step::part21
