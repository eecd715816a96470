// The body stream of a cylinder, written and read in binary and in JSON; a read is the whole
// import, the full check included, into a new model. `bodies/s` is the rate of each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "io/body/stream.h"
#include "math/axis.h"
#include "ops/construct/primitive_cylinder.h"

namespace {

namespace body = norve::io::body;
using norve::topo::Model;

// Times the binary and JSON forms of the body stream on one shared cylinder of radius 1 and height
// 2. The cylinder and its two encodings are function-local statics, built at first use and kept
// for the run, so the writes and reads all work on the same body. A read fills a new model in each
// iteration, while a write leaves the shared one as it is. Each case ends in rate, which turns the
// iteration count and the encoded size into throughput.
struct Cylinder {
    Model model;
    norve::ops::Made made;
};

const Cylinder& cylinder() {
    static const Cylinder c = [] {
        Cylinder out;
        norve::math::Meter meter;
        const auto axis = norve::math::Axis::make({0, 0, 0}, {0, 0, 1}).value();
        out.made = norve::ops::primitive_cylinder(out.model, axis, 1.0, 2.0, meter).value();
        return out;
    }();
    return c;
}

const std::vector<std::uint8_t>& bytes() {
    static const auto b = body::write(cylinder().model, cylinder().made.body, cylinder().made.provenance).value();
    return b;
}

const std::string& text() {
    static const auto t = body::to_json(cylinder().model, cylinder().made.body, cylinder().made.provenance).value();
    return t;
}

// One iteration handles one body, so the iteration count is also the number of bodies.
void rate(benchmark::State& state, std::size_t size) {
    state.counters["bodies/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void BM_WriteBinary(benchmark::State& state) {
    const Cylinder& c = cylinder();
    for (auto _ : state) benchmark::DoNotOptimize(body::write(c.model, c.made.body, c.made.provenance));
    // The first call to bytes may encode the cylinder again for its size; here it falls after the
    // timed loop.
    rate(state, bytes().size());
}

// The encoding is made before the loop, or the first iteration would also pay for building the
// cylinder and writing it.
void BM_ReadBinary(benchmark::State& state) {
    (void)bytes();
    for (auto _ : state) {
        // A new model keeps bodies from piling up between reads; making and destroying it is part
        // of the measured time.
        Model reading;
        norve::math::Meter meter;
        benchmark::DoNotOptimize(body::read(reading, bytes(), meter));
    }
    rate(state, bytes().size());
}

void BM_WriteJson(benchmark::State& state) {
    const Cylinder& c = cylinder();
    for (auto _ : state) benchmark::DoNotOptimize(body::to_json(c.model, c.made.body, c.made.provenance));
    rate(state, text().size());
}

void BM_ReadJson(benchmark::State& state) {
    (void)text();
    for (auto _ : state) {
        Model reading;
        norve::math::Meter meter;
        benchmark::DoNotOptimize(body::from_json(reading, text(), meter));
    }
    rate(state, text().size());
}

BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadJson)->Unit(benchmark::kMicrosecond);

}  // namespace
