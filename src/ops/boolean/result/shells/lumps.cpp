// ops/boolean/result/shells/lumps.cpp
#include "ops/boolean/result/shells/lumps.h"

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "check/classify/body_faces.h"
#include "check/classify/lumps.h"
#include "ops/boolean/result/realise/entities.h"
#include "platform/overload.h"
#include "platform/try.h"

namespace norve::ops::boolean::result {

namespace {

// The trial body of a result and what maps its entities back to the result's.
struct Trial {
    const topo::Model& model;
    const BuiltBody& body;
    std::map<topo::FaceId, topo::Face> operand_faces;  // the operand face each built face comes from
    std::map<topo::VertexId, VRef> vertices;           // the result vertex each built vertex realises
};

Trial trial_of(const topo::Model& scratch, const BuiltBody& body, const Selected& selected,
               std::span<const ShellPieces> shells, std::span<const VRef> vertex_refs) {
    Trial out{scratch, body, {}, {}};
    for (const auto& [piece, face] : built_faces(body.slots.faces, shells, body.built))
        out.operand_faces.emplace(face, selected.kept[piece].face);
    for (const auto& [vref, vertex] : built_vertices(body.slots.vertices, vertex_refs, body.built))
        out.vertices.emplace(vertex, vref);
    return out;
}

// The operand entities a built entity stands for: a face's operand face, a vertex's meeting
// entities; an edge stands for nothing here (its faces are named beside it).
void name(const Trial& trial, const Interferences& paving, const topo::EntityId& built, std::set<topo::Shape>& out) {
    if (const auto* face = built.get_if<topo::FaceId>()) {
        if (const auto found = trial.operand_faces.find(*face); found != trial.operand_faces.end())
            out.insert(topo::Shape(topo::Face{found->second.id, topo::Orientation::Forward}));
    } else if (const auto* vertex = built.get_if<topo::VertexId>()) {
        if (const auto found = trial.vertices.find(*vertex); found != trial.vertices.end())
            for (const topo::Shape& e : vertex_entities(paving, found->second)) out.insert(e);
    }
}

// Two shells the lump finder says meet: the operand faces of the first pair of their faces that
// does.
std::set<topo::Shape> meeting_faces(const Trial& trial, const Interferences& paving, const check::BodyFaces& faces,
                                    std::pair<topo::ShellId, topo::ShellId> shells) {
    std::set<topo::Shape> out;
    const auto a = trial.model.shell(shells.first);
    const auto b = trial.model.shell(shells.second);
    if (!a || !b) return out;
    const std::vector<topo::FaceId> fa = check::BodyFaces::distinct_faces(**a);
    const std::vector<topo::FaceId> fb = check::BodyFaces::distinct_faces(**b);
    const check::FaceBoxes boxes = faces.face_boxes();
    for (const auto& [p, q] : check::meeting_candidates(fa, fb, boxes))
        if (faces.faces_meet(fa[p], fb[q], boxes, check::FacesOf::TwoShells).meets()) {
            name(trial, paving, topo::EntityId(fa[p]), out);
            name(trial, paving, topo::EntityId(fb[q]), out);
            return out;
        }
    return out;
}

// The vertex whose point the lump finder casts rays from for `shell` (`BodyFaces::shell_point`):
// the start of the first edge its faces, loops and coedges reach.
std::optional<topo::VertexId> shell_vertex(const topo::Model& model, topo::ShellId id) {
    const auto shell = model.shell(id);
    if (!shell) return std::nullopt;
    for (const topo::Face& use : (*shell)->faces)
        if (const auto face = model.face(use.id))
            for (const topo::record::Loop& loop : (*face)->loops)
                for (const topo::record::Coedge& c : loop.coedges)
                    if (const auto edge = model.edge(c.edge)) return (*edge)->start;
    return std::nullopt;
}

// A shell whose point no ray could classify because it lies on another shell: that point's
// vertex and the entity of the other shell it lies on.
std::set<topo::Shape> point_on_shell(const Trial& trial, const Interferences& paving, const check::BodyFaces& faces,
                                     topo::ShellId shell) {
    std::set<topo::Shape> out;
    const std::optional<topo::VertexId> vertex = shell_vertex(trial.model, shell);
    const std::optional<platform::Vec3> point = faces.shell_point(shell);
    if (!vertex || !point) return out;
    for (const topo::ShellId other : trial.body.built.shells) {
        if (other == shell) continue;
        const std::optional<check::Classifier> classifier = faces.shell_classifier(other);
        if (!classifier) continue;
        const auto on = classifier->on(*point);
        if (!on || !*on) continue;
        if (trial.vertices.contains(*vertex))
            name(trial, paving, topo::EntityId(*vertex), out);
        else  // an operand vertex the result keeps as it is
            out.insert(topo::Shape(topo::Vertex{*vertex, topo::Orientation::Forward}));
        name(trial, paving, (*on)->id, out);
        return out;
    }
    return out;
}

// When the lump finder's refusal comes from shells that touch (they meet, or one's point lies on
// another), the entities where they do; else nothing. Pieces never cross once paved, so shells
// that meet can only touch, which a solid does not hold.
std::set<topo::Shape> touching_shells(const Trial& trial, const Interferences& paving, const check::LumpError& error) {
    auto faces = check::BodyFaces::make(trial.model, trial.body.built.body);
    if (!faces) return {};
    faces->discretise_faces();
    if (const auto* nest = error.get_if<check::LumpError::NoNest>())
        if (const auto* overlap = std::get_if<check::ShellNestingFault::Overlap>(&nest->fault.value)) {
            // Where a shell's own point lies on the other, that vertex names the touch better
            // than the faces around it.
            for (const topo::ShellId shell : {overlap->shells.first, overlap->shells.second}) {
                std::set<topo::Shape> out = point_on_shell(trial, paving, *faces, shell);
                if (!out.empty()) return out;
            }
            return meeting_faces(trial, paving, *faces, overlap->shells);
        }
    if (const auto* open = error.get_if<check::LumpError::Undecided>())
        for (const check::Unchecked& entry : open->unchecked)
            if (const auto* no_ray = entry.get_if<check::Unchecked::NoRay>()) {
                std::set<topo::Shape> out = point_on_shell(trial, paving, *faces, no_ray->shell);
                if (!out.empty()) return out;
            }
    return {};
}

}  // namespace

std::expected<BuiltBody, OpError> build_body(topo::Model& model, topo::Assembly assembly, double tolerance,
                                             math::Meter* meter) {
    // The builder asks the poll as it stages, checks and writes the tens of thousands of faces of
    // a fuse of thousands of operands.
    math::Meter unpolled;
    math::Meter& asked = meter != nullptr ? *meter : unpolled;
    auto [builder, slots] = NORVE_TRY(topo::Builder::assemble(model, std::move(assembly), tolerance, asked));
    NORVE_TRY(asked.poll());
    topo::Built built = NORVE_TRY(std::move(builder).finish(model, topo::record::BodyKind::Solid, asked));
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

std::expected<assemble::PieceAssembly, OpError> assembly(const SelectionSetup& setup, const Realised& realised,
                                                        const Selected& selected, std::span<const ShellPieces> shells,
                                                        math::Meter* meter) {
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
                                            .shells = shells},
                                meter);
}

std::expected<std::vector<ShellPieces>, OpError> lump_order(const SelectionSetup& setup, const Realised& realised,
                                                            const Selected& selected, std::vector<ShellPieces> shells,
                                                            math::Meter& meter) {
    assemble::PieceAssembly described = NORVE_TRY(assembly(setup, realised, selected, shells, &meter));
    NORVE_TRY(meter.poll());
    topo::Model scratch = setup.model.clone();
    NORVE_TRY(meter.poll());
    const BuiltBody built =
        NORVE_TRY(build_body(scratch, std::move(described.assembly), setup.precision.default_tolerance, &meter));
    NORVE_TRY(meter.poll());
    auto asked = check::lumps(scratch, built.built.body, meter);
    if (!asked) return std::unexpected(OpError(asked.error()));
    auto found = std::move(*asked);
    if (!found) {
        const Trial trial = trial_of(scratch, built, selected, shells, described.vertex_refs);
        std::set<topo::Shape> touch = touching_shells(trial, setup.paving, found.error());
        if (!touch.empty())
            return std::unexpected(
                OpError::Degenerate{InputReason{InputReason::ShellsTouch{}}, {touch.begin(), touch.end()}});
        return std::unexpected(OpError(Fault{Fault::Lumps{std::move(found.error())}}));
    }
    const std::vector<std::size_t> order = NORVE_TRY(lump_positions(*found, built.built.shells));
    std::vector<ShellPieces> out;
    out.reserve(order.size());
    for (std::size_t position : order) out.push_back(std::move(shells[position]));
    return out;
}

}  // namespace norve::ops::boolean::result
