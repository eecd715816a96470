// tests/support/ops/kept_fixture.h: hand-made inputs of a boolean's result assembly and provenance
// (operand lists, whole edge pieces, kept pieces), and the build the result stage runs on them.
#pragma once
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "geom/curve.h"
#include "geom/surface.h"
#include "ops/boolean/assemble/assembly.h"
#include "ops/boolean/assemble/kept.h"
#include "ops/boolean/assemble/provenance.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/refs.h"
#include "ops/construct/primitive_box.h"
#include "topo/build/builder.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::ops::testing {

// What the result stage gathers of one operand body.
struct OperandLists {
    topo::Body body;
    std::vector<topo::VertexId> vertices;  // its closure's, ascending
    std::vector<topo::EdgeId> edges;       // walk order
    std::vector<topo::Face> faces;         // walk order
    std::vector<topo::ShellId> shells;     // its closure's, ascending
    std::map<topo::FaceId, topo::ShellId> face_shells;

    boolean::assemble::OperandWrite write(bool reversed) const {
        return {vertices, edges, faces, shells, face_shells, body.id, reversed};
    }
};

inline OperandLists operand_lists(const topo::Model& model, topo::Body body) {
    const topo::Walk walk = topo::walk(model, body).value();
    const topo::Closure closure = topo::closure(model, body).value();
    OperandLists out{body, closure.vertices, {}, walk.faces, closure.shells, {}};
    for (const topo::Edge& e : walk.edges) out.edges.push_back(e.id);
    for (const topo::Shell& s : walk.shells)
        for (const topo::Face& f : (*model.shell(s.id))->faces) out.face_shells.emplace(f.id, s.id);
    return out;
}

// Every edge of `lists` as its one piece from start to end vertex, unless already listed.
inline void add_whole_pieces(const topo::Model& model, const OperandLists& lists,
                             std::map<topo::EdgeId, std::vector<boolean::SubEdge>>& pieces) {
    for (topo::EdgeId e : lists.edges) {
        const topo::record::Edge& edge = **model.edge(e);
        pieces.try_emplace(e, std::vector{boolean::SubEdge{boolean::VRef::operand(edge.start),
                                                           boolean::VRef::operand(edge.end),
                                                           edge.geometry.range().lo(), edge.geometry.range().hi()}});
    }
}

// A face's stored loops as uses of the first piece of each edge.
inline std::vector<std::vector<boolean::PieceUse>> piece_loops(const topo::Model& model, topo::FaceId face) {
    std::vector<std::vector<boolean::PieceUse>> out;
    for (const topo::record::Loop& loop : (*model.face(face))->loops) {
        auto& uses = out.emplace_back();
        for (const topo::record::Coedge& c : loop.coedges)
            uses.push_back({boolean::ERef::operand(c.edge, 0), c.pcurve, c.orientation == topo::Orientation::Reversed});
    }
    return out;
}

// The whole face as a kept piece, placed as the operand uses it or turned over.
inline boolean::assemble::Kept whole_piece(const topo::Model& model, topo::Face face, std::size_t operand,
                                           bool unchanged, bool flip) {
    boolean::assemble::Kept k;
    k.loops = piece_loops(model, face.id);
    k.operand = operand;
    k.face = face;
    k.unchanged = unchanged;
    k.orientation = flip ? topo::reversed(face.orientation) : face.orientation;
    return k;
}

// What the result stage keeps of the built body: the maps from its references to built ids.
struct BuiltResult {
    topo::Built built;
    std::map<boolean::VRef, topo::VertexId> vertices;
    std::map<boolean::ERef, topo::EdgeId> edges;
    std::map<std::size_t, topo::FaceId> faces;  // kept piece -> its face
};

// Assembles and finishes the body as a solid in `model`; a refusal throws its text.
inline BuiltResult build_pieces(topo::Model& model, boolean::assemble::PieceAssembly pieces) {
    auto staged = topo::Builder::assemble(model, std::move(pieces.assembly), model.precision().default_tolerance);
    if (!staged) throw std::runtime_error("the builder refused: " + staged.error().message());
    auto [builder, slots] = std::move(*staged);
    auto built = std::move(builder).finish(model, topo::record::BodyKind::Solid);
    if (!built) throw std::runtime_error("the builder refused: " + built.error().message());
    BuiltResult out{std::move(*built), {}, {}, {}};
    for (std::size_t i = 0; i < pieces.vertex_refs.size(); ++i)
        out.vertices.emplace(pieces.vertex_refs[i], out.built.vertices.at(slots.vertices.at(i)));
    for (std::size_t i = 0; i < pieces.edge_refs.size(); ++i)
        out.edges.emplace(pieces.edge_refs[i], out.built.edges.at(slots.edges.at(i)));
    std::size_t next = 0;
    for (const auto& shell : slots.faces)
        for (topo::FaceRef f : shell) out.faces.emplace(pieces.face_pieces.at(next++), out.built.faces.at(f));
    return out;
}

// The inputs of `boolean::assemble::assembly`, with the operands' lists they come from.
struct PieceInputs {
    std::vector<OperandLists> operands;
    std::vector<bool> reversed;
    std::vector<std::vector<topo::VertexId>> vertices;
    std::vector<std::vector<topo::EdgeId>> edges;
    std::map<topo::EdgeId, std::vector<boolean::SubEdge>> pieces;
    std::set<topo::EdgeId> changed;
    std::map<topo::VertexId, double> raised_vertices;
    std::map<boolean::ERef, double> raised_edges;
    boolean::Interferences paving;
    std::vector<topo::CurveId> section_curves;
    std::vector<boolean::VRef> section_vertices;
    std::vector<boolean::assemble::Kept> kept;
    std::vector<std::vector<std::size_t>> shells;

    void add_operand(const topo::Model& model, topo::Body body, bool is_reversed) {
        operands.push_back(operand_lists(model, body));
        reversed.push_back(is_reversed);
        vertices.push_back(operands.back().vertices);
        edges.push_back(operands.back().edges);
    }

    // Every face of operand `operand` kept whole, turned over for a reversed operand, in one new shell.
    void keep_whole_faces(const topo::Model& model, std::size_t operand) {
        add_whole_pieces(model, operands[operand], pieces);
        auto& shell = shells.emplace_back();
        for (const topo::Face& f : operands[operand].faces) {
            shell.push_back(kept.size());
            kept.push_back(whole_piece(model, f, operand, !reversed[operand], reversed[operand]));
        }
    }

    std::expected<boolean::assemble::PieceAssembly, OpError> run(const topo::Model& model) const {
        return boolean::assemble::assembly(model, {.reversed = reversed,
                                                   .operand_vertices = vertices,
                                                   .operand_edges = edges,
                                                   .edge_pieces = pieces,
                                                   .changed_edges = changed,
                                                   .raised_vertices = raised_vertices,
                                                   .raised_edges = raised_edges,
                                                   .paving = paving,
                                                   .section_curves = section_curves,
                                                   .section_vertices = section_vertices,
                                                   .pieces = kept,
                                                   .shells = shells});
    }

    std::vector<boolean::assemble::OperandWrite> writes() const {
        std::vector<boolean::assemble::OperandWrite> out;
        for (std::size_t i = 0; i < operands.size(); ++i) out.push_back(operands[i].write(reversed[i]));
        return out;
    }

    // Each operand face with its kept pieces, in the order they were kept.
    std::map<topo::FaceId, std::vector<std::size_t>> face_splits() const {
        std::map<topo::FaceId, std::vector<std::size_t>> out;
        for (std::size_t i = 0; i < kept.size(); ++i) out[kept[i].face.id].push_back(i);
        return out;
    }
};

inline topo::Body box_body(topo::Model& model, platform::Vec3 min, platform::Vec3 max) {
    math::Meter meter;
    auto made = primitive_box(model, min, max, meter);
    if (!made) throw std::runtime_error(made.error().message());
    return made->body;
}

// A cut of box [1, 2]³ from box [0, 4]³, which it lies inside: the target's faces kept whole, the
// tool's turned over as the cavity's shell.
inline PieceInputs cavity_cut(topo::Model& model) {
    PieceInputs in;
    in.add_operand(model, box_body(model, {0, 0, 0}, {4, 4, 4}), false);
    in.add_operand(model, box_body(model, {1, 1, 1}, {2, 2, 2}), true);
    in.keep_whole_faces(model, 0);
    in.keep_whole_faces(model, 1);
    return in;
}

// Box [0, 2]³ whose top face a section edge splits along x = 1: its two edges along x are split
// at new vertices 0 (y = 0) and 1 (y = 2), the faces beside them rebuilt with both halves, the
// top face in two pieces (indices `top`), the other faces kept whole.
struct SplitTop {
    PieceInputs in;
    std::array<topo::EdgeId, 2> split;  // at y = 0, at y = 2
    topo::FaceId top;
    std::array<std::size_t, 2> top_pieces;
};

inline SplitTop split_top(topo::Model& model) {
    using boolean::ERef;
    using boolean::VRef;
    SplitTop out;
    PieceInputs& in = out.in;
    in.add_operand(model, box_body(model, {0, 0, 0}, {2, 2, 2}), false);
    const OperandLists& box = in.operands[0];
    auto point = [&](topo::VertexId v) { return (*model.vertex(v))->point; };
    const std::array<platform::Vec3, 2> ends{platform::Vec3{1, 0, 2}, platform::Vec3{1, 2, 2}};
    for (topo::EdgeId e : box.edges) {
        const topo::record::Edge& edge = **model.edge(e);
        const platform::Vec3 a = point(edge.start), b = point(edge.end);
        if (a.z != 2 || b.z != 2 || a.y != b.y) continue;
        const std::size_t k = a.y == 0 ? 0 : 1;
        const auto line = std::get<geom::Line>(**model.curve(*edge.geometry.curve()));
        const double t = line.parameter(ends[k]);
        in.pieces[e] = {{VRef::operand(edge.start), VRef::paving(k), edge.geometry.range().lo(), t},
                        {VRef::paving(k), VRef::operand(edge.end), t, edge.geometry.range().hi()}};
        in.changed.insert(e);
        out.split[k] = e;
    }
    add_whole_pieces(model, box, in.pieces);
    for (std::size_t k = 0; k < 2; ++k) {
        boolean::SectionVertex v;
        v.point = ends[k];
        v.tolerance = 1e-7;
        in.paving.vertices.push_back(v);
    }
    const topo::record::EdgeGeometry section = line(model, ends[0], ends[1]).value();
    in.section_curves.push_back(*section.curve());
    boolean::SectionEdge edge;
    edge.range = {section.range().lo(), section.range().hi()};
    edge.vertices = {0, 1};
    edge.tolerance = 1e-7;
    in.paving.section_edges.push_back(edge);
    in.section_vertices = {VRef::paving(0), VRef::paving(1)};

    // Each use of a split edge becomes its two pieces in the direction of the use.
    auto expanded = [&](topo::FaceId face) {
        std::vector<boolean::PieceUse> uses;
        const auto loops = piece_loops(model, face);
        for (const boolean::PieceUse& use : loops.front()) {
            const auto& ref = std::get<ERef::Operand>(use.eref.value);
            if (!in.changed.contains(ref.edge)) {
                uses.push_back(use);
                continue;
            }
            for (std::size_t n = 0; n < 2; ++n)
                uses.push_back({ERef::operand(ref.edge, use.reversed ? 1 - n : n), use.pcurve, use.reversed});
        }
        return uses;
    };
    auto end_of = [&](const boolean::PieceUse& use) {
        const auto& ref = std::get<ERef::Operand>(use.eref.value);
        const boolean::SubEdge& sub = in.pieces.at(ref.edge).at(ref.sub);
        return use.reversed ? sub.start : sub.end;
    };

    auto& shell = in.shells.emplace_back();
    for (const topo::Face& f : box.faces) {
        const std::vector<boolean::PieceUse> uses = expanded(f.id);
        const bool top = std::ranges::all_of(uses, [&](const boolean::PieceUse& u) {
            const auto& ref = std::get<ERef::Operand>(u.eref.value);
            const topo::record::Edge& e = **model.edge(ref.edge);
            return point(e.start).z == 2 && point(e.end).z == 2;
        });
        if (!top) {
            boolean::assemble::Kept k = whole_piece(model, f, 0, uses.size() == 4, false);
            k.loops = {uses};
            shell.push_back(in.kept.size());
            in.kept.push_back(std::move(k));
            continue;
        }
        out.top = f.id;
        const math::Frame frame = std::get<geom::Plane>(**model.surface((*model.face(f.id))->surface)).frame;
        const topo::Curve2Id pcurve = line_in_plane(model, frame, ends[0], ends[1]).value();
        std::array<std::size_t, 2> at{};
        for (std::size_t i = 0; i < uses.size(); ++i)
            for (std::size_t k = 0; k < 2; ++k)
                if (end_of(uses[i]) == VRef::paving(k)) at[k] = i;
        // From one section vertex round to the other, then back along the section edge.
        for (std::size_t side = 0; side < 2; ++side) {
            boolean::assemble::Kept k = whole_piece(model, f, 0, false, false);
            k.loops = {{}};
            for (std::size_t i = at[side] + 1;; ++i) {
                k.loops[0].push_back(uses[i % uses.size()]);
                if (i % uses.size() == at[1 - side]) break;
            }
            k.loops[0].push_back({ERef::paving(0), pcurve, side == 0});
            out.top_pieces[side] = in.kept.size();
            shell.push_back(in.kept.size());
            in.kept.push_back(std::move(k));
        }
    }
    return out;
}

}  // namespace norve::ops::testing
