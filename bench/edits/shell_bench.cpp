// The hollowing and offsetting of small solids, one operation per iteration on a fresh model:
// the 10-cube shelled inward with thickness 1 and its top open, the cylinder of radius 5 and
// height 10 shelled inward with thickness 1 and its top cap open, and one face of the 10-cube
// offset by 1. Each reports the time of one operation (the making of the solid excluded). CPU per
// operation pinned to one core at load 30 on the shared machine: the cube's shell 0.62 ms (another
// kernel takes 10.3 ms for it here), the cylinder's 12.8 ms, the box face's offset 0.31 ms.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/offset/offset.h"
#include "ops/shell/shell.h"
#include "topo/walk.h"
#include "solids.h"

namespace {

using namespace norve;
using bench::made;

// The face of the body whose surface is a plane with its normal along +z at height z.
topo::Face top_of(const topo::Model& model, topo::Body body, double z) {
    const auto walk = topo::walk(model, body);
    if (!walk) throw std::runtime_error(walk.error().message());
    for (const topo::Face& face : walk->faces) {
        const auto surface = *model.surface((*model.face(face.id))->surface);
        const auto* plane = geom::get_if<geom::Plane>(&*surface);
        if (plane && plane->frame.origin().z == z && plane->frame.z().z != 0) return face;
    }
    throw std::runtime_error("no top face");
}

template <class Make, class Operation>
void run(benchmark::State& state, Make make, Operation operation) {
    for (auto _ : state) {
        state.PauseTiming();
        topo::Model model;
        const topo::Body body = make(model);
        const topo::Face top = top_of(model, body, 10);
        state.ResumeTiming();
        math::Meter meter;
        benchmark::DoNotOptimize(made(operation(model, body, top, meter)).body);
    }
}

topo::Body cube(topo::Model& model) {
    math::Meter meter;
    return made(ops::primitive_box(model, {0, 0, 0}, {10, 10, 10}, meter)).body;
}

topo::Body cylinder(topo::Model& model) {
    math::Meter meter;
    return made(ops::primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 5, 10, meter)).body;
}

auto shelled(topo::Model& model, topo::Body body, topo::Face top, math::Meter& meter) {
    return ops::shell::shell(model, body, {{top}}, 1.0, false, meter);
}

void BM_ShellCube(benchmark::State& state) { run(state, cube, shelled); }
void BM_ShellCylinder(benchmark::State& state) { run(state, cylinder, shelled); }
void BM_OffsetBoxFace(benchmark::State& state) {
    run(state, cube, [](topo::Model& model, topo::Body body, topo::Face top, math::Meter& meter) {
        return ops::offset::offset_faces(model, body, {{top}}, 1.0, meter);
    });
}

BENCHMARK(BM_ShellCube)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellCylinder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetBoxFace)->Unit(benchmark::kMillisecond);

}  // namespace
