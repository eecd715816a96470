// Distance throughput: two boxes apart, a point against a cylinder, and two cylinders side by
// side; each reports its queries per second and the time per query. User CPU time on the shared
// build machine went from about 2.5, 2.8 and 5.9 ms to about 1.9, 1.7 and 5.0 ms when the face
// tree took its boxes from the faces' outlines and only the faces reached got their sides indexed.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "ops/query/distance/distance.h"
#include "solids.h"

namespace {

using namespace norve;
using bench::box;
using ops::query::distance::QueryOperand;

// A cylinder of radius 1 and height 2 standing on `base`.
topo::Body cylinder(topo::Model& model, platform::Vec3 base) { return bench::cylinder(model, base, 1, 2); }

void queries(benchmark::State& state, const topo::Model& model, const QueryOperand& a, const QueryOperand& b) {
    for (auto _ : state) {
        math::Meter meter;
        auto d = ops::query::distance::distance(model, a, b, meter);
        if (!d) throw std::runtime_error(d.error().message());
        benchmark::DoNotOptimize(d->distance);
    }
    state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DistanceBetweenTwoBoxes(benchmark::State& state) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {4, 3, 2});
    const topo::Body b = box(model, {10, 1, 1}, {12, 4, 3});
    queries(state, model, topo::Shape(a), topo::Shape(b));
}

void BM_DistanceFromAPointToACylinder(benchmark::State& state) {
    topo::Model model;
    const topo::Body c = cylinder(model, {0, 0, 0});
    queries(state, model, platform::Vec3{3, 1, 1.5}, topo::Shape(c));
}

void BM_DistanceBetweenTwoCylinders(benchmark::State& state) {
    topo::Model model;
    const topo::Body a = cylinder(model, {0, 0, 0});
    const topo::Body b = cylinder(model, {5, 1, 0.5});
    queries(state, model, topo::Shape(a), topo::Shape(b));
}

BENCHMARK(BM_DistanceBetweenTwoBoxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DistanceFromAPointToACylinder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DistanceBetweenTwoCylinders)->Unit(benchmark::kMicrosecond);

}  // namespace
