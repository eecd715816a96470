// ops/blend/build/miters.cpp
#include "ops/blend/build/miters.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "math/interval.h"
#include "platform/fault.h"
#include "platform/try.h"
#include "topo/build/assembly.h"

namespace norve::ops::blend {

namespace {

// Every index is the length of its list at the moment of the append.
std::size_t add_miter_vertex(Plan& plan, platform::Vec3 point, double tolerance) {
    plan.rewrite.vertices.push_back(topo::VertexSpec{topo::VertexSpec::New{point, tolerance}});
    return plan.rewrite.vertices.size() - 1;
}

// A new edge on a copy of `curve` over `range` from vertex `from` to vertex `to`, replacing no
// kept edge.
std::size_t add_miter_edge(topo::Model& model, Plan& plan, const geom::Curve& curve,
                           const std::array<double, 2>& range, std::size_t from, std::size_t to, double tolerance) {
    // The miter and the junction give their sections rising ranges.
    const auto interval = math::Interval::make(range[0], range[1]);
    if (!interval) throw InternalFault("a miter's section range is rising");
    const topo::CurveId copy = model.add_curve(curve);
    topo::EdgeSpec::New spec{topo::record::EdgeGeometry::Curve{copy, *interval}, topo::VertexKey::Spec{from},
                             topo::VertexKey::Spec{to}, tolerance};
    plan.rewrite.edges.emplace_back(topo::EdgeSpec(std::move(spec)), std::nullopt);
    return plan.rewrite.edges.size() - 1;
}

// The trim arc's vertex and edge, and its use in the narrower blend's face across.
std::pair<std::size_t, std::size_t> add_trim_arc(topo::Model& model, Plan& plan, const TrimArc& trim,
                                                 std::size_t end) {
    const std::size_t at = add_miter_vertex(plan, trim.end, trim.end_tolerance);
    const auto [from, to] = trim.sense ? std::pair{end, at} : std::pair{at, end};
    const std::size_t edge = add_miter_edge(model, plan, trim.curve, trim.range, from, to, trim.tolerance);
    const topo::Curve2Id pcurve = model.add_curve2(trim.pcurves[0]);
    plan.edits[trim.face].insertions.insert_or_assign(
        trim.vertex, Insertion{topo::EdgeKey::Spec{edge}, pcurve, trim.beside, trim.sense, false, {}});
    return {at, edge};
}

std::expected<void, OpError> add_miter_cut(Plan& plan, const Trim& trim, std::size_t vertex) {
    Cuts& cuts = plan.cuts[trim.edge];
    std::optional<Cut>& part = trim.at_start ? cuts.start : cuts.end;
    if (part) return std::unexpected(OpError::not_found("one cut per end of a corner edge"));
    part = Cut{vertex, trim.t};
    return {};
}

}  // namespace

std::expected<std::vector<MiterMade>, OpError> add_miters(topo::Model& model, Plan& plan,
                                                          const std::vector<Miter>& miters) {
    std::vector<MiterMade> made;
    made.reserve(miters.size());
    for (const Miter& m : miters) {
        MiterMade record;
        record.start = add_miter_vertex(plan, m.start, m.start_tolerance);
        record.end = add_miter_vertex(plan, m.end, m.end_tolerance);
        const auto [from, to] = m.forward ? std::pair{record.start, record.end} : std::pair{record.end, record.start};
        record.edge = add_miter_edge(model, plan, m.curve, m.range, from, to, m.tolerance);
        if (m.trim) record.trim = add_trim_arc(model, plan, *m.trim, record.end);
        if (m.end_trim) NORVE_TRY(add_miter_cut(plan, *m.end_trim, record.trim ? record.trim->first : record.end));
        if (m.start_trim) NORVE_TRY(add_miter_cut(plan, *m.start_trim, record.start));
        made.push_back(record);
    }
    return made;
}

}  // namespace norve::ops::blend
