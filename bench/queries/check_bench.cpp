// The fast and the full check of a box, of a cylinder and of one body of 1,002 faces (a grid of
// 167 boxes as the shells of one solid, loaded through the native JSON form), the full check of a
// NURBS circle sampled 10,000 times a span, and the full check of a plate with a 10 x 10 grid of
// round holes cut in one `cut_many` and of a disc with a bolt circle of 50; `checks/s` is the rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "check/check.h"
#include "io/native/native.h"
#include "math/axis.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"

namespace {

using norve::topo::Body;
using norve::topo::Model;
namespace check = norve::check;
namespace record = norve::topo::record;

constexpr int kGridBoxes = 167;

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

Subject grid() {
    Model built;
    norve::math::Meter meter;
    record::Body solid{record::BodyKind::Solid, {}, {}, {}};
    for (int i = 0; i < kGridBoxes; ++i) {
        const double x = 2.0 * (i % 13), y = 2.0 * (i / 13);
        const Body b = norve::ops::primitive_box(built, {x, y, 0}, {x + 1, y + 1, 1}, meter).value().body;
        for (const norve::topo::Shell& shell : (*built.body(b.id))->shells) solid.shells.push_back(shell);
    }
    const norve::topo::BodyId id = built.push_body(std::move(solid));
    Subject s{norve::io::native::from_json(norve::io::native::to_json(built).value()).value(),
              {id, norve::topo::Orientation::Forward}};
    return s;
}

// A wire of one closed NURBS edge, the unit circle in four rational quadratic spans, sampled
// 10,000 times a span by the full check's self-intersection row: 40,000 segments.
Subject sampled_circle() {
    const std::string w = "0.70710678118654757";
    const std::string json =
        R"({"version":1,"model":{"precision":{"default_tolerance":1e-7,"min_tolerance":1e-12,"max_tolerance":0.01,)"
        R"("angular_tolerance":1e-12,"parametric_tolerance":1e-7,"check_samples":10000},)"
        R"("vertices":[{"generation":0,"value":{"point":[1,0,0],"tolerance":1e-7}}],)"
        R"("edges":[{"generation":0,"value":{"geometry":{"Curve":{"curve":[0,0],"range":{"lo":0,"hi":4}}},)"
        R"("start":[0,0],"end":[0,0],"tolerance":1e-7}}],"faces":[],"shells":[],)"
        R"("bodies":[{"generation":0,"value":{"kind":"Wire","shells":[],)"
        R"("free_edges":[{"id":[0,0],"orientation":"Forward"}],"free_vertices":[]}}],)"
        R"("curves":[{"generation":0,"value":{"Nurbs":{"degree":2,"knots":[0,0,0,1,1,2,2,3,3,4,4,4],)"
        R"("control_points":[[1,0,0],[1,1,0],[0,1,0],[-1,1,0],[-1,0,0],[-1,-1,0],[0,-1,0],[1,-1,0],[1,0,0]],)"
        R"("weights":[1,)" + w + ",1," + w + ",1," + w + ",1," + w + R"(,1]}}}],"surfaces":[],"curve2s":[]}})";
    return {norve::io::native::from_json(json).value(), {{0, 0}, norve::topo::Orientation::Forward}};
}

norve::topo::Body cylinder_at(Model& model, norve::platform::Vec3 base, double radius, double height) {
    norve::math::Meter meter;
    const auto axis = norve::math::Axis::make(base, {0, 0, 1}).value();
    return norve::ops::primitive_cylinder(model, axis, radius, height, meter).value().body;
}

// Drilled by one cut_many: what the tools leave of the target.
Subject drilled(Model model, Body target, const std::vector<Body>& tools) {
    norve::math::Meter meter;
    const Body body = norve::ops::boolean::cut_many(model, target, tools, meter).value().body;
    return {std::move(model), body};
}

// A 22 x 22 x 2 plate with holes of radius 0.5 at (2 + 2i, 2 + 2j), i, j = 0 ..< 10.
Subject plate_with_holes() {
    Model model;
    norve::math::Meter meter;
    const Body plate = norve::ops::primitive_box(model, {0, 0, 0}, {22, 22, 2}, meter).value().body;
    std::vector<Body> tools;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) tools.push_back(cylinder_at(model, {2.0 + 2 * i, 2.0 + 2 * j, -1}, 0.5, 4));
    return drilled(std::move(model), plate, tools);
}

// A disc of radius 20 with 50 holes of radius 0.5 on the circle of radius 15.
Subject bolt_circle() {
    Model model;
    const Body disc = cylinder_at(model, {0, 0, 0}, 20, 2);
    std::vector<Body> tools;
    for (int k = 0; k < 50; ++k) {
        const double a = 2 * std::numbers::pi * k / 50;
        tools.push_back(cylinder_at(model, {15 * std::cos(a), 15 * std::sin(a), -1}, 0.5, 4));
    }
    return drilled(std::move(model), disc, tools);
}

void run(benchmark::State& state, const Subject& s, check::Level level = check::Level::Fast) {
    const check::Report first = check::check(s.model, s.body, level);
    if (!first.violations.empty()) state.SkipWithError("the body has violations");
    for (auto _ : state) benchmark::DoNotOptimize(check::check(s.model, s.body, level));
    state.counters["checks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["faces"] = static_cast<double>(first.euler ? first.euler->faces : 0);
}

void BM_CheckBox(benchmark::State& state) {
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
    static const Subject s = grid();
    run(state, s, check::Level::Full);
}

void BM_FullCheckSampledCircle(benchmark::State& state) {
    static const Subject s = sampled_circle();
    run(state, s, check::Level::Full);
}

void BM_FullCheckPlateWithHoles(benchmark::State& state) {
    static const Subject s = plate_with_holes();
    run(state, s, check::Level::Full);
}

void BM_FullCheckBoltCircle(benchmark::State& state) {
    static const Subject s = bolt_circle();
    run(state, s, check::Level::Full);
}

}  // namespace

BENCHMARK(BM_CheckBox);
BENCHMARK(BM_CheckCylinder);
BENCHMARK(BM_CheckGridOfBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCheckBox);
BENCHMARK(BM_FullCheckCylinder);
BENCHMARK(BM_FullCheckGridOfBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCheckSampledCircle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCheckPlateWithHoles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCheckBoltCircle)->Unit(benchmark::kMillisecond);
