// The per-unit-of-work calls of the numeric foundation: frame conversions, the meter's tick and
// the box pruning test.
#include <benchmark/benchmark.h>

#include "math/boxes/aabb.h"
#include "math/control.h"
#include "math/frame.h"

namespace {

using norve::platform::Vec3;

void frame_to_local(benchmark::State& state) {
    const auto frame = norve::math::Frame::make({1, 2, 3}, {0.3, -1, 2}, {1, 0, 0});
    Vec3 p{0.5, 0.25, -4};
    for (auto _ : state) {
        // The result is the next input, so each call waits for the one before and none can be
        // hoisted out of the loop.
        p = frame->to_local(p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(frame_to_local);

void frame_make(benchmark::State& state) {
    Vec3 z{0.3, -1, 2};
    for (auto _ : state) {
        // Makes the compiler treat z as changed, so it cannot fold make into a constant.
        benchmark::DoNotOptimize(z);
        auto frame = norve::math::Frame::make({1, 2, 3}, z, {1, 0, 0});
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(frame_make);

void meter_tick_with_poll(benchmark::State& state) {
    bool cancel = false;
    auto poll = [&cancel] { return cancel; };
    // Built once, outside the loop, so only tick is timed. The poll reads cancel by reference, and
    // it stays false throughout.
    norve::math::Meter meter(std::nullopt, poll);
    for (auto _ : state) {
        auto r = meter.tick();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(meter_tick_with_poll);

void aabb_intersects(benchmark::State& state) {
    const norve::math::Aabb a{{0, 0, 0}, {1, 1, 1}};
    // Overlaps a in [0.5, 1]³, so no axis separates the boxes and the hit case is what gets timed.
    norve::math::Aabb b{{0.5, 0.5, 0.5}, {2, 2, 2}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(a.intersects(b));
    }
}
BENCHMARK(aabb_intersects);

}  // namespace
