// The placement resolution of a STEP file whose shape representations are tied into one group in
// the order that makes a chain: R SHAPE_REPRESENTATIONs, the relationships tying each to the one
// below it from the top down (each new tie hangs the group under a smaller id), then R more
// relationships each tying the last representation to another. The argument is R; the parse is
// done once, outside the timing, and each iteration runs `assembly::placements` alone.
//
// Figures, R = 1000, 2000, 4000, 8000. When a find followed the parent links (each to a smaller
// id) up the chain: callgrind instructions per call 138 M, 592 M, 2.53 G (8000 not run under
// callgrind), CPU 35.3, 198, 900, 4092 ms, four times per doubling. With the groups linked by size:
// 3.00 M, 6.19 M, 12.8 M, 26.5 M instructions, CPU 0.49, 1.01, 2.29, 4.33 ms, twice per doubling
// (one core, load 9 to 10 of 8).
#include <benchmark/benchmark.h>

#include <set>
#include <stdexcept>
#include <string>

#include "io/step/read/assembly/placements.h"
#include "io/step/read/parser.h"

namespace {

using namespace norve::io::step;

std::string chained_text(std::size_t r) {
    std::string s =
        "ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');"
        "FILE_SCHEMA(('X'));ENDSEC;DATA;\n#1=REPRESENTATION_CONTEXT('','');\n";
    const std::size_t first_rep = 10, first_tie = 10 + r;
    for (std::size_t i = 0; i < r; ++i) s += "#" + std::to_string(first_rep + i) + "=SHAPE_REPRESENTATION('',(),#1);\n";
    const auto tie = [&](std::size_t id, std::size_t a, std::size_t b) {
        s += "#" + std::to_string(id) + "=SHAPE_REPRESENTATION_RELATIONSHIP('','',#" + std::to_string(first_rep + a) +
             ",#" + std::to_string(first_rep + b) + ");\n";
    };
    std::size_t id = first_tie;
    for (std::size_t k = 0; k + 1 < r; ++k) tie(id++, r - 2 - k, r - 1 - k);
    for (std::size_t k = 0; k < r; ++k) tie(id++, r - 1, k);
    s += "ENDSEC;END-ISO-10303-21;\n";
    return s;
}

void chained_groups(benchmark::State& state) {
    const std::size_t r = static_cast<std::size_t>(state.range(0));
    auto exchange = part21::parse(chained_text(r));
    if (!exchange) throw std::runtime_error(exchange.error().message());
    const reader::Entities entities(exchange->instances);
    const std::set<std::uint64_t> solids;
    const reader::assembly::UnitsOf units = [](std::uint64_t context) -> std::expected<reader::Units, reader::Refusal> {
        return std::unexpected(reader::malformed(context, "no units in this benchmark"));
    };
    std::size_t groups = 0;
    for (auto _ : state) {
        norve::math::Meter meter;
        auto flat = reader::assembly::placements(entities, solids, units, meter);
        if (!flat) throw std::runtime_error(flat.error().message());
        groups = flat->groups.size();
        benchmark::DoNotOptimize(flat);
    }
    if (groups != 1) throw std::runtime_error("the ties should make one group");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(chained_groups)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
