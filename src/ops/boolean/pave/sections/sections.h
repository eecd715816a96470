// ops/boolean/pave/sections/sections.h
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "geom/curve.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/pave/blocks.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/boolean/pave/pcurves/pcurves.h"
#include "ops/boolean/pave/vertices.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/model.h"

// The sections of paving: the crossing meet curves of the face pairs cut at the result vertices
// into section edges, the paves where those arrive on degenerate edges, and the pieces of the
// tangent meet curves along which faces touch.
namespace norve::ops::boolean::pave {

// A piece of a section curve between two of its stops, t0 ≤ t1, with their result vertices.
struct Segment {
    double t0 = 0.0, t1 = 0.0;
    std::size_t v0 = 0, v1 = 0;
};

// What cutting the section curves makes: the section curves with the edges cut from them, and
// the operand edge blocks that section segments run along, which only the coincident step reads.
struct Sections {
    std::vector<SectionCurve> curves;
    std::vector<SectionEdge> edges;
    std::vector<Along> blocks;
};

// The first result vertex holding each operand vertex, and each result vertex's centre and
// spread, found once for every curve of a section pass: the pass only raises the vertices' floors
// (through `raise`) and appends vertices that hold no operand vertex, so these stay what
// `Fitter::end_point` would find again, the floor read afresh at each look. A tree over the
// vertices it began with (centre and spread finite) finds those a line may stop at without trying
// each.
struct SectionPass {
    SectionPass(const topo::Model& model, const std::vector<VertexBuild>& vertices);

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

    // The centre point and tolerance of vertex `v`, the vertices appended since the last look taken
    // in first.
    EndPoint end_point(const topo::Model& model, const std::vector<VertexBuild>& vertices, std::size_t v);
    // Raises vertex `v`'s floor to `t` (as `platform::larger`) and the pass's bound with it.
    void raise(std::vector<VertexBuild>& vertices, std::size_t v, double t);
    // The vertices, ascending, that may lie within their tolerance of the curve: for a line (a
    // finite origin and a finite, non-zero direction), else for a curve held in `reach` (a finite
    // box), those the tree cannot rule out, the loose ones and those appended since the pass
    // began; for any other curve every vertex.
    std::vector<std::size_t> near(const std::vector<VertexBuild>& vertices, const geom::Curve& curve,
                                  const math::Aabb* reach = nullptr) const;

private:
    std::size_t grow(std::size_t begin, std::size_t end);
};

// Section curves cut into section edges one at a time, over one pass. It borrows what it reads
// and what it adds to: the result vertices (a closed curve inside both faces that meets none gets
// one of its own; the ends of every edge made or shared have their floors raised) and the
// sections made so far (a copy of another pair's edge is shared with it).
class SectionCut {
public:
    SectionCut(const Paired& paired, const Meetings& meetings, const Paves& paves, std::vector<VertexBuild>& vertices,
               Sections& made, math::Meter& meter);

    // The meet curve at position `index` of pair `pair`'s section cut at the result vertices on it
    // into section edges, segments along face boundaries dropped, along operand edge blocks
    // recorded, repeating another pair's edge shared with it; then its `SectionCurve`.
    std::expected<void, OpError> curve(std::size_t pair, std::size_t index, const geom::Curve& curve);
    SectionPass& pass() { return pass_; }

private:
    // Whether an edge of another pair's section curve already runs along the segment between the
    // same vertices with one face in common; if so it gets a `SharedSection` on this pair's other
    // face. `samples` are the curve's points at the segment's sample parameters.
    std::expected<bool, OpError> shared_section(std::size_t pair, const geom::Curve& curve, const Segment& segment,
                                                std::span<const platform::Vec3> samples);
    // The segment as a new section edge of the section curve `edges`, its pcurves on the pair's
    // faces placed by the (u, v) of its midpoint on each.
    std::expected<void, OpError> section_edge(std::size_t pair, const geom::Curve& curve, const Segment& segment,
                                              std::pair<platform::Vec2, platform::Vec2> midpoint,
                                              std::vector<std::size_t>& edges);

    const Paired& paired_;
    const Meetings& meetings_;
    const Paves& paves_;
    std::vector<VertexBuild>& vertices_;
    Sections& made_;
    Fitter fitter_;
    SectionPass pass_;
    // The section edges between each two result vertices (the lower first), in index order.
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> between_;
    // Per face, the edges of other operands whose curves lie on its surface, in meeting order.
    std::map<topo::FaceId, std::vector<topo::EdgeId>> lying_;
};

// The section curves of every pair whose section is a list of curves, crossing curves only, cut
// in one pass.
std::expected<Sections, OpError> cut_sections(const Paired& paired, const Meetings& meetings, const Paves& paves,
                                              std::vector<VertexBuild>& vertices, math::Meter& meter);

// The paves where section edges arrive on the degenerate edges of their faces' apexes and
// poles, added to `paves`.
std::expected<void, OpError> pave_singular_edges(const Paired& paired, const Sections& sections,
                                                 const std::vector<VertexBuild>& vertices, Paves& paves);

// The contacts: the pieces of every pair's tangent meet curves, between the hits of the
// faces' edges on each other, whose midpoint is inside or on a seam of both faces.
std::vector<Contact> find_contacts(const Paired& paired, const Meetings& meetings);

}  // namespace norve::ops::boolean::pave
