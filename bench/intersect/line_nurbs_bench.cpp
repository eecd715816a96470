// The searches without a closed form among curve meetings: a line against a bicubic NURBS patch
// of 6 × 6 spans and against a NURBS sphere (the line/NURBS search, as ray fire and point
// classification call it), and a cubic spline against a line and a circle (curve/curve
// intersection; two splines are refused, so the spline meets the curves it can). "queries" is
// calls per second, "hits" hits found per second. A line beside a NURBS cylinder, parallel to its
// axis within the tolerance, makes a continuum along a ruling (its grouping alone is measured in
// line_nurbs_group_bench.cpp).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geom/curve.h"
#include "geom/intersect/curve_surface.h"
#include "geom/intersect/curves/intersect_curves.h"
#include "geom/nurbs/curve.h"
#include "geom/nurbs/surface.h"
#include "geom/surface.h"

namespace {

using namespace norve::geom;
using namespace norve::geom::intersect;
using norve::math::Frame;
using norve::math::Meter;
using norve::platform::Vec3;

constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;
constexpr double kPi = 3.141592653589793;

std::vector<double> clamped(std::size_t degree, std::size_t spans) {
    std::vector<double> knots(degree + 1, 0.0);
    for (std::size_t i = 1; i < spans; ++i) knots.push_back(static_cast<double>(i));
    knots.insert(knots.end(), degree + 1, static_cast<double>(spans));
    return knots;
}

// A wavy bicubic sheet over about [0, 6]², heights within ±0.5.
Surface sheet() {
    const std::size_t n = 9;
    std::vector<Vec3> points;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            points.push_back({0.75 * i, 0.75 * j, 0.5 * std::sin(1.0 * i) * std::cos(1.0 * j)});
    return *nurbs::NurbsSurface::make({3, 3}, {clamped(3, 6), clamped(3, 6)}, std::move(points),
                                      std::vector<double>(n * n, 1.0));
}

Surface sphere() {
    const auto meridian = *Frame::make({0, 0, 0}, {0, -1, 0}, {1, 0, 0});
    const auto profile = *nurbs::NurbsCurve::circle(meridian, 2.0, -kPi / 2, kPi / 2);
    return *nurbs::NurbsSurface::revolution(profile, {0, 0, 0}, {0, 0, 1}, 0.0, 2 * kPi);
}

// 64 lines from `centre` + points on a sphere of radius 6 towards points scattered within
// `spread` of `centre`.
std::vector<Curve> lines(Vec3 centre, Vec3 spread) {
    std::vector<Curve> out;
    for (int i = 0; i < 64; ++i) {
        const double a = 0.7 * i, b = 0.5 + 0.3 * std::sin(0.37 * i);
        const Vec3 from = centre + Vec3{6 * std::cos(a) * std::cos(b), 6 * std::sin(a) * std::cos(b), 6 * std::sin(b)};
        const Vec3 to = centre + Vec3{spread.x * std::sin(1.3 * i), spread.y * std::cos(0.9 * i),
                                      spread.z * std::sin(2.1 * i)};
        out.push_back(*Line::make(from, to - from));
    }
    return out;
}

template <class Meet>
void run(benchmark::State& state, const std::vector<Curve>& curves, Meet&& meet) {
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto r = meet(curves[i++ % curves.size()]);
        if (!r) {
            state.SkipWithError(r.error().message().c_str());
            break;
        }
        if (const auto* hits = r->template get_if<typename std::decay_t<decltype(*r)>::Hits>())
            found += hits->hits.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["hits"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsRate);
    state.counters["queries"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LineBicubicSheet(benchmark::State& s) {
    const Surface surface = sheet();
    run(s, lines({3, 3, 0}, {2.5, 2.5, 0.3}), [&](const Curve& c) {
        Meter meter;
        return intersect_curve_surface(c, surface, meter, kLinear, kAngular);
    });
}

void BM_LineNurbsSphere(benchmark::State& s) {
    const Surface surface = sphere();
    run(s, lines({0, 0, 0}, {1.5, 1.5, 1.5}), [&](const Curve& c) {
        Meter meter;
        return intersect_curve_surface(c, surface, meter, kLinear, kAngular);
    });
}

// The plane through the x axis turned 30 degrees about it, and its normal.
Vec3 tilted(double x, double y) { return {x, y * std::cos(kPi / 6), y * std::sin(kPi / 6)}; }
const Vec3 kTiltedNormal{0.0, -std::sin(kPi / 6), std::cos(kPi / 6)};

// 32 cubic splines of 6 spans waving across the x axis in the tilted plane, so that both of the
// line's cutting planes meet them at a slant.
std::vector<Curve> splines() {
    std::vector<Curve> out;
    for (int i = 0; i < 32; ++i) {
        std::vector<Vec3> points;
        for (int k = 0; k < 9; ++k) points.push_back(tilted(-2.0 + 0.5 * k, std::sin(0.9 * k + 0.3 * i)));
        out.push_back(*nurbs::NurbsCurve::make(3, clamped(3, 6), std::move(points), std::vector<double>(9, 1.0)));
    }
    return out;
}

void BM_CubicSplineLine(benchmark::State& s) {
    const Curve axis = *Line::make({0, 0, 0}, {1, 0, 0});
    run(s, splines(), [&](const Curve& c) {
        Meter meter;
        return intersect_curves(c, axis, meter, kLinear, kAngular);
    });
}

// The circle in the splines' plane: met through its cylinder.
void BM_CubicSplineCircle(benchmark::State& s) {
    const Curve circle = Circle{*Frame::make({0, 0, 0}, kTiltedNormal, {1, 0, 0}), 1.2};
    run(s, splines(), [&](const Curve& c) {
        Meter meter;
        return intersect_curves(c, circle, meter, kLinear, kAngular);
    });
}

// The cylinder of radius 1 about the z axis over z in [0, 2], and lines parallel to its axis at
// radius + tolerance/2 around it.
void BM_LineAlongNurbsCylinderRuling(benchmark::State& s) {
    const auto circle = *nurbs::NurbsCurve::circle(Frame::world(), 1.0, 0.0, 2 * kPi);
    const Surface surface = *nurbs::NurbsSurface::extrusion(circle, {0, 0, 1}, 0.0, 2.0);
    std::vector<Curve> rulings;
    for (int i = 0; i < 16; ++i) {
        const double a = 0.37 * i, r = 1.0 + kLinear / 2;
        rulings.push_back(*Line::make({r * std::cos(a), r * std::sin(a), -1.0}, {0, 0, 1}));
    }
    run(s, rulings, [&](const Curve& c) {
        Meter meter;
        return intersect_curve_surface(c, surface, meter, kLinear, kAngular);
    });
}

BENCHMARK(BM_LineBicubicSheet);
BENCHMARK(BM_LineNurbsSphere);
BENCHMARK(BM_CubicSplineLine);
BENCHMARK(BM_CubicSplineCircle);
BENCHMARK(BM_LineAlongNurbsCylinderRuling);

}  // namespace
