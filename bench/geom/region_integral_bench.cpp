// Region integrals: a cylinder face's area (the checker's and the measures' inner loop) and the
// area of a 1000-sided polygon (long discretised boundaries). Items per second = calls per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/curve2.h"
#include "geom/region/integral/face_integral.h"
#include "geom/region/integral/region_integral.h"
#include "geom/surface.h"

namespace {

using norve::geom::Curve2;
using norve::geom::Line2;
using norve::geom::region::Piece;
using norve::platform::Vec2;

constexpr double kPi = std::numbers::pi;

// The closed polygon through the points as line pieces over their arc lengths.
struct Polygon {
    std::vector<Curve2> curves;
    std::vector<Piece> pieces;

    explicit Polygon(const std::vector<Vec2>& corners) {
        curves.reserve(corners.size());
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
            curves.push_back(Line2::make(a, b - a).value());
            pieces.push_back({&curves.back(), 0, (b - a).norm(), false});
        }
    }
};

void BM_CylinderFaceArea(benchmark::State& state) {
    const norve::geom::Surface cylinder = norve::geom::Cylinder{norve::math::Frame::world(), 1.5};
    const Polygon side({{0, 0}, {2 * kPi, 0}, {2 * kPi, 2.5}, {0, 2.5}});
    const std::vector<std::vector<Piece>> loops{side.pieces};
    for (auto _ : state) benchmark::DoNotOptimize(norve::geom::region::face_area(cylinder, loops));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CylinderFaceArea);

void BM_PolygonArea(benchmark::State& state) {
    const int sides = static_cast<int>(state.range(0));
    std::vector<Vec2> corners;
    for (int i = 0; i < sides; ++i) corners.push_back({std::cos(2 * kPi * i / sides), std::sin(2 * kPi * i / sides)});
    const Polygon polygon(corners);
    const norve::geom::region::Grid grid;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            norve::geom::region::region_integral(polygon.pieces, grid, [](double, double) { return 1.0; }));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PolygonArea)->Arg(1000);

}  // namespace
