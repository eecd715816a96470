// The torus walker end to end: a torus with a plane through its axis (two meridian circles,
// divided out, nothing left to march), with a cylinder across its tube (four loops) and with a
// sphere across its tube (two loops); the "sections" counter is sections per second.
#include <benchmark/benchmark.h>

#include "geom/surface.h"
#include "geom/trace/torus/trace_torus.h"

namespace {

using namespace norve::geom;
using norve::math::Frame;
using norve::math::Meter;
using norve::math::Tolerance;

const Tolerance kTol{1e-7, 1e-12};

Surface torus() { return Torus{Frame::world(), 3.0, 1.0}; }
Surface axial_plane() { return Plane{*Frame::make({0, 0, 0}, {0, 1, 0}, {1, 0, 0})}; }
Surface cylinder() { return Cylinder{*Frame::make({0.5, 0, 0}, {0, 1, 0}, {1, 0, 0}), 1.2}; }
Surface sphere() { return Sphere{*Frame::make({3, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.5}; }

void run(benchmark::State& state, const Surface& other) {
    const Surface walked = torus();
    for (auto _ : state) {
        Meter meter;
        auto trace = trace::trace_torus(walked, other, meter, kTol);
        if (!trace || (trace->branches.empty() && trace->circles.empty())) state.SkipWithError("trace failed");
        benchmark::DoNotOptimize(trace);
    }
    state.counters["sections"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TraceTorusAxialPlane(benchmark::State& state) { run(state, axial_plane()); }
void BM_TraceTorusCylinder(benchmark::State& state) { run(state, cylinder()); }
void BM_TraceTorusSphere(benchmark::State& state) { run(state, sphere()); }

}  // namespace

BENCHMARK(BM_TraceTorusAxialPlane);
BENCHMARK(BM_TraceTorusCylinder);
BENCHMARK(BM_TraceTorusSphere);
