// Nearest points on the analytic kinds and evaluation of surfaces: the inner loops of every
// projection, paving and tessellation pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "geom/curve.h"
#include "geom/projection.h"
#include "geom/surface.h"

namespace {

using norve::geom::Surface;
using norve::platform::Vec3;

// Times nearest-point queries, surface evaluation and chord counting on shapes that share this one
// frame. The frame lies off the origin and is tilted against the world axes, so no coordinate
// drops out as a convenient zero. The projection cases run over the same 64 points, made before
// the loop, and report items per second, because one iteration covers all the points.
const norve::math::Frame kFrame = norve::math::Frame::make({1, -2, 0.5}, {1, 2, 2}, {0, 1, -1}).value();

// Query points spread around the frame's origin.
std::vector<Vec3> queries() {
    std::vector<Vec3> out;
    // In the frame's own coordinates the points stay within 3 in x and 2 in y, and climb in z from
    // -3 to 3.3. The unrelated angle steps 0.37 and 0.61 keep them from repeating a simple
    // pattern.
    for (int i = 0; i < 64; ++i)
        out.push_back(kFrame.to_world({3.0 * std::cos(0.37 * i), 2.0 * std::sin(0.61 * i), 0.1 * i - 3.0}));
    return out;
}

void BM_EllipseNearest(benchmark::State& state) {
    const auto points = queries();
    for (auto _ : state)
        for (const Vec3& p : points) benchmark::DoNotOptimize(norve::geom::ellipse_nearest(3.0, 1.0, p.x, p.y, 4.0));
    state.SetItemsProcessed(state.iterations() * points.size());
}
BENCHMARK(BM_EllipseNearest);

void BM_SurfaceProject(benchmark::State& state, Surface surface) {
    const auto points = queries();
    for (auto _ : state)
        for (const Vec3& p : points) benchmark::DoNotOptimize(surface.project(p));
    state.SetItemsProcessed(state.iterations() * points.size());
}
BENCHMARK_CAPTURE(BM_SurfaceProject, cylinder, Surface(norve::geom::Cylinder{kFrame, 1.5}));
BENCHMARK_CAPTURE(BM_SurfaceProject, elliptic_cylinder, Surface(norve::geom::EllipticCylinder{kFrame, 3.0, 1.0}));
BENCHMARK_CAPTURE(BM_SurfaceProject, cone, Surface(norve::geom::Cone{kFrame, 1.0, 0.4}));
BENCHMARK_CAPTURE(BM_SurfaceProject, torus, Surface(norve::geom::Torus{kFrame, 3.0, 1.0}));

void BM_SurfaceEval(benchmark::State& state, Surface surface) {
    double u = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(surface.eval(u, 0.3));
        // The parameter moves on after each call, so the same evaluation is not repeated; v stays
        // at 0.3.
        u += 1e-3;
    }
}
BENCHMARK_CAPTURE(BM_SurfaceEval, torus, Surface(norve::geom::Torus{kFrame, 3.0, 1.0}));
BENCHMARK_CAPTURE(BM_SurfaceEval, bicubic_nurbs,
                  Surface([] {
                      std::vector<Vec3> net;
                      // Points are stored with j running fastest, six for each i.
                      for (int i = 0; i < 6; ++i)
                          for (int j = 0; j < 6; ++j) net.push_back({double(i), double(j), 0.1 * i * j});
                      // Ten knots suit six points of degree 3, as 6 + 3 + 1 = 10. The fourfold
                      // ends clamp the surface, and the inner knots 1 and 2 give three spans each
                      // way. The 36 weights are all equal.
                      const std::vector<double> k{0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
                      return norve::geom::nurbs::NurbsSurface::make({3, 3}, {k, k}, net, std::vector<double>(36, 1.0))
                          .value();
                  }()));

void BM_CircleChordSegments(benchmark::State& state) {
    const norve::geom::Curve circle = norve::geom::Circle{kFrame, 2.0};
    for (auto _ : state) benchmark::DoNotOptimize(circle.chord_segments(0.0, 6.0, 1e-4));
}
BENCHMARK(BM_CircleChordSegments);

}  // namespace
