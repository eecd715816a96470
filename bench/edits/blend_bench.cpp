// The blends of a 2-cube at 0.2, one operation per iteration on a fresh model: a fillet of one
// edge and of all twelve edges, and the same chamfers. Each reports the time of one operation
// (the making of the cube excluded). CPU per operation pinned to one core at load 8 on the shared
// machine: one fillet 0.108 ms, twelve 0.70 ms, one chamfer 0.070 ms, twelve 0.37 ms (another
// kernel takes 2.4, 16.9, 2.2 and 15.4 ms here). Of the twelve fillets' 7.0 M instructions
// (callgrind) the parameter curves of the new edges take two thirds (pcurve_on, mostly the
// samples that check a fitted curve: the corners' arcs and the contacts).
#include <benchmark/benchmark.h>

#include <vector>

#include "ops/blend/blend.h"
#include "ops/construct/primitive_box.h"
#include "topo/walk.h"
#include "solids.h"

namespace {

using namespace norve;
using bench::made;

template <class Blend>
void run(benchmark::State& state, std::size_t count, Blend blend) {
    for (auto _ : state) {
        state.PauseTiming();
        topo::Model model;
        math::Meter made_meter;
        const topo::Body body = made(ops::primitive_box(model, {0, 0, 0}, {2, 2, 2}, made_meter)).body;
        std::vector<topo::Edge> edges = *topo::edges(model, body);
        edges.resize(count);
        state.ResumeTiming();
        math::Meter meter;
        benchmark::DoNotOptimize(made(blend(model, body, edges, 0.2, meter)).body);
    }
}

void BM_FilletOneEdge(benchmark::State& state) { run(state, 1, ops::blend::fillet); }
void BM_FilletTwelveEdges(benchmark::State& state) { run(state, 12, ops::blend::fillet); }
void BM_ChamferOneEdge(benchmark::State& state) { run(state, 1, ops::blend::chamfer); }
void BM_ChamferTwelveEdges(benchmark::State& state) { run(state, 12, ops::blend::chamfer); }

BENCHMARK(BM_FilletOneEdge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilletTwelveEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChamferOneEdge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChamferTwelveEdges)->Unit(benchmark::kMillisecond);

}  // namespace
