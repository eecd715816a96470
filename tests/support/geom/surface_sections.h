// tests/support/geom/surface_sections.h
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <expected>
#include <string>

#include "geom/implicit.h"
#include "geom/surface.h"
#include "geom/surface_intersection.h"

namespace norve::testing {

// The lists of a section, or none for an error or a section without them.
inline const geom::SurfaceIntersection::Curves* curves_in(
    const std::expected<geom::SurfaceIntersection, geom::GeomError>& r) {
    return r ? r->get_if<geom::SurfaceIntersection::Curves>() : nullptr;
}

// Samples of every section curve (lines over [−3, 3]) lie within `tol` of both surfaces.
inline void expect_on_both(const geom::SurfaceIntersection::Curves& s, const geom::Surface& a, const geom::Surface& b,
                           const std::string& what, double tol = 1e-7) {
    const auto fa = geom::Implicit::of(a), fb = geom::Implicit::of(b);
    for (const geom::MeetCurve& c : s.curves) {
        const geom::ParamRange range = c.curve.domain();
        const double lo = std::isfinite(range.lo) ? range.lo : -3.0, hi = std::isfinite(range.hi) ? range.hi : 3.0;
        for (int k = 0; k <= 24; ++k) {
            const platform::Vec3 p = c.curve.point(lo + (hi - lo) * k / 24.0);
            EXPECT_LT(std::abs(fa->distance(p)), tol) << what << " at " << k;
            EXPECT_LT(std::abs(fb->distance(p)), tol) << what << " at " << k;
        }
    }
}

}  // namespace norve::testing
