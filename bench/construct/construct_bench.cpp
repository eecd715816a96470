// Construction throughput: 100 000 boxes made in one model, and 10 000 mirrored copies of a box
// into one model; each reports its rate (boxes per second, copies per second), the boxes also
// the time per box (wall clock, and the process's processor time, which a loaded machine
// disturbs less) and the heap the model holds per box (malloc's count of bytes in use, chunk
// overheads included). Processor time per box at load 16, three pairs run in turn: 14.0 µs
// before the provenance record, the builder's temporaries and the role comparisons were cut, 11.2
// after (the memory a box holds fell at the same time, 5,580 to 4,880 bytes).
//
// The memory a box holds, as the model's storage was cut (bytes_per_box here; Python's figure
// from bench/construct/box_python_bench.py; allocations counted by operator new over one primitive_box):
//   before                                              5,684 B (Python 5,689), 85.6 allocations
//   small lists in one word of header                   5,579 B
//   a face's loop and coedges in place                  5,160 B (Python 5,166), 73.6
//   generations held only once raised                   4,880 B
//   a shell's face uses and a body's lists in place     4,788 B, 60.6
//   an edge's geometry held flat                        4,692 B (Python 4,698)
//   the analytic surfaces other than the plane boxed    4,599 B (Python 4,601)
//   incidence lists holding slot indices, not ids       4,383 B (Python 4,384)
//   a pcurve's kind in a byte beside its payload        4,213 B (Python 4,215)
//   a curve's kind in a byte beside its payload         4,129 B (Python 4,130)
//   a surface's kind in a byte beside its payload       4,086 B (Python 4,088)
//   (30.6 allocations with the builder's own cuts of its temporaries)
// CPU per box did not rise at any step (side by side, under load: 13.8-14.3 us before, 12.5-12.7
// us after, part of that from the builder's own cuts of the same days); Python's processor time
// a box 14.7-15.0 us before, 13.7 after.
//
// The time a box takes now that it is written straight into the model (processor time per box,
// two pairs run in turn at load 15-16; instructions per box under callgrind, 3,000 boxes less
// 1,000, for this loop and for the call from Python):
//   through the Euler operators and the builder (ByEuler)   10.6 us, Python 12.5-12.6 us;
//                                                           86,900 instructions, Python 100,400
//   the records written straight in                         Python 63,100 instructions
//   the record's map copied whole, the frames placed        6.2 us, Python 6.4 us;
//                                                           39,400 instructions, Python 53,900
// The memory a box holds is the same either way.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <ctime>
#include <expected>
#include <stdexcept>

#include "ops/construct/mirror.h"
#include "ops/construct/primitive_box.h"

namespace {

using namespace norve;

constexpr int kBoxes = 100'000;
constexpr int kCopies = 10'000;

// Seconds of processor time this process has used.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The heap in use: small blocks and mapped ones.
double heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

using MakeBox = std::expected<ops::Made, ops::OpError> (*)(topo::Model&, platform::Vec3, platform::Vec3, math::Meter&);

void boxes_in_one_model(benchmark::State& state, MakeBox make_box) {
    double held = 0.0, seconds = 0.0, cpu = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = cpu_seconds();
        const double before = heap_in_use();
        topo::Model model;
        for (int i = 0; i < kBoxes; ++i) {
            math::Meter meter;
            const double x = 2.0 * (i % 1000), y = 2.0 * (i / 1000);
            auto made = make_box(model, {x, y, 0}, {x + 1, y + 1, 1}, meter);
            if (!made) throw std::runtime_error(made.error().message());
            benchmark::DoNotOptimize(made->body);
        }
        benchmark::ClobberMemory();
        held = heap_in_use() - before;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += cpu_seconds() - cpu_start;
    }
    state.counters["boxes/s"] = benchmark::Counter(double(kBoxes) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["us_per_box"] = seconds * 1e6 / (double(kBoxes) * state.iterations());
    state.counters["cpu_us_per_box"] = cpu * 1e6 / (double(kBoxes) * state.iterations());
    state.counters["bytes_per_box"] = held / kBoxes;
}

void BM_HundredThousandBoxesInOneModel(benchmark::State& state) { boxes_in_one_model(state, ops::primitive_box); }
// The same boxes through the Euler operators and the builder, as they were made before.
void BM_HundredThousandBoxesByEuler(benchmark::State& state) { boxes_in_one_model(state, ops::primitive_box_by_euler); }

void BM_TenThousandMirroredCopies(benchmark::State& state) {
    const math::Reflection plane = *math::Reflection::make({-1, 0, 0}, {1, 0, 0});
    for (auto _ : state) {
        state.PauseTiming();
        topo::Model model;
        math::Meter first;
        const topo::Body box = ops::primitive_box(model, {0, 0, 0}, {1, 2, 3}, first)->body;
        state.ResumeTiming();
        for (int i = 0; i < kCopies; ++i) {
            math::Meter meter;
            auto made = ops::mirror(model, box, plane, meter);
            if (!made) throw std::runtime_error(made.error().message());
            benchmark::DoNotOptimize(made->body);
        }
        benchmark::ClobberMemory();
    }
    state.counters["copies/s"] = benchmark::Counter(double(kCopies) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_HundredThousandBoxesInOneModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HundredThousandBoxesByEuler)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenThousandMirroredCopies)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
