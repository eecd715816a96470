// STEP (Part 21) text: the lexer over every token, then the whole parse.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/step/read/parser.h"
#include "platform/fault.h"

namespace {

using namespace norve::io::step::part21;

// A refusal lies inside the text: its line and column count from 1.
void check_position(const Part21Error& e) {
    if (e.line == 0 || e.column == 0 || e.message().empty()) throw norve::InternalFault("bad Part 21 error position");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Parser lexer(text);
    for (std::size_t n = 0; n <= size; ++n) {  // every token but the end consumes a byte
        auto t = lexer.lex();
        if (!t) {
            check_position(t.error());
            break;
        }
        if (t->kind == TokenKind::End) break;
        (void)t->describe();
    }
    const auto parsed = parse(text);
    if (!parsed) {
        check_position(parsed.error());
        return 0;
    }
    for (const auto& [number, instance] : parsed->instances)
        if (instance.records().empty()) throw norve::InternalFault("an instance without records");
    return 0;
}
