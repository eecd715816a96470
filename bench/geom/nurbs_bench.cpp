// Spline evaluation, projection and refinement on a rational cubic and a full NURBS circle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/nurbs/curve.h"
#include "geom/nurbs/exact.h"

namespace {

using norve::geom::nurbs::NurbsCurve;
using norve::geom::nurbs::Spline;
using norve::platform::Vec3;

// Builds a clamped rational cubic with unit knot spans and times evaluation, projection and
// segment extraction on it, with projection onto a full circle beside them. Curves are made before
// the loops, so construction is not timed. Four spans give the knots 0 0 0 0 1 2 3 4 4 4 4, eleven
// in all, for seven points (7 + 3 + 1); the weights cycle through 1, 1.25 and 1.5.
Spline<3> cubic(int spans) {
    std::vector<double> knots(4, 0.0);
    for (int i = 1; i < spans; ++i) knots.push_back(i);
    knots.insert(knots.end(), 4, static_cast<double>(spans));
    std::vector<Vec3> points;
    std::vector<double> weights;
    for (int i = 0; i < spans + 3; ++i) {
        points.push_back({static_cast<double>(i), std::sin(i * 0.7), std::cos(i * 0.3)});
        weights.push_back(1.0 + 0.25 * (i % 3));
    }
    return *Spline<3>::make(3, std::move(knots), std::move(points), std::move(weights));
}

void BM_EvalCubic(benchmark::State& state) {
    const Spline<3> s = cubic(16);
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.eval(t));
        t += 0.37;
        // Keeps t within the knot range 0 to 16 and shifts the samples on each round: 15.91 steps
        // to 16.28 and wraps to 0.28.
        if (t > 16.0) t -= 16.0;
    }
}
BENCHMARK(BM_EvalCubic);

void BM_ProjectCubic(benchmark::State& state) {
    // The argument is the number of spans, 4 or 64, which shows how projection cost grows with the
    // curve's length.
    const Spline<3> s = cubic(static_cast<int>(state.range(0)));
    const Vec3 p{3.3, 0.5, 0.2};
    for (auto _ : state) benchmark::DoNotOptimize(s.project(p));
}
BENCHMARK(BM_ProjectCubic)->Arg(4)->Arg(64);

void BM_ProjectCircle(benchmark::State& state) {
    const NurbsCurve c = *NurbsCurve::circle(norve::math::Frame::world(), 2.0, 0, 2 * std::numbers::pi);
    const Vec3 p{1.0, 1.5, 0.3};
    for (auto _ : state) benchmark::DoNotOptimize(c.project(p));
}
BENCHMARK(BM_ProjectCircle);

void BM_SegmentCubic(benchmark::State& state) {
    const Spline<3> s = cubic(16);
    // Both cuts fall inside a span, not on a knot: 2.25 lies between knots 2 and 3, and 11.75
    // between 11 and 12.
    for (auto _ : state) benchmark::DoNotOptimize(s.segment(2.25, 11.75));
}
BENCHMARK(BM_SegmentCubic);

}  // namespace
