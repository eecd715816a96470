// tests/support/selection_fixture.h: the result build of a paving as the result driver prepares it
// for piece selection.
#pragma once
#include <span>
#include <stdexcept>
#include <vector>

#include "ops/boolean/pave/build.h"
#include "support/expect_ok.h"
#include "support/result_build.h"
#include "topo/walk.h"

namespace norve::ops::testing {

// The paving of `bodies` and one selection's build of it: the operand lists, the section geometry
// added to the model, and every operand edge as one sub-edge between its own vertices. Only for
// operands that meet nowhere: a paving with paves or section edges is refused.
struct Prepared {
    boolean::Interferences paving;
    boolean::result::Build build;

    Prepared(topo::Model& model, std::span<const topo::Body> bodies, boolean::Selection selection)
        : paving(paved(model, bodies)), build(result_build(model, paving, selection)) {
        for (const topo::Body& body : bodies) {
            build.vertices.push_back(topo::closure(model, body).value().vertices);
            std::vector<topo::EdgeId> edges;
            const std::vector<topo::Edge> walked = topo::edges(model, body).value();
            for (const topo::Edge& e : walked) edges.push_back(e.id);
            build.edges.push_back(std::move(edges));
        }
        build.faces = operand_faces(model, paving.operands);
        for (const auto& edges : build.edges)
            for (const topo::EdgeId e : edges) {
                const topo::record::Edge& edge = **model.edge(e);
                build.sub_edges[e] = {{boolean::VRef::operand(edge.start), boolean::VRef::operand(edge.end),
                                       edge.geometry.range().lo(), edge.geometry.range().hi()}};
            }
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

private:
    static boolean::Interferences paved(topo::Model& model, std::span<const topo::Body> bodies) {
        math::Meter meter;
        boolean::Interferences out = ok(boolean::pave::build(model, bodies, meter));
        if (!out.paves.empty() || !out.section_edges.empty())
            throw std::runtime_error("the operands meet: the fixture takes only operands that do not");
        // Coinciding edges (equal boxes, a shared face) are cut nowhere; their common blocks and
        // images need curves the driver adds, which this fixture does not, so they are left out.
        out.images.clear();
        out.common_blocks.clear();
        return out;
    }
};

}  // namespace norve::ops::testing
