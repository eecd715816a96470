// ops/boolean/pieces/split_face.h
#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "math/control.h"
#include "math/precision.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/refs.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::check {
class FaceOutline;
}

// Face splitting: every operand face taking part in a boolean is cut, in its (u, v) plane, into
// pieces along the edges lying on it (arrangement.h holds the planar map it builds on the way).
namespace norve::ops::boolean::pieces {

// One piece of a split face.
struct FacePiece {
    // Loops of edge-piece uses in loop order: the outer boundary first (counter-clockwise in
    // (u, v)), then its holes (clockwise).
    std::vector<std::vector<PieceUse>> loops;
    platform::Vec3 point;  // strictly inside the piece, on the face's surface
    platform::Vec2 uv;     // the (u, v) of `point`
    // Empty unless a loop of the piece passes twice through one point of the (u, v) plane, or two
    // of its loops meet, which no face holds: then the face and where the curves there come from.
    std::vector<topo::Shape> pinched;
    // Empty unless the piece's outer loop is thinner than a face holds (its area no more than
    // half its perimeter across the parametric tolerance, as the checker measures a loop): then
    // the face and the faces whose sections bound that loop.
    std::vector<topo::Shape> thin;
    friend bool operator==(const FacePiece&, const FacePiece&) = default;
};

// The result of splitting one face.
struct SplitFace {
    std::vector<FacePiece> pieces;  // in the order of their outer cycles
    // No edge lies on the face and none of its loops' edges is touched: selection may reuse the
    // face whole.
    bool intact = false;
    friend bool operator==(const SplitFace&, const SplitFace&) = default;
};

// What face splitting reads of the result stage's edges, borrowed from it.
struct ResultEdges {
    const std::map<topo::EdgeId, std::vector<SubEdge>>& sub_edges;  // per operand edge, in order along it
    const std::set<topo::EdgeId>& touched;  // operand edges that do not survive unchanged
    const std::map<std::pair<ERef, topo::Curve2Id>, Alias>& aliases;
};

// What `split_faces` reads of the result stage, borrowed from it.
struct SplitInput {
    const topo::Model& model;
    const math::Precision& precision;
    ResultEdges edges;
    const PavedDomains* paved;  // the paving's face domains of this call, if handed over
};

// Splits `face` along the edges lying on it (`on_face`, possibly empty), in its (u, v) plane:
// the face's pieces with their loops and interior points, and whether it is intact. Reads the
// model (only `precision.angular_tolerance` is used of the precision) and never writes it.
// Fails with the unresolved id of the face, its surface or a pcurve; "an edge's sub-edges was
// not found" for a boundary edge missing in `edges.sub_edges`; the degenerate result "the faces
// touch along a curve interior to both result faces" when two curves leave a node along each
// other; "the face arrangement is not a subdivision: ..." with its `SplitFault`.
//
// `outline`, when given, is the face's outline made at the face's own tolerance on this model or
// an earlier state of it holding the face, its loops, pcurves and surface unchanged: a cycle that
// repeats one of the face's loops piece for piece takes the outline's polygon of that loop, which
// is what chording the cycle again would give. `meter`, when given, is asked (uncharged) between
// the arrangement's cycles, holes and regions; its stop ends the split as `Interrupted`.
std::expected<SplitFace, OpError> split_face(const topo::Model& model, const math::Precision& precision,
                                             topo::FaceId face, const ResultEdges& edges,
                                             std::span<const EdgeOnFace> on_face,
                                             const check::FaceOutline* outline = nullptr,
                                             math::Meter* meter = nullptr);

// `split_face` for a face whose pieces' points nobody reads: when its arrangement is one cycle
// turning once counter-clockwise, that one piece with `point` and `uv` left at zero, found
// without chording the cycle or seeking an interior point (most of a split's cost); any other
// arrangement is split in full (`outline` as for `split_face`).
// Fails as `split_face` does, except that the one piece is not checked to have an interior.
std::expected<SplitFace, OpError> split_face_unseen(const topo::Model& model, const math::Precision& precision,
                                                    topo::FaceId face, const ResultEdges& edges,
                                                    std::span<const EdgeOnFace> on_face,
                                                    const check::FaceOutline* outline = nullptr,
                                                    math::Meter* meter = nullptr);

// The metered pass of `split_face` over `faces` (their orientation plays no part), one meter
// step per face, each face split under its own meter: each face's `EdgeOnFace` list comes from
// `on_faces` (empty when it has no entry), and its outline from the paving's domains
// (`input.paved`) when they hold the face.
// `unseen` is empty or holds one flag per face: a face flagged goes through `split_face_unseen`.
// One `SplitFace` per face in input order; the first error, or the meter's interruption, ends the
// pass, except that a face whose arrangement is no subdivision gives its fault only once every
// other face has split without error: a refusal of a later face comes first.
std::expected<std::vector<SplitFace>, OpError> split_faces(
    const SplitInput& input, std::span<const topo::Face> faces,
    const std::map<topo::FaceId, std::vector<EdgeOnFace>>& on_faces, math::Meter& meter,
    std::span<const std::uint8_t> unseen = {});

}  // namespace norve::ops::boolean::pieces
