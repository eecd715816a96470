// The band index of a face with hundreds of round holes: the top face of a 62 x 62 plate whose
// 30 x 30 holes of radius 0.5 are drawn, chorded at 1e-7 as a boolean chords it (about 4,968
// sides a hole, 4.47 million in all). Builds the index, then places points in and around it.
//
// `Make/30`, instructions of one build under callgrind and the median CPU of three, interleaved,
// pinned to one core of a machine at load 15-20 of 8 (most of a build's time there is the kernel
// mapping in the sides' and bands' memory):
// - every band a vector of its own, eight sides a band: 1,986 M, 2.48-2.73 s;
// - the bands in one block, each side's reach marked at its ends: 1,802 M, 2.27-2.31 s;
// - bands sized to the sides' climb (144,082 bands, not 558,901; 8.9 M entries, not 21.8 M) and
//   one band found a side: 1,288 M, 1.35-1.49 s; but `Place` then read 15.1 K instructions a
//   point, not 10.8 K, and the boolean gained nothing, so the bands keep eight sides each;
// - eight sides a band, one block, one band found a side: 1,404 M (`Place` 10.8 K a point).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numbers>
#include <vector>

#include "geom/curve2.h"
#include "geom/region/discretise.h"
#include "geom/region/side_index.h"

namespace {

using namespace norve::geom;
using namespace norve::geom::region;
using norve::platform::Vec2;

constexpr double kChord = 1e-7;

// The plate's outline and its n x n holes, each hole run clockwise, as its face's loops are.
std::vector<Polygon2> drawn_plate(int n) {
    const double side = 2.0 * n + 2.0;
    std::vector<Polygon2> polygons;
    const Vec2 corners[4] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    std::vector<Curve2> lines;
    for (int k = 0; k < 4; ++k) {
        const Vec2 a = corners[k], b = corners[(k + 1) % 4];
        lines.push_back(Line2{a, b - a});
    }
    std::vector<Piece> outline;
    for (const Curve2& line : lines) outline.push_back({&line, 0.0, 1.0});
    polygons.push_back(norve::geom::region::discretise(outline, kChord));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Curve2 circle = Circle2{norve::math::Frame2::identity().translated({2.0 + 2 * i, 2.0 + 2 * j}), 0.5};
            const Piece hole[1] = {{&circle, 0.0, 2 * std::numbers::pi, true}};
            polygons.push_back(norve::geom::region::discretise(hole, kChord));
        }
    return polygons;
}

void BM_SideIndexMake(benchmark::State& state) {
    const std::vector<Polygon2> polygons = drawn_plate(static_cast<int>(state.range(0)));
    std::size_t sides = 0, bands = 0, filed = 0;
    for (auto _ : state) {
        const SideIndex index = SideIndex::make(polygons);
        sides = index.sides().size();
        bands = index.band_count();
        filed = 0;
        for (std::size_t b = 0; b < bands; ++b) filed += index.band(b).size();
        benchmark::DoNotOptimize(index);
    }
    state.counters["sides"] = static_cast<double>(sides);
    state.counters["bands"] = static_cast<double>(bands);
    state.counters["filed"] = static_cast<double>(filed);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sides));
}
BENCHMARK(BM_SideIndexMake)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// Points on a grid over the plate: inside, in holes, and on their rims.
void BM_SideIndexPlace(benchmark::State& state) {
    const std::vector<Polygon2> polygons = drawn_plate(30);
    const SideIndex index = SideIndex::make(polygons);
    std::vector<Vec2> points;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) points.push_back({0.5 + i * 0.96875, 0.5 + j * 0.96875});
    for (auto _ : state)
        for (const Vec2 p : points) benchmark::DoNotOptimize(index.side(p, kChord));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_SideIndexPlace);

}  // namespace
