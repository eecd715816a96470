// The native format of a model of 10 000 boxes, written and read in binary and in JSON;
// bytes_per_second gives the MB/s of each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "io/native/native.h"
#include "ops/construct/primitive_box.h"

namespace {

namespace native = norve::io::native;
using norve::topo::Model;

// Times the native format on one shared model of this many boxes, in binary and in JSON. The model
// and its two encodings are static and built at first use, in the order model, then encoding, so
// each case calls bytes or text before its loop to keep that work out of the timing. The size of
// the same stored encoding then gives the throughput, for writes as well as reads.
constexpr int kBoxes = 10'000;

const Model& model() {
    static const Model m = [] {
        Model out;
        norve::math::Meter meter;
        for (int i = 0; i < kBoxes; ++i) {
            // The boxes stand on a 100 by 100 grid of pitch 2: box 257 has its corner at x = 114,
            // y = 4. Being 1 by 1.5 in plan, they leave gaps of 1 and 0.5 and never touch. Heights
            // grow from 0.5 to 10.499, so no two boxes are alike.
            const double x = 2.0 * (i % 100), y = 2.0 * (i / 100);
            (void)norve::ops::primitive_box(out, {x, y, 0}, {x + 1, y + 1.5, 0.5 + 0.001 * i}, meter).value();
        }
        return out;
    }();
    return m;
}

const std::vector<std::uint8_t>& bytes() {
    static const std::vector<std::uint8_t> b = native::to_bytes(model()).value();
    return b;
}

const std::string& text() {
    static const std::string t = native::to_json(model()).value();
    return t;
}

void BM_WriteBinary(benchmark::State& state) {
    (void)bytes();  // builds the model outside the timing
    for (auto _ : state) benchmark::DoNotOptimize(native::to_bytes(model()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes().size()));
}

void BM_ReadBinary(benchmark::State& state) {
    (void)bytes();
    // The model read is a temporary destroyed within the iteration, so freeing it counts in the
    // time.
    for (auto _ : state) benchmark::DoNotOptimize(native::from_bytes(bytes()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes().size()));
}

void BM_WriteJson(benchmark::State& state) {
    (void)text();
    for (auto _ : state) benchmark::DoNotOptimize(native::to_json(model()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
}

void BM_ReadJson(benchmark::State& state) {
    (void)text();
    for (auto _ : state) benchmark::DoNotOptimize(native::from_json(text()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text().size()));
}

BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJson)->Unit(benchmark::kMillisecond);

}  // namespace
