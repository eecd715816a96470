// ops/blend/build/miters.cpp
#include "ops/blend/build/miters.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "platform/try.h"

namespace norve::ops::blend {

namespace {

// The trim arc's vertex and edge, and its use in the narrower blend's face across.
std::expected<std::pair<std::size_t, std::size_t>, OpError> add_trim_arc(topo::Model& model, Plan& plan,
                                                                         const TrimArc& trim, std::size_t end) {
    const std::size_t at = add_vertex(plan, trim.end, trim.end_tolerance);
    // The arc joins the miter's end vertex `end` to the new vertex `at`, and `sense` only picks
    // which of them its curve starts from.
    const auto [from, to] = trim.sense ? std::pair{end, at} : std::pair{at, end};
    const std::size_t edge =
        NORVE_TRY(add_edge(plan, model.add_curve(trim.curve), trim.range, from, to, trim.tolerance));
    const topo::Curve2Id pcurve = model.add_curve2(trim.pcurves[0]);
    // A loop arriving over `beside` walks the arc from `end` to `at` under either sense: with
    // `sense` true the edge runs that way and its use is forward, with `sense` false both flip.
    insert(plan, trim.face, trim.vertex,
           Insertion{topo::EdgeKey::Spec{edge}, pcurve, trim.beside, trim.sense, false, {}});
    return std::pair{at, edge};
}

}  // namespace

std::expected<std::vector<MiterMade>, OpError> add_miters(topo::Model& model, Plan& plan,
                                                          const std::vector<Miter>& miters) {
    std::vector<MiterMade> made;
    made.reserve(miters.size());
    for (const Miter& m : miters) {
        MiterMade record;
        record.start = add_vertex(plan, m.start, m.start_tolerance);
        record.end = add_vertex(plan, m.end, m.end_tolerance);
        const auto [from, to] = m.forward ? std::pair{record.start, record.end} : std::pair{record.end, record.start};
        record.edge = NORVE_TRY(add_edge(plan, model.add_curve(m.curve), m.range, from, to, m.tolerance));
        if (m.trim) record.trim = NORVE_TRY(add_trim_arc(model, plan, *m.trim, record.end));
        if (const auto& trim = m.end_trim) {
            // With a trim arc, the kept edge is cut at the arc's far vertex; without one, at the
            // section's own end vertex.
            const std::size_t at = record.trim ? record.trim->first : record.end;
            NORVE_TRY(add_cut(plan, trim->edge, trim->at_start, {at, trim->t}));
        }
        if (const auto& trim = m.start_trim)
            NORVE_TRY(add_cut(plan, trim->edge, trim->at_start, {record.start, trim->t}));
        // Record i must stay the record of miter i, because the ring and provenance steps look
        // records up by the miter's position.
        made.push_back(record);
    }
    return made;
}

}  // namespace norve::ops::blend
