// Sweep throughput: extrusions of a rectangle, a disc with four holes and a 100-gon, and a full
// and a half turn of a rectangle, each made over and over in one model; each reports sweeps per
// second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "geom/region/profile.h"
#include "math/axis.h"
#include "ops/sweep/extrude.h"
#include "ops/sweep/revolve.h"

namespace {

using namespace norve;
using geom::region::Profile;
using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using platform::Vec2;

// Sweeps made in one iteration; the reported rate multiplies by it.
constexpr int kSweeps = 200;

// The path starts at the first point and the index wraps, so the last segment returns there: four
// points give lines to 1, 2, 3 and 0. The list must not be empty, as front() is read.
ProfileLoop polygon(const std::vector<Vec2>& points) {
    ProfileLoop::Path path{points.front(), {}};
    for (std::size_t i = 1; i <= points.size(); ++i)
        path.segments.push_back({ProfileSegment::LineTo{points[i % points.size()]}});
    return {path};
}

// Starting at x = 1 keeps the rectangle clear of the y axis that `revolution` turns it about.
Profile rectangle() { return {polygon({{1, 0}, {3, 0}, {3, 1}, {1, 1}}), {}, math::Frame::world()}; }

Profile disc_with_four_holes() {
    std::vector<ProfileLoop> holes;
    // Each centre is about 7.07 from the origin, so a hole reaches 8.57, inside the radius of 10,
    // and neighbouring centres are 10 apart.
    for (Vec2 c : {Vec2{5, 5}, Vec2{-5, 5}, Vec2{-5, -5}, Vec2{5, -5}}) holes.push_back({ProfileLoop::Circle{c, 1.5}});
    return {{ProfileLoop::Circle{{0, 0}, 10}}, holes, math::Frame::world()};
}

Profile hundred_gon() {
    std::vector<Vec2> points;
    // Stops at 99, since point 100 would repeat point 0; `polygon` closes the loop.
    for (int i = 0; i < 100; ++i) points.push_back({std::cos(2 * M_PI * i / 100), std::sin(2 * M_PI * i / 100)});
    return {polygon(points), {}, math::Frame::world()};
}

template <class Sweep>
void run(benchmark::State& state, Sweep&& sweep) {
    for (auto _ : state) {
        // A fresh model per iteration bounds its growth to 200 sweeps; making and destroying it is
        // timed too.
        topo::Model model;
        for (int i = 0; i < kSweeps; ++i) {
            math::Meter meter;
            auto made = sweep(model, meter);
            if (!made) throw std::runtime_error(made.error().message());
            benchmark::DoNotOptimize(made->body);
        }
        // Makes the compiler treat the model's writes as observed, so they are not dropped.
        benchmark::ClobberMemory();
    }
    state.counters["sweeps/s"] = benchmark::Counter(double(kSweeps) * state.iterations(), benchmark::Counter::kIsRate);
}

void extrusion(benchmark::State& state, const Profile& profile) {
    run(state, [&](topo::Model& model, math::Meter& meter) {
        return ops::sweep::extrude(model, profile, {0, 0, 1}, 2, meter);
    });
}

// Profile and axis are built before timing starts. The angle is in radians.
void revolution(benchmark::State& state, double angle) {
    const Profile profile = rectangle();
    const math::Axis axis = *math::Axis::make({0, 0, 0}, {0, 1, 0});
    run(state, [&](topo::Model& model, math::Meter& meter) {
        return ops::sweep::revolve(model, profile, axis, angle, meter);
    });
}

void BM_ExtrudeRectangle(benchmark::State& state) { extrusion(state, rectangle()); }
void BM_ExtrudeDiscWithFourHoles(benchmark::State& state) { extrusion(state, disc_with_four_holes()); }
void BM_ExtrudeHundredGon(benchmark::State& state) { extrusion(state, hundred_gon()); }

void BM_RevolveRectangleFullTurn(benchmark::State& state) { revolution(state, 2 * M_PI); }
void BM_RevolveRectangleHalfTurn(benchmark::State& state) { revolution(state, M_PI); }

BENCHMARK(BM_ExtrudeRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeDiscWithFourHoles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtrudeHundredGon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevolveRectangleFullTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevolveRectangleHalfTurn)->Unit(benchmark::kMillisecond);

}  // namespace
