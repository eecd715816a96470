// Feet of a point on every curve and surface kind, and curve/curve extrema for a line against a
// circle, two circles and two cubic splines, a circle against each analytic surface by its case
// (meetings not included) and through the curve/surface entry (meetings and finishing included),
// and the surface/surface closed forms, alone and through the surface/surface entry; the
// "queries" counter is queries per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/curve.h"
#include "geom/extrema/curve_curve.h"
#include "geom/extrema/curve_surface/curve_surface.h"
#include "geom/extrema/curve_surface/cone.h"
#include "geom/extrema/curve_surface/elliptic.h"
#include "geom/extrema/curve_surface/locus.h"
#include "geom/extrema/curve_surface/plane.h"
#include "geom/extrema/surface_surface/closed_forms.h"
#include "geom/extrema/surface_surface/surface_surface.h"
#include "geom/nurbs/curve.h"
#include "geom/nurbs/surface.h"
#include "geom/surface.h"
#include "math/isometry.h"

namespace {

using namespace norve::geom;
using norve::math::Frame;
using norve::math::Meter;
using norve::math::Tolerance;
using norve::platform::Vec3;

// Times nearest-point and extremal-distance queries between curves and surfaces. Small factories
// build the geometry, and four drivers, `run`, `run_pairs`, `run_surface` and `run_closed_form`,
// each prepare 64 inputs before timing, cycle through them with a counter, and give each call its
// own `Meter`. A failed call marks the benchmark as errored. The BM functions only choose the
// shapes and the routine, and several pairs are timed twice with equal shapes, once by the
// specific routine and once by the general entry, so that the two figures can be compared. This
// tolerance is shared by all the calls.
const Tolerance kTol{1e-7, 1e-12};

// 64 query points spread around the origin, off every axis and plane.
std::vector<Vec3> queries() {
    std::vector<Vec3> out;
    for (int i = 0; i < 64; ++i) {
        // The radius grows from 0.5 to 5.54 as the angle advances by 0.7 rad, so the points spiral
        // outwards and fall both inside and outside shapes such as the sphere of radius 1.5.
        const double a = 0.7 * i, r = 0.5 + 0.08 * i;
        out.push_back({r * std::cos(a) + 0.1, r * std::sin(a) - 0.2, 0.3 * std::sin(1.3 * i)});
    }
    return out;
}

// The second vector is not of unit length and its dot product with the third is 0.2, not 0, so
// they go through `Frame::make` rather than into a frame directly. The result is dereferenced
// unchecked: new vectors must not be zero or parallel.
Frame tilted() { return *Frame::make({0.1, 0.2, -0.1}, {0.2, 0.1, 1.0}, {1, 0, 0}); }

// A rational cubic of eight spans.
Curve nurbs_curve() {
    // Four equal knots at each end clamp the cubic to its end points. The count must be points +
    // degree + 1: 4 + 7 + 4 = 15 = 11 + 3 + 1, and the seven inner knots cut [0, 8] into the eight
    // spans.
    std::vector<double> knots(4, 0.0);
    for (int i = 1; i < 8; ++i) knots.push_back(i);
    knots.insert(knots.end(), 4, 8.0);
    std::vector<Vec3> points;
    std::vector<double> weights;
    for (int i = 0; i < 11; ++i) {
        points.push_back({0.5 * i - 2.5, std::sin(0.9 * i), 0.4 * std::cos(0.5 * i)});
        // The weights cycle through 1, 1.25 and 1.5. Were they all equal, the curve would be an
        // ordinary polynomial spline and the rational part of the evaluation would have no effect
        // on its shape.
        weights.push_back(1.0 + 0.25 * (i % 3));
    }
    return *nurbs::NurbsCurve::make(3, std::move(knots), std::move(points), std::move(weights));
}

// A bicubic patch net of 3 × 3 spans over [−2, 2]², gently waved.
Surface nurbs_surface() {
    // Ten knots serve six control points a direction (6 + 3 + 1), and both directions use the same
    // list. Changing the number of points means changing the knots, the loop bounds and the 36
    // weights together.
    const std::vector<double> knots{0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    std::vector<Vec3> points;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) points.push_back({0.8 * i - 2, 0.8 * j - 2, 0.3 * std::sin(i + 0.5 * j)});
    return *nurbs::NurbsSurface::make({3, 3}, {knots, knots}, points, std::vector<double>(36, 1.0));
}

// Takes either a `Curve` or a `Surface`, since all it needs is a `feet` member with these
// arguments. The geometry is bound by reference, so a temporary passed by a BM function lives
// until the run ends.
template <class G>
void run(benchmark::State& state, const G& geometry) {
    const std::vector<Vec3> points = queries();
    std::size_t i = 0;
    for (auto _ : state) {
        // Made inside the loop so that nothing one query records in it carries over to the next;
        // its construction is therefore part of the time measured.
        Meter meter;
        auto feet = geometry.feet(points[i++ % points.size()], meter, kTol);
        // `SkipWithError` flags the run but does not leave the loop body, so the lines after it
        // still execute and must cope with a failed result. Here the result is only handed on
        // whole, never dereferenced.
        if (!feet) state.SkipWithError("feet failed");
        benchmark::DoNotOptimize(feet);
    }
    // `kIsRate` makes the library divide the count by the measured time, so the raw number of
    // iterations is what belongs here.
    state.counters["queries"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 64 placements of a curve: turned about a tilted axis and moved, so that every query differs.
std::vector<Curve> placements(const Curve& curve) {
    std::vector<Curve> out;
    for (int i = 0; i < 64; ++i) {
        const double angle = 0.1 * i;
        // Dividing by the norm gives a unit axis, without which the quaternion below would not
        // have length 1 and the motion would not be a pure rotation and shift.
        const Vec3 axis = Vec3{0.3, 0.5, 1.0} / Vec3{0.3, 0.5, 1.0}.norm();
        const double h = std::sin(angle / 2);
        // The rotation is a quaternion in the order x, y, z, w, built from half the angle. For i =
        // 10 the angle is 1 rad, h = sin 0.5 ≈ 0.479 and w = cos 0.5 ≈ 0.878, with a shift of
        // about (−1.1, 0.197, 0.3). The last angle, 6.3, is just over a full turn.
        const norve::math::Isometry motion{{h * axis.x, h * axis.y, h * axis.z, std::cos(angle / 2)},
                                           {0.05 * i - 1.6, 0.3 * std::sin(0.7 * i), 0.2 + 0.01 * i}};
        out.push_back(curve.transformed(motion));
    }
    return out;
}

// A non-rational cubic of four spans, a different shape from `nurbs_curve`.
Curve cubic_spline() {
    // Eleven knots for seven control points of degree 3 (7 + 3 + 1); the weights are all 1, which
    // is what makes the curve non-rational.
    return *nurbs::NurbsCurve::make(3, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4},
                                    {{-2, 0, 0}, {-1, 1.5, 0.5}, {0, -1, 0}, {1, 1, -0.5}, {2, -0.5, 0.3}, {3, 0.5, 0}, {4, 0, 0.2}},
                                    std::vector<double>(7, 1.0));
}

// Only `moving` is placed 64 ways, before timing starts; `fixed` stays where it is. The order of
// the two matters to the routine called, as `fixed` is always its first argument.
void run_pairs(benchmark::State& state, const Curve& fixed, const Curve& moving) {
    const std::vector<Curve> others = placements(moving);
    std::size_t i = 0;
    for (auto _ : state) {
        Meter meter;
        auto extrema = extrema_curve_curve(fixed, others[i++ % others.size()], meter, kTol);
        if (!extrema) state.SkipWithError("extrema failed");
        benchmark::DoNotOptimize(extrema);
    }
    state.counters["queries"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

using SurfaceCase = std::expected<CurveSurfaceExtrema, GeomError> (*)(const Curve&, const Surface&, Meter&,
                                                                      const Tolerance&);

// `search` is a plain function pointer, so a single case and the general `extrema_curve_surface`
// run through the same loop on the same circles, and the loop's own cost is alike in both. A
// routine must match `SurfaceCase` exactly to be passed.
void run_surface(benchmark::State& state, SurfaceCase search, const Surface& surface) {
    const std::vector<Curve> circles = placements(Curve(Circle{Frame::world(), 0.8}));
    std::size_t i = 0;
    for (auto _ : state) {
        Meter meter;
        auto extrema = search(circles[i++ % circles.size()], surface, meter, kTol);
        if (!extrema) state.SkipWithError("extrema failed");
        benchmark::DoNotOptimize(extrema);
    }
    state.counters["queries"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A closed form against 64 placements of its second surface.
template <class Form>
void run_closed_form(benchmark::State& state, const Surface& a, const Surface& b, Form&& form) {
    std::vector<Surface> others;
    for (int i = 0; i < 64; ++i) {
        // The second surface is translated but never turned, so its orientation relative to `a` is
        // the same in all 64 placements. The benchmarks for parallel planes and parallel axes
        // depend on this: a rotation here would take them out of their special position.
        const Vec3 shift{0.05 * i - 1.6, 0.3 * std::sin(0.7 * i), 0.2 + 0.01 * i};
        others.push_back(b.transformed(norve::math::Isometry::from_translation(shift)));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        Meter meter;
        // Starts empty for each query, so results from one placement cannot pile up in the next.
        SurfaceExtrema out;
        // `form` reports success as a bool and its extrema through `out`. Lambdas around routines
        // whose result is not checked simply return true.
        if (!form(a, others[i++ % others.size()], meter, out)) state.SkipWithError("closed form failed");
        benchmark::DoNotOptimize(out);
    }
    state.counters["queries"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SphereSphere(benchmark::State& s) {
    run_closed_form(s, Surface(Sphere{Frame::world(), 1.0}), Surface(Sphere{tilted(), 2.0}),
                    [](const Surface& a, const Surface& b, Meter& m, SurfaceExtrema& out) {
                        return extrema::centre_feet(a, b, m, kTol, out).has_value();
                    });
}
void BM_PlanePlane(benchmark::State& s) {
    // Both planes have the same frame, so each shift leaves them parallel. Only the component
    // along the normal changes their distance: about 0.12 on one side for i = 0, and about 1.1 on
    // the other for i = 63.
    run_closed_form(s, Surface(Plane{tilted()}), Surface(Plane{tilted()}),
                    [](const Surface& a, const Surface& b, Meter&, SurfaceExtrema& out) {
                        extrema::plane_plane(a, b, kTol, out);
                        return true;
                    });
}
void BM_PlaneCone(benchmark::State& s) {
    // The plane's normal (cos 0.4, 0, −sin 0.4) is square to (sin 0.4, 0, cos 0.4), the slant line
    // of a cone of half-angle 0.4, and the plane passes through (1, 0, 0) on the cone's radius-1
    // circle. It thus touches the unshifted cone along a line and stays parallel to that line when
    // the cone is moved. The angle here must equal the cone's.
    const Frame ruling = *Frame::make({1, 0, 0}, {std::cos(0.4), 0, -std::sin(0.4)}, {0, 1, 0});
    run_closed_form(s, Surface(Plane{ruling}), Surface(Cone{Frame::world(), 1.0, 0.4}),
                    [](const Surface& a, const Surface& b, Meter&, SurfaceExtrema& out) {
                        extrema::plane_quadric(a, b, kTol, out);
                        return true;
                    });
}
void BM_EllipticElliptic(benchmark::State& s) {
    // Both axes run along z and stay parallel under the shifts, so the distance is that of two
    // ellipses in a cross-section. The second has its x direction turned by 45° and starts 4 away,
    // so the ellipses share no symmetry axis.
    run_closed_form(s, Surface(EllipticCylinder{Frame::world(), 2.0, 0.7}),
                    Surface(EllipticCylinder{*Frame::make({4, 0, 0}, {0, 0, 1}, {1, 1, 0}), 1.0, 0.5}),
                    [](const Surface& a, const Surface& b, Meter& m, SurfaceExtrema& out) {
                        return extrema::elliptic_elliptic(a, b, m, kTol, out).has_value();
                    });
}
void BM_ConeCone(benchmark::State& s) {
    run_closed_form(s, Surface(Cone{Frame::world(), 1.0, 0.4}), Surface(Cone{Frame::world(), 2.0, 0.4}),
                    [](const Surface& a, const Surface& b, Meter& m, SurfaceExtrema& out) {
                        // The driver has shifted `b` sideways, which would part the axes, so the
                        // cone is rebuilt on the world frame with only its radius taken over.
                        // Every iteration therefore solves the same problem, radius 1 against
                        // radius 2, and the rebuild is timed with it.
                        const Surface coaxial = Cone{Frame::world(), norve::geom::get<Cone>(b).radius, 0.4};
                        return extrema::cone_cone(a, coaxial, m, kTol, out).has_value();
                    });
}

// The surface/surface entry in the shape of a closed form.
bool entry(const Surface& a, const Surface& b, Meter& m, SurfaceExtrema& out) {
    // Failure becomes false, which the driver turns into an errored run; only a successful result
    // is moved into `out`.
    auto found = extrema_surface_surface(a, b, m, kTol);
    if (!found) return false;
    out = std::move(*found);
    return true;
}

void BM_EntrySphereSphere(benchmark::State& s) {
    // The shapes equal those of `BM_SphereSphere`, so the difference in time is what the general
    // entry adds. Change the shapes in both or the comparison is lost; the same goes for the four
    // pairs that follow.
    run_closed_form(s, Surface(Sphere{Frame::world(), 1.0}), Surface(Sphere{tilted(), 2.0}), entry);
}
void BM_EntryPlanePlane(benchmark::State& s) {
    run_closed_form(s, Surface(Plane{tilted()}), Surface(Plane{tilted()}), entry);
}
void BM_EntryPlaneCone(benchmark::State& s) {
    const Frame ruling = *Frame::make({1, 0, 0}, {std::cos(0.4), 0, -std::sin(0.4)}, {0, 1, 0});
    run_closed_form(s, Surface(Plane{ruling}), Surface(Cone{Frame::world(), 1.0, 0.4}), entry);
}
void BM_EntryEllipticElliptic(benchmark::State& s) {
    run_closed_form(s, Surface(EllipticCylinder{Frame::world(), 2.0, 0.7}),
                    Surface(EllipticCylinder{*Frame::make({4, 0, 0}, {0, 0, 1}, {1, 1, 0}), 1.0, 0.5}), entry);
}
void BM_EntryConeCone(benchmark::State& s) {
    run_closed_form(s, Surface(Cone{Frame::world(), 1.0, 0.4}), Surface(Cone{Frame::world(), 2.0, 0.4}),
                    [](const Surface& a, const Surface& b, Meter& m, SurfaceExtrema& out) {
                        // Undoes the driver's shift as `BM_ConeCone` does, so that the entry also
                        // sees coaxial cones.
                        return entry(a, Cone{Frame::world(), norve::geom::get<Cone>(b).radius, 0.4}, m, out);
                    });
}
// From here on the pairs are timed through the entry only; no direct call in these benchmarks
// stands beside them.
void BM_EntryCylinderPlane(benchmark::State& s) {
    run_closed_form(s, Surface(Cylinder{tilted(), 1.0}), Surface(Plane{Frame::world()}), entry);
}
void BM_EntryCylinderSphere(benchmark::State& s) {
    run_closed_form(s, Surface(Cylinder{tilted(), 1.0}), Surface(Sphere{Frame::world(), 0.5}), entry);
}
void BM_EntryCylinderCone(benchmark::State& s) {
    run_closed_form(s, Surface(Cylinder{tilted(), 0.5}), Surface(Cone{Frame::world(), 1.0, 0.4}), entry);
}
void BM_EntryTorusPlane(benchmark::State& s) {
    run_closed_form(s, Surface(Torus{tilted(), 2.0, 0.5}), Surface(Plane{Frame::world()}), entry);
}
void BM_EntryTorusTorus(benchmark::State& s) {
    run_closed_form(s, Surface(Torus{tilted(), 2.0, 0.5}), Surface(Torus{Frame::world(), 1.5, 0.3}), entry);
}

// The direction has length 1 (0.36 + 0.64 = 1), which matters because the line is filled in
// directly, without a factory that could check or scale it.
void BM_FeetLine(benchmark::State& s) { run(s, Curve(Line{{0, 0, 0}, {0.6, 0.8, 0}})); }
void BM_FeetCircle(benchmark::State& s) { run(s, Curve(Circle{tilted(), 1.5})); }
void BM_FeetEllipse(benchmark::State& s) { run(s, Curve(Ellipse{tilted(), 2.0, 0.7})); }
void BM_FeetNurbsCurve(benchmark::State& s) { run(s, nurbs_curve()); }
void BM_FeetPlane(benchmark::State& s) { run(s, Surface(Plane{tilted()})); }
void BM_FeetCylinder(benchmark::State& s) { run(s, Surface(Cylinder{tilted(), 1.5})); }
void BM_FeetEllipticCylinder(benchmark::State& s) { run(s, Surface(EllipticCylinder{tilted(), 2.0, 0.7})); }
void BM_FeetCone(benchmark::State& s) { run(s, Surface(Cone{tilted(), 1.0, 0.4})); }
void BM_FeetSphere(benchmark::State& s) { run(s, Surface(Sphere{tilted(), 1.5})); }
void BM_FeetTorus(benchmark::State& s) { run(s, Surface(Torus{tilted(), 2.0, 0.5})); }
void BM_FeetNurbsSurface(benchmark::State& s) { run(s, nurbs_surface()); }

void BM_ExtremaLineCircle(benchmark::State& s) { run_pairs(s, Curve(Line{{0, 0, 0}, {0.6, 0.8, 0}}), Curve(Circle{tilted(), 1.5})); }
void BM_ExtremaCircleCircle(benchmark::State& s) { run_pairs(s, Curve(Circle{tilted(), 1.5}), Curve(Circle{Frame::world(), 1.0})); }
// The same spline serves as both arguments, but even the first placement, which has no rotation,
// is moved by (−1.6, 0, 0.2), so the pair does not start out coincident.
void BM_ExtremaCubicCubic(benchmark::State& s) { run_pairs(s, cubic_spline(), cubic_spline()); }

// Each direct case takes a general `Surface`, so the compiler does not check that the routine and
// the kind of surface belong together; the pairing is kept by hand on these lines.
void BM_CirclePlane(benchmark::State& s) { run_surface(s, extrema::against_plane, Surface(Plane{tilted()})); }
void BM_CircleCylinder(benchmark::State& s) { run_surface(s, extrema::against_cylinder, Surface(Cylinder{tilted(), 1.5})); }
void BM_CircleEllipticCylinder(benchmark::State& s) {
    run_surface(s, extrema::elliptic, Surface(EllipticCylinder{tilted(), 2.0, 0.7}));
}
void BM_CircleCone(benchmark::State& s) { run_surface(s, extrema::cone, Surface(Cone{tilted(), 1.0, 0.4})); }
void BM_CircleSphere(benchmark::State& s) { run_surface(s, extrema::against_sphere, Surface(Sphere{tilted(), 1.5})); }
void BM_CircleTorus(benchmark::State& s) { run_surface(s, extrema::against_torus, Surface(Torus{tilted(), 2.0, 0.5})); }
// The entry runs repeat the surfaces of the direct cases above with the same 64 circles, so each
// pair of timings differs only in the routine called.
void BM_EntryCirclePlane(benchmark::State& s) { run_surface(s, extrema_curve_surface, Surface(Plane{tilted()})); }
void BM_EntryCircleCylinder(benchmark::State& s) {
    run_surface(s, extrema_curve_surface, Surface(Cylinder{tilted(), 1.5}));
}
void BM_EntryCircleEllipticCylinder(benchmark::State& s) {
    run_surface(s, extrema_curve_surface, Surface(EllipticCylinder{tilted(), 2.0, 0.7}));
}
void BM_EntryCircleCone(benchmark::State& s) { run_surface(s, extrema_curve_surface, Surface(Cone{tilted(), 1.0, 0.4})); }
void BM_EntryCircleSphere(benchmark::State& s) { run_surface(s, extrema_curve_surface, Surface(Sphere{tilted(), 1.5})); }
void BM_EntryCircleTorus(benchmark::State& s) {
    run_surface(s, extrema_curve_surface, Surface(Torus{tilted(), 2.0, 0.5}));
}

// A BM function runs only if it is registered, and the registration order is the order of the
// report: feet first, then curve pairs, direct surface cases and entries.
BENCHMARK(BM_FeetLine);
BENCHMARK(BM_FeetCircle);
BENCHMARK(BM_FeetEllipse);
BENCHMARK(BM_FeetNurbsCurve);
BENCHMARK(BM_FeetPlane);
BENCHMARK(BM_FeetCylinder);
BENCHMARK(BM_FeetEllipticCylinder);
BENCHMARK(BM_FeetCone);
BENCHMARK(BM_FeetSphere);
BENCHMARK(BM_FeetTorus);
BENCHMARK(BM_FeetNurbsSurface);
BENCHMARK(BM_ExtremaLineCircle);
BENCHMARK(BM_ExtremaCircleCircle);
BENCHMARK(BM_ExtremaCubicCubic);
BENCHMARK(BM_CirclePlane);
BENCHMARK(BM_CircleCylinder);
BENCHMARK(BM_CircleEllipticCylinder);
BENCHMARK(BM_CircleCone);
BENCHMARK(BM_CircleSphere);
BENCHMARK(BM_CircleTorus);
BENCHMARK(BM_SphereSphere);
BENCHMARK(BM_PlanePlane);
BENCHMARK(BM_PlaneCone);
BENCHMARK(BM_EllipticElliptic);
BENCHMARK(BM_ConeCone);
BENCHMARK(BM_EntryCirclePlane);
BENCHMARK(BM_EntryCircleCylinder);
BENCHMARK(BM_EntryCircleEllipticCylinder);
BENCHMARK(BM_EntryCircleCone);
BENCHMARK(BM_EntryCircleSphere);
BENCHMARK(BM_EntryCircleTorus);
BENCHMARK(BM_EntrySphereSphere);
BENCHMARK(BM_EntryPlanePlane);
BENCHMARK(BM_EntryPlaneCone);
BENCHMARK(BM_EntryEllipticElliptic);
BENCHMARK(BM_EntryConeCone);
BENCHMARK(BM_EntryCylinderPlane);
BENCHMARK(BM_EntryCylinderSphere);
BENCHMARK(BM_EntryCylinderCone);
BENCHMARK(BM_EntryTorusPlane);
BENCHMARK(BM_EntryTorusTorus);

}  // namespace
