// ops/query/distance/candidates.h
#pragma once
#include <expected>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "check/classify/face_tree.h"
#include "geom/curve.h"
#include "geom/error.h"
#include "geom/extrema/records.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "math/tolerance.h"
#include "ops/op_error.h"
#include "platform/ieee.h"
#include "ops/query/distance/distance.h"
#include "topo/handle.h"
#include "topo/model.h"

// The candidate pairs of a point against an edge, a face or a solid, and of a solid against an
// edge, a face or another solid. Every routine appends to its caller's list with its first
// argument's end in `a`; only `point_against` may answer at once (a point inside a solid).
namespace norve::ops::query::distance {

// What every candidate routine of one query shares: the model, the query's meter, and the face
// domains built so far (each face's domain at the parametric tolerance is built once per query),
// with the outlines of the faces a walk placed but no candidate has reached yet.
class Query {
public:
    // With `eager`, every face's outline is built before a body's faces are walked, as the face
    // tree of their boxes builds them; otherwise only those the walk reaches (`Nearest`).
    Query(const topo::Model& model, math::Meter& meter, bool eager = false)
        : model_(model), meter_(meter), eager_(eager) {}

    const topo::Model& model() const { return model_; }
    math::Meter& meter() { return meter_; }
    // The face's domain at the model's parametric tolerance, or the id that does not resolve.
    std::expected<const check::FaceDomain*, OpError> domain(topo::FaceId face);
    // Takes in domains built elsewhere at the same tolerance (a classifier's), keeping those held.
    void adopt(const std::map<topo::FaceId, check::FaceDomain>& domains);
    // The faces of a list (a body's closure, ascending) by ascending distance of their outlines'
    // boxes from a box, in the order and within the limit of `FaceTree::nearest` over the tree
    // of those boxes: the faces without a box first, then by distance, ties by face. A face is
    // placed by a bound holding its outline's box (`FaceOutline::enclosing_bounds`) and outlined
    // only when the walk comes to that bound, so the faces far from the box are never chorded.
    class Nearest {
    public:
        // The next face, or none when every face left lies farther than `within` (at most the
        // limit) or there is none.
        std::optional<std::pair<double, topo::FaceId>> next(double within);

    private:
        friend class Query;
        struct Entry {
            double distance = 0.0;
            topo::FaceId face;
            bool outlined = false;  // `distance` is the outline box's, not the bound's
        };
        static bool after(const Entry& a, const Entry& b);
        void push(Entry entry);

        Query* query_ = nullptr;
        math::Aabb around_;
        double limit_ = 0.0;
        std::vector<topo::FaceId> unboxed_;
        std::size_t at_ = 0;
        std::vector<Entry> heap_;  // the nearest entry at the front
    };
    Nearest nearest(const std::vector<topo::FaceId>& faces, const math::Aabb& around, double limit);
    // Whether a walk met a face whose outline its bound did not hold, or that had no box: its
    // order may then differ from the tree's, and the query is asked again eagerly.
    bool strayed() const { return strayed_; }
    bool eager() const { return eager_; }

    // One unit of work; a stop is the interruption error.
    std::expected<void, OpError> tick();

    // How far apart a pair may lie and still give a candidate that matters: the least candidate
    // distance offered so far plus the linear tolerance (`choose` looks no farther than that
    // beyond the least), +∞ before any. Each candidate list's new entries from `from` on are
    // offered.
    double reach() const { return reach_; }
    void offer(const std::vector<Candidate>& candidates, std::size_t from);
    // Whether every candidate of a pair within these boxes lies beyond `reach` (false without both
    // boxes): the routines skip such a pair unsolved. The boxes of an edge (its curve's over its
    // range, grown by its tolerance, with its vertices grown by theirs) and of a face (its domain's
    // with its edges') are made once per query; none when one cannot be made.
    bool beyond(const std::optional<math::Aabb>& a, const std::optional<math::Aabb>& b) const;
    const std::optional<math::Aabb>& edge_box(topo::EdgeId edge);
    const std::optional<math::Aabb>& face_box(topo::FaceId face);
    // Whether every candidate of two edges lies beyond `reach` by a bound their boxes do not see:
    // for two circular edges, the least of the circles' gap (each circle's distance to the other's
    // sphere, the farther of the two) and the distances of their end vertices to the other circle
    // and to each other; false for any other pair.
    bool edges_apart(topo::EdgeId a, topo::EdgeId b);

    // An edge pair once solved, kept for its later visits: an edge bounds two faces, so a pair of
    // edges comes up under several pairs of faces, either way round. Filed under the pair in the
    // order of its curves' keys (`extrema::order::key`; as asked when they are equal): the first
    // edge's end vertices on the second, the second's on the first (the first's end in `a`), and
    // the extrema of the two curves in that order (none for a degenerate edge).
    struct SolvedEdges {
        std::vector<Candidate> ends_first, ends_second;
        std::optional<geom::Extrema> extrema;
    };
    std::map<std::pair<topo::EdgeId, topo::EdgeId>, SolvedEdges>& solved_edges() { return solved_edges_; }

private:
    // An edge on a circle, with its end vertices' points.
    struct Round {
        platform::Vec3 centre, normal;
        double radius = 0.0;
        platform::Vec3 ends[2];
    };
    const std::optional<Round>& round(topo::EdgeId edge);

    // The face's box for a tree: its held domain's, else its outline's, built once.
    std::optional<math::Aabb> tree_box(topo::FaceId face);

    const topo::Model& model_;
    math::Meter& meter_;
    bool eager_ = false;
    bool strayed_ = false;
    std::map<topo::FaceId, std::optional<math::Aabb>> bounds_;  // `enclosing_bounds`, once per face
    std::map<topo::FaceId, check::FaceDomain> domains_;
    std::map<topo::FaceId, check::FaceOutline> outlines_;
    double reach_ = platform::kInf;
    std::map<topo::EdgeId, std::optional<math::Aabb>> edge_boxes_;
    std::map<topo::FaceId, std::optional<math::Aabb>> face_boxes_;
    std::map<topo::EdgeId, std::optional<Round>> rounds_;
    std::map<std::pair<topo::EdgeId, topo::EdgeId>, SolvedEdges> solved_edges_;
};

// `t` when lo ≤ t ≤ hi, else on a curve of period p > 0 the first of t + p and t − p that lies
// in the range; none when no value does (a NaN never does).
std::optional<double> in_range(double t, const math::Interval& range, double period);

// The edges of every coedge of every loop of the face, ascending by id, each once.
std::expected<std::vector<topo::EdgeId>, OpError> face_edges(const topo::Model& model, topo::FaceId face);

// Ticks; then the edge's start and end vertices, then the feet of the point on its curve whose
// parameter is in the edge's range (a periodic curve's shifted by a period where that brings it
// in), isolated feet before continua.
std::expected<void, OpError> edge_candidates(Query& query, const Foot& point, topo::EdgeId edge,
                                             std::vector<Candidate>& out);

// Ticks; then the feet of the point on the face's surface that its domain does not place
// outside, named by `face` (its orientation the operand's), then `edge_candidates` of each edge
// of `face_edges`.
std::expected<void, OpError> face_candidates(Query& query, const Foot& point, topo::Face face,
                                             std::vector<Candidate>& out);

// The point against an edge, a face or a solid body. A point inside the body is answered at
// once (distance 0, `contained`); otherwise the body's faces are visited by ascending box
// distance, stopping at the first box farther than the best distance found. Passing a foot
// operand is a broken invariant.
std::expected<std::optional<Distance>, OpError> point_against(Query& query, const Foot& point,
                                                              const ResolvedOperand& other,
                                                              std::vector<Candidate>& out);

// One piece of an operand that `body_vs` measures a body against, with its box when it has one.
struct OperandPart {
    Entity entity;
    std::optional<math::Aabb> box;
};

// The faces a body uses in ascending id, each with the orientation of its use and the box of
// its domain (none when the domain cannot be built or has no box).
std::expected<std::vector<OperandPart>, OpError> parts_of(Query& query, topo::Body body);

// The body's faces against each part of `other` (an edge, a face or a body), the body's end in
// `a`. For each part the body's faces are visited by ascending box distance while the box lies
// within tol of the best distance found; a pair with no closed form is set aside with its box
// distance and raised at the end only when that distance is within tol of the final best.
std::expected<void, OpError> body_vs(Query& query, double tol, topo::Body body, const ResolvedOperand& other,
                                     std::vector<Candidate>& out);

}  // namespace norve::ops::query::distance
