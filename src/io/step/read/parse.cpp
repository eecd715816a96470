// io/step/read/parse.cpp: the grammar of Part 21 text above its tokens.
#include <algorithm>

#include "io/step/read/parser.h"
#include "platform/try.h"

namespace norve::io::step::part21 {

namespace {

// The header entities up to and including `ENDSEC;`, which must name the three mandatory ones.
std::expected<void, Part21Error> header(Parser& p, std::vector<Record>& records) {
    // Ends at `ENDSEC` or with an error. At the end of the text `record` finds no entity name and
    // fails, so the loop cannot run on.
    for (;;) {
        const Token* next = NORVE_TRY(p.peek());
        if (next->is_keyword("ENDSEC")) break;
        records.push_back(NORVE_TRY(p.record()));
        NORVE_TRY(p.expect(TokenKind::Semicolon));
    }
    const Token* endsec = NORVE_TRY(p.peek());
    // Copied before `take`, because `next` points into the parser's slot, which later tokens
    // overwrite. A missing entity is reported at this `ENDSEC`.
    const std::uint32_t line = endsec->line, column = endsec->column;
    NORVE_TRY(p.take());
    NORVE_TRY(p.expect(TokenKind::Semicolon));
    // Only presence is checked; order, repeats and further entities are let through.
    for (const std::string_view entity : {"FILE_DESCRIPTION", "FILE_NAME", "FILE_SCHEMA"}) {
        const bool found = std::ranges::any_of(records, [&](const Record& r) { return r.name == entity; });
        if (!found)
            return std::unexpected(Part21Error{std::nullopt, Part21ErrorKind::HeaderMissing{entity}, line, column});
    }
    return {};
}

// The edition 3 sections, which are refused.
constexpr std::pair<std::string_view, std::string_view> kNotRead[] = {
    {"ANCHOR", "an ANCHOR section (edition 3)"},
    {"REFERENCE", "a REFERENCE section (edition 3)"},
    {"SIGNATURE", "a SIGNATURE section (edition 3)"},
};

// Sections up to and including `END-ISO-10303-21;`; what follows is not read.
std::expected<void, Part21Error> sections(Parser& p, InstanceMap::Builder& instances) {
    std::size_t data_sections = 0;
    for (;;) {
        // Held by value, since `at` still needs its position after later tokens have been read.
        const Token t = NORVE_TRY(p.take());
        const auto at = [&](Part21ErrorKind kind) {
            return std::unexpected(Part21Error{std::nullopt, std::move(kind), t.line, t.column});
        };
        if (t.kind != TokenKind::Keyword) return std::unexpected(p.unexpected(t, "a section"));
        if (t.text == "DATA") {
            // The parenthesis is optional: both `DATA;` and `DATA('a',('b'));` are read. `params`
            // expects it to be consumed already, and its result is dropped.
            if (NORVE_TRY(p.peek())->kind == TokenKind::LeftParen) {
                NORVE_TRY(p.expect(TokenKind::LeftParen));
                NORVE_TRY(p.params(0));  // the edition 3 section name and schemas
            }
            NORVE_TRY(p.expect(TokenKind::Semicolon));
            // Reads up to and including the section's `ENDSEC;`. All data sections fill one
            // builder, so an instance number may not come back in a later section.
            NORVE_TRY(p.data(instances));
            ++data_sections;
            continue;
        }
        if (t.text == "END-ISO-10303-21") {
            NORVE_TRY(p.expect(TokenKind::Semicolon));
            if (data_sections == 0) return at(Part21ErrorKind::Syntax{"the file has no DATA section"});
            return {};
        }
        for (const auto& [keyword, what] : kNotRead)
            if (t.text == keyword) return at(Part21ErrorKind::NotRead{what});
        return at(Part21ErrorKind::Syntax{"`" + t.text + "` is not a section"});
    }
}

// The whole text: the header, then the sections.
std::expected<Exchange, Part21Error> exchange(Parser& p) {
    Exchange out;
    NORVE_TRY(p.expect_keyword("ISO-10303-21"));
    NORVE_TRY(p.expect(TokenKind::Semicolon));
    NORVE_TRY(p.expect_keyword("HEADER"));
    NORVE_TRY(p.expect(TokenKind::Semicolon));
    NORVE_TRY(header(p, out.header));
    InstanceMap::Builder instances;
    NORVE_TRY(sections(p, instances));
    // Reached only when every section was read; the builder is used up by the move.
    out.instances = std::move(instances).finish();
    return out;
}

}  // namespace

std::expected<Exchange, Part21Error> parse(std::string_view text) {
    Parser p(text);
    return exchange(p);
}

std::expected<Exchange, ParseFailure> parse(std::string_view text, math::Meter& meter) {
    Parser p(text, meter);
    auto out = exchange(p);
    if (out) return std::move(*out);
    // This comes before the error because a stopped parse also leaves a `Part21Error` in `out`.
    // Without the check an interruption would look like a fault in the text.
    if (const std::optional<math::Interrupted> stop = p.stopped()) return std::unexpected(*stop);
    return std::unexpected(std::move(out).error());
}

// Repeated calls give the same token until it is consumed. The pointer goes into `slot_`, so copy
// or move out what must outlive the next read.
std::expected<const Token*, Part21Error> Parser::peek() {
    if (!pending_) {
        NORVE_TRY(lex_into(slot_));
        pending_ = true;
    }
    return &slot_;
}

// Moves the token out, so the caller's one survives further reading.
std::expected<Token, Part21Error> Parser::take() {
    Token* t = NORVE_TRY(next());
    return std::move(*t);
}

// The token is consumed even when it is the wrong kind, so a caller that is not sure should peek
// first.
std::expected<void, Part21Error> Parser::expect(TokenKind wanted) {
    const Token* t = NORVE_TRY(next());
    if (t->kind != wanted) return std::unexpected(unexpected(*t, Token::describe(wanted)));
    return {};
}

std::expected<void, Part21Error> Parser::expect_keyword(std::string_view keyword) {
    const Token* t = NORVE_TRY(next());
    if (!t->is_keyword(keyword)) return std::unexpected(unexpected(*t, "`" + std::string(keyword) + "`"));
    return {};
}

Part21Error Parser::unexpected(const Token& met, std::string_view wanted) const {
    // The end of the text has an error kind of its own, whatever was wanted.
    if (met.kind == TokenKind::End) return error(Part21ErrorKind::UnexpectedEnd{}, met.line, met.column);
    return syntax(met.describe() + " where " + std::string(wanted) + " belongs", met);
}

std::expected<void, Part21Error> Parser::data(InstanceMap::Builder& instances) {
    for (;;) {
        // `instance_` holds a number from its `#N` until the next pass starts, and is empty again
        // when the section's `ENDSEC` is read.
        instance_.reset();
        const Token* t = NORVE_TRY(next());
        if (t->is_keyword("ENDSEC")) return expect(TokenKind::Semicolon);
        if (t->kind != TokenKind::Name) return std::unexpected(unexpected(*t, "an instance or `ENDSEC`"));
        // Number and position are copied out before `expect` reads on and overwrites the token.
        const std::uint64_t number = t->name;
        const std::uint32_t line = t->line, column = t->column;
        instance_ = number;
        NORVE_TRY(expect(TokenKind::Equals));
        Instance instance = NORVE_TRY(entry(line, column));
        NORVE_TRY(expect(TokenKind::Semicolon));
        // A repeated number is noticed only after its whole instance has been read, and is
        // reported at the second `#N`.
        if (!instances.add(number, std::move(instance)))
            return std::unexpected(error(Part21ErrorKind::DefinedTwice{number}, line, column));
    }
}

// The instance after "#N =" (whose position is given): a complex instance of partial records
// between parentheses, or one record.
std::expected<Instance, Part21Error> Parser::entry(std::uint32_t line, std::uint32_t column) {
    // `#1=A(1);` is simple, `#1=(A(1)B(2));` is complex. The partial records follow each other
    // with no comma.
    if (NORVE_TRY(peek())->kind != TokenKind::LeftParen) return Instance::Simple{NORVE_TRY(record())};
    NORVE_TRY(next());
    std::vector<Record> records;
    while (NORVE_TRY(peek())->kind != TokenKind::RightParen) records.push_back(NORVE_TRY(record()));
    NORVE_TRY(next());
    if (records.empty())
        return std::unexpected(error(Part21ErrorKind::Syntax{"a complex instance has no partial entity"}, line, column));
    return Instance::Complex{std::move(records)};
}

std::expected<Record, Part21Error> Parser::record() {
    Token* t = NORVE_TRY(next());
    if (t->kind != TokenKind::Keyword) return std::unexpected(unexpected(*t, "an entity name"));
    // Taken before the next read replaces the token's text.
    std::string name = std::move(t->text);
    // Consumed here because `params` starts just after the opening parenthesis.
    NORVE_TRY(expect(TokenKind::LeftParen));
    // Read before the record is made: leaving a half-built aggregate would leak its name.
    std::vector<Param> params_read = NORVE_TRY(params(0));
    return Record{std::move(name), std::move(params_read)};
}

// Reads a list from just past its "(" through its ")". `depth` can equal `kDepthLimit` here, as
// the limit is checked only in `param`, so `scratch_` has to hold `kDepthLimit` + 1 buffers.
std::expected<std::vector<Param>, Part21Error> Parser::params(int depth) {
    // An empty list is recognised only at its start. In `(1,)` the closing parenthesis reaches
    // `param`, which refuses it.
    if (NORVE_TRY(peek())->kind == TokenKind::RightParen) {
        NORVE_TRY(next());
        return std::vector<Param>{};
    }
    // Elements gather in this depth's reused buffer (one list at most is open at each depth), so the
    // list gets one exact allocation.
    std::vector<Param>& gathered = scratch_[static_cast<std::size_t>(depth)];
    gathered.clear();
    for (;;) {
        auto value = param(depth);
        if (!value) return std::unexpected(std::move(value).error());
        gathered.push_back(std::move(*value));
        const Token* t = NORVE_TRY(next());
        if (t->kind == TokenKind::RightParen) break;
        if (t->kind != TokenKind::Comma) return std::unexpected(unexpected(*t, "`,` or `)`"));
    }
    // Elements are moved, not copied, and their number is known up front from the buffer.
    std::vector<Param> out(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
    gathered.clear();
    return out;
}

// A record's own parameters are at depth 0, and each list or typed parameter adds one: in `A((1))`
// the 1 is read at depth 1. The limit bounds the recursion, so deeply nested text ends in an error
// and not in a stack overflow.
std::expected<Param, Part21Error> Parser::param(int depth) {
    // Taken before the depth check so that the error has a token to point at.
    Token* t = NORVE_TRY(next());
    if (depth >= kDepthLimit)
        return std::unexpected(syntax("parameters nest deeper than " + std::to_string(kDepthLimit), *t));
    switch (t->kind) {
        case TokenKind::Name: return Param::Reference{t->name};
        case TokenKind::Integer: return Param::Integer{t->integer};
        case TokenKind::Real: return Param::Real{t->real};
        case TokenKind::String: return Param::String{std::move(t->text)};
        case TokenKind::Enumeration: return Param::Enumeration{std::move(t->text)};
        case TokenKind::Binary: return Param::Binary{std::move(t->bits)};
        case TokenKind::Dollar: return Param::Unset{};
        case TokenKind::Star: return Param::Derived{};
        case TokenKind::LeftParen: return Param::List{NORVE_TRY(params(depth + 1))};
        case TokenKind::Keyword: {
            // The name is moved out first, since reading on overwrites the token. A typed
            // parameter such as `B(2.5)` wraps exactly one value; a second one fails at the
            // closing parenthesis.
            std::string name = std::move(t->text);
            NORVE_TRY(expect(TokenKind::LeftParen));
            Param value = NORVE_TRY(param(depth + 1));
            NORVE_TRY(expect(TokenKind::RightParen));
            return Param::Typed{std::move(name), std::move(value)};
        }
        default: return std::unexpected(unexpected(*t, "a parameter"));
    }
}

}  // namespace norve::io::step::part21
