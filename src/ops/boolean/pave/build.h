// ops/boolean/pave/build.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "math/aabb.h"
#include "math/control.h"
#include "math/precision.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/interferences.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"

// Paving: the first stage of every boolean, which finds where the operands meet without writing
// the model.
namespace norve::ops::boolean::pave {

// One end of a block on an operand edge: the edge's own start or end vertex, or the result
// vertex of a pave on it (an index into the result vertices).
struct End {
    struct Vertex {
        topo::VertexId id;
        friend bool operator==(const Vertex&, const Vertex&) = default;
    };
    struct Paved {
        std::size_t vertex = 0;
        friend bool operator==(const Paved&, const Paved&) = default;
    };
    std::variant<Vertex, Paved> value;
    friend bool operator==(const End&, const End&) = default;
};

// A piece of an operand edge between two consecutive ends, t0 < t1.
struct Block {
    End from, to;
    std::size_t index = 0;  // the position of `from` in the edge's list of ends
    double t0 = 0.0, t1 = 0.0;
    friend bool operator==(const Block&, const Block&) = default;
};

// A face pair of operands (a, b), a < b, before it is intersected: positions of its faces in
// their operands' records.
struct Candidate {
    std::size_t a = 0, i = 0, b = 0, j = 0;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

using OperandPair = std::array<std::size_t, 2>;

// The paving state every step reads and fills. It reads the model and never writes it; the
// records it holds reference the model's geometry.
struct Build {
    std::vector<topo::Body> operands;
    std::vector<std::vector<FaceInfo>> faces;  // per operand
    std::vector<std::vector<EdgeInfo>> edges;  // per operand
    std::vector<FacePair> pairs;
    std::vector<std::array<std::size_t, 2>> pair_faces;  // per pair, its faces' positions
    // The point meetings, each list with the merge radius of every record beside it.
    std::vector<EdgeFaceHit> hits;
    std::vector<double> hit_radii;
    std::vector<EdgeEdgeHit> crossings;
    std::vector<double> crossing_radii;
    std::vector<SectionCrossing> section_crossings;
    std::vector<double> section_crossing_radii;
    std::vector<TriplePoint> triple_points;
    std::vector<double> triple_point_radii;
    // Edges whose curve lies on the surface of a face of another operand.
    std::vector<std::pair<topo::EdgeId, topo::FaceId>> edges_on_faces;
    const topo::Model* model = nullptr;
    // The caller's meter is copied in and stored back only when paving succeeds, so a failed
    // paving leaves it as it was.
    math::Meter meter;
    math::Precision precision;
    std::map<topo::EdgeId, std::size_t> edge_operands;  // a later operand wins
    // Per operand, the position of each edge's first record.
    std::vector<std::map<topo::EdgeId, std::size_t>> edge_positions;
    std::map<topo::FaceId, std::size_t> face_operands;  // a later operand wins
    std::map<OperandPair, math::Aabb> regions;
    std::set<std::pair<topo::EdgeId, topo::EdgeId>> overlapping_edges;
    std::map<topo::EdgeId, std::vector<Pave>> paves;
    // The pair of two faces, the lower operand's face first.
    std::map<std::pair<topo::FaceId, topo::FaceId>, std::size_t> pair_of;

    // The records of a pair's first and second face.
    std::pair<const FaceInfo&, const FaceInfo&> pair_infos(std::size_t pair) const;
    // One tick of the operation's meter.
    std::expected<void, OpError> tick();

    // The point's (u, v) on A and on B, each with its period shift, when it lies inside both.
    std::optional<std::pair<platform::Vec2, platform::Vec2>> inside_both(const FaceInfo& a, const FaceInfo& b,
                                                                         platform::Vec3 point) const;
    // The point's (u, v) when it lies inside the face or on the interior of one of its seams.
    std::optional<platform::Vec2> interior_or_seam(std::size_t operand, const FaceInfo& face,
                                                   platform::Vec3 point) const;
    // The point's (u, v) when it lies on the face, its boundary included.
    std::expected<std::optional<platform::Vec2>, OpError> on_face(const FaceInfo& face, platform::Vec3 point) const;
    // The blocks of an edge between its vertices and its paves; equal parameters give none.
    std::vector<Block> blocks_of(const EdgeInfo& edge) const;
    // Whether the point lies along a boundary edge of `face`, within the larger of the edge's
    // tolerance and the tolerances of pair `pair`'s faces.
    bool along_boundary(std::size_t pair, const FaceInfo& face, platform::Vec3 point) const;
    // The curve's points at `params`, in order.
    static std::vector<platform::Vec3> along_block(const geom::Curve& curve, std::span<const double> params);
    // The first face of operand `operand` other than `own` whose boundary lists `edge` and whose
    // pair with `face` is coincident; none when `face` is not an operand face.
    const FaceInfo* beside_on(std::size_t operand, topo::EdgeId edge, topo::FaceId own, topo::FaceId face) const;

    // The first record of edge `id` among operand `operand`'s, or none.
    const EdgeInfo* edge_record(std::size_t operand, topo::EdgeId id) const;

    // The candidate face pairs, each intersected under a sub-meter of `meter` in the region of
    // its operands, appended to `pairs` with their faces' positions.
    std::expected<void, OpError> intersect_pairs();

    // The hit of a meeting of the edge's curve with the face's surface at curve parameter `t`, or
    // none when t is outside the edge's range or the point outside the face (a point on the
    // boundary band counts when it is on a boundary vertex or edge, or the loops wind around it).
    std::expected<std::optional<EdgeFaceHit>, OpError> land(const EdgeInfo& edge, const FaceInfo& face,
                                                            platform::Vec2 uv, platform::Vec3 point, double t,
                                                            bool touch) const;
    // Every edge of each operand met with every face of every other operand whose box meets the
    // edge's, one step each: the hits sorted, with their radii, and the edges lying on faces.
    std::expected<void, OpError> find_hits();
    // The boundary edges of every coincident face pair met with each other, one step per edge
    // pair that is intersected: the crossings sorted, with their radii, and the edge pairs that
    // run together.
    std::expected<void, OpError> find_crossings();
    // The crossings of the section curves of each face pair with each other (or, for a traced
    // section, of its branches at its singular points) inside both faces, sorted, with radii.
    std::expected<void, OpError> find_section_crossings();
    // The crossings of each face pair's section curves with the faces of operands after both of
    // the pair's, inside all three faces, sorted, with radii.
    std::expected<void, OpError> find_triple_points();

    // Hands the lists over; everything else is dropped.
    Interferences finish() &&;
};

// The clipping box of the sections of operands with these face records: their overlap grown
// on every side by its own diagonal, or the union of their boxes when they do not overlap.
math::Aabb region(std::span<const FaceInfo> i, std::span<const FaceInfo> j);
// Per operand, the union of its face boxes (the all-zero box for an operand without faces).
std::vector<math::Aabb> operand_bounds(std::span<const std::vector<FaceInfo>> faces);
// The face pairs of different operands whose boxes meet (touching counts), operand pair by
// operand pair, then face by face in record order.
std::vector<Candidate> candidates(std::span<const std::vector<FaceInfo>> faces);

// Union-find over n elements: for every linked i < j the larger root joins the smaller, so each
// element's answer is the smallest member of its group.
std::vector<std::size_t> components(std::size_t n, const std::function<bool(std::size_t, std::size_t)>& linked);

// The build of these operands before any pair is intersected: their face and edge records, the
// regions of every operand pair, the owner maps, a copy of `meter` and of the model's precision.
std::expected<Build, OpError> gather(const topo::Model& model, std::span<const topo::Body> operands,
                                    const math::Meter& meter);

// Paves the operands: their face and edge records, the regions of operand pairs, a face pair
// with its surface section for every candidate (one step per candidate plus what the section
// ticks), then the edge-face hits, the edge crossings, the section crossings and the triple
// points. With fewer than two operands nothing is intersected and no step is charged. Vertex
// merging and the section edges of later steps are not built yet, so their lists stay
// empty. On success `meter` holds every step charged; on failure it is left as it was and the
// error's interruption record carries the counts.
std::expected<Interferences, OpError> build(const topo::Model& model, std::span<const topo::Body> operands,
                                            math::Meter& meter);

}  // namespace norve::ops::boolean::pave
