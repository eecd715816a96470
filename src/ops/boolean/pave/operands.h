// ops/boolean/pave/operands.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geom/curve.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "math/precision.h"
#include "ops/boolean/faces.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"

// The operands of one paving as every step reads them.
namespace norve::ops::boolean::pave {

using OperandPair = std::array<std::size_t, 2>;

// The operands read once from the model by `gather`, their face and edge records with the indexes
// the steps look them up by, and left as they are after. The records reference the model's
// geometry, which paving never writes; the edge records borrow their curves from `curves`, which a
// copy shares, so that a copy's records stay alive with it.
struct Operands {
    const topo::Model* model = nullptr;
    math::Precision precision;
    std::vector<topo::Body> bodies;
    std::vector<std::vector<FaceInfo>> faces;  // per operand
    std::vector<std::vector<EdgeInfo>> edges;  // per operand
    std::shared_ptr<const KeptCurves> curves;
    std::map<topo::EdgeId, std::size_t> edge_operands;  // a later operand wins
    // Per operand, the position of each edge's first record.
    std::vector<std::map<topo::EdgeId, std::size_t>> edge_positions;
    std::map<topo::FaceId, std::size_t> face_operands;  // a later operand wins
    // Per operand, each edge's faces: positions in the operand's face records, ascending, once each.
    std::vector<std::map<topo::EdgeId, std::vector<std::size_t>>> edge_faces;
    // Per operand, the union of its face boxes (`operand_bounds`), from which `region` gives the
    // clipping box of two operands' sections: a table over every pair would grow with the square
    // of the operands.
    std::vector<math::Aabb> boxes;
    // Per operand, whether an edge or a face of it is also an earlier operand's.
    std::vector<std::uint8_t> sharing;

    // The clipping box of the sections of operands `a` and `b` (`region_of` of their boxes).
    math::Aabb region(std::size_t a, std::size_t b) const;
    // The first record of edge `id` among operand `operand`'s, or none.
    const EdgeInfo* edge_record(std::size_t operand, topo::EdgeId id) const;
    // The entity as errors name it: with the first operand's orientation.
    topo::Shape named(topo::EntityId entity) const;
    // The point's (u, v) on A and on B, each with its period shift, when it lies inside both.
    std::optional<std::pair<platform::Vec2, platform::Vec2>> inside_both(const FaceInfo& a, const FaceInfo& b,
                                                                         platform::Vec3 point) const;
    // The (u, v) on A and on B of the middle of the curve's range [t0, t1] when the piece of curve
    // runs inside both faces there: its middle inside both, or inside one and on the other's
    // boundary, none of `samples` (points of the piece) outside either face and one of them, or
    // else a corner point of `inside_at_a_corner`, inside both (a circle tangent to a face's edges
    // touches them at points alone, and an arc across a corner, in the band of one edge and then of
    // the next at every sample, leaves both bands only where it turns; neither is less inside).
    std::optional<std::pair<platform::Vec2, platform::Vec2>> inside_along(const FaceInfo& a, const FaceInfo& b,
                                                                          const geom::Curve& curve, double t0,
                                                                          double t1,
                                                                          std::span<const platform::Vec3> samples) const;
    // Whether the piece of curve, none of its `samples` inside both faces, passes inside both at a
    // corner point: between two consecutive samples nearest different boundary edges of a face, the
    // point as near the one edge as the other, found by bisection (at most 64 halvings).
    bool inside_at_a_corner(const FaceInfo& a, const FaceInfo& b, const geom::Curve& curve, double t0, double t1,
                            std::span<const platform::Vec3> samples) const;
    // The point's (u, v) when it lies inside the face or on the interior of one of its seams.
    std::optional<platform::Vec2> interior_or_seam(std::size_t operand, const FaceInfo& face,
                                                   platform::Vec3 point) const;
    // The point's (u, v) when it lies on the face, its boundary included.
    std::expected<std::optional<platform::Vec2>, OpError> on_face(const FaceInfo& face, platform::Vec3 point) const;
    // The sample parameters of [t0, t1]: max(check_samples, 2) of them, both ends included.
    std::vector<double> sample_params(double t0, double t1) const;
    // The curve's points at `params`, in order.
    static std::vector<platform::Vec3> along_block(const geom::Curve& curve, std::span<const double> params);
};

// The clipping box of the sections of operands with these face records: their overlap grown
// on every side by its own diagonal, or the union of their boxes when they do not overlap.
math::Aabb region(std::span<const FaceInfo> i, std::span<const FaceInfo> j);
// The same from the two operands' united face boxes (`operand_bounds`).
math::Aabb region_of(const math::Aabb& bi, const math::Aabb& bj);
// Per operand, the union of its face boxes (the all-zero box for an operand without faces).
std::vector<math::Aabb> operand_bounds(std::span<const std::vector<FaceInfo>> faces);

// The operands' records before any pair is intersected: their face and edge records, their boxes,
// the owner maps and the model's precision.
std::expected<Operands, OpError> gather(const topo::Model& model, std::span<const topo::Body> operands);
// The same, asking `meter`'s poll once per operand record made and once per operand whose far
// faces are found (no step is charged: paving's counts start at its pairs), so a cancel stops a
// gather of thousands of operands.
std::expected<Operands, OpError> gather(const topo::Model& model, std::span<const topo::Body> operands,
                                        math::Meter& meter);

}  // namespace norve::ops::boolean::pave
