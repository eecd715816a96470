// ops/blend/build/plan.cpp
#include "ops/blend/build/plan.h"

#include "math/interval.h"
#include "topo/entity.h"

namespace norve::ops::blend {

std::size_t add_vertex(Plan& plan, platform::Vec3 point, double tolerance) {
    plan.rewrite.vertices.push_back(topo::VertexSpec{topo::VertexSpec::New{point, tolerance}});
    // The index stays valid because steps only append: a fourth vertex gets 3 and keeps it.
    return plan.rewrite.vertices.size() - 1;
}

std::expected<std::size_t, OpError> add_edge(Plan& plan, topo::CurveId curve, std::array<double, 2> range,
                                             std::size_t from, std::size_t to, double tolerance) {
    const auto interval = math::Interval::make(range[0], range[1]);
    // Checked before the append, so a refused range leaves the edge list as it was.
    if (!interval) return std::unexpected(OpError::not_found("an increasing edge range"));
    topo::EdgeSpec::New spec{topo::record::EdgeGeometry::Curve{curve, *interval}, topo::VertexKey::Spec{from},
                             topo::VertexKey::Spec{to}, tolerance};
    plan.rewrite.edges.emplace_back(topo::EdgeSpec(std::move(spec)), std::nullopt);
    return plan.rewrite.edges.size() - 1;
}

std::expected<void, OpError> add_cut(Plan& plan, topo::EdgeId edge, bool at_start, Cut cut) {
    // A missing entry is created here, but then both its ends are empty and the cut below
    // succeeds, so a refusal never leaves an empty entry behind.
    Cuts& cuts = plan.cuts[edge];
    std::optional<Cut>& part = at_start ? cuts.start : cuts.end;
    // Even a cut equal to the recorded one is refused, and the first stays in place.
    if (part) return std::unexpected(OpError::not_found("one cut per end of a corner edge"));
    part = cut;
    return {};
}

void insert(Plan& plan, topo::FaceId face, topo::VertexId vertex, const Insertion& insertion) {
    plan.edits[face].insertions.insert_or_assign(vertex, insertion);
}

}  // namespace norve::ops::blend
