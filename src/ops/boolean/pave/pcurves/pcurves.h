// ops/boolean/pave/pcurves/pcurves.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/control.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/vertices.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"

// The parameter-space curves that paving fits to section edges and to edge blocks laid onto
// faces: placed on the copy of the (u, v) plane where their face lives, their ends pinned onto
// their result vertices.
namespace norve::ops::boolean::pave {

// An end of a section edge as its pcurves are fitted to it: a result vertex's centre point and
// tolerance.
struct EndPoint {
    platform::Vec3 point;
    double tolerance = 0.0;
};

// A parameter-space curve of a section edge with its residual against the space curve.
struct Fitted {
    geom::Curve2 pcurve;
    double residual = 0.0;
};

// The fitting of pcurves, borrowing what it reads: the operand records, the result vertices and
// the paves on operand edges as they stand, and the meter the fits tick (a view: what it borrows
// may change between its calls).
struct Fitter {
    const Operands& operands;
    const std::vector<VertexBuild>& vertices;
    const Paves& paves;
    math::Meter& meter;

    // The result vertex's centre point and tolerance.
    EndPoint end_point(std::size_t vertex) const;
    // The largest distance, over the sample parameters of [t0, t1], of the surface point of the
    // pcurve from the curve's point, each plus 2^-49 times the larger of their norms; NaN terms
    // are passed over.
    double residual(const geom::Curve2& pcurve, const geom::Surface& surface, const geom::Curve& curve, double t0,
                    double t1) const;
    // The pcurve of the curve over [t0, t1] on `face`, moved by whole periods to the copy of the
    // (u, v) plane holding `reference`, with its residual. A sample outside the face's (u, v)
    // box (widened by the tolerance's band) is a seam fault unless it lies at one of the `ends`,
    // either at an apex or pole of the face or within the end's own band. `other` names the
    // second face in errors.
    std::expected<Fitted, OpError> pcurve_of(const FaceInfo& face, topo::FaceId other, const geom::Curve& curve,
                                             double t0, double t1, double tolerance, std::span<const EndPoint> ends,
                                             platform::Vec2 reference) const;
    // Where the result vertex lies in the face's (u, v) nearest to `near`, moved by whole
    // periods: at the face's boundary pcurves where its edges are paved at it or end at it, else
    // at the foot of its centre. None at an apex or pole of the face.
    std::optional<platform::Vec2> vertex_uv(std::size_t operand, const FaceInfo& face, std::size_t vertex,
                                            platform::Vec2 near) const;
    // The end `end` of a pcurve arriving at the face's apex or pole held by the result vertex,
    // clamped into the face's range in each periodic direction; none when the vertex holds no
    // apex or pole of the face or the end is already inside. A face whose box is unordered in a
    // periodic direction is a kernel bug.
    std::expected<std::optional<platform::Vec2>, OpError> singular_arrival(const FaceInfo& face, std::size_t vertex,
                                                                           platform::Vec2 end) const;
    // The pcurve with its two ends moved onto the (u, v) of the result vertices `ends` (at t0 and
    // t1) when one is off by more than half the parametric band, refitted and measured again;
    // unchanged otherwise.
    std::expected<Fitted, OpError> ended(std::size_t operand, const FaceInfo& face, topo::FaceId other,
                                         const geom::Curve& curve, double t0, double t1, double tolerance,
                                         std::array<std::size_t, 2> ends, Fitted fitted) const;
};

}  // namespace norve::ops::boolean::pave
