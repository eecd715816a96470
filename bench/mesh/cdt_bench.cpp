// Constrained Delaunay triangulation of a 10 000-point polygon with holes: a star-shaped outer
// loop of 8000 points and 20 round holes of 100 points, smooth with and without a lattice of
// interior points, and spiky; reports triangles per second.
#include "mesh/cdt/cdt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using norve::geom::region::Polygon2;
using norve::mesh::cdt::triangulate_metered;
using norve::platform::Vec2;

// `spiky`: radii at random in [0.8, 1] of the radius, so consecutive points differ far more
// across the loop than along it (long segments through many triangles); else a smooth wavy loop,
// as a sampled face boundary is.
std::vector<Polygon2> polygon_with_holes(bool spiky) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    const double r = 1000.0;
    std::vector<Polygon2> polygons;
    std::vector<Vec2> outer;
    const int n = 8000;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * (i + within(rng)) / n;
        const double radius = spiky ? r * (0.8 + 0.2 * within(rng)) : r * (0.9 + 0.05 * std::sin(12.0 * a));
        outer.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    polygons.emplace_back(std::move(outer), std::vector<std::pair<Vec2, Vec2>>{}, 0.0);
    for (int hx = 0; hx < 5; ++hx)
        for (int hy = 0; hy < 4; ++hy) {
            const Vec2 c{(-0.4 + 0.2 * hx) * r, (-0.3 + 0.2 * hy) * r};
            std::vector<Vec2> hole;
            for (int i = 0; i < 100; ++i) {
                const double a = -2.0 * M_PI * i / 100;
                hole.push_back({c.x + 0.08 * r * std::cos(a), c.y + 0.08 * r * std::sin(a)});
            }
            polygons.emplace_back(std::move(hole), std::vector<std::pair<Vec2, Vec2>>{}, 0.0);
        }
    return polygons;
}

// Lattice points of spacing `step` inside the outer loop's inner radius and clear of the holes.
std::vector<Vec2> lattice(double step) {
    const double r = 1000.0;
    std::vector<Vec2> points;
    for (double x = -0.75 * r; x <= 0.75 * r; x += step)
        for (double y = -0.75 * r; y <= 0.75 * r; y += step) {
            if (std::hypot(x, y) > 0.75 * r) continue;
            bool clear = true;
            for (int hx = 0; hx < 5 && clear; ++hx)
                for (int hy = 0; hy < 4 && clear; ++hy)
                    clear = std::hypot(x - (-0.4 + 0.2 * hx) * r, y - (-0.3 + 0.2 * hy) * r) > 0.09 * r;
            if (clear) points.push_back({x, y});
        }
    return points;
}

void triangulate(benchmark::State& state, bool spiky, double step) {
    const std::vector<Polygon2> polygons = polygon_with_holes(spiky);
    const std::vector<Vec2> interior = step > 0 ? lattice(step) : std::vector<Vec2>{};
    std::size_t triangles = 0;
    for (auto _ : state) {
        norve::math::Meter meter;
        auto result = triangulate_metered(polygons, interior, meter);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        triangles = result->triangles.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = double(triangles);
    state.counters["interior"] = double(interior.size());
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(triangulate, polygon_with_holes, false, 0.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(triangulate, with_interior_lattice, false, 15.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(triangulate, spiky_polygon_with_holes, true, 0.0)->Unit(benchmark::kMillisecond);

}  // namespace
