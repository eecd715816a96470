// Writing STEP text: a box, a cylinder, and 100 boxes in one file. `bodies_per_second` counts
// the bodies written, bytes_per_second the MB/s of text; `file_KB` is the size of one file.
// For scale: a mature open kernel writes a filleted cube's 64 KB file in about 7 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "io/step/write/write.h"
#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"

namespace {

using norve::topo::Body;
using norve::topo::Model;

struct Scene {
    Model model;
    std::vector<Body> box, cylinder, boxes;
};

const Scene& scene() {
    static const Scene s = [] {
        Scene out;
        norve::math::Meter meter;
        out.box = {norve::ops::primitive_box(out.model, {0, 0, 0}, {1, 2, 3}, meter).value().body};
        const norve::math::Axis axis = norve::math::Axis::make({0, 0, 0}, {0, 0, 1}).value();
        out.cylinder = {norve::ops::primitive_cylinder(out.model, axis, 1.5, 4.0, meter).value().body};
        for (int i = 0; i < 100; ++i) {
            const double x = 2.0 * (i % 10), y = 2.0 * (i / 10);
            out.boxes.push_back(
                norve::ops::primitive_box(out.model, {x, y, 0}, {x + 1, y + 1.5, 0.5 + 0.01 * i}, meter).value().body);
        }
        return out;
    }();
    return s;
}

void write_bench(benchmark::State& state, const std::vector<Body>& bodies) {
    const Model& model = scene().model;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = norve::io::step::write(model, bodies).value();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bodies_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bodies.size()), benchmark::Counter::kIsRate);
    state.counters["file_KB"] = static_cast<double>(bytes) / 1e3;
}

void box(benchmark::State& state) { write_bench(state, scene().box); }
void cylinder(benchmark::State& state) { write_bench(state, scene().cylinder); }
void boxes_100(benchmark::State& state) { write_bench(state, scene().boxes); }

BENCHMARK(box)->Unit(benchmark::kMicrosecond);
BENCHMARK(cylinder)->Unit(benchmark::kMicrosecond);
BENCHMARK(boxes_100)->Unit(benchmark::kMillisecond);

}  // namespace
