// Tessellation of a cylinder (radius 2, height 5) at chords 1e-2 … 1e-6, of a torus (radii 3 and
// 1, its face filled by an interior lattice) at chords 1e-2 … 1e-4 and of a 10 × 10 grid of boxes
// at chord 1e-3; reports triangles per second and the peak heap growth of one call per triangle
// (counted by this executable's own operator new and delete).
#include "mesh/tessellate.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <vector>

#include "geom/region/profile.h"
#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/revolve.h"
#include "heap_count.h"

using heap_count::live_bytes;
using heap_count::peak_bytes;

namespace {

using norve::mesh::TriMesh;
using norve::topo::Body;
using norve::topo::Model;

// Meshes every body once per iteration; counts triangles and the largest heap growth of a call.
void run(benchmark::State& state, const Model& model, const std::vector<Body>& bodies, double chord) {
    std::size_t triangles = 0, peak = 0;
    for (auto _ : state) {
        triangles = 0;
        for (const Body body : bodies) {
            const std::size_t before = live_bytes.load();
            peak_bytes.store(before);
            norve::math::Meter meter;
            auto mesh = norve::mesh::tessellate(model, body, chord, meter);
            if (!mesh) {
                state.SkipWithError(mesh.error().message().c_str());
                return;
            }
            peak = std::max(peak, peak_bytes.load() - before);
            triangles += mesh->triangles().size();
            benchmark::DoNotOptimize(mesh);
        }
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["triangles/s"] =
        benchmark::Counter(static_cast<double>(triangles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    // The largest call's growth over the mean triangle count of a call: bytes per triangle.
    state.counters["peak_bytes_per_tri"] =
        static_cast<double>(peak) / (static_cast<double>(triangles) / static_cast<double>(bodies.size()));
}

// The chord 10^-e of a benchmark argument e.
double chord_of(const benchmark::State& state) { return std::pow(10.0, -static_cast<double>(state.range(0))); }

void Cylinder(benchmark::State& state) {
    const double chord = chord_of(state);
    Model model;
    norve::math::Meter meter;
    const auto made = norve::ops::primitive_cylinder(model, *norve::math::Axis::make({0, 0, 0}, {0, 0, 1}), 2, 5, meter);
    if (!made) {
        state.SkipWithError(made.error().message().c_str());
        return;
    }
    run(state, model, {made->body}, chord);
}
// The argument is the chord's negative exponent.
BENCHMARK(Cylinder)->DenseRange(2, 6)->Unit(benchmark::kMillisecond);

void Torus(benchmark::State& state) {
    using norve::geom::region::Profile;
    using norve::geom::region::ProfileLoop;
    Model model;
    norve::math::Meter meter;
    const Profile circle{{ProfileLoop::Circle{{3, 0}, 1}}, {}, norve::math::Frame::world()};
    const auto made = norve::ops::sweep::revolve(model, circle, *norve::math::Axis::make({0, 0, 0}, {0, 1, 0}),
                                                 2 * M_PI, meter);
    if (!made) {
        state.SkipWithError(made.error().message().c_str());
        return;
    }
    run(state, model, {made->body}, chord_of(state));
}
// The argument is the chord's negative exponent.
BENCHMARK(Torus)->DenseRange(2, 4)->Unit(benchmark::kMillisecond);

void BoxGrid(benchmark::State& state) {
    Model model;
    std::vector<Body> bodies;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            norve::math::Meter meter;
            const double x = 2.0 * i, y = 2.0 * j;
            const auto made = norve::ops::primitive_box(model, {x, y, 0}, {x + 1, y + 1, 1}, meter);
            if (!made) {
                state.SkipWithError(made.error().message().c_str());
                return;
            }
            bodies.push_back(made->body);
        }
    run(state, model, bodies, 1e-3);
}
BENCHMARK(BoxGrid)->Unit(benchmark::kMillisecond);

}  // namespace
