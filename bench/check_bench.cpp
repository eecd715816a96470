// The fast and the full check of a box, of a cylinder and of one body of 1,002 faces (a grid of
// 167 boxes as the shells of one solid, loaded through the native JSON form); `checks/s` is the
// rate.
#include <benchmark/benchmark.h>

#include <vector>

#include "check/check.h"
#include "io/native/native.h"
#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"

namespace {

using norve::topo::Body;
using norve::topo::Model;
namespace check = norve::check;
namespace record = norve::topo::record;

constexpr int kGridBoxes = 167;

// The body is only a handle, an id with an orientation, so the model it indexes travels with it.
struct Subject {
    Model model;
    Body body;
};

Subject box() {
    Subject s;
    norve::math::Meter meter;
    s.body = norve::ops::primitive_box(s.model, {0, 0, 0}, {1, 2, 3}, meter).value().body;
    return s;
}

Subject cylinder() {
    Subject s;
    norve::math::Meter meter;
    const auto axis = norve::math::Axis::make({0, 0, 0}, {0, 0, 1}).value();
    s.body = norve::ops::primitive_cylinder(s.model, axis, 1.0, 2.0, meter).value().body;
    return s;
}

// Boxes are one unit wide on a pitch of two, thirteen to a row, so none touch: box 14 starts at x
// = 2, y = 2. The last row holds eleven.
Subject grid() {
    Model built;
    norve::math::Meter meter;
    record::Body solid{record::BodyKind::Solid, {}, {}, {}};
    for (int i = 0; i < kGridBoxes; ++i) {
        const double x = 2.0 * (i % 13), y = 2.0 * (i / 13);
        const Body b = norve::ops::primitive_box(built, {x, y, 0}, {x + 1, y + 1, 1}, meter).value().body;
        // The single-box bodies stay in `built`, and the solid lists their shells again.
        for (const norve::topo::Shell& shell : (*built.body(b.id))->shells) solid.shells.push_back(shell);
    }
    const norve::topo::BodyId id = built.push_body(std::move(solid));
    // The id comes from `built` but is used in the loaded model, so this relies on the JSON round
    // trip keeping body ids.
    Subject s{norve::io::native::from_json(norve::io::native::to_json(built).value()).value(),
              {id, norve::topo::Orientation::Forward}};
    return s;
}

// One untimed check comes first: it gives the face count and stops a faulty body from being timed,
// since after SkipWithError the loop below runs zero times.
void run(benchmark::State& state, const Subject& s, check::Level level = check::Level::Fast) {
    const check::Report first = check::check(s.model, s.body, level);
    if (!first.violations.empty()) state.SkipWithError("the body has violations");
    for (auto _ : state) benchmark::DoNotOptimize(check::check(s.model, s.body, level));
    state.counters["checks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The Euler counts are optional in the report; without them the counter shows 0.
    state.counters["faces"] = static_cast<double>(first.euler ? first.euler->faces : 0);
}

void BM_CheckBox(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static builds the subject once, outside the timed loop.
    static const Subject s = box();
    run(state, s);
}

void BM_CheckCylinder(benchmark::State& state) {
    static const Subject s = cylinder();
    run(state, s);
}

void BM_CheckGridOfBoxes(benchmark::State& state) {
    static const Subject s = grid();
    run(state, s);
}

void BM_FullCheckBox(benchmark::State& state) {
    static const Subject s = box();
    run(state, s, check::Level::Full);
}

void BM_FullCheckCylinder(benchmark::State& state) {
    static const Subject s = cylinder();
    run(state, s, check::Level::Full);
}

void BM_FullCheckGridOfBoxes(benchmark::State& state) {
    // This static is separate from the one in the fast benchmark, so the grid is built once for
    // each.
    static const Subject s = grid();
    run(state, s, check::Level::Full);
}

}  // namespace

BENCHMARK(BM_CheckBox);
BENCHMARK(BM_CheckCylinder);
BENCHMARK(BM_CheckGridOfBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCheckBox);
BENCHMARK(BM_FullCheckCylinder);
BENCHMARK(BM_FullCheckGridOfBoxes)->Unit(benchmark::kMillisecond);
