// Lexing and parsing a generated STEP text of about 10 MB of simple instances (points,
// directions, placements, vertices, edges); MB/s counts decimal megabytes of text.
#include <benchmark/benchmark.h>

#include <string>

#include "io/step/read/parser.h"
#include "platform/number_text.h"

namespace {

using namespace norve::io::step::part21;

// Generates one STEP text of just over this many bytes and times two passes over it: the lexer
// alone, token by token, and the whole parse. The text is a static made at first use, which both
// cases trigger before their loops. Both hand its real size to report, so their rates compare
// directly, and the gap between them is what parsing adds to lexing.
constexpr std::size_t kTarget = 10'000'000;

// Appends the entity name, an empty label, three coordinates and the line end. The caller has
// already written the instance number and the equals sign.
void append_point(std::string& out, const char* entity, double x, double y, double z) {
    out += entity;
    out += "('',(";
    norve::platform::append_real(out, x);
    out += ',';
    norve::platform::append_real(out, y);
    out += ',';
    norve::platform::append_real(out, z);
    out += "));\n";
}

const std::string& text() {
    static const std::string out = [] {
        std::string s =
            "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('bench'),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
            "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n";
        // The spare 1000 bytes hold the last group, which may run past the target, and the closing
        // lines, so the string need not grow again.
        s.reserve(kTarget + 1000);
        std::size_t n = 1;
        // Each pass writes six instances numbered n to n + 5, hence the step of 6: the first pass
        // uses 1 to 6, the second 7 to 12. The size is tested between groups, so a group is never
        // cut short.
        for (std::size_t i = 0; s.size() < kTarget; ++i, n += 6) {
            const double t = static_cast<double>(i);
            const std::string id = std::to_string(n);
            s += "#" + id + " = ";
            append_point(s, "CARTESIAN_POINT", t * 0.125, -t / 3.0, 1e-3 * t + 0.1);
            s += "#" + std::to_string(n + 1) + " = ";
            append_point(s, "DIRECTION", 0.0, 0.6, -0.8);
            s += "#" + std::to_string(n + 2) + " = AXIS2_PLACEMENT_3D('',#" + id + ",#" + std::to_string(n + 1) +
                 ",$);\n";
            s += "#" + std::to_string(n + 3) + " = VERTEX_POINT('',#" + id + ");\n";
            // References point back to instances of the same group. The two ends share one vertex,
            // which is enough for text that is lexed and parsed but not built into a shape.
            s += "#" + std::to_string(n + 4) + " = EDGE_CURVE('',#" + std::to_string(n + 3) + ",#" +
                 std::to_string(n + 3) + ",#" + std::to_string(n + 2) + ",.T.);\n";
            s += "#" + std::to_string(n + 5) + " = ORIENTED_EDGE('',*,*,#" + std::to_string(n + 4) + ",.F.);\n";
        }
        s += "ENDSEC;\nEND-ISO-10303-21;\n";
        return s;
    }();
    return out;
}

// The total is in bytes over the whole run; dividing by 1e6 gives decimal megabytes, and kIsRate
// divides by the elapsed time.
void report(benchmark::State& state, std::size_t bytes) {
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
    state.counters["MB/s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
}

void lex_10mb(benchmark::State& state) {
    const std::string& s = text();
    for (auto _ : state) {
        // Lexing advances the parser through the text, so each iteration starts a new one.
        Parser p(s);
        std::size_t count = 0;
        for (;;) {
            auto t = p.lex();
            if (!t) {
                state.SkipWithError("lex failed");
                break;
            }
            // The end token stops the pass and is not counted.
            if (t->kind == TokenKind::End) break;
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    report(state, s.size());
}
BENCHMARK(lex_10mb)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void parse_10mb(benchmark::State& state) {
    const std::string& s = text();
    for (auto _ : state) {
        // The result is destroyed at the end of the iteration, so freeing the instances is timed
        // too.
        auto e = parse(s);
        if (!e) state.SkipWithError(e.error().message().c_str());
        benchmark::DoNotOptimize(e);
    }
    report(state, s.size());
}
BENCHMARK(parse_10mb)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
