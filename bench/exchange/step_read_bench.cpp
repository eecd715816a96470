// Reading STEP text back: the files the writer makes of a box, a cylinder and 100 boxes, each
// read whole (parse, solids built and checked, products, colours) into a fresh model.
// `bodies_per_second` counts the bodies read, bytes_per_second the MB/s of text; `file_KB` is the
// size of the file. For scale: a mature open kernel reads a filleted cube's 64 KB file in about
// 26 ms on this kind of machine.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "io/step/read/read.h"
#include "io/step/write/write.h"
#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"

namespace {

using norve::topo::Body;
using norve::topo::Model;

struct Texts {
    std::string box, cylinder, boxes;
};

const Texts& texts() {
    static const Texts t = [] {
        Model model;
        norve::math::Meter meter;
        const Body box = norve::ops::primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter).value().body;
        const norve::math::Axis axis = norve::math::Axis::make({0, 0, 0}, {0, 0, 1}).value();
        const Body cylinder = norve::ops::primitive_cylinder(model, axis, 1.5, 4.0, meter).value().body;
        std::vector<Body> boxes;
        for (int i = 0; i < 100; ++i) {
            const double x = 2.0 * (i % 10), y = 2.0 * (i / 10);
            boxes.push_back(
                norve::ops::primitive_box(model, {x, y, 0}, {x + 1, y + 1.5, 0.5 + 0.01 * i}, meter).value().body);
        }
        const std::vector<Body> one_box{box}, one_cylinder{cylinder};
        return Texts{norve::io::step::write(model, one_box).value(),
                     norve::io::step::write(model, one_cylinder).value(), norve::io::step::write(model, boxes).value()};
    }();
    return t;
}

void read_bench(benchmark::State& state, const std::string& text) {
    std::size_t bodies = 0;
    for (auto _ : state) {
        Model model;
        norve::math::Meter meter;
        auto read = norve::io::step::reader::read(model, text, norve::io::step::reader::LengthUnit::Millimetre, meter);
        if (!read) throw std::runtime_error(read.error().message());
        bodies = 0;
        for (const auto& s : read->solids) bodies += s.outcome ? 1 : 0;
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bodies_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bodies), benchmark::Counter::kIsRate);
    state.counters["file_KB"] = static_cast<double>(text.size()) / 1e3;
}

void box(benchmark::State& state) { read_bench(state, texts().box); }
void cylinder(benchmark::State& state) { read_bench(state, texts().cylinder); }
void boxes_100(benchmark::State& state) { read_bench(state, texts().boxes); }

BENCHMARK(box)->Unit(benchmark::kMicrosecond);
BENCHMARK(cylinder)->Unit(benchmark::kMicrosecond);
BENCHMARK(boxes_100)->Unit(benchmark::kMillisecond);

}  // namespace
