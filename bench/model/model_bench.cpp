// The cost of the model's copy-on-write and rollback: pushing a million vertices and edges,
// cloning the model, the first write into the clone, and rolling back a 100 000-entity edit.
#include <benchmark/benchmark.h>

#include <expected>

#include "topo/model.h"

namespace {

using namespace norve::topo;

// Edges name a curve id that is never added: the cost measured is that of the records.
using BenchModel = Model;

constexpr int kEntities = 1'000'000;
constexpr int kRolledBack = 100'000;

// A chain of `n` vertices joined by `n` edges (the last closes the chain).
void push_chain(BenchModel& m, int n) {
    const auto range = *norve::math::Interval::make(0.0, 1.0);
    const std::uint32_t first = static_cast<std::uint32_t>(m.arena<IdKind::Vertex>().len());
    for (int i = 0; i < n; ++i) m.push_vertex({{double(i), 0.0, 0.0}, 1e-7});
    for (int i = 0; i < n; ++i) {
        const VertexId a{first + std::uint32_t(i), 0}, b{first + std::uint32_t((i + 1) % n), 0};
        m.push_edge({record::EdgeGeometry::Curve{CurveId{0, 0}, range}, a, b, 1e-7});
    }
}

const BenchModel& big_model() {
    static const BenchModel model = [] {
        BenchModel m;
        push_chain(m, kEntities);
        return m;
    }();
    return model;
}

void BM_PushMillionVerticesAndEdges(benchmark::State& state) {
    for (auto _ : state) {
        BenchModel m;
        push_chain(m, kEntities);
        benchmark::DoNotOptimize(m.arena<IdKind::Edge>().len());
    }
}
BENCHMARK(BM_PushMillionVerticesAndEdges)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CloneMillionEntityModel(benchmark::State& state) {
    const BenchModel& m = big_model();
    for (auto _ : state) {
        BenchModel copy = m.clone();
        benchmark::DoNotOptimize(copy.arena<IdKind::Vertex>().len());
    }
}
BENCHMARK(BM_CloneMillionEntityModel)->Unit(benchmark::kMicrosecond);

// The first write into a clone copies one chunk and the whole indices block.
void BM_FirstWriteIntoClone(benchmark::State& state) {
    const BenchModel& m = big_model();
    for (auto _ : state) {
        BenchModel copy = m.clone();
        benchmark::DoNotOptimize(copy.push_vertex({{1.0, 2.0, 3.0}, 1e-7}));
    }
}
BENCHMARK(BM_FirstWriteIntoClone)->Unit(benchmark::kMillisecond)->Iterations(5);

// A second write into the same clone copies nothing more.
void BM_LaterWriteIntoClone(benchmark::State& state) {
    BenchModel copy = big_model().clone();
    copy.push_vertex({{0.0, 0.0, 0.0}, 1e-7});
    for (auto _ : state) benchmark::DoNotOptimize(copy.push_vertex({{1.0, 2.0, 3.0}, 1e-7}));
}
BENCHMARK(BM_LaterWriteIntoClone);

// Rolling back an edit of 100 000 vertices and 100 000 edges on a million-entity model (the
// pushes are timed apart from the rollback).
void BM_RollBackHundredThousandEntities(benchmark::State& state) {
    BenchModel m = big_model().clone();
    m.push_vertex({{0.0, 0.0, 0.0}, 1e-7});  // make the clone's chunks and indices its own
    for (auto _ : state) {
        state.PauseTiming();
        const Lengths mark = m.lengths();
        push_chain(m, kRolledBack);
        state.ResumeTiming();
        m.rollback(mark);
    }
}
BENCHMARK(BM_RollBackHundredThousandEntities)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FailedTransactionOfHundredThousandEntities(benchmark::State& state) {
    BenchModel m = big_model().clone();
    m.push_vertex({{0.0, 0.0, 0.0}, 1e-7});
    for (auto _ : state) {
        auto r = m.transaction([](BenchModel& t) -> std::expected<int, NotFound> {
            push_chain(t, kRolledBack);
            return std::unexpected(NotFound{BodyId{0, 0}});
        });
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FailedTransactionOfHundredThousandEntities)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
