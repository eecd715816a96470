// The common-zero solver on polynomial pairs with known isolated zeros, and the closed
// least-squares fit of a circle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <variant>
#include <vector>

#include "geom/algebra/common_zeros.h"
#include "geom/nurbs/fit.h"
#include "math/control.h"

namespace {

using norve::geom::Binomials;
using norve::geom::CommonZeros;
using norve::geom::Poly2;

// The product of (x - r) over the roots, in Bernstein form.
std::vector<double> with_roots(const std::vector<double>& roots, const Binomials& table) {
    std::vector<double> p = {1.0};
    for (double r : roots) p = norve::geom::mul(p, std::vector<double>{-r, 1 - r}, table);
    return p;
}

// f = a(u) + 0.05 a(u) (v - 0.5) and g = b(v) + 0.05 b(v) (u - 0.5), both of degrees (n, n), whose
// common zeros are exactly the grid of the roots of a and b.
struct Pair {
    Poly2 f, g;
    std::size_t zeros;
};

Pair pair_of(const std::vector<double>& u_roots, const std::vector<double>& v_roots) {
    const std::size_t n = u_roots.size();
    const auto table = Binomials::make(2 * n);
    const auto a = with_roots(u_roots, table), b = with_roots(v_roots, table);
    // 1 + 0.05 (x - 0.5) raised to degree n.
    std::vector<double> tilt = {0.975, 1.025};
    std::vector<double> raise(n, 1.0);
    const auto tilt_n = norve::geom::mul(tilt, raise, table);
    return {Poly2::outer(a, tilt_n), Poly2::outer(tilt_n, b), u_roots.size() * v_roots.size()};
}

void solve(benchmark::State& state, const Pair& pair) {
    std::size_t found = 0;
    for (auto _ : state) {
        norve::math::Meter meter;
        auto r = norve::geom::common_zeros_with(pair.f, pair.g, 1e-12, 1e-12, {}, true, meter);
        found = std::get<CommonZeros>(*r).zeros.size();
        benchmark::DoNotOptimize(r);
    }
    if (found != pair.zeros) state.SkipWithError("wrong number of zeros");
    state.counters["zeros_per_second"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate);
}

void common_zeros_degree_3(benchmark::State& state) {
    static const Pair pair = pair_of({0.2, 0.45, 0.8}, {0.15, 0.5, 0.9});
    solve(state, pair);
}
BENCHMARK(common_zeros_degree_3)->Unit(benchmark::kMicrosecond);

void common_zeros_degree_6(benchmark::State& state) {
    static const Pair pair = pair_of({0.05, 0.2, 0.35, 0.55, 0.7, 0.9}, {0.1, 0.25, 0.4, 0.6, 0.75, 0.95});
    solve(state, pair);
}
BENCHMARK(common_zeros_degree_6)->Unit(benchmark::kMicrosecond);

// A closed degree-5 fit of the unit circle to 1e-7, against its exact point and distance.
void fit_circle(benchmark::State& state) {
    auto point = [](double t) { return norve::platform::Vec3{std::cos(t), std::sin(t), 0.0}; };
    auto distance = [](double, norve::platform::Vec3 p) {
        return std::abs(std::hypot(p.x, p.y) - 1.0) + std::abs(p.z);
    };
    std::size_t spans = 0;
    for (auto _ : state) {
        norve::math::Meter meter;
        auto r = norve::geom::nurbs::fit(point, 5, distance, true, meter, 0.0, 2 * std::numbers::pi, 1e-7);
        if (!r) {
            state.SkipWithError("fit failed");
            break;
        }
        spans = r->count() - r->degree();
        benchmark::DoNotOptimize(r);
    }
    state.counters["spans"] = static_cast<double>(spans);
}
BENCHMARK(fit_circle)->Unit(benchmark::kMillisecond);

}  // namespace
