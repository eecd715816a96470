// io/step/read/parser.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/step/read/exchange.h"
#include "io/step/read/part21_error.h"
#include "io/step/read/token.h"
#include "math/control.h"

namespace norve::io::step::part21 {

// Reads a whole ISO 10303-21 text: the header, which must hold FILE_DESCRIPTION, FILE_NAME and
// FILE_SCHEMA, and every DATA section. The first error ends the parse.
std::expected<Exchange, Part21Error> parse(std::string_view text);

// Why a metered parse ended early: the text is not Part 21, or the meter stopped it.
using ParseFailure = std::variant<Part21Error, math::Interrupted>;

// As `parse`, asking the meter's poll (`Meter::poll`, which counts no step) once per
// `Parser::kPollBytes` of text read, so that the caller can stop the parse of a long text; a
// stop ends the parse with it.
std::expected<Exchange, ParseFailure> parse(std::string_view text, math::Meter& meter);

// The cursor of one parse over the text (borrowed, UTF-8), with one token of lookahead. Lines
// and columns count from 1, columns in characters; both saturate at 2^32 - 1. Every error made
// while an instance's entry is read carries its number.
class Parser {
public:
    // Values nested in this many lists or typed parameters are refused.
    static constexpr int kDepthLimit = 64;

    // A parse under a meter asks its poll once it has read this many bytes since the last time.
    static constexpr std::size_t kPollBytes = 4096;

    explicit Parser(std::string_view text) : text_(text), scratch_(kDepthLimit + 1) {}
    // A parse that asks the poll of `meter` (borrowed for the parse) as it reads the text.
    Parser(std::string_view text, math::Meter& meter) : Parser(text) {
        meter_ = &meter;
        next_poll_ = 0;
    }

    // The next token after blanks and comments; ignores the lookahead.
    std::expected<Token, Part21Error> lex();
    // The lookahead, lexed first when there is none; valid until the next token is taken.
    std::expected<const Token*, Part21Error> peek();
    // The lookahead when there is one (clearing it), else the next token.
    std::expected<Token, Part21Error> take();
    // Takes the punctuation token `wanted`, else refuses the token met with its description.
    std::expected<void, Part21Error> expect(TokenKind wanted);
    // Takes the keyword `keyword`, else refuses the token met with "`{}`" of it.
    std::expected<void, Part21Error> expect_keyword(std::string_view keyword);
    // The error for `met` where `wanted` belongs: `UnexpectedEnd` at the end, else "{} where {}
    // belongs", at the token.
    Part21Error unexpected(const Token& met, std::string_view wanted) const;

    // One DATA section's entries up to and including `ENDSEC;`, entered into `instances`.
    std::expected<void, Part21Error> data(InstanceMap::Builder& instances);
    // NAME(params).
    std::expected<Record, Part21Error> record();
    // The rest of a list after its "(", whose elements are at `depth`.
    std::expected<std::vector<Param>, Part21Error> params(int depth);
    // One parameter at `depth`.
    std::expected<Param, Part21Error> param(int depth);

    std::optional<std::uint64_t> instance() const { return instance_; }
    // The meter's stop, once its poll has answered stop; the error the parse then returned only
    // carries it up and says nothing of the text.
    std::optional<math::Interrupted> stopped() const { return stopped_; }

private:
    Part21Error error(Part21ErrorKind kind, std::uint32_t line, std::uint32_t column) const {
        return Part21Error{instance_, std::move(kind), line, column};
    }
    Part21Error syntax(std::string message, const Token& at) const {
        return error(Part21ErrorKind::Syntax{std::move(message)}, at.line, at.column);
    }
    std::uint32_t column_at(std::size_t offset) const {
        const std::size_t column = offset - line_start_ - continuation_ + 1;
        return column > kMaxPosition ? kMaxPosition : static_cast<std::uint32_t>(column);
    }
    // The token after the blanks, written into `t` (whose text and bits buffers are reused).
    std::expected<void, Part21Error> lex_into(Token& t);
    // Takes a token into the one token slot and returns it; valid until the next token is taken.
    std::expected<Token*, Part21Error> next() {
        if (pending_) {
            pending_ = false;
            return &slot_;
        }
        if (auto r = lex_into(slot_); !r) return std::unexpected(std::move(r).error());
        return &slot_;
    }
    void new_line();
    // Asks the meter's poll, the next time due kPollBytes further on.
    std::expected<void, Part21Error> poll();
    // Skips blanks and comments.
    std::expected<void, Part21Error> blanks();
    // Advances past the bytes that `test` holds for and returns them.
    template <class Test>
    std::string_view take_while(Test test) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && test(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    std::expected<void, Part21Error> number(Token& token);
    // After the opening quote; `token` holds the quote's position.
    std::expected<void, Part21Error> string(Token& token);
    std::expected<void, Part21Error> directive(std::string& out, const Token& token);
    std::expected<void, Part21Error> binary(Token& token);
    std::expected<Instance, Part21Error> entry(std::uint32_t line, std::uint32_t column);

    static constexpr std::uint32_t kMaxPosition = 0xFFFFFFFF;

    std::optional<std::uint64_t> instance_;
    // The lookahead when `pending_`, else the token taken last.
    Token slot_;
    bool pending_ = false;
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_start_ = 0;
    std::size_t continuation_ = 0;
    std::uint32_t line_ = 1;
    math::Meter* meter_ = nullptr;
    // The offset at which the poll is next asked; never reached without a meter.
    std::size_t next_poll_ = static_cast<std::size_t>(-1);
    std::optional<math::Interrupted> stopped_;
    // One list buffer per depth of list elements, 0 to kDepthLimit, reused so that a list allocates
    // only its final vector.
    std::vector<std::vector<Param>> scratch_;
};

}  // namespace norve::io::step::part21
