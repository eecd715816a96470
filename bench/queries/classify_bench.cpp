// Point classification against a cylinder of radius 1 and height 2: 10,000 points scattered over
// a box a little larger than the solid, each classified by one classifier built once; `points/s`
// is the rate, `inside` the share of points answered inside.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "check/classify/classifier.h"
#include "math/axis.h"
#include "ops/construct/primitive_cylinder.h"

namespace {

namespace check = norve::check;
using norve::platform::Vec3;

constexpr int kPoints = 10000;

struct Subject {
    norve::topo::Model model;
    norve::topo::Body body;
    std::vector<Vec3> points;
};

const Subject& cylinder() {
    static const Subject s = [] {
        Subject out;
        norve::math::Meter meter;
        const auto axis = norve::math::Axis::make({0, 0, 0}, {0, 0, 1}).value();
        out.body = norve::ops::primitive_cylinder(out.model, axis, 1.0, 2.0, meter).value().body;
        std::mt19937 random(2026);
        std::uniform_real_distribution<double> across(-1.25, 1.25), up(-0.25, 2.25);
        for (int i = 0; i < kPoints; ++i) out.points.push_back({across(random), across(random), up(random)});
        return out;
    }();
    return s;
}

void BM_ClassifyPointsInACylinder(benchmark::State& state) {
    const Subject& s = cylinder();
    const check::Classifier classifier = check::Classifier::of_body(s.model, s.body).value();
    std::int64_t inside = 0, failed = 0;
    for (auto _ : state) {
        inside = failed = 0;
        for (const Vec3 p : s.points) {
            const auto where = classifier.classify(p);
            if (!where) {
                ++failed;
            } else if (where->kind == check::Location::Kind::Inside) {
                ++inside;
            }
        }
        benchmark::ClobberMemory();
    }
    if (failed != 0) state.SkipWithError("a point could not be classified");
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPoints, benchmark::Counter::kIsRate);
    state.counters["inside"] = static_cast<double>(inside) / kPoints;
}

}  // namespace

BENCHMARK(BM_ClassifyPointsInACylinder)->Unit(benchmark::kMillisecond);
