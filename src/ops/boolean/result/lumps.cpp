// ops/boolean/result/lumps.cpp
#include "ops/boolean/result/lumps.h"

#include <map>
#include <utility>

#include "check/classify/lumps.h"
#include "platform/try.h"

namespace norve::ops::boolean::result {

std::expected<BuiltBody, OpError> build_body(topo::Model& model, topo::Assembly assembly, double tolerance) {
    auto [builder, slots] = NORVE_TRY(topo::Builder::assemble(model, std::move(assembly), tolerance));
    topo::Built built = NORVE_TRY(std::move(builder).finish(model, topo::record::BodyKind::Solid));
    return BuiltBody{std::move(built), std::move(slots)};
}

std::expected<std::vector<std::size_t>, OpError> lump_positions(std::span<const check::Lump> lumps,
                                                                std::span<const topo::ShellId> shells) {
    std::map<topo::ShellId, std::size_t> position;
    for (std::size_t i = 0; i < shells.size(); ++i) position.emplace(shells[i], i);
    std::vector<bool> taken(shells.size(), false);
    std::vector<std::size_t> out;
    out.reserve(shells.size());
    auto visit = [&](const topo::Shell& shell) {
        const auto it = position.find(shell.id);
        if (it == position.end() || taken[it->second]) return;
        taken[it->second] = true;
        out.push_back(it->second);
    };
    for (const check::Lump& lump : lumps) {
        visit(lump.outer);
        for (const topo::Shell& void_shell : lump.voids) visit(void_shell);
    }
    for (std::size_t i = 0; i < taken.size(); ++i)
        if (!taken[i]) return std::unexpected(OpError(Fault{Fault::Unlumped{i}}));
    return out;
}

std::expected<std::vector<std::size_t>, OpError> trial_lump_order(const topo::Model& model, topo::Assembly assembly,
                                                                  double tolerance) {
    topo::Model scratch = model.clone();
    const BuiltBody trial = NORVE_TRY(build_body(scratch, std::move(assembly), tolerance));
    auto found = check::lumps(scratch, trial.built.body);
    if (!found) return std::unexpected(OpError(Fault{Fault::Lumps{std::move(found.error())}}));
    return lump_positions(*found, trial.built.shells);
}

std::expected<assemble::PieceAssembly, OpError> assembly(const Build& build, std::span<const ShellPieces> shells) {
    std::vector<bool> tools(build.operands.size(), false);
    if (build.selection == Selection::Cut)
        for (std::size_t i = 1; i < tools.size(); ++i) tools[i] = true;
    return assemble::assembly(build.model, {.reversed = tools,
                                            .operand_vertices = build.vertices,
                                            .operand_edges = build.edges,
                                            .edge_pieces = build.sub_edges,
                                            .changed_edges = build.touched,
                                            .raised_vertices = build.vertex_tolerances,
                                            .raised_edges = build.edge_tolerances,
                                            .paving = build.interferences,
                                            .section_curves = build.section_curves,
                                            .section_vertices = build.vertex_refs,
                                            .pieces = build.kept,
                                            .shells = shells});
}

std::expected<std::vector<ShellPieces>, OpError> lump_order(const Build& build, std::vector<ShellPieces> shells) {
    assemble::PieceAssembly described = NORVE_TRY(assembly(build, shells));
    const std::vector<std::size_t> order =
        NORVE_TRY(trial_lump_order(build.model, std::move(described.assembly), build.precision.default_tolerance));
    std::vector<ShellPieces> out;
    out.reserve(order.size());
    for (std::size_t position : order) out.push_back(std::move(shells[position]));
    return out;
}

}  // namespace norve::ops::boolean::result
