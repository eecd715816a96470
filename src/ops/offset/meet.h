// ops/offset/meet.h
#pragma once
#include <cstddef>
#include <expected>
#include <optional>
#include <vector>

#include "geom/curve.h"
#include "geom/surface.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"

namespace norve::ops::offset {

// One surface a meeting point must lie on, with the face it stands for (named when the surface
// cannot be evaluated).
struct Constraint {
    geom::Surface surface;
    topo::FaceId face;
};

// The signed distance of a point from a surface and its unit gradient. The sign follows the
// surface's own normal; only the zero set matters to the solver.
struct SignedDistance {
    double value = 0.0;
    platform::Vec3 gradient;
};

// Where the Gauss-Newton iteration stopped, and whether every constraint holds there.
struct Meeting {
    bool converged = false;
    platform::Vec3 point;
};

// One linearised equation g · D = r of a meeting point's step.
struct Row {
    platform::Vec3 gradient;
    double rhs = 0.0;
};

// The step D satisfying the first (up to three) rows whose gradients are independent within
// `independence` (modified Gram-Schmidt, each row's own gradient solving): Cramer's rule for
// three, the shortest step on two, the foot on one; and how many rows were kept (none: no step).
struct Step {
    platform::Vec3 d;
    std::size_t rows = 0;
};
Step step_of(const std::vector<Row>& rows, double independence);

// The signed distance of x from `surface`: a sphere's in closed form (none at its centre), every
// other kind's through the foot of x and the normal there (none where either fails).
std::optional<SignedDistance> distance_at(const geom::Surface& surface, platform::Vec3 x);

// The point near `start` where every constraint's surface passes, by Gauss-Newton steps on the
// signed distances: the first (up to three) rows independent within `independence` set each
// step, which stops once shorter than a thousandth of `scale` or after 40 steps; converged when
// every constraint holds within `residual` at the last point. A constraint that cannot be
// evaluated has no closed form, naming its face on both sides.
std::expected<Meeting, OpError> meet_near(platform::Vec3 start, const std::vector<Constraint>& constraints,
                                          double scale, double independence, double residual);

// The plane holding the seam `seam` of `surface` near q: for a straight seam the plane of the axis
// and q (none when q is within `linear` of the axis); for a circle around the axis its own plane,
// for a meridian circle the plane of the axis it turns about. None for a NURBS surface, an
// ellipse or NURBS seam, or a frame that cannot be placed.
std::optional<geom::Surface> seam_plane(const geom::Surface& surface, const geom::Curve& seam, platform::Vec3 q,
                                        double linear, double angular);

}  // namespace norve::ops::offset
