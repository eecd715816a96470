// The surface/surface dispatcher on every closed-form pair once (plane/plane, plane/cylinder,
// plane/cone, plane/sphere, the coaxial pairs of revolution) and on one traced pair (a cylinder
// and an off-axis sphere, both branches fitted); the "sections" counter is sections per second.
#include <benchmark/benchmark.h>

#include "geom/intersect/surfaces/intersect_surfaces.h"
#include "geom/surface.h"

namespace {

using namespace norve::geom;
using norve::math::Aabb;
using norve::math::Frame;
using norve::math::Meter;
using norve::math::Tolerance;

const Tolerance kTol{1e-7, 1e-9};
const Aabb kBox{{-5, -5, -5}, {5, 5, 5}};

Frame frame(norve::platform::Vec3 origin, norve::platform::Vec3 z, norve::platform::Vec3 x) {
    return *Frame::make(origin, z, x);
}

void run(benchmark::State& state, const Surface& a, const Surface& b) {
    for (auto _ : state) {
        // A fresh meter for each call keeps the work charged to one section from carrying over
        // into the next.
        Meter meter;
        auto section = intersect::intersect_surfaces(a, b, kBox, meter, kTol);
        // The failure test comes first because the second test dereferences section. An empty
        // result is an error too, so a pair moved until it misses is reported, not timed as a hit.
        if (!section || section->is<SurfaceIntersection::Empty>()) state.SkipWithError("no section");
        benchmark::DoNotOptimize(section);
    }
    state.counters["sections"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const Surface kPlane = Plane{frame({0, 0, 0.5}, {0.2, 0.1, 1}, {1, 0, 0})};
const Surface kOtherPlane = Plane{frame({0, 0, 0}, {1, 0, 0.3}, {0, 1, 0})};
const Surface kCylinder = Cylinder{Frame::world(), 1.0};
// Its axis is parallel to kCylinder's and 0.5 away, and the radii are equal, so the two meet in
// two rulings, at x = 0.25 and y = ±sqrt(1 - 0.0625), about ±0.968.
const Surface kCrossingCylinder = Cylinder{frame({0.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.0};
const Surface kCone = Cone{Frame::world(), 1.0, 0.4};
// The centre must stay on the z axis to keep this coaxial with kCylinder and kCone. The cylinder
// meets it at z = 0.3 ± sqrt(1.5² - 1), about 1.418 and -0.818.
const Surface kSphere = Sphere{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0}), 1.5};
// The centre is about 0.539 off the z axis. As 1 + 0.539 is below 2, kCylinder passes through at
// its full girth, which gives one closed loop above z = 0 and one below.
const Surface kOffAxisSphere = Sphere{frame({0.5, 0.2, 0}, {0, 0, 1}, {1, 0, 0}), 2.0};
const Surface kTorus = Torus{Frame::world(), 3.0, 1.0};
const Surface kCoaxialPlane = Plane{frame({0, 0, 0.5}, {0, 0, 1}, {1, 0, 0})};

void BM_PlanePlane(benchmark::State& s) { run(s, kPlane, kOtherPlane); }
void BM_PlaneCylinder(benchmark::State& s) { run(s, kPlane, kCylinder); }
void BM_CylinderCylinder(benchmark::State& s) { run(s, kCylinder, kCrossingCylinder); }
void BM_PlaneCone(benchmark::State& s) { run(s, kPlane, kCone); }
void BM_PlaneSphere(benchmark::State& s) { run(s, kPlane, kSphere); }
void BM_CoaxialPlaneTorus(benchmark::State& s) { run(s, kCoaxialPlane, kTorus); }
void BM_CoaxialCylinderSphere(benchmark::State& s) { run(s, kCylinder, kSphere); }
void BM_CoaxialConeSphere(benchmark::State& s) { run(s, kCone, kSphere); }
// Radius 3.5 lies between the torus's 2 and 4, so the circles are at z = ±sqrt(1 - 0.5²), about
// ±0.866.
void BM_CoaxialTorusCylinder(benchmark::State& s) { run(s, kTorus, Cylinder{Frame::world(), 3.5}); }
void BM_TracedCylinderSphere(benchmark::State& s) { run(s, kCylinder, kOffAxisSphere); }

}  // namespace

BENCHMARK(BM_PlanePlane);
BENCHMARK(BM_PlaneCylinder);
BENCHMARK(BM_CylinderCylinder);
BENCHMARK(BM_PlaneCone);
BENCHMARK(BM_PlaneSphere);
BENCHMARK(BM_CoaxialPlaneTorus);
BENCHMARK(BM_CoaxialCylinderSphere);
BENCHMARK(BM_CoaxialConeSphere);
BENCHMARK(BM_CoaxialTorusCylinder);
BENCHMARK(BM_TracedCylinderSphere);
