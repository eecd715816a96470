// tests/support/geom/analytic_surfaces.h: one surface of each analytic kind in a frame that is not
// the world's, for the tests that run every kind through the same checks.
#pragma once
#include "geom/surface.h"
#include "math/frame.h"
#include "support/expect_near.h"

namespace norve::geom::testing {

// A frame with no axis along the world's, off the origin.
inline const math::Frame kTilted = frame({1, -2, 0.5}, {1, 2, 2}, {0, 1, -1});

struct Named {
    const char* name;
    Surface surface;
};

// One surface of each analytic kind, in the tilted frame.
inline const Named kAnalytic[] = {
    {"plane", Plane{kTilted}},
    {"cylinder", Cylinder{kTilted, 2.0}},
    {"elliptic cylinder", EllipticCylinder{kTilted, 3.0, 1.5}},
    {"cone", Cone{kTilted, 1.5, 0.4}},
    {"sphere", Sphere{kTilted, 2.5}},
    {"torus", Torus{kTilted, 3.0, 1.0}},
};

}  // namespace norve::geom::testing
