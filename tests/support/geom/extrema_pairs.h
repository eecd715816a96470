// tests/support/geom/extrema_pairs.h
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "geom/curve.h"
#include "geom/extrema/curve_surface/records.h"
#include "geom/extrema/records.h"
#include "geom/extrema/surface_surface/records.h"
#include "geom/nurbs/curve.h"
#include "support/expect_near.h"

namespace norve::geom::testing {

// The straight NURBS segment from a to b over [0, 1].
inline Curve segment(platform::Vec3 a, platform::Vec3 b) {
    return *nurbs::NurbsCurve::make(1, {0, 0, 1, 1}, {a, b}, {1, 1});
}

// Every pair's feet are the curves' points at its parameters, at its distance.
inline void expect_consistent(const Curve& a, const Curve& b, const Extrema& e, const std::string& what = "") {
    for (const auto* list : {&e.isolated, &e.continua})
        for (const ExtremumPair& pair : *list) {
            expect_near(pair.p, a.point(pair.s), 1e-12, what + ": p");
            expect_near(pair.q, b.point(pair.t), 1e-12, what + ": q");
            EXPECT_NEAR(pair.distance, (pair.p - pair.q).norm(), 1e-12) << what;
        }
}

// Every curve/surface pair holds the curve's point at t, the surface's point at uv, and exactly
// the distance between the two.
inline void expect_consistent(const Curve& curve, const Surface& surface, const CurveSurfaceExtrema& e) {
    for (const auto* list : {&e.isolated, &e.continua})
        for (const CurveSurfacePair& p : *list) {
            expect_near(p.curve_point, curve.point(p.t), 1e-12, "curve point");
            expect_near(p.surface_point, surface.point(p.uv.x, p.uv.y), 1e-12, "surface point");
            EXPECT_EQ(p.distance, (p.curve_point - p.surface_point).norm());
        }
}

// Every surface/surface pair holds both surfaces' points at its parameters and exactly their
// distance.
inline void expect_consistent(const Surface& a, const Surface& b, const SurfaceExtrema& e) {
    for (const auto* list : {&e.isolated, &e.continua})
        for (const SurfacePair& p : *list) {
            expect_near(p.point_a, a.point(p.uv_a.x, p.uv_a.y), 1e-12, "point a");
            expect_near(p.point_b, b.point(p.uv_b.x, p.uv_b.y), 1e-12, "point b");
            EXPECT_EQ(p.distance, (p.point_a - p.point_b).norm());
        }
}

}  // namespace norve::geom::testing
