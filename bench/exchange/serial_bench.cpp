// A list of a million frames written and read in both encodings, JSON text (also through a parsed
// document) and compact binary; bytes_per_second is the baseline for model-sized files.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "math/serial/frame_serial.h"

namespace {

using norve::math::Frame;
namespace serial = norve::platform;

// Times a list of this many frames through two writers and three readers. The frames and both
// encodings are statics built once, before the loops that use them, so the readers work on stored
// input and do not depend on the writing cases having run. Writers refill one buffer and take its
// final size as the bytes per iteration; readers build a new list each time and check its length
// against this count.
constexpr std::size_t kFrames = 1'000'000;

const std::vector<Frame>& frames() {
    static const std::vector<Frame> list = [] {
        std::vector<Frame> out;
        out.reserve(kFrames);
        for (std::size_t i = 0; i < kFrames; ++i) {
            const double t = static_cast<double>(i);
            // The second and third vectors are never parallel: matching 0.5 to 0.25 needs a factor
            // of 2, and then cos(t) would have to be 2. The numbers vary with i, so the texts of
            // the frames differ in length.
            out.push_back(Frame::make({t * 0.001, -t, 1e-3 * std::sin(t)}, {std::cos(t), std::sin(t), 0.5},
                                      {1, 0, 0.25})
                              .value());
        }
        return out;
    }();
    return list;
}

const std::string& json_text() {
    static const std::string text = serial::to_json(frames()).value();
    return text;
}

const std::vector<std::uint8_t>& binary_bytes() {
    static const std::vector<std::uint8_t> bytes = serial::to_binary(frames());
    return bytes;
}

void write_json(benchmark::State& state) {
    const auto& list = frames();
    std::string out;
    for (auto _ : state) {
        // Emptying the buffer keeps its storage in practice, so later iterations mostly avoid
        // allocation. It also leaves a single encoding in the buffer after the loop, which the
        // byte count below relies on.
        out.clear();
        serial::JsonWriter w(out);
        serial::write_json(w, list);
        benchmark::DoNotOptimize(w.status());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(write_json)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void read_json_text(benchmark::State& state) {
    const std::string& text = json_text();
    for (auto _ : state) {
        auto list = serial::from_json<std::vector<Frame>>(text);
        // A failed read or a list of the wrong length marks the case as an error instead of
        // reporting a speed for it. The frames' values are not compared.
        if (!list || list->size() != kFrames) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(read_json_text)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void read_json_document(benchmark::State& state) {
    const std::string& text = json_text();
    for (auto _ : state) {
        // Reads the same text as read_json_text in two steps, first into a document and then from
        // it into frames. Both steps, and the freeing of the document, are inside the timing.
        auto doc = serial::parse_json(text);
        auto list = serial::read_json<std::vector<Frame>>(doc.value());
        if (!list || list->size() != kFrames) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(read_json_document)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void write_binary(benchmark::State& state) {
    const auto& list = frames();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // As in write_json, the buffer is reused, and its size after the loop stands for one
        // iteration.
        out.clear();
        serial::BinaryWriter w(out);
        serial::write_binary(w, list);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(write_binary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void read_binary(benchmark::State& state) {
    const auto& bytes = binary_bytes();
    for (auto _ : state) {
        // The list is built anew and freed in each iteration, so allocation for a million frames
        // is part of the figure.
        auto list = serial::from_binary<std::vector<Frame>>(bytes);
        if (!list || list->size() != kFrames) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(read_binary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
