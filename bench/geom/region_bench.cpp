// Planar regions: discretising a circle, classifying points against a many-sided region through
// the band index, and finding an interior point, the per-face work of domains and tessellation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/curve2.h"
#include "geom/region/discretise.h"
#include "geom/region/interior_point.h"
#include "geom/region/side_index.h"

namespace {

using namespace norve::geom;
using namespace norve::geom::region;
using norve::platform::Vec2;

constexpr double kTwoPi = 2 * std::numbers::pi;

// A wavy circle of n points, r = 1 + 0.05·sin 12θ: a discretised loop of a face.
Polygon2 wavy(int n) {
    std::vector<Vec2> points;
    for (int k = 0; k < n; ++k) {
        const double a = k * kTwoPi / n, r = 1.0 + 0.05 * std::sin(12 * a);
        points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return Polygon2(std::move(points), {}, 0.0);
}

void BM_DiscretiseCircle(benchmark::State& state) {
    const Curve2 circle = Circle2{norve::math::Frame2::identity(), 1.0};
    const std::vector<Piece> pieces{{&circle, 0, kTwoPi}};
    const double tol = std::pow(10.0, -static_cast<double>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(norve::geom::region::discretise(pieces, tol));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DiscretiseCircle)->Arg(3)->Arg(6)->Arg(9);

void BM_SideIndexSide(benchmark::State& state) {
    const std::vector<Polygon2> polygons{wavy(static_cast<int>(state.range(0)))};
    const SideIndex index = SideIndex::make(polygons);
    std::vector<Vec2> queries;
    for (int i = 0; i < 256; ++i) queries.push_back({1.1 * std::cos(0.37 * i), 1.1 * std::sin(0.61 * i)});
    for (auto _ : state)
        for (const Vec2 p : queries) benchmark::DoNotOptimize(index.side(p, 1e-7));
    state.SetItemsProcessed(state.iterations() * queries.size());
}
BENCHMARK(BM_SideIndexSide)->Arg(1000)->Arg(100000);

void BM_InteriorPoint(benchmark::State& state) {
    const std::vector<Polygon2> polygons{wavy(static_cast<int>(state.range(0)))};
    for (auto _ : state) benchmark::DoNotOptimize(norve::geom::region::interior_point(polygons, 1e-3));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InteriorPoint)->Arg(1000)->Arg(100000);

}  // namespace
