// ops/boolean/faces.h
#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "geom/param.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/held.h"
#include "topo/kept.h"
#include "topo/model.h"

// The operands of a boolean as paving reads them: each face and each edge read once from the
// model into a record that the pair and hit loops consult without going back to the model. The
// pcurves and surfaces are copies, the curves are borrowed from a keeper the caller holds
// (`KeptCurves`), so a record lives no longer than the model stays unwritten.
namespace norve::ops::boolean {

// A degenerate edge of a face, where its surface collapses to one point (a cone's apex, a
// sphere's pole).
struct Singular {
    geom::Curve2 pcurve;  // the coedge's parameter-space curve
    topo::EdgeId edge;
    topo::VertexId vertex;  // the edge's start vertex: the apex or pole
    platform::Vec3 point;
    double tolerance = 0.0;  // the vertex's
    geom::ParamRange range;  // the degenerate edge's parameter range
};

// A coedge of a face whose edge has a curve: the edge and the coedge's parameter-space curve. A
// seam, used twice by its face, is listed twice.
struct BoundaryUse {
    topo::EdgeId edge;
    geom::Curve2 pcurve;
};

struct FaceInfo {
    // Built at the face's tolerance; its edge list is the face's edge list for paving.
    check::FaceDomain domain;
    std::vector<Singular> singular;    // loop order, then coedge order
    std::vector<BoundaryUse> boundary;  // loop order, then coedge order
    topo::Held<geom::Surface> surface;
    topo::FaceId face;
    double tolerance = 0.0;
    // The corners of the domain's parameter box, (0, 0) both when it has none.
    platform::Vec2 uv_min, uv_max;
    // The domain's box in space; without one, the surface point at `uv_min` grown by the
    // tolerance.
    math::Aabb bounds;

    // With `release`, the domain lets its polygons go once its boxes are read (they are chorded
    // again if anything asks for them): for a face no other operand can reach.
    static std::expected<FaceInfo, topo::NotFound> of(const topo::Model& model, topo::FaceId face,
                                                      bool release = false);
    // One record per face of the body in walk order, face k released when `release[k]` is set
    // (`release` empty or one flag per face); the first failure drops the rest.
    static std::expected<std::vector<FaceInfo>, topo::NotFound> of_body(const topo::Model& model, topo::Body body,
                                                                        std::span<const std::uint8_t> release = {});
    // `of_body` asking `meter`'s poll (uncharged) before each loop it chords: a
    // face with hundreds of holes takes a while. The poll's stop ends it as that interruption.
    static std::expected<std::vector<FaceInfo>, OpError> of_body(const topo::Model& model, topo::Body body,
                                                                 std::span<const std::uint8_t> release,
                                                                 math::Meter& meter);

private:
    // The record of face `id` around its domain.
    static std::expected<FaceInfo, topo::NotFound> around(const topo::Model& model, topo::FaceId id, bool release,
                                                          check::FaceDomain domain);
};

// The domains the paving made of operand faces, each at its face's tolerance, handed to the result
// stage of the same boolean call so that a classifier wanting a face's domain at that tolerance
// need not chord the face again. They live for that one call: the model only gains entities
// meanwhile, and each domain is rebound to the model it is read against.
using PavedDomains = std::map<topo::FaceId, check::FaceDomain>;

// The operands' curves read once per id, at one address each, for the edge records to borrow.
using KeptCurves = topo::Kept<geom::Curve, topo::CurveId>;

// An end vertex of an edge with its point and tolerance.
struct EdgeEnd {
    topo::VertexId vertex;
    platform::Vec3 point;
    double tolerance = 0.0;
};

// An edge with a curve; degenerate edges have none (they are their faces' `singular` entries).
struct EdgeInfo {
    const geom::Curve* curve = nullptr;
    topo::EdgeId edge;
    geom::ParamRange range;  // as the model stores it
    double tolerance = 0.0;
    EdgeEnd start, end;
    // The curve's box over the range (the end points' box when the curve gives none), grown by
    // the tolerance.
    math::Aabb bounds;

    // One record per edge with a curve of the body, in walk order, borrowing the curves kept in
    // `curves`.
    static std::expected<std::vector<EdgeInfo>, topo::NotFound> of_body(const topo::Model& model, topo::Body body,
                                                                        KeptCurves& curves);

    // The edge's parameter for curve parameter `t`: t clamped to the range when it lies within
    // the range widened by the parameter slack of the tolerance at t, else t shifted by one period
    // either way (up first) on a periodic curve; none otherwise, and always for NaN.
    std::optional<double> in_range(double t) const;
    // The parameter slack of the tolerance at t: tolerance / |C'(t)|, 0 where the speed is 0.
    double slack(double t) const;
};

}  // namespace norve::ops::boolean
