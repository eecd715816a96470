// ops/boolean/assemble/assembly.cpp
#include "ops/boolean/assemble/assembly.h"

#include <algorithm>

#include "platform/fault.h"
#include "platform/try.h"

namespace norve::ops::boolean::assemble {

namespace {

using topo::Orientation;

template <class T>
const T& at(std::span<const T> list, std::size_t i, const char* what) {
    if (i >= list.size()) throw InternalFault(what);
    return list[i];
}

// The piece range of an operand edge or a section edge; always increasing.
math::Interval piece_range(double t0, double t1) {
    auto range = math::Interval::make(t0, t1);
    if (!range) throw InternalFault("a result edge's range is not increasing");
    return *range;
}

// Everything one call builds up, in the order of its steps.
class Assembler {
public:
    Assembler(const topo::Model& model, const AssemblyInput& in) : model_(model), in_(in) {}

    // The result edges every kept piece uses, and their end vertices.
    void collect() {
        for (const Kept& piece : in_.pieces)
            for (const auto& loop : piece.loops)
                for (const PieceUse& use : loop) used_edges_.insert(use.eref);
        for (const ERef& eref : used_edges_) {
            const auto [start, end] = ends(eref);
            used_vertices_.insert(start);
            used_vertices_.insert(end);
        }
    }

    // New vertices first, by number, then operand vertices, by id.
    std::expected<void, OpError> vertices() {
        const std::map<topo::VertexId, double>& raised = in_.raised_vertices;
        auto operand_end = std::find_if(used_vertices_.begin(), used_vertices_.end(),
                                        [](const VRef& v) { return std::holds_alternative<VRef::Paving>(v.value); });
        for (auto it = operand_end; it != used_vertices_.end(); ++it) {
            const std::size_t i = std::get<VRef::Paving>(it->value).index;
            const SectionVertex& made =
                at(std::span<const SectionVertex>(in_.paving.vertices), i, "a new vertex is not the paving's");
            new_vertex(*it, made.point, made.tolerance);
        }
        for (auto it = used_vertices_.begin(); it != operand_end; ++it) {
            const topo::VertexId v = std::get<VRef::Operand>(it->value).vertex;
            auto tolerance = raised.find(v);
            if (tolerance == raised.end() && !reversed_of_vertex(v)) {
                vertex_keys_.emplace(*it, topo::VertexKey::Kept{v});
                out_.kept_vertices.insert(v);
                continue;
            }
            const topo::record::Vertex* vertex = NORVE_TRY(model_.vertex(v));
            new_vertex(*it, vertex->point, tolerance != raised.end() ? tolerance->second : vertex->tolerance);
        }
        return {};
    }

    // Operand edges in operand and edge order, each piece in order along its edge.
    std::expected<void, OpError> operand_edges() {
        const std::span<const std::vector<topo::EdgeId>> edges = in_.operand_edges;
        const std::map<ERef, double>& raised = in_.raised_edges;
        if (edges.size() > in_.reversed.size()) throw InternalFault("an operand's edges have no reversed flag");
        for (std::size_t op = 0; op < edges.size(); ++op) {
            for (topo::EdgeId e : edges[op]) {
                if (!in_.reversed[op] && !in_.changed_edges.contains(e)) {
                    const ERef first = ERef::operand(e, 0);
                    if (!used_edges_.contains(first)) continue;
                    edge_keys_.emplace(first, topo::EdgeKey::Kept{e});
                    out_.kept_edges.insert(e);
                    continue;
                }
                auto pieces = in_.edge_pieces.find(e);
                if (pieces == in_.edge_pieces.end()) continue;
                const topo::record::Edge* edge = nullptr;
                for (std::size_t k = 0; k < pieces->second.size(); ++k) {
                    const ERef eref = ERef::operand(e, k);
                    if (!used_edges_.contains(eref)) continue;
                    if (edge == nullptr) edge = NORVE_TRY(model_.edge(e));
                    const SubEdge& sub = pieces->second[k];
                    const math::Interval range = piece_range(sub.t0, sub.t1);
                    topo::record::EdgeGeometry geometry =
                        edge->geometry.curve() ? topo::record::EdgeGeometry(topo::record::EdgeGeometry::Curve{*edge->geometry.curve(), range})
                                               : topo::record::EdgeGeometry(topo::record::EdgeGeometry::Degenerate{range});
                    auto tolerance = raised.find(eref);
                    new_edge(eref, std::move(geometry), sub.start, sub.end,
                             tolerance != raised.end() ? std::max(tolerance->second, edge->tolerance) : edge->tolerance);
                }
            }
        }
        return {};
    }

    // Section edges in the paving's order.
    void section_edges() {
        for (std::size_t i = 0; i < in_.paving.section_edges.size(); ++i) {
            const ERef eref = ERef::paving(i);
            if (!used_edges_.contains(eref)) continue;
            const SectionEdge& edge = in_.paving.section_edges[i];
            const topo::CurveId curve = at(in_.section_curves, edge.curve, "a section edge's curve is not in the model");
            new_edge(eref, topo::record::EdgeGeometry::Curve{curve, piece_range(edge.range[0], edge.range[1])},
                     section_vertex(edge.vertices[0]), section_vertex(edge.vertices[1]), edge.tolerance);
        }
    }

    // One face spec per kept piece, shell by shell in each shell's order.
    std::expected<void, OpError> faces() {
        const std::span<const Kept> pieces = in_.pieces;
        out_.assembly.shells.reserve(in_.shells.size());
        for (const std::vector<std::size_t>& shell : in_.shells) {
            std::vector<topo::FaceSpec>& specs = out_.assembly.shells.emplace_back();
            specs.reserve(shell.size());
            for (std::size_t index : shell) {
                if (index >= pieces.size()) continue;
                out_.face_pieces.push_back(index);
                specs.push_back(NORVE_TRY(face_spec(pieces[index])));
            }
        }
        return {};
    }

    PieceAssembly take() && { return std::move(out_); }

private:
    std::pair<VRef, VRef> ends(const ERef& eref) const {
        if (const auto* piece = std::get_if<ERef::Operand>(&eref.value)) {
            const SubEdge& sub = sub_edge(*piece);
            return {sub.start, sub.end};
        }
        const SectionEdge& edge = section_edge(std::get<ERef::Paving>(eref.value).index);
        return {section_vertex(edge.vertices[0]), section_vertex(edge.vertices[1])};
    }

    const SubEdge& sub_edge(const ERef::Operand& piece) const {
        auto it = in_.edge_pieces.find(piece.edge);
        if (it == in_.edge_pieces.end()) throw InternalFault("a used edge piece's edge has no pieces");
        return at(std::span<const SubEdge>(it->second), piece.sub, "a used edge piece is past its edge's pieces");
    }
    const SectionEdge& section_edge(std::size_t i) const {
        return at(std::span<const SectionEdge>(in_.paving.section_edges), i, "a used section edge is not the paving's");
    }
    const VRef& section_vertex(std::size_t i) const {
        return at(in_.section_vertices, i, "a section edge's vertex has no result vertex");
    }

    // A vertex of the first operand that lists it, or of the last when none does.
    bool reversed_of_vertex(topo::VertexId v) const {
        const std::span<const std::vector<topo::VertexId>> operand_vertices = in_.operand_vertices;
        std::size_t op = operand_vertices.size();
        for (std::size_t i = 0; i < operand_vertices.size(); ++i) {
            if (std::binary_search(operand_vertices[i].begin(), operand_vertices[i].end(), v)) {
                op = i;
                break;
            }
        }
        if (op == operand_vertices.size()) op = in_.reversed.size() - 1;
        if (op >= in_.reversed.size()) throw InternalFault("an operand vertex's operand has no reversed flag");
        return in_.reversed[op];
    }

    std::expected<topo::FaceSpec, OpError> face_spec(const Kept& piece) const {
        if (piece.unchanged) return topo::FaceSpec::Kept{piece.face.id, piece.orientation};
        const topo::record::Face* face = NORVE_TRY(model_.face(piece.face.id));
        topo::FaceSpec::New spec{{}, face->surface, face->tolerance, piece.orientation};
        spec.loops.reserve(piece.loops.size());
        for (const auto& loop : piece.loops) {
            std::vector<topo::UseSpec> uses;
            uses.reserve(loop.size());
            for (const PieceUse& use : loop)
                uses.push_back({edge_key(use.eref), use.pcurve, use.reversed ? Orientation::Reversed : Orientation::Forward});
            spec.loops.push_back(topo::effective_uses(piece.orientation, std::move(uses)));
        }
        return topo::FaceSpec(std::move(spec));
    }

    topo::VertexKey vertex_key(const VRef& ref) const {
        auto it = vertex_keys_.find(ref);
        if (it == vertex_keys_.end()) throw InternalFault("a used result vertex has no vertex key");
        return it->second;
    }
    topo::EdgeKey edge_key(const ERef& ref) const {
        auto it = edge_keys_.find(ref);
        if (it == edge_keys_.end()) throw InternalFault("a used result edge has no edge key");
        return it->second;
    }

    void new_edge(const ERef& ref, topo::record::EdgeGeometry geometry, const VRef& start, const VRef& end,
                  double tolerance) {
        edge_keys_.emplace(ref, topo::EdgeKey::Spec{out_.assembly.edges.size()});
        out_.assembly.edges.push_back(topo::EdgeSpec::New{std::move(geometry), vertex_key(start), vertex_key(end), tolerance});
        out_.edge_refs.push_back(ref);
    }

    void new_vertex(const VRef& ref, platform::Vec3 point, double tolerance) {
        vertex_keys_.emplace(ref, topo::VertexKey::Spec{out_.assembly.vertices.size()});
        out_.assembly.vertices.push_back(topo::VertexSpec::New{point, tolerance});
        out_.vertex_refs.push_back(ref);
    }

    const topo::Model& model_;
    const AssemblyInput& in_;

    std::set<ERef> used_edges_;
    std::set<VRef> used_vertices_;
    std::map<VRef, topo::VertexKey> vertex_keys_;
    std::map<ERef, topo::EdgeKey> edge_keys_;
    PieceAssembly out_;
};

}  // namespace

std::expected<PieceAssembly, OpError> assembly(const topo::Model& model, const AssemblyInput& in) {
    Assembler assembler(model, in);
    assembler.collect();
    NORVE_TRY(assembler.vertices());
    NORVE_TRY(assembler.operand_edges());
    assembler.section_edges();
    NORVE_TRY(assembler.faces());
    return std::move(assembler).take();
}

}  // namespace norve::ops::boolean::assemble
