// The quadric pencil tracer end to end: two crossing cylinders (a bite of a thin cylinder into a
// thick one, one loop through two folds) and a cylinder with an off-axis sphere (two closed
// circles), traced alone and traced with every branch fitted by a degree-5 spline within a quarter
// of the tolerance; the "sections" counter is sections per second.
#include <benchmark/benchmark.h>

#include "geom/nurbs/fit.h"
#include "geom/surface.h"
#include "geom/trace/quadric_trace.h"

namespace {

using namespace norve::geom;
using norve::math::Aabb;
using norve::math::Frame;
using norve::math::Meter;
using norve::math::Tolerance;
using norve::platform::Vec3;

const Tolerance kTol{1e-7, 1e-12};
const Aabb kBox{{-5, -5, -5}, {5, 5, 5}};

Surface upright() { return Cylinder{Frame::world(), 1.0}; }
Surface crossing() { return Cylinder{*Frame::make({0, 0.8, 0.1}, {1, 0.1, 0}, {0, 1, 0}), 0.5}; }
Surface sphere() { return Sphere{*Frame::make({0.5, 0.2, 0}, {0, 0, 1}, {1, 0, 0}), 2.0}; }

void run(benchmark::State& state, const Surface& a, const Surface& b, bool fit) {
    for (auto _ : state) {
        Meter meter;
        auto trace = trace::trace_quadrics(a, b, kBox, meter, kTol);
        if (!trace || trace->branches.empty()) state.SkipWithError("trace failed");
        if (fit && trace) {
            for (const auto& branch : trace->branches) {
                auto curve = nurbs::fit([&](double t) { return branch.point(t); }, 5,
                                        [&](double t, Vec3 p) { return branch.distance(p, t); }, branch.closed(),
                                        meter, 0.0, branch.length, kTol.linear / 4);
                if (!curve) state.SkipWithError("fit failed");
                benchmark::DoNotOptimize(curve);
            }
        }
        benchmark::DoNotOptimize(trace);
    }
    state.counters["sections"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TraceCrossingCylinders(benchmark::State& state) { run(state, upright(), crossing(), false); }
void BM_TraceCylinderSphere(benchmark::State& state) { run(state, upright(), sphere(), false); }
void BM_TraceAndFitCrossingCylinders(benchmark::State& state) { run(state, upright(), crossing(), true); }
void BM_TraceAndFitCylinderSphere(benchmark::State& state) { run(state, upright(), sphere(), true); }

}  // namespace

BENCHMARK(BM_TraceCrossingCylinders);
BENCHMARK(BM_TraceCylinderSphere);
BENCHMARK(BM_TraceAndFitCrossingCylinders);
BENCHMARK(BM_TraceAndFitCylinderSphere);
