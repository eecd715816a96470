// ops/blend/ring.h
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "ops/blend/ends/corner.h"
#include "ops/blend/ends.h"
#include "ops/op_error.h"
#include "platform/boxed.h"
#include "platform/vec.h"
#include "topo/id.h"

// The blend of a circular edge E (centre C, radius ρ, range [t0, t1]) whose two faces are
// surfaces of revolution about the circle's own axis a: a torus (fillet) or a cone (chamfer)
// between two contact circles, closed at a seam vertex or ended at the arc's two vertices.
// Meridian coordinates of a point X are (r, z) = ((X − C)·u, (X − C)·a) for the radial unit u of
// the half-plane in use; E's point is nominally (ρ, 0).
namespace norve::ops::blend {

// A seam edge S of a curved face at the seam vertex V, cut where a contact circle starts: with
// `at_start` V is S's start vertex and S keeps its part from `t` to its end vertex, otherwise its
// part from its start vertex to `t`.
struct SeamCut {
    topo::EdgeId edge;
    double t = 0.0;  // on S's curve
    bool at_start = false;
    std::uint8_t contact = 0;  // the ring contact whose circle starts there
};

// Where a closed ring's blend surface closes on itself.
struct RingSeam {
    geom::Curve curve;  // a fillet's arc of the torus tube, a chamfer's cone generator
    std::array<geom::Curve2, 2> on_blend;  // placed at u = 0, then at u = 2π
    std::vector<SeamCut> cuts;  // in ascending edge id order
    std::array<double, 2> range{};
    double tolerance = 0.0;  // at least the ring's and the cut seam edges'
};

// An arc ring's end across the face G beyond V.
struct ArcEnd {
    geom::Curve curve;      // from contact 0's end point to contact 1's
    geom::Curve2 on_face;   // in the period window of G's own boundary
    geom::Curve2 on_blend;  // placed at the blend's u at V
    std::array<Trim, 2> trims;  // of the side edges A (side 0) and B (side 1)
    topo::VertexId vertex;      // V
    topo::FaceId face;          // G
    std::array<double, 2> range{};
    double tolerance = 0.0;     // max(τ, G's tolerance)
    // What each end point needs: max(τ, the side edge's, G's), raised to a traced section's own.
    std::array<double, 2> tolerances{};
    bool forward = false;  // `curve` runs from contact 0 to contact 1 with rising parameter
};

// What an arc ring does at one of its vertices: ends across the face beyond it, or meets a
// junction at a tangent vertex.
struct RingEnd {
    struct Junction {
        topo::VertexId vertex;
    };
    using Face = platform::Boxed<ArcEnd>;
    using Variant = std::variant<Face, Junction>;
    Variant value;
};

// A closed ring's seam, or an arc ring's two ends (at the start vertex, then the end vertex).
struct RingEnds {
    using Seam = platform::Boxed<RingSeam>;
    using Ends = platform::Boxed<std::array<RingEnd, 2>>;
    using Variant = std::variant<Seam, Ends>;
    Variant value;
};

// One contact circle.
struct RingContact {
    geom::Curve curve;      // a circle coaxial with E
    geom::Curve2 on_face;   // in the period window of its face's own boundary
    geom::Curve2 on_blend;  // placed at u = 0 (or 2π, see `forward`) at lo
    topo::FaceId face;      // F0 or F1
    std::array<double, 2> range{};  // [lo, hi] on `curve`: E's range unless an arc end moved it
    std::array<platform::Vec3, 2> points{};  // at lo and at hi
    bool forward = false;   // `on_blend` runs towards rising u as the parameter rises
};

// A ring's contacts as placed, with the lone corner found at each end (at the start vertex, then
// the end vertex; none at a tangent vertex and for a closed ring).
struct Placed {
    std::array<std::optional<LoneCorner>, 2> corners;
    std::array<RingContact, 2> contacts;
};

// The blend of one circular edge.
struct Ring {
    RingEnds ends;
    std::array<RingContact, 2> contacts;  // by their parameter on the blend surface
    std::optional<geom::Curve> spine;     // a fillet's circle of ball centres
    geom::Surface surface;                // a torus or a cone
    topo::EdgeId edge;                    // E
    std::array<double, 2> range{};        // [t0, t1]
    double tolerance = 0.0;               // τ: the faces' tolerance of F0 and F1
    bool reversed = false;                // the blend face runs against its surface's normal
    bool convex = false;
};

// A ring's blend surface and its contact geometry, built once.
struct Blended {
    std::array<geom::Curve, 2> contacts;  // on F0, then F1
    std::optional<geom::Curve> spine;
    geom::Surface surface;
    std::array<double, 2> params{};   // v_0, v_1: the blend surface's second parameter of each contact
    std::array<double, 2> v_range{};  // [min(v_0, v_1), max(v_0, v_1)]
    platform::Vec3 radial;            // w, towards E's point at t0

    // The blend's cross-section in the half-plane of the unit radial `direction`, with its range:
    // a torus's tube circle over `v_range` (its parameter is the torus's second parameter), a
    // cone's segment from points[0] to points[1] over [0, length].
    std::expected<std::pair<geom::Curve, std::array<double, 2>>, OpError> section(
        platform::Vec3 direction, const std::array<platform::Vec3, 2>& points, double tolerance) const;
};

// A curve in the meridian plane.
struct Trace {
    struct Line {
        platform::Vec2 point;
        platform::Vec2 direction;  // unit
    };
    struct Circle {
        double radius = 0.0;
        platform::Vec2 centre;
    };
    using Variant = std::variant<Line, Circle>;
    Variant value;

    // Where the two traces meet, the candidate nearer to `near`: the second candidate is taken
    // only when it is strictly nearer. Parallel lines, concentric circles and traces that miss
    // each other give none.
    std::optional<platform::Vec2> crossing(const Trace& other, platform::Vec2 near) const;
};

// A face's trace in the meridian plane with its outward unit normal at E's point.
struct Meridian {
    Trace trace;
    platform::Vec2 normal;
};

// `pcurve` moved by whole periods so that its point at `t` lands within half a period of
// `target`: a periodic direction shifts by the whole number of periods nearest the difference
// (halves away from zero), and the curve is returned unchanged when neither shifts. A direction
// without a period never shifts: a target half a turn or more away in it, or a point that is not
// finite, is the fault "a target within half a turn of the parameter curve was not found".
std::expected<geom::Curve2, OpError> placed_uv(geom::Curve2 pcurve, platform::Vec2 target, double t,
                                               const geom::SurfacePeriod& period);

}  // namespace norve::ops::blend
