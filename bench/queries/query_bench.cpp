// Query throughput: the mass properties of a box and of a cylinder, 10,000 rays fired at a
// cylinder from a ring around it, the interference of two overlapping boxes and the screening of a
// 10 × 10 grid of boxes; each reports its rate per second or the time per call.
// User CPU time on the shared build machine: the rays went from about 750/s to about 1,900/s when
// only the faces a ray reaches got their sides indexed (the caps' 7,025-side polygons were indexed
// on every ray and never reached). The box's mass properties went from about 0.5 ms to about
// 0.035 ms and the cylinder's from about 0.54 ms to about 0.09 ms when each surface kind was
// evaluated directly with the integrands in place and the rows that add nothing were skipped. Two boxes sharing a unit cube interfere in
// about 1 ms; the grid of boxes that never meet is screened in about 1 ms (the boxes of 100
// bodies), the grid of overlapping neighbours in about 1.7 s, some 5 ms for each of its 342 pairs,
// most of it the distance of the two boxes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "ops/measure/mass_properties.h"
#include "ops/query/interference.h"
#include "ops/query/ray_fire.h"
#include "solids.h"

namespace {

using namespace norve;

constexpr int kRays = 10'000;

using bench::box;

// A cylinder of radius 1 and height 2 standing on the origin.
topo::Body cylinder(topo::Model& model) { return bench::cylinder(model, {0, 0, 0}, 1, 2); }

void measure(benchmark::State& state, const topo::Model& model, topo::Body body) {
    for (auto _ : state) {
        math::Meter meter;
        auto m = ops::measure::mass_properties(model, body, meter);
        if (!m) throw std::runtime_error(m.error().message());
        benchmark::DoNotOptimize(m->volume);
    }
    state.counters["per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MassPropertiesOfABox(benchmark::State& state) {
    topo::Model model;
    const topo::Body body = box(model, {0, 0, 0}, {1, 2, 3});
    measure(state, model, body);
}

void BM_MassPropertiesOfACylinder(benchmark::State& state) {
    topo::Model model;
    const topo::Body body = cylinder(model);
    measure(state, model, body);
}

// Rays from a ring of radius 5 at mid height, each aimed at a point of the axis, so every ray
// crosses the wall twice (or a cap and the wall).
void BM_TenThousandRaysAtACylinder(benchmark::State& state) {
    topo::Model model;
    const topo::Body body = cylinder(model);
    std::size_t hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRays; ++i) {
            const double a = 2 * std::numbers::pi * i / kRays;
            const platform::Vec3 origin{5 * std::cos(a), 5 * std::sin(a), 1};
            const platform::Vec3 target{0, 0, 0.5 + double(i % 7) / 7};
            auto found = ops::query::ray_fire(model, body, origin, target - origin, true);
            if (!found) throw std::runtime_error(found.error().message());
            hits += found->size();
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["rays/s"] = benchmark::Counter(double(kRays) * state.iterations(), benchmark::Counter::kIsRate);
}

// Two boxes sharing a unit cube: the distance, the common in a scratch copy and its volume.
void BM_InterferenceOfTwoOverlappingBoxes(benchmark::State& state) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {2, 2, 2});
    const topo::Body b = box(model, {1, 1, 1}, {3, 3, 3});
    for (auto _ : state) {
        const math::Meter limits;
        auto found = ops::query::interference::interference(model, a, b, limits);
        if (!found) throw std::runtime_error(found.error().message());
        benchmark::DoNotOptimize(found->index());
    }
    state.counters["per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A 10 × 10 grid of boxes `size` wide with their corners one unit apart: with size 1.25 each box overlaps its up to
// eight neighbours (342 pairs told, the other 4,608 box tests only); with size 0.5 no pair is told.
void BM_InterferenceManyOfATenByTenGrid(benchmark::State& state) {
    const double size = double(state.range(0)) / 100.0;
    topo::Model model;
    std::vector<topo::Body> bodies;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) bodies.push_back(box(model, {double(i), double(j), 0}, {i + size, j + size, 1}));
    std::size_t clashes = 0;
    for (auto _ : state) {
        math::Meter meter;
        auto found = ops::query::interference::interference_many(model, bodies, meter);
        if (!found) throw std::runtime_error(found.error().message());
        clashes = found->size();
    }
    state.counters["clashes"] = double(clashes);
}

BENCHMARK(BM_MassPropertiesOfABox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MassPropertiesOfACylinder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenThousandRaysAtACylinder)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InterferenceOfTwoOverlappingBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterferenceManyOfATenByTenGrid)->Arg(50)->Arg(125)->Unit(benchmark::kMillisecond);

}  // namespace
