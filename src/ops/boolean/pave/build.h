// ops/boolean/pave/build.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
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

// A piece of a section curve that runs along a block of an operand edge, for the coincident step.
struct Along {
    Block block;
    std::size_t pair = 0;
    std::size_t operand = 0;  // the edge's
    topo::EdgeId edge;
    friend bool operator==(const Along&, const Along&) = default;
};

// An end of a section edge as its pcurves are fitted to it: a result vertex's centre point and
// tolerance.
struct EndPoint {
    platform::Vec3 point;
    double tolerance = 0.0;
};

// A piece of a section curve between two of its stops, t0 ≤ t1, with their result vertices.
struct Segment {
    double t0 = 0.0, t1 = 0.0;
    std::size_t v0 = 0, v1 = 0;
};

// A parameter-space curve of a section edge with its residual against the space curve.
struct Fitted {
    geom::Curve2 pcurve;
    double residual = 0.0;
};

// A result vertex being formed: the point meetings merged into it, in candidate order.
struct VertexBuild {
    std::optional<platform::Vec3> centre;  // the first edge-face or edge-edge hit's point
    VertexOrigin origin;                   // from the first member, never changed
    std::vector<platform::Vec3> points;    // every member's point
    std::vector<std::size_t> hits;         // ascending
    std::vector<std::size_t> crossings;
    std::vector<std::size_t> section_crossings;
    std::vector<std::size_t> triple_points;
    std::vector<topo::VertexId> vertices;  // without repeats; sorted once a second member joins
    double margin = 0.0;                   // the largest member radius or vertex tolerance
    // A floor for the tolerance. While a `Build::SectionPass` lives it is raised only through the
    // pass's `raise`: the pass's tree keeps the largest floor as a bound on every vertex's
    // tolerance, and a floor raised past it would let the tree rule out a vertex on a line.
    double base_tolerance = 0.0;

    // The first operand vertex's point when it resolves, else `centre`, else the first point.
    platform::Vec3 centre_point(const topo::Model& model) const;
    // `margin` plus the farthest point from the centre (NaN distances passed over), at least
    // `base_tolerance` unless that is NaN.
    double tolerance(const topo::Model& model) const;
    // `margin` plus the farthest point from `centre`: the tolerance before its floor.
    double spread(platform::Vec3 centre) const;
    // The tolerance of a vertex whose `spread` is `spread`: at least `base_tolerance` unless that is NaN.
    double floored(double spread) const;
    SectionVertex finish(const topo::Model& model) const;
};

// The first result vertex, in index order, holding each operand vertex: an index made once over
// the result vertices, read while their lists of operand vertices stay as they were.
class Holders {
public:
    explicit Holders(std::span<const VertexBuild> vertices);
    std::optional<std::size_t> of(topo::VertexId vertex) const;

private:
    std::vector<std::pair<topo::VertexId, std::size_t>> first_;  // ascending by vertex, once each
};

// The paving state every step reads and fills. It reads the model and never writes it; the
// records it holds reference the model's geometry.
struct Build {
    std::vector<topo::Body> operands;
    std::vector<std::vector<FaceInfo>> faces;  // per operand
    std::vector<std::vector<EdgeInfo>> edges;  // per operand
    // What the edge records borrow, shared by a copy of the build so that its records' curves
    // stay alive with it.
    std::shared_ptr<const KeptCurves> curves;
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
    std::vector<VertexBuild> vertices;  // the result vertices
    std::vector<SectionCurve> section_curves;
    std::vector<SectionEdge> section_edges;
    // The section edges between each two result vertices (the lower first), in index order.
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> section_edges_between;
    std::vector<Contact> contacts;
    // Edges whose curve lies on the surface of a face of another operand.
    std::vector<std::pair<topo::EdgeId, topo::FaceId>> edges_on_faces;
    std::vector<Along> section_blocks;  // read by the coincident step, not handed over
    std::vector<EdgeImage> images;
    std::vector<CommonBlock> common_blocks;
    const topo::Model* model = nullptr;
    // The caller's meter is copied in and stored back only when paving succeeds, so a failed
    // paving leaves it as it was.
    math::Meter meter;
    math::Precision precision;
    std::map<topo::EdgeId, std::size_t> edge_operands;  // a later operand wins
    // Per operand, the position of each edge's first record.
    std::vector<std::map<topo::EdgeId, std::size_t>> edge_positions;
    std::map<topo::FaceId, std::size_t> face_operands;  // a later operand wins
    // Per operand, each edge's faces: positions in the operand's face records, ascending, once each.
    std::vector<std::map<topo::EdgeId, std::vector<std::size_t>>> edge_faces;
    std::map<OperandPair, math::Aabb> regions;
    std::set<std::pair<topo::EdgeId, topo::EdgeId>> overlapping_edges;
    std::map<topo::EdgeId, std::vector<Pave>> paves;
    // The pair of two faces, the lower operand's face first.
    std::map<std::pair<topo::FaceId, topo::FaceId>, std::size_t> pair_of;

    // Which point meeting a merge candidate stands for.
    struct Member {
        struct Hit {
            std::size_t index = 0;
        };
        struct Crossing {
            std::size_t index = 0;
        };
        struct SectionCrossing {
            std::size_t index = 0;
        };
        struct TriplePoint {
            std::size_t index = 0;
        };
        struct SingularVertex {};
        std::variant<Hit, Crossing, SectionCrossing, TriplePoint, SingularVertex> value;
    };
    // A point meeting as the merge groups it.
    struct Candidate {
        std::vector<topo::VertexId> vertices;  // the operand vertices it stands on, without repeats
        platform::Vec3 point;
        double radius = 0.0;  // the merge radius
    };
    using Gathered = std::vector<std::pair<Member, Candidate>>;  // merge candidates in order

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

    // One label per candidate: the index of the first candidate of its group. Two candidates
    // join when their points lie within the sum of their radii or they share an operand vertex;
    // every operand vertex they stand on joins as a candidate of its own (its point, its
    // tolerance). One step per working candidate.
    std::expected<std::vector<std::size_t>, OpError> labels(std::span<const Candidate* const> candidates);
    // The hits back in their order after hits were appended, the radii alongside and every result
    // vertex's hit list renumbered.
    void sort_hits();
    // Every point meeting grouped into result vertices, each merged record naming its vertex; a
    // lone touch is replaced by the crossings of its edge with the sections through it.
    std::expected<void, OpError> merge();
    // The candidates at a face's apex or pole that a section of one of its pairs runs through; a
    // section that passes it nearer than the face resolves, with its foot on the other face,
    // refuses the boolean.
    std::expected<Gathered, OpError> singular_candidates() const;
    // The edge-face hits of a lone touch's edge with the section curves of the pairs of its own
    // faces and the touched face, one step per curve pair intersected.
    std::expected<std::vector<EdgeFaceHit>, OpError> resolve_touch(std::size_t touch);
    // The touch hits merged (appended to `main`) when they group with a main candidate or stand
    // on an operand vertex; the others resolved, their hits appended to the build and to `main`.
    // Whether any hit was appended.
    std::expected<bool, OpError> take_touches(Gathered& main);
    // One result vertex per label, in candidate order, each member's record naming it.
    std::expected<void, OpError> group(const Gathered& main, std::span<const std::size_t> labelled);
    // Fails with the tolerance error for the first result vertex above the model's maximum.
    std::expected<void, OpError> under_ceiling() const;
    // The entity as errors name it: with the first operand's orientation.
    topo::Shape named(topo::EntityId entity) const;
    // Fails with the tolerance error when a result vertex holds two vertices of one operand.
    std::expected<void, OpError> one_per_operand() const;
    // The paves of the hits' result vertices on their edges, one per result vertex and edge, the
    // edges' own end vertices left out.
    void pave_edges();

    // The sample parameters of [t0, t1]: max(check_samples, 2) of them, both ends included.
    std::vector<double> sample_params(double t0, double t1) const;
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
                                             platform::Vec2 reference);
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
                                         std::array<std::size_t, 2> ends, Fitted fitted);

    // The section curves of every pair whose section is a list of curves, crossing curves only.
    std::expected<void, OpError> sections();
    // What the section curves of one pass read of the result vertices, found once for all of them.
    struct SectionPass;
    // The meet curve at position `index` of pair `pair`'s section cut at the result vertices on it
    // into section edges, segments along face boundaries dropped, along operand edge blocks
    // recorded, repeating another pair's edge shared with it; then its `SectionCurve`.
    std::expected<void, OpError> section_curve(std::size_t pair, std::size_t index, const geom::Curve& curve);
    std::expected<void, OpError> section_curve(std::size_t pair, std::size_t index, const geom::Curve& curve,
                                               SectionPass& pass);
    // Whether an edge of another pair's section curve already runs along the segment between the
    // same vertices with one face in common; if so it gets a `SharedSection` on this pair's other
    // face. `samples` are the curve's points at the segment's sample parameters.
    std::expected<bool, OpError> shared_section(std::size_t pair, const geom::Curve& curve, const Segment& segment,
                                                std::span<const platform::Vec3> samples, SectionPass& pass);
    // The segment as a new section edge of the section curve `edges`, its pcurves on the pair's
    // faces placed by the (u, v) of its midpoint on each.
    std::expected<void, OpError> section_edge(std::size_t pair, const geom::Curve& curve, const Segment& segment,
                                              std::pair<platform::Vec2, platform::Vec2> midpoint,
                                              std::vector<std::size_t>& edges, SectionPass& pass);
    // The paves where section edges arrive on the degenerate edges of their faces' apexes and
    // poles.
    std::expected<void, OpError> pave_singular_edges();
    // The contacts: the pieces of every pair's tangent meet curves, between the hits of the
    // faces' edges on each other, whose midpoint is inside or on a seam of both faces.
    void find_contacts();

    // Paves the edges of coincident faces, and the edges lying on another operand's face, at every
    // result vertex lying on them away from their ends, so that coinciding edges are cut alike.
    void pave_coincident_edges();
    // The blocks of the edges of coincident faces, of edges lying on faces and of the edge blocks
    // that section segments run along, each paired with the coinciding block of the other
    // operand's edge as a common block or laid onto the other operand's face as an image; then the
    // result vertices at their ends raised to their tolerances. The build's lists and tolerances
    // change only when every block succeeds.
    std::expected<void, OpError> coincident();
    // A block of an edge of the other operand's face coinciding with block `block` of `edge`
    // (an edge of operand `operand`), with that edge and whether the two run opposite ways.
    struct Match {
        Block block;
        topo::EdgeId edge;
        bool reversed = false;
    };
    // The block of an edge of `other` that coincides with `block` of `edge`, an edge of operand
    // `operand`; none when no overlapping edge holds it. A block whose midpoint lies in the other's
    // but not the other way round, or whose ends are other result vertices, is a kernel bug. An
    // end at an operand vertex is the result vertex `holders` gives it, when there is one.
    std::expected<std::optional<Match>, OpError> matching_block(std::size_t operand, const EdgeInfo& edge,
                                                                const Block& block, const FaceInfo& other,
                                                                const Holders& holders) const;
    // Block `block` of `edge` (of operand `operand`, on face `own`) laid onto face `other` of pair
    // `pair`; none when the block's midpoint lies outside that face.
    std::expected<std::optional<EdgeImage>, OpError> image(std::size_t pair, std::size_t operand, const EdgeInfo& edge,
                                                           const FaceInfo& own, const FaceInfo& other,
                                                           const Block& block);

    // Hands the lists over; everything else is dropped.
    Interferences finish() &&;
};

// The first result vertex holding each operand vertex, and each result vertex's centre and
// spread, found once for every curve of a section pass: the pass only raises the vertices' floors
// (through `raise`) and appends vertices that hold no operand vertex, so these stay what
// `end_point` would find again, the floor read afresh at each look. A tree over the vertices it
// began with (centre and spread finite) finds those a line may stop at without trying each.
struct Build::SectionPass {
    explicit SectionPass(const Build& b);

    Holders holders;
    std::vector<platform::Vec3> centres;
    std::vector<double> spreads;
    // The largest floor of any vertex, NaN passed over: with the largest spread below a node,
    // a bound on the tolerance of every vertex there.
    double floor = 0.0;
    // A node of the tree: the box of the centres of `order[begin, end)`, their largest spread,
    // and its two children (none for a leaf).
    struct Node {
        math::Aabb box;
        double spread = 0.0;
        std::size_t begin = 0, end = 0;
        std::size_t left = 0, right = 0;
    };
    std::vector<Node> nodes;
    std::vector<std::size_t> order;
    std::vector<std::size_t> loose;  // vertices the tree does not hold
    std::size_t indexed = 0;         // the vertices there were when the pass began

    // `b.end_point(v)`, the vertices appended since the last look taken in first.
    EndPoint end_point(const Build& b, std::size_t v);
    // Raises vertex `v`'s floor to `t` (as `platform::larger`) and the pass's bound with it.
    void raise(Build& b, std::size_t v, double t);
    // The vertices, ascending, that may lie within their tolerance of the curve: for a line (a
    // finite origin and a finite, non-zero direction) those the tree cannot rule out, the loose
    // ones and those appended since the pass began; for any other curve every vertex.
    std::vector<std::size_t> near(const Build& b, const geom::Curve& curve) const;

private:
    std::size_t grow(std::size_t begin, std::size_t end);
};

// The clipping box of the sections of operands with these face records: their overlap grown
// on every side by its own diagonal, or the union of their boxes when they do not overlap.
math::Aabb region(std::span<const FaceInfo> i, std::span<const FaceInfo> j);
// The same from the two operands' united face boxes (`operand_bounds`).
math::Aabb region_of(const math::Aabb& bi, const math::Aabb& bj);
// Per operand, the union of its face boxes (the all-zero box for an operand without faces).
std::vector<math::Aabb> operand_bounds(std::span<const std::vector<FaceInfo>> faces);
// The face pairs of different operands whose boxes meet (touching counts), operand pair by
// operand pair, then face by face in record order.
std::vector<Candidate> candidates(std::span<const std::vector<FaceInfo>> faces);

// Per face pair (its operands, and its faces' positions in their records), the faces of the
// operands after its second whose boxes meet both of its faces' boxes, in operand and record
// order: what asking every face of those operands gives, from one sweep over every face's box.
std::vector<std::vector<const FaceInfo*>> third_faces(std::span<const std::vector<FaceInfo>> faces,
                                                      std::span<const OperandPair> operands,
                                                      std::span<const std::array<std::size_t, 2>> positions);

// Union-find over n elements whose groups are rooted at their smallest member, whatever the
// order of joining: the larger root joins the smaller, and a find halves its path.
class SmallestRoots {
public:
    explicit SmallestRoots(std::size_t n);
    std::size_t root(std::size_t x);
    void join(std::size_t i, std::size_t j);
    // Every element's root, in element order.
    std::vector<std::size_t> roots();

private:
    std::vector<std::size_t> parent_;
};

// Union-find over n elements: for every linked i < j the larger root joins the smaller, so each
// element's answer is the smallest member of its group.
// `row`, when given, is asked before the pairs of each i are tested; false stops the grouping.
std::vector<std::size_t> components(std::size_t n, const std::function<bool(std::size_t, std::size_t)>& linked,
                                    const std::function<bool(std::size_t)>& row = {});

// Whether two merge candidates join: their points lie within the sum of their radii, or they
// stand on a common operand vertex.
bool candidates_meet(const Build::Candidate& a, const Build::Candidate& b);
// One label per candidate, the smallest index of its group under `candidates_meet`: what
// `components` gives asking every pair, found from the operand vertices they share and the pairs
// whose boxes meet instead. A candidate with a finite point within 2^500 and a radius in [0, 2^500] is boxed by
// twice its radius (plus 2^-500), which no pair that meets can miss whatever the rounding; any
// other candidate (NaN, infinite or huge, a negative radius) is asked against every other.
std::vector<std::size_t> candidate_groups(std::span<const Build::Candidate* const> candidates);

// The build of these operands before any pair is intersected: their face and edge records, the
// regions of every operand pair, the owner maps, a copy of `meter` and of the model's precision.
std::expected<Build, OpError> gather(const topo::Model& model, std::span<const topo::Body> operands,
                                    const math::Meter& meter);

// Paves the operands: their face and edge records, the regions of operand pairs, a face pair
// with its surface section for every candidate (one step per candidate plus what the section
// ticks), then the edge-face hits, the edge crossings, the section crossings and the triple
// points, their merge into result vertices (one step per candidate grouped) and the paves of
// those vertices on the operand edges, the section curves cut into section edges, the paves of
// coincident edges at the vertices on them, the paves of the section edges' arrivals on
// degenerate edges, the tangent contacts, and the common blocks and images of coincident edges.
// With fewer than two operands nothing is intersected and no step is charged. On success `meter` holds every step charged; on failure it is left as it was and the
// error's interruption record carries the counts. With `keep`, the face domains of two or more
// operands paved are moved into it on success.
std::expected<Interferences, OpError> build(const topo::Model& model, std::span<const topo::Body> operands,
                                            math::Meter& meter, PavedDomains* keep = nullptr);

}  // namespace norve::ops::boolean::pave
