// ops/boolean/result/lumps.cpp
#include "ops/boolean/result/lumps.h"

#include <map>
#include <utility>

#include "check/classify/lumps.h"
#include "platform/try.h"

namespace norve::ops::boolean::result {

std::expected<BuiltBody, OpError> build_body(topo::Model& model, topo::Assembly assembly, double tolerance) {
    // Assembling stages the description and hands back the staged refs as `slots`. Finishing
    // consumes the builder, so the slots are held apart and returned beside the built body, whose
    // maps are keyed by such refs.
    auto [builder, slots] = NORVE_TRY(topo::Builder::assemble(model, std::move(assembly), tolerance));
    topo::Built built = NORVE_TRY(std::move(builder).finish(model, topo::record::BodyKind::Solid));
    return BuiltBody{std::move(built), std::move(slots)};
}

// Turns lumps into an order of indices into `shells`, each lump's outer shell directly followed by
// its voids. With shells {A, B, C} and lumps (C with void A) then (B), the result is {2, 0, 1}.
std::expected<std::vector<std::size_t>, OpError> lump_positions(std::span<const check::Lump> lumps,
                                                                std::span<const topo::ShellId> shells) {
    std::map<topo::ShellId, std::size_t> position;
    for (std::size_t i = 0; i < shells.size(); ++i) position.emplace(shells[i], i);
    std::vector<bool> taken(shells.size(), false);
    std::vector<std::size_t> out;
    out.reserve(shells.size());
    auto visit = [&](const topo::Shell& shell) {
        const auto it = position.find(shell.id);
        // A shell that is not in the list, or was already placed, adds nothing, so no index comes
        // out twice.
        if (it == position.end() || taken[it->second]) return;
        taken[it->second] = true;
        out.push_back(it->second);
    };
    for (const check::Lump& lump : lumps) {
        visit(lump.outer);
        for (const topo::Shell& void_shell : lump.voids) visit(void_shell);
    }
    // A shell that no lump reached is an error, not a silent loss. Together with the `taken` test
    // this makes a returned order a permutation of the shell indices, which `lump_order` relies on
    // when it moves each shell out once.
    for (std::size_t i = 0; i < taken.size(); ++i)
        if (!taken[i]) return std::unexpected(OpError(Fault{Fault::Unlumped{i}}));
    return out;
}

std::expected<std::vector<std::size_t>, OpError> trial_lump_order(const topo::Model& model, topo::Assembly assembly,
                                                                  double tolerance) {
    // The trial body is built in a clone, so the caller's model gains nothing from it. The lumps
    // must then be read from the clone, because the trial body's ids belong there.
    topo::Model scratch = model.clone();
    const BuiltBody trial = NORVE_TRY(build_body(scratch, std::move(assembly), tolerance));
    auto found = check::lumps(scratch, trial.built.body);
    if (!found) return std::unexpected(OpError(Fault{Fault::Lumps{std::move(found.error())}}));
    // The positions index the shells as built. `lump_order` applies them to its own pieces list,
    // so the built shells have to stand in the order the assembly described them.
    return lump_positions(*found, trial.built.shells);
}

std::expected<assemble::PieceAssembly, OpError> assembly(const SelectionSetup& setup, const Realised& realised,
                                                        const Selected& selected, std::span<const ShellPieces> shells) {
    // Only a cut reverses operands, and only those after the target: three operands give {false,
    // true, true}, while a fuse or common leaves every flag false. This is the same rule as
    // `flips` and must stay in step with it.
    std::vector<bool> tools(setup.operands.bodies.size(), false);
    if (setup.selection == Selection::Cut)
        for (std::size_t i = 1; i < tools.size(); ++i) tools[i] = true;
    return assemble::assembly(setup.model, {.reversed = tools,
                                            .operand_vertices = setup.operands.vertices,
                                            .operand_edges = setup.operands.edges,
                                            .edge_pieces = realised.sub_edges,
                                            .changed_edges = realised.touched,
                                            .raised_vertices = realised.vertex_tolerances,
                                            .raised_edges = realised.edge_tolerances,
                                            .paving = setup.paving,
                                            .section_curves = setup.added.section_curves,
                                            .section_vertices = realised.vertex_refs,
                                            .pieces = selected.kept,
                                            .shells = shells});
}

std::expected<std::vector<ShellPieces>, OpError> lump_order(const SelectionSetup& setup, const Realised& realised,
                                                            const Selected& selected, std::vector<ShellPieces> shells) {
    // The description is made while `shells` is still whole; its elements are moved out only after
    // the order is known.
    assemble::PieceAssembly described = NORVE_TRY(assembly(setup, realised, selected, shells));
    const std::vector<std::size_t> order =
        NORVE_TRY(trial_lump_order(setup.model, std::move(described.assembly), setup.precision.default_tolerance));
    std::vector<ShellPieces> out;
    out.reserve(order.size());
    for (std::size_t position : order) out.push_back(std::move(shells[position]));
    return out;
}

}  // namespace norve::ops::boolean::result
