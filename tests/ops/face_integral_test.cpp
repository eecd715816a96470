// tests/ops/face_integral_test.cpp: face areas and the flux volume of made bodies, through the
// region integral over each face's pcurves.
#include "geom/region/integral/face_integral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/ops/flux_fixture.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

// Checks the region integrals for face area and flux volume against the closed forms of boxes and
// cylinders, to a relative error of 1e-12. For each body, measure() walks the oriented face uses,
// gathers each face's loops with their pcurves, and integrates over them. The areas are kept per
// face and unsigned, while the fluxes are added with the sign of the use into one volume. The
// tests sort the areas before comparing, so the order of the faces does not matter.
struct Measures {
    std::vector<double> areas;
    double volume = 0.0;
};

// Each face's area, and the volume as the sum of the faces' fluxes about the centre of the
// vertices' box, each with the sign of its use.
Measures measure(const topo::Model& model, topo::Body body) {
    const auto closure = topo::closure(model, body).value();
    // Infinite starting corners, so the first vertex replaces both.
    Vec3 lo{INFINITY, INFINITY, INFINITY}, hi = -lo;
    for (const topo::VertexId v : closure.vertices) {
        const Vec3 p = (*model.vertex(v))->point;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Over a closed surface the fluxes add up to the volume about any point, so the centre need
    // not lie on a cylinder's axis. A point near the body keeps the single fluxes small, and less
    // is lost to cancellation when the body is far from the origin.
    const Vec3 centre = 0.5 * (lo + hi);
    Measures m;
    const std::vector<topo::Face> uses = topo::faces(model, body).value();
    for (const topo::Face& use : uses) {
        const auto* face = model.face(use.id).value();
        const geom::Surface& surface = *model.surface(face->surface).value();
        check::KeptPcurves pcurves;
        const auto loops = testing::face_loops(model, *face, pcurves);
        m.areas.push_back(geom::region::face_area(surface, loops).value());
        const double flux = geom::region::face_volume(surface, loops, centre).value();
        m.volume += use.orientation == topo::Orientation::Forward ? flux : -flux;
    }
    return m;
}

// The expected value is the divisor and must not be zero.
double relative(double got, double expected) { return std::abs(got - expected) / std::abs(expected); }

TEST(FaceIntegral, BoxFacesAndVolumeMatchTheClosedForms) {
    struct Case {
        Vec3 min, max;
    };
    // The second box is thin and uneven; the third is a unit cube 1000 away along each axis, where
    // rounding in the coordinates and in the flux sum would show.
    const Case cases[] = {{{0, 0, 0}, {1, 2, 3}}, {{-5, 2, 0.5}, {-4.75, 9, 1}}, {{1e3, 1e3, 1e3}, {1e3 + 1, 1e3 + 1, 1e3 + 1}}};
    for (const Case& c : cases) {
        topo::Model model;
        math::Meter meter;
        const Made made = primitive_box(model, c.min, c.max, meter).value();
        const Vec3 d = c.max - c.min;
        const Measures m = measure(model, made.body);
        std::vector<double> areas = m.areas;
        std::sort(areas.begin(), areas.end());
        // Opposite faces come in pairs: the 1 by 2 by 3 box gives 2, 2, 6, 6, 3, 3 before sorting.
        std::vector<double> expected{d.x * d.y, d.x * d.y, d.y * d.z, d.y * d.z, d.z * d.x, d.z * d.x};
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(areas.size(), 6u);
        double total = 0.0;
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_LT(relative(areas[i], expected[i]), 1e-12) << i;
            total += areas[i];
        }
        EXPECT_LT(relative(total, 2 * (d.x * d.y + d.y * d.z + d.z * d.x)), 1e-12);
        EXPECT_LT(relative(m.volume, d.x * d.y * d.z), 1e-12);
    }
    topo::Model model;
    math::Meter meter;
    const Measures unit = measure(model, primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter).value().body);
    double total = 0.0;
    for (double a : unit.areas) total += a;
    // Plain numbers worked out by hand, 2 * (2 + 6 + 3) = 22 and 1 * 2 * 3 = 6, independent of the
    // formulas in the loop.
    EXPECT_LT(relative(total, 22.0), 1e-12);
    EXPECT_LT(relative(unit.volume, 6.0), 1e-12);
}

TEST(FaceIntegral, CylinderFacesAndVolumeMatchTheClosedForms) {
    constexpr double kPi = std::numbers::pi;
    struct Case {
        Vec3 origin, direction;
        double r, h;
    };
    // Besides plain cases, a slim rod along a slanted axis and a flat disc pointing down the y
    // axis.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 1, 1},
        {{0, 0, 0}, {0, 0, 1}, 1.5, 2.5},
        {{1, -2, 3}, {1, 2, 2}, 0.25, 7},
        {{-4, 0.5, 2}, {0, -1, 0}, 3, 0.01},
    };
    for (const Case& c : cases) {
        topo::Model model;
        math::Meter meter;
        const Made made = primitive_cylinder(model, math::Axis::make(c.origin, c.direction).value(), c.r, c.h, meter).value();
        const Measures m = measure(model, made.body);
        std::vector<double> areas = m.areas;
        std::sort(areas.begin(), areas.end());
        // Two caps of πr² and the wall of 2πrh, in size order.
        std::vector<double> expected{kPi * c.r * c.r, kPi * c.r * c.r, 2 * kPi * c.r * c.h};
        // Sorting matters because the wall changes place: with r = 1.5 and h = 2.5 it is the
        // largest at about 23.6 against caps of 7.07, but with r = 3 and h = 0.01 it is the
        // smallest at about 0.19.
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(areas.size(), 3u);
        double total = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_LT(relative(areas[i], expected[i]), 1e-12) << c.r << " " << c.h << " face " << i;
            total += areas[i];
        }
        EXPECT_LT(relative(total, 2 * kPi * c.r * c.h + 2 * kPi * c.r * c.r), 1e-12) << c.r << " " << c.h;
        EXPECT_LT(relative(m.volume, kPi * c.r * c.r * c.h), 1e-12) << c.r << " " << c.h;
    }
}

}  // namespace
}  // namespace norve::ops
