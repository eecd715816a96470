// ops/boolean/pieces/arrangement.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "math/control.h"
#include "geom/region/piece.h"
#include "geom/region/polygon2.h"
#include "geom/surface.h"
#include "ops/boolean/pieces/cycle_box.h"
#include "ops/boolean/pieces/split_face.h"
#include "ops/boolean/refs.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/entity.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::boolean::pieces {

// The internal fault "the face arrangement is not a subdivision: ..." around `fault`.
OpError not_a_subdivision(SplitFault::Variant fault);

// Half ends at a node whose directions differ by more than the angular tolerance but by no more
// than this are nearly tangent: a section traced near a tangency leaves its end this far off the
// direction it really takes, so their order is read from where the curves lie a little way along.
inline constexpr double kNearlyTangent = 1e-5;

// A point of the (u, v) plane where halves start and end.
struct Node {
    platform::Vec2 uv;
    friend bool operator==(const Node&, const Node&) = default;
};

// One directed use of a boundary sub-edge or a section edge between two nodes.
struct Half {
    std::optional<std::size_t> twin;  // the opposite half of a section edge; none on the boundary
    ERef eref;
    // For error reports: a boundary half's operand edge, a section half's other face (forward).
    topo::Shape origin;
    std::size_t from = 0;
    std::size_t to = 0;
    topo::Curve2Id pcurve;
    double t0 = 0.0;  // the range on `pcurve`
    double t1 = 0.0;
    bool reversed = false;  // runs from t1 to t0
    // Direction angle in [0, 2π) and signed curvature leaving `from` along the half, and leaving
    // `to` backward along it.
    double angle_from = 0.0;
    double curvature_from = 0.0;
    double angle_to = 0.0;
    double curvature_to = 0.0;
    friend bool operator==(const Half&, const Half&) = default;
};

// Which end of a half a node entry stands for; `Leaving` orders first.
enum class End : std::uint8_t { Leaving, Arriving };

// One half end at a node.
struct Entry {
    End end = End::Leaving;
    std::size_t half = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// The closed cycles of an arrangement: each a list of half indices in walk order, with the
// boundary pieces of the cycle (one per half, borrowing the arrangement's pcurves).
struct Walks {
    std::vector<std::vector<std::size_t>> cycles;
    std::vector<std::vector<geom::region::Piece>> pieces;
    // Each piece's chords at the clearance, worked out once for its cycle's turning and polygon.
    std::vector<std::vector<geom::region::Chords>> chords;
};

// A loop of the face as its own pieces, with the polygon an earlier chording of the loop at the
// arrangement's clearance made: a cycle made of exactly these pieces in this order, from the same
// first piece, would be chorded into the same points.
struct ChordedLoop {
    std::vector<geom::region::Piece> pieces;
    const geom::region::Polygon2* polygon = nullptr;
};

// A counter-clockwise cycle with the nodes its halves leave and the holes placed in it.
struct Region {
    std::size_t cycle = 0;
    std::set<std::size_t> nodes;
    std::vector<std::size_t> holes;  // hole cycle indices, in placing order
};

// The cycles sorted by their turning: one polygon per cycle, the regions with their holes, and
// the hole cycles, each list in cycle order.
struct Regions {
    std::vector<geom::region::Polygon2> polygons;
    std::vector<Region> regions;
    std::vector<std::size_t> holes;
};

// The planar map of one face in its surface's (u, v) plane: its boundary sub-edges and the
// edges lying on it as halves between nodes, each node's half ends in counter-clockwise order.
// Borrows the model, which must stay unwritten while it lives, and holds a copy of the surface.
struct Arrangement {
    std::vector<Node> nodes;
    std::vector<Half> halves;
    std::vector<std::vector<Entry>> entries;  // per node, counter-clockwise (filled by `sorted`)
    const topo::Model& model;
    geom::Surface surface;
    topo::FaceId face;
    double clearance = 0.0;  // the face's parameter-space clearance
    double angular = 0.0;    // the model's angular tolerance
    std::map<VRef, std::vector<std::size_t>> vertex_nodes;  // per result vertex, its nodes in creation order
    // The pcurves of the halves, read once each; the chorded loops' and the walks' pieces borrow
    // them, so one pcurve has one address in both. Moving the arrangement keeps them in place.
    check::KeptPcurves pcurves;
    // Loops already chorded at `clearance` (borrowed), whose polygons `regions` takes for the
    // cycles that repeat them instead of chording them again.
    std::vector<ChordedLoop> chorded;
    // The face's own meter, if any, asked (uncharged) inside every loop whose length the operands
    // set: over the loops, sections, halves, nodes, cycles, holes and regions, and in the search
    // for a piece's interior point.
    math::Meter* meter = nullptr;
    // The items of such a loop (coedges, sections, halves, nodes) between two asks: each costs
    // about a microsecond, so a face of many thousands answers a cancel within a millisecond or
    // so, while the asks cost nothing beside them.
    static constexpr std::size_t kPollStride = 64;

    Arrangement(const topo::Model& model, geom::Surface surface, topo::FaceId face, double clearance, double angular)
        : model(model), surface(std::move(surface)), face(face), clearance(clearance), angular(angular) {}

    // The node of `vertex` nearest `point` (no distance limit; the lower index on a tie), or a
    // new node at `point` when the vertex has none yet.
    std::size_t image_near(VRef vertex, platform::Vec2 point);
    // Appends a half without twin, its end angles and curvatures evaluated on `pcurve`; its index.
    std::expected<std::size_t, OpError> half(std::size_t from, std::size_t to, topo::Curve2Id pcurve, double t0,
                                             double t1, bool reversed, ERef eref, topo::Shape origin);
    // The face's loops in stored order, each coedge's sub-edges (or their aliases) as halves
    // between fresh nodes.
    std::expected<void, OpError> add_boundary(const topo::record::Face& record, const ResultEdges& edges);
    // Each edge lying on the face as a pair of twin halves between the nodes of its vertices.
    std::expected<void, OpError> add_sections(std::span<const EdgeOnFace> on_face);
    // Fills `entries` in counter-clockwise order at every node; fails when two curves leave a
    // node along each other.
    std::expected<void, OpError> sorted();

    // The closed cycles, each walked keeping its region on the left.
    std::expected<Walks, OpError> walks() const;
    // Whether cycle `c` of `walks` turns once counter-clockwise (1, a region) or once clockwise
    // (-1, a hole); any other turning is the fault "the face arrangement is not a subdivision".
    std::expected<int, OpError> cycle_turns(const Walks& walks, std::size_t c) const;
    // The regions (turning once counter-clockwise) and holes (once clockwise), each hole placed
    // in the smallest region around it. A cycle's polygon is chorded at `clearance`, or taken from
    // the `chorded` loop it repeats.
    std::expected<Regions, OpError> regions(const Walks& walks) const;
    // When the walks are one cycle turning once counter-clockwise, the one piece `regions` and
    // `pieces` would make of it, found without chording: its loop, with `point` and `uv` left at
    // zero. None for any other arrangement; a cycle whose turning is neither one nor minus one is
    // the fault `regions` gives.
    std::expected<std::optional<FacePiece>, OpError> sole_piece(const Walks& walks) const;
    // The uses of a cycle's halves in walk order.
    std::vector<PieceUse> uses(std::span<const std::size_t> cycle) const;
    // A cycle leaving one node twice (a boundary passing twice through one point, as where a
    // section curve touches the face's boundary): the face and the origins of the first two
    // halves that leave that node, ascending and each once; else nothing.
    std::vector<topo::Shape> pinch(std::span<const std::size_t> cycle) const;
    // Loops of one piece (their cycles in `walks` and their polygons, the outer loop first) two
    // of which meet though they share no node: the face and the faces whose sections bound the
    // first two found that do, ascending and each once; else nothing.
    std::expected<std::vector<topo::Shape>, OpError> touching_loops(
        const Walks& walks, std::span<const std::size_t> cycles,
        std::span<const geom::region::Polygon2> polygons) const;
    // Whether a loop's polygon is thinner than a face holds: its area, as the checker measures
    // it, is no more than half its perimeter times the parametric tolerance's width there.
    // `narrow` tells that the region holds no point clear of its sides by the clearance; a region
    // that holds one is measured only when the clearance is narrower than that width.
    bool too_thin(const geom::region::Polygon2& polygon, bool narrow) const;
    // Whether a region of these polygons (its outer loop's, then its holes') is no wider on the
    // whole than four clearances: its area no more than its perimeter across two. A region wider
    // than that has points clear of its sides, which the interior search finds.
    bool slender(std::span<const geom::region::Polygon2> polygons) const;
    // The face and the faces whose sections bound the cycles (a cycle made of the face's own
    // edges alone names its first half's), ascending and each once.
    std::vector<topo::Shape> bounded_by(const Walks& walks, std::span<const std::size_t> cycles) const;
    // One piece per region: its cycle's uses then its holes', with an interior point. Takes the
    // regions' polygons over: each goes to the one piece it bounds.
    std::expected<std::vector<FacePiece>, OpError> pieces(const Walks& walks, Regions regions) const;
    // The pieces `regions` then `pieces` make, the same bits and the same faults, holding each
    // cycle's polygon only while it is read: a hole's from its region's piece to the next piece,
    // a region's small polygon from its box to its piece, and a large one (which gives its box
    // and its interior point alone at once) only again when a hole is tested against it or
    // placed in it.
    std::expected<std::vector<FacePiece>, OpError> pieces(const Walks& walks) const;

private:
    // Orders each cluster of nearly tangent ends in `list` (the ends at `node` in angular order,
    // runs within the angular tolerance ordered by curvature) by where their curves lie a little
    // way along; a run keeps its own order, though another end may come between its members.
    void order_nearly_tangent(std::size_t node, std::vector<Entry>& list) const;
    // Asks `meter`'s poll, charging no step.
    std::expected<void, OpError> poll() const;
    // Cycle `c`'s polygon: the `chorded` loop's it repeats (found through `by_curve`, the loops
    // by first curve), else chorded at `clearance`.
    geom::region::Polygon2 cycle_polygon(const Walks& walks, std::size_t c,
                                         std::span<const std::pair<const geom::Curve2*, std::size_t>> by_curve) const;
    // An interior point of the region these polygons bound, kept clear of the sides by the
    // clearance, else by the chords' largest deviation alone; none when there is none.
    // `narrow`, when given, is set when no point clear by the clearance was found.
    std::expected<std::optional<platform::Vec2>, OpError> interior(
        std::span<const geom::region::Polygon2> polygons, bool* narrow = nullptr) const;
    // Places each of `holes` in the smallest of `regions` (with their `boxes`) winding around its
    // first node, reading a region's polygon through `polygon_of` by cycle; the fault of a hole
    // no region holds.
    std::expected<void, OpError> place_holes(
        const Walks& walks, std::vector<Region>& regions, std::span<const std::size_t> holes,
        std::span<const std::optional<CycleBox>> boxes,
        const std::function<const geom::region::Polygon2&(std::size_t)>& polygon_of) const;
    // A region's piece without its point: its loops' uses and where a loop pinches.
    FacePiece piece_loops(const Walks& walks, const Region& region) const;
    // Where `piece` pinches nowhere yet and has holes, the `touching_loops` of its region's
    // cycles, whose polygons (the outer loop's first, every one chorded) are `polygons`.
    std::expected<void, OpError> mark_touching(const Walks& walks, const Region& region,
                                               std::span<const geom::region::Polygon2> polygons,
                                               FacePiece& piece) const;
    // The piece of `region` given its interior point; without one, the refusal of the face and
    // another bounding the piece as without a closed form (the faces `thin` names, else, where
    // the region is `slim` (`slender`), those whose sections bound any of its loops), else, where only the
    // face's own edges bound it or it is wider than that, the fault of a piece without one.
    std::expected<FacePiece, OpError> placed(const Walks& walks, const Region& region, FacePiece piece,
                                             std::optional<platform::Vec2> uv, bool slim) const;
};

}  // namespace norve::ops::boolean::pieces
