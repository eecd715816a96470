// ops/sweep/revolution.h
// What the revolution works out before it touches the model, handed to its build: the axis in
// the profile's plane, the per-segment tables against the axis, the side surfaces and the chains.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "geom/region/profile.h"
#include "geom/surface.h"
#include "math/axis.h"
#include "math/control.h"
#include "math/frame.h"
#include "math/isometry.h"
#include "math/tolerance.h"
#include "ops/op_error.h"
#include "ops/roles.h"
#include "platform/vec.h"
#include "topo/model.h"

namespace norve::ops::sweep {

using Loops = std::vector<std::vector<geom::region::ProfileEdge>>;
template <class T>
using PerSegment = std::vector<std::vector<T>>;

// The axis in the profile's (u, v): `normal` points from the axis towards the profile once
// `orient` has run. A point's radius is its distance across the axis, its height along it.
struct ProfileAxis {
    platform::Vec2 origin, direction, normal;

    double radius(platform::Vec2 p) const { return normal.dot(p - origin); }
    double height(platform::Vec2 p) const { return direction.dot(p - origin); }
};

// The surface a segment sweeps; `flat` only for a plane across the axis.
struct SideSurface {
    geom::Surface surface;
    bool flat = false;
};

// A maximal cyclic run of segments of one loop off the axis. `span` (the heights where the run
// starts and ends) only when the loop touches the axis along a segment; `segment` is the
// smallest segment number of the run.
struct Chain {
    std::optional<std::pair<double, double>> span;
    std::uint64_t loop_index = 0;
    std::uint64_t segment = 0;
};

struct Revolution {
    const geom::region::Profile& profile;
    Loops loops;
    ProfileAxis in_plane;
    math::Axis axis;    // projected onto the plane, unit direction
    math::Frame frame;  // origin on the axis, z along it, x towards the profile
    math::Isometry turn = math::Isometry::identity();
    double sweep = 0.0;  // the angular range is [0, sweep]
    bool full_turn = false;
    bool sweeps_along_normal = false;
    PerSegment<bool> start_on_axis, on_axis;
    PerSegment<std::optional<SideSurface>> sides;
    PerSegment<std::optional<std::size_t>> segment_chain;
    std::vector<Chain> chains;
    std::vector<std::size_t> chain_order;  // the outer chain first
    math::Tolerance tolerance;
    // Whether the rounding of the solid's coordinates passes the tolerance it starts with.
    bool far = false;
};

// Turns `normal` over when the profile lies on its negative side; refuses a profile whose extent
// is not finite, that lies across the axis or within the tolerance of it, or an arc whose circle
// reaches the axis.
std::expected<ProfileAxis, OpError> orient(double tolerance, const Loops& loops, ProfileAxis axis);

// The elliptic edge with the smallest (loop, segment), if any.
const geom::region::ProfileEdge* elliptic(const Loops& loops);

// The body of the revolution, run inside the model's transaction.
std::expected<Made, OpError> build_revolution(topo::Model& model, const Revolution& r, math::Meter& meter);

}  // namespace norve::ops::sweep
