// Point projection onto NURBS surfaces: a bicubic net of 6 × 6 spans and a revolved sphere.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/nurbs/exact.h"
#include "geom/nurbs/surface.h"

namespace {

using norve::geom::nurbs::NurbsCurve;
using norve::geom::nurbs::NurbsSurface;
using norve::platform::Vec3;

// Times projection of points onto two surfaces built once before the timed loop. `bicubic` and
// `sphere` supply the surface, and `project_points` steps through a repeatable sequence of points
// in the box it is given, one projection per iteration. The factories dereference their results
// unchecked, so their inputs must stay valid: for the net, 13 knots a direction for 9 control
// points of degree 3.
NurbsSurface bicubic() {
    const int spans = 6, n = spans + 3;
    std::vector<double> knots(4, 0.0);
    for (int i = 1; i < spans; ++i) knots.push_back(i);
    knots.insert(knots.end(), 4, static_cast<double>(spans));
    std::vector<Vec3> points;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) points.push_back({double(i), double(j), std::sin(0.9 * i) * std::cos(0.7 * j)});
    return *NurbsSurface::make({3, 3}, {knots, knots}, std::move(points), std::vector<double>(n * n, 1.0));
}

NurbsSurface sphere() {
    const auto xz = norve::math::Frame::make({0, 0, 0}, {0, -1, 0}, {1, 0, 0}).value();
    // The arc ends at ±π/2 lie on the z axis, the axis of revolution below, so the full turn
    // closes at two poles.
    const NurbsCurve half = *NurbsCurve::circle(xz, 1.0, -std::numbers::pi / 2, std::numbers::pi / 2);
    return *NurbsSurface::revolution(half, {0, 0, 0}, {0, 0, 1}, 0.0, 2 * std::numbers::pi);
}

void project_points(benchmark::State& state, const NurbsSurface& s, Vec3 lo, Vec3 hi) {
    int k = 0;
    for (auto _ : state) {
        // Fractional parts of k times three unrelated steps fill the box evenly without a random
        // generator: k = 1 gives (0.618, 0.755, 0.570), k = 2 gives (0.236, 0.510, 0.140).
        const double a = std::fmod(k * 0.618034, 1.0), b = std::fmod(k * 0.754878, 1.0), c = std::fmod(k * 0.569840, 1.0);
        benchmark::DoNotOptimize(s.project({lo.x + a * (hi.x - lo.x), lo.y + b * (hi.y - lo.y), lo.z + c * (hi.z - lo.z)}));
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ProjectBicubic(benchmark::State& state) { project_points(state, bicubic(), {0, 0, -2}, {8, 8, 2}); }
BENCHMARK(BM_ProjectBicubic);

void BM_ProjectSphere(benchmark::State& state) { project_points(state, sphere(), {-2, -2, -2}, {2, 2, 2}); }
BENCHMARK(BM_ProjectSphere);

}  // namespace
