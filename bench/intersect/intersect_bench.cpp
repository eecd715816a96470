// Curves against analytic surfaces, as ray fire and the booleans call them in their inner loops:
// lines against every analytic kind, a circle against a cylinder and a torus, a cubic spline
// against a plane and a sphere. The "hits" counter is hits found per second, "queries" calls per
// second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geom/curve.h"
#include "geom/intersect/conic_surface.h"
#include "geom/intersect/line_surface.h"
#include "geom/intersect/spline_surface.h"
#include "geom/nurbs/curve.h"
#include "geom/surface.h"

namespace {

using namespace norve::geom;
using namespace norve::geom::intersect;
using norve::math::Frame;
using norve::math::Meter;
using norve::platform::Vec3;

// Times the routines that intersect one curve with one analytic surface. `lines`, `circle_frames`
// and `splines` each produce 64 repeatable inputs, and `run` cycles through the curves, hands each
// to a callable that makes the actual call, and adds up the hits that `count` finds. The callables
// adapt the differing signatures: many routines want the curve's or surface's plain numbers
// besides the objects themselves, and the two must describe the same shape.
constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;

Frame tilted() { return *Frame::make({0.1, 0.2, -0.1}, {0.2, 0.1, 1.0}, {1, 0, 0}); }

// 64 lines from points on a sphere of radius 6 towards points scattered near the origin, so most
// of them pass through every surface below.
std::vector<Curve> lines() {
    std::vector<Curve> out;
    for (int i = 0; i < 64; ++i) {
        const double a = 0.7 * i, b = 0.37 * i;
        const Vec3 from{6 * std::cos(a) * std::cos(b), 6 * std::sin(a) * std::cos(b), 6 * std::sin(b)};
        const Vec3 to{0.4 * std::sin(1.3 * i), 0.3 * std::cos(0.9 * i), 0.2 * std::sin(2.1 * i)};
        // The direction cannot be zero, which keeps the unchecked dereference valid: `from` is 6
        // from the origin and `to` at most about 0.54, so they are at least 5.46 apart.
        out.push_back(*Line::make(from, to - from));
    }
    return out;
}

// A failed result and a result that is not a list of hits both count as 0. The failure test must
// come first, because `run` still calls this after it has flagged an error.
std::size_t count(const Intersection& r) {
    if (!r) return 0;
    const auto* hits = r->get_if<CurveSurfaceIntersection::Hits>();
    return hits == nullptr ? 0 : hits->hits.size();
}

template <class Meet>
void run(benchmark::State& state, const std::vector<Curve>& curves, Meet&& meet) {
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        // `i` advances once per call to `meet`, and `run_circles` relies on exactly that to keep
        // its own counter in step.
        const Intersection r = meet(curves[i++ % curves.size()]);
        if (!r) state.SkipWithError(r.error().message().c_str());
        found += count(r);
        benchmark::DoNotOptimize(r);
    }
    state.counters["hits"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsRate);
    state.counters["queries"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// `std::get` throws if the curve is not a `Line`, so these two helpers suit only curves from
// `lines`.
Vec3 origin_of(const Curve& c) { return std::get<Line>(c).origin; }
Vec3 direction_of(const Curve& c) { return std::get<Line>(c).direction; }

void BM_LinePlane(benchmark::State& s) {
    const Surface surface = Plane{tilted()};
    run(s, lines(), [&](const Curve& c) {
        // The frame is given again beside `surface` and must be the one it was built with.
        // `tilted()` is called within the timed part, so building the frame adds equally to each
        // line benchmark.
        return line_plane(c, surface, origin_of(c), direction_of(c), tilted(), kLinear, kAngular);
    });
}

void BM_LineCylinder(benchmark::State& s) {
    const Surface surface = Cylinder{tilted(), 1.5};
    run(s, lines(), [&](const Curve& c) {
        // The radius 1.5 repeats the one in `surface`; change both together. The other benchmarks
        // repeat their radii and angles in the same way.
        return line_cylinder(c, surface, origin_of(c), direction_of(c), tilted(), 1.5, kLinear, kAngular);
    });
}

void BM_LineEllipticCylinder(benchmark::State& s) {
    const Surface surface = EllipticCylinder{tilted(), 2.0, 0.7};
    run(s, lines(), [&](const Curve& c) {
        return line_elliptic_cylinder(c, surface, origin_of(c), direction_of(c), tilted(), 2.0, 0.7, kLinear,
                                      kAngular);
    });
}

void BM_LineCone(benchmark::State& s) {
    const Surface surface = Cone{tilted(), 1.0, 0.4};
    run(s, lines(), [&](const Curve& c) {
        return line_cone(c, surface, origin_of(c), direction_of(c), tilted(), 1.0, 0.4, kLinear, kAngular);
    });
}

void BM_LineSphere(benchmark::State& s) {
    const Surface surface = Sphere{tilted(), 1.5};
    run(s, lines(), [&](const Curve& c) {
        return line_sphere(c, surface, origin_of(c), direction_of(c), tilted(), 1.5, kLinear);
    });
}

void BM_LineTorus(benchmark::State& s) {
    const Surface surface = Torus{tilted(), 2.0, 0.5};
    run(s, lines(), [&](const Curve& c) {
        return line_torus(c, surface, origin_of(c), direction_of(c), tilted(), 2.0, 0.5, kLinear);
    });
}

// 64 circles of radius 2 about points near the origin, in planes turning about two axes.
std::vector<Frame> circle_frames() {
    std::vector<Frame> out;
    for (int i = 0; i < 64; ++i) {
        const Vec3 centre{0.5 * std::sin(1.3 * i), 0.5 * std::cos(0.9 * i), 0.3 * std::sin(2.1 * i)};
        // The x and y parts alone have length 1, so the normal is never zero, whatever z is
        // between −0.5 and 1.5, and `from_z` always gets a usable direction.
        const Vec3 normal{std::cos(0.7 * i), std::sin(0.7 * i), 0.5 + std::cos(0.37 * i)};
        out.push_back(*Frame::from_z(centre, normal));
    }
    return out;
}

template <class Meet>
void run_circles(benchmark::State& state, Meet&& meet) {
    const std::vector<Frame> frames = circle_frames();
    std::vector<Curve> circles;
    for (const Frame& f : frames) circles.push_back(Circle{f, 2.0});
    std::size_t i = 0;
    // This counter is separate from the one in `run`, yet both start at 0, advance once per call
    // and wrap at 64, so circle k always arrives with frame k. An extra call or a list of another
    // length would pair a circle with the wrong plane.
    run(state, circles, [&](const Curve& c) { return meet(c, frames[i++ % frames.size()]); });
}

void BM_CircleCylinder(benchmark::State& s) {
    const Surface surface = Cylinder{tilted(), 1.5};
    run_circles(s, [&](const Curve& c, const Frame& f) {
        // A circle goes in as a conic with two equal semi-axes; both must match the radius 2.0
        // given to `Circle` in `run_circles`.
        return conic_cylinder(c, surface, f, 2.0, 2.0, tilted(), 1.5, kLinear);
    });
}

void BM_CircleTorus(benchmark::State& s) {
    const Surface surface = Torus{tilted(), 2.0, 0.5};
    run_circles(s, [&](const Curve& c, const Frame& f) {
        return conic_torus(c, surface, f, 2.0, 2.0, kLinear, kAngular);
    });
}

// 64 non-rational cubics of four spans, wandering through the origin's neighbourhood.
std::vector<Curve> splines() {
    std::vector<Curve> out;
    for (int k = 0; k < 64; ++k) {
        // Rebuilt for each spline because it is moved away below. Eleven knots fit seven control
        // points of degree 3 (7 + 3 + 1).
        std::vector<double> knots{0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
        std::vector<Vec3> points;
        for (int i = 0; i < 7; ++i) {
            // k shifts the phase by 0.31, so y and z differ from spline to spline while x runs
            // from −3 to 3 in each.
            const double a = 0.9 * i + 0.31 * k;
            points.push_back({i - 3.0, 2.2 * std::sin(a), 1.4 * std::cos(0.7 * a + k)});
        }
        out.push_back(*nurbs::NurbsCurve::make(3, std::move(knots), std::move(points), std::vector<double>(7, 1.0)));
    }
    return out;
}

void run_splines(benchmark::State& state, const Surface& surface) {
    run(state, splines(), [&](const Curve& c) {
        Meter meter;
        return spline_surface(c, std::get<nurbs::NurbsCurve>(c), surface, meter, kLinear, kAngular);
    });
}

void BM_SplinePlane(benchmark::State& s) { run_splines(s, Plane{tilted()}); }
void BM_SplineSphere(benchmark::State& s) { run_splines(s, Sphere{tilted(), 1.5}); }

BENCHMARK(BM_LinePlane);
BENCHMARK(BM_LineCylinder);
BENCHMARK(BM_LineEllipticCylinder);
BENCHMARK(BM_LineCone);
BENCHMARK(BM_LineSphere);
BENCHMARK(BM_LineTorus);
BENCHMARK(BM_CircleCylinder);
BENCHMARK(BM_CircleTorus);
BENCHMARK(BM_SplinePlane);
BENCHMARK(BM_SplineSphere);

}  // namespace
