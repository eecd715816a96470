// tests/support/ops/coincident_fixture.h: pavings brought up to their coincident step.
#pragma once
#include <expected>
#include <optional>
#include <span>
#include <stdexcept>

#include "ops/boolean/pave/blocks.h"
#include "ops/boolean/pave/coincident/coincident.h"
#include "ops/boolean/pave/vertices.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::testing {

// The records of a paving up to its coincident step: every earlier step run in the driver's order.
inline PavingSteps before_coincident(const topo::Model& model, std::span<const topo::Body> operands) {
    const auto step = [](std::expected<void, OpError> r) {
        if (!r) throw std::runtime_error(r.error().message());
    };
    PavingSteps b = paved_edges(model, operands);
    step(b.cut_sections());
    b.pave_coincident_edges();
    step(b.pave_singular_edges());
    b.find_contacts();
    return b;
}

// The paving's own record of edge `id` of the operand, to change for a test.
inline boolean::EdgeInfo& edge_record_of(PavingSteps& b, std::size_t operand, topo::EdgeId id) {
    for (boolean::EdgeInfo& e : b.paired.edges[operand])
        if (e.edge == id) return e;
    throw std::runtime_error("no such edge record");
}

// Two equal boxes before the coincident step, with a coinciding pair of their edges and a face of
// the second box along the pair; result vertices can be added on the pair.
struct Coinciding {
    Boxes boxes{{{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {1, 1, 1}}};
    PavingSteps b = before_coincident(boxes.model, boxes.bodies);
    const boolean::EdgeInfo& mine = edge_between(b, 0, {0, 0, 0}, {1, 0, 0});
    const boolean::EdgeInfo& theirs = edge_between(b, 1, {0, 0, 0}, {1, 0, 0});
    const boolean::FaceInfo& face = flat_face_at(b, 1, 2, 0.0);

    std::size_t vertex_at(double f) {
        boolean::pave::VertexBuild v;
        v.points = {mine.curve->point(mine.range.lo + f * (mine.range.hi - mine.range.lo))};
        v.margin = 1e-7;
        b.vertices.push_back(v);
        return b.vertices.size() - 1;
    }
    double at(const boolean::EdgeInfo& e, double f) const { return e.range.lo + f * (e.range.hi - e.range.lo); }
    // Both edges of the pair cut at the fraction f of their ranges, at one new result vertex.
    std::size_t cut_both_at(double f) {
        const std::size_t x = vertex_at(f);
        b.paves[mine.edge] = {{at(mine, f), x}};
        b.paves[theirs.edge] = {{at(theirs, f), x}};
        return x;
    }
    std::expected<std::optional<boolean::pave::Match>, OpError> match(std::size_t block) const {
        return boolean::pave::matching_block(b.paired, b.meetings.overlapping_edges, b.paves, 0, mine,
                                             boolean::pave::blocks_of(b.paves, mine).at(block), face,
                                             boolean::pave::Holders(b.vertices));
    }
};

}  // namespace norve::ops::testing
