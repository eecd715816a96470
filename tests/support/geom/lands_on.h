// tests/support/geom/lands_on.h
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"

namespace norve::geom::testing {

// The surface evaluated at the pcurve is the curve within `tol`, at 65 parameters of [t0, t1].
inline void expect_lands_on(const Curve2& pcurve, const Curve& curve, const Surface& surface, double t0, double t1,
                            double tol, const std::string& what) {
    for (int i = 0; i <= 64; ++i) {
        const double t = t0 + (t1 - t0) * i / 64.0;
        const platform::Vec2 uv = pcurve.point(t);
        EXPECT_LE((surface.point(uv.x, uv.y) - curve.point(t)).norm(), tol) << what << " at t = " << t;
    }
}

}  // namespace norve::geom::testing
