// STEP (Part 21) text: the lexer over every token, then the whole parse, then every instance read
// as a curve and as a surface, bounded and resolved.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/step/read/geometry/geometry.h"
#include "io/step/read/parser.h"
#include "platform/fault.h"

namespace {

using namespace norve::io::step::part21;

// A refusal lies inside the text: its line and column count from 1.
void check_position(const Part21Error& e) {
    if (e.line == 0 || e.column == 0 || e.message().empty()) throw norve::InternalFault("bad Part 21 error position");
}

// A refusal names an entity: its text starts "#".
void check_refusal(const norve::io::step::reader::Refusal& r) {
    if (!r.message().starts_with("#")) throw norve::InternalFault("a refusal that names no entity");
}

// Every instance read as a curve and as a surface; what reads is bounded or resolved in a ball.
void read_geometry(const Exchange& exchange) {
    namespace reader = norve::io::step::reader;
    const reader::Entities entities(exchange.instances);
    const reader::geometry::Geometry geometry(entities, reader::Units{}, std::nullopt);
    const reader::geometry::Ball ball{{0, 0, 0}, 100};
    std::size_t read = 0;
    for (const auto& [number, instance] : exchange.instances) {
        if (++read > 64) break;  // enough to reach every kind; keeps each input quick
        if (auto curve = geometry.curve_at(0, number, 0)) {
            if (auto bounded = curve->bounded(std::nullopt, ball); !bounded) check_refusal(bounded.error());
        } else {
            check_refusal(curve.error());
        }
        if (auto surface = geometry.surface_at(0, number, 0)) {
            if (auto resolved = surface->resolve(ball); !resolved) check_refusal(resolved.error());
        } else {
            check_refusal(surface.error());
        }
    }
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
    read_geometry(*parsed);
    return 0;
}
