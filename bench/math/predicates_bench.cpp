// Throughput of orient2d and incircle: random points, which the float filters settle, and
// nearly collinear or nearly cocircular points, which mostly reach the exact stage.
#include "math/predicates.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using norve::math::incircle;
using norve::math::orient2d;
using norve::platform::Vec2;

constexpr std::size_t kSets = 4096;

struct Quad {
    Vec2 a, b, c, d;
};

std::vector<Quad> make_sets(bool degenerate) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Quad> sets(kSets);
    for (Quad& s : sets) {
        s.a = {unit(rng), unit(rng)};
        s.b = {unit(rng), unit(rng)};
        s.c = {unit(rng), unit(rng)};
        s.d = {unit(rng), unit(rng)};
        if (degenerate) {
            // c on the segment ab, rounded; a, b, d on the circle about the origin through c.
            s.c = s.a + unit(rng) * (s.b - s.a);
            const double radius = s.c.norm();
            auto on_circle = [&] {
                const double angle = M_PI * unit(rng);
                return Vec2{radius * std::cos(angle), radius * std::sin(angle)};
            };
            s.d = on_circle();
        }
    }
    return sets;
}

void orient_on(benchmark::State& state, bool degenerate) {
    const std::vector<Quad> sets = make_sets(degenerate);
    for (auto _ : state)
        for (const Quad& s : sets) benchmark::DoNotOptimize(orient2d(s.a, s.b, s.c));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSets));
}

void incircle_on(benchmark::State& state, bool degenerate) {
    std::vector<Quad> sets = make_sets(degenerate);
    if (degenerate) {
        // Three more points on the circle through d about the origin.
        std::mt19937_64 rng(2);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (Quad& s : sets) {
            const double radius = s.d.norm();
            for (Vec2* p : {&s.a, &s.b, &s.c}) {
                const double angle = M_PI * unit(rng);
                *p = {radius * std::cos(angle), radius * std::sin(angle)};
            }
        }
    }
    for (auto _ : state)
        for (const Quad& s : sets) benchmark::DoNotOptimize(incircle(s.a, s.b, s.c, s.d));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSets));
}

void Orient2dRandom(benchmark::State& state) { orient_on(state, false); }
void Orient2dNearlyCollinear(benchmark::State& state) { orient_on(state, true); }
void IncircleRandom(benchmark::State& state) { incircle_on(state, false); }
void IncircleNearlyCocircular(benchmark::State& state) { incircle_on(state, true); }

BENCHMARK(Orient2dRandom);
BENCHMARK(Orient2dNearlyCollinear);
BENCHMARK(IncircleRandom);
BENCHMARK(IncircleNearlyCocircular);

}  // namespace
