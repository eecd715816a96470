// ops/boolean/result/driver.cpp
#include "ops/boolean/result/driver.h"

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <utility>

#include "check/check.h"

#include "ops/boolean/assemble/assembly.h"
#include "ops/boolean/assemble/provenance.h"
#include "ops/boolean/near_coincident.h"
#include "ops/boolean/result/contacts/contacts.h"
#include "ops/boolean/result/joins.h"
#include "ops/boolean/result/prepare.h"
#include "ops/boolean/result/provenance/provenance.h"
#include "ops/boolean/result/realise/realise.h"
#include "ops/boolean/result/realise/split_faces.h"
#include "ops/boolean/result/select/select.h"
#include "ops/boolean/result/shells/lumps.h"
#include "ops/boolean/result/shells/shells.h"
#include "platform/try.h"

namespace norve::ops::boolean::result {

namespace {

std::atomic<bool> checked_results{false};

// The built body and what maps it back to the result's references.
struct Result {
    std::vector<ShellPieces> shells;  // in the built body's shell order
    assemble::PieceAssembly described;
    topo::Built built;
    std::map<VRef, topo::VertexId> vertices;
    std::map<ERef, topo::EdgeId> edges;
    std::map<std::size_t, topo::FaceId> faces;
};

// The kept pieces grouped into shells in lump order, described and built into the model, the
// poll asked between those steps.
std::expected<Result, OpError> build_result(const SelectionSetup& setup, const Realised& realised,
                                            const Selected& selected, math::Meter& meter) {
    Result out;
    out.shells = NORVE_TRY(shells(setup, realised, selected, &meter));
    NORVE_TRY(meter.poll());
    if (out.shells.size() >= 2) out.shells = NORVE_TRY(lump_order(setup, realised, selected, std::move(out.shells), meter));
    NORVE_TRY(meter.poll());
    out.described = NORVE_TRY(assembly(setup, realised, selected, out.shells, &meter));
    NORVE_TRY(meter.poll());
    BuiltBody made =
        NORVE_TRY(build_body(setup.model, std::move(out.described.assembly), setup.precision.default_tolerance, &meter));
    out.vertices = built_vertices(made.slots.vertices, out.described.vertex_refs, made.built);
    out.edges = built_edges(made.slots.edges, out.described.edge_refs, made.built);
    out.faces = built_faces(made.slots.faces, out.shells, made.built);
    out.built = std::move(made.built);
    return out;
}

topo::Provenance provenance(const SelectionSetup& setup, const Realised& realised, const Selected& selected,
                            const Result& result) {
    const Operands& operands = setup.operands;
    std::vector<assemble::OperandWrite> writes;
    writes.reserve(operands.bodies.size());
    for (std::size_t i = 0; i < operands.bodies.size(); ++i)
        writes.push_back({operands.vertices[i], operands.edges[i], operands.faces[i], operands.closures[i].shells,
                          operands.face_shells[i], operands.bodies[i].id, setup.selection == Selection::Cut && i > 0});
    std::map<topo::FaceId, std::vector<std::size_t>> splits;
    for (const auto& [face, entry] : selected.pieces_by_face) splits.emplace(face, entry.second);
    topo::Provenance out = assemble::write_provenance({.operands = writes,
                                                       .result = result.built.body.id,
                                                       .edge_pieces = realised.sub_edges,
                                                       .vertex_merges = realised.merged_vertices,
                                                       .merge_refs = realised.vertex_refs,
                                                       .kept_vertices = result.described.kept_vertices,
                                                       .made_vertices = result.vertices,
                                                       .aliases = realised.alias_of,
                                                       .kept_edges = result.described.kept_edges,
                                                       .made_edges = result.edges,
                                                       .face_splits = splits,
                                                       .piece_faces = result.faces,
                                                       .pieces = selected.kept,
                                                       .shell_pieces = result.shells,
                                                       .result_shells = result.built.shells});
    record_paving_entities(out, setup.paving, realised.vertex_refs, result.vertices, result.edges);
    return out;
}

// The full check of the built body: under the call's meter where a pair crosses too nearly
// tangent (it runs for every such call and costs about as much as the boolean, so it stops as
// the rest does), unmetered where the test suites ask for every result to be checked. A body it
// refuses is the fault "the output fails the checker".
std::expected<void, OpError> check_built(const topo::Model& model, topo::Body body, bool near,
                                         math::Meter& meter) {
    check::Report report;
    if (near)
        report = NORVE_TRY(check::check(model, body, check::Level::Full, meter));
    else if (checking_results())
        report = check::check(model, body, check::Level::Full);
    if (!report.violations.empty())
        return std::unexpected(OpError(Fault{Fault::Checker{check::share(std::move(report))}}));
    return {};
}

// One selection: the paving's geometry added, its references realised, the tangent contacts
// checked, the faces split and their pieces selected, the result built and its provenance written.
std::expected<Witnessed, OpError> one_selection(topo::Model& model, const Interferences& paving,
                                                const Operands& operands, Selection selection, math::Meter& meter,
                                                PavedDomains* paved, bool near) {
    // The phases between the metered passes ask the poll (uncharged) as they start, so that the
    // work they do over every entity of the operands is no stretch a cancel has to wait out.
    const SelectionSetup setup = start(model, paving, operands, selection, paved);
    NORVE_TRY(meter.poll());
    const Realised realised = NORVE_TRY(realise(setup));
    NORVE_TRY(meter.poll());
    NORVE_TRY(contacts(setup));
    Split split = NORVE_TRY(split_faces(setup, realised, meter));
    Selected selected = NORVE_TRY(select(setup, std::move(split), meter));
    NORVE_TRY(meter.poll());
    const Result result = NORVE_TRY(build_result(setup, realised, selected, meter));
    // A face whose pcurves jump fails the full check whatever else holds: refused as its pair's
    // when one is named, else checked in full, which reports it. A call flagged near is checked in
    // full anyway and refused for its flagged pair, so that pair stays the one named.
    const std::optional<Unjoined> unjoined = unjoined_face(model, paving, selected.pieces_by_face, result.faces);
    if (unjoined && unjoined->pair && !near) return std::unexpected(too_nearly_coincident(model, *unjoined->pair));
    NORVE_TRY(check_built(model, result.built.body, near || unjoined, meter));
    NORVE_TRY(meter.poll());
    topo::Provenance written = provenance(setup, realised, selected, result);
    return Witnessed{result.built.body, std::move(written), std::move(selected.outside)};
}

// One selection, refused as "no closed form" for the two faces `near` whose surfaces cross too
// nearly tangent to be decided, when the faces' arrangement came out broken there: an internal
// fault of its splitting, or a body the full check refuses (checked only then, as it costs).
std::expected<Witnessed, OpError> run(topo::Model& model, const Interferences& paving, const Operands& operands,
                                      Selection selection, math::Meter& meter, PavedDomains* paved,
                                      const std::optional<std::array<topo::FaceId, 2>>& near) {
    std::expected<Witnessed, OpError> made =
        one_selection(model, paving, operands, selection, meter, paved, near.has_value());
    if (!made) return std::unexpected(refused_near(model, near, std::move(made).error()));
    return made;
}

}  // namespace

void check_results(bool on) { checked_results.store(on, std::memory_order_relaxed); }
bool checking_results() { return checked_results.load(std::memory_order_relaxed); }

std::expected<std::vector<Witnessed>, OpError> boolean_each_witnessed(topo::Model& model, const Interferences& paving,
                                                                      std::span<const Selection> selections,
                                                                      math::Meter& meter, PavedDomains* paved) {
    const Operands data = NORVE_TRY(operands(model, paving, &meter));
    std::optional<std::array<topo::FaceId, 2>> near = NORVE_TRY(nearly_coincident(model, paving.pairs, meter));
    if (!near) near = paving.crossed_near_touch;
    if (!near) near = grazing_section_end(model, paving);
    return model.transaction([&](topo::Model& m) -> std::expected<std::vector<Witnessed>, OpError> {
        std::vector<Witnessed> out;
        out.reserve(selections.size());
        for (const Selection selection : selections)
            out.push_back(NORVE_TRY(run(m, paving, data, selection, meter, paved, near)));
        return out;
    });
}

std::expected<std::vector<Made>, OpError> boolean_each(topo::Model& model, const Interferences& paving,
                                                       std::span<const Selection> selections, math::Meter& meter,
                                                       PavedDomains* paved) {
    std::vector<Witnessed> witnessed = NORVE_TRY(boolean_each_witnessed(model, paving, selections, meter, paved));
    std::vector<Made> out;
    out.reserve(witnessed.size());
    for (Witnessed& w : witnessed) out.push_back({w.body, std::move(w.provenance)});
    return out;
}

std::expected<Made, OpError> boolean(topo::Model& model, const Interferences& paving, Selection selection,
                                     math::Meter& meter, PavedDomains* paved) {
    const Selection one[] = {selection};
    std::vector<Made> made = NORVE_TRY(boolean_each(model, paving, one, meter, paved));
    if (made.empty()) return std::unexpected(OpError::not_found("one result for one selection"));
    return std::move(made.back());
}

}  // namespace norve::ops::boolean::result
