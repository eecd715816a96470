// ops/boolean/assemble/assembly.cpp
#include "ops/boolean/assemble/assembly.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/fault.h"
#include "platform/try.h"

namespace norve::ops::boolean::assemble {

namespace {

using topo::Orientation;

// A checked read that returns a reference into the list itself, not a copy. An index past the end
// is a broken invariant of the caller's tables, so it throws with the caller's own message instead
// of returning an `OpError`.
template <class T>
const T& at(std::span<const T> list, std::size_t i, const char* what) {
    if (i >= list.size()) throw InternalFault(what);
    return list[i];
}

// The piece range of an operand edge or a section edge; always increasing.
math::Interval piece_range(double t0, double t1) {
    // `make` yields nothing for a range it does not accept, and that becomes a fault here because
    // by this stage each piece should already have a proper extent.
    auto range = math::Interval::make(t0, t1);
    if (!range) throw InternalFault("a result edge's range is not increasing");
    return *range;
}

// Which operand first lists each operand vertex, from the operands' ascending vertex lists. An
// operand's vertices are mostly made together, so its list comes down to a few runs of
// consecutive slots of one generation; the runs of all operands, sorted, answer each vertex by
// one binary search. Should two operands' runs overlap (operands that share vertices), each list
// is searched in turn, first to last, as the runs could not tell which operand comes first.
class VertexOperands {
public:
    // The poll, when given, is asked (uncharged) once per operand: thousands of operands list
    // hundreds of thousands of vertices.
    static std::expected<VertexOperands, OpError> of(std::span<const std::vector<topo::VertexId>> lists,
                                                     math::Meter* meter) {
        // Cuts each list into runs, sorts the runs of all operands together, then looks for
        // overlaps. A list holding slots 4, 5, 6 and 9 of one generation becomes the two runs 4..6
        // and 9..9.
        VertexOperands out;
        out.lists_ = lists;
        for (std::size_t op = 0; op < lists.size(); ++op) {
            if (meter != nullptr) NORVE_TRY(meter->poll());
            const std::vector<topo::VertexId>& list = lists[op];
            // The header has no increment: the inner loop moves `k` past the run it has just
            // gathered, so the next pass starts at the first slot that did not fit.
            for (std::size_t k = 0; k < list.size();) {
                Run run{list[k].generation, list[k].index, list[k].index, op};
                for (++k; k < list.size() && list[k].generation == run.generation && list[k].index == run.last + 1; ++k)
                    run.last = list[k].index;
                out.runs_.push_back(run);
            }
        }
        // Ordering by generation and then first slot is what the binary search in `operand` relies
        // on.
        std::sort(out.runs_.begin(), out.runs_.end(), [](const Run& a, const Run& b) {
            return std::pair(a.generation, a.first) < std::pair(b.generation, b.first);
        });
        // Comparing neighbours is enough: as long as no overlap has been met, the runs so far are
        // disjoint and ascending, so the previous run holds the highest slot reached in its
        // generation. The loop stops at the first overlap.
        for (std::size_t k = 1; k < out.runs_.size() && !out.overlapping_; ++k)
            out.overlapping_ = out.runs_[k].generation == out.runs_[k - 1].generation &&
                               out.runs_[k].first <= out.runs_[k - 1].last;
        return out;
    }

    // The first operand whose list holds `v`, or none.
    std::optional<std::size_t> operand(topo::VertexId v) const {
        // Going through the lists in operand order makes the lowest operand win for a shared
        // vertex, at the cost of one binary search per operand.
        if (overlapping_) {
            for (std::size_t op = 0; op < lists_.size(); ++op)
                if (std::binary_search(lists_[op].begin(), lists_[op].end(), v)) return op;
            return std::nullopt;
        }
        // Finds the first run that starts after `v`; the run just before it is then the only one
        // that can hold `v`. With runs 4..6 and 9..9, slot 7 lands on 9..9, steps back to 4..6 and
        // is rejected because 7 is past 6.
        auto after = std::upper_bound(runs_.begin(), runs_.end(), std::pair(v.generation, v.index),
                                      [](const std::pair<std::uint32_t, std::uint32_t>& key, const Run& run) {
                                          return key < std::pair(run.generation, run.first);
                                      });
        // Every run starts after `v`, or there are no runs at all; stepping back from here would
        // leave the list.
        if (after == runs_.begin()) return std::nullopt;
        const Run& run = *std::prev(after);
        if (run.generation != v.generation || v.index > run.last) return std::nullopt;
        return run.operand;
    }

private:
    // Slots first..last of one generation, every one in the operand's list.
    struct Run {
        std::uint32_t generation = 0, first = 0, last = 0;
        std::size_t operand = 0;
    };

    // Borrowed, and still read by the overlap path, so the caller's lists must outlive this
    // object.
    std::span<const std::vector<topo::VertexId>> lists_;
    std::vector<Run> runs_;
    bool overlapping_ = false;
};

// Everything one call builds up, in the order of its steps.
class Assembler {
public:
    Assembler(const topo::Model& model, const AssemblyInput& in, math::Meter* meter)
        : model_(model), in_(in), meter_(meter) {}

    // The result edges every kept piece uses, and their end vertices.
    std::expected<void, OpError> collect() {
        // Unchanged pieces are walked too: their faces are kept whole, yet their edges and
        // vertices must still count as used to be filed as kept.
        for (std::size_t k = 0; k < in_.pieces.size(); ++k) {
            if (k % 256 == 0) NORVE_TRY(poll());
            for (const auto& loop : in_.pieces[k].loops)
                for (const PieceUse& use : loop) used_edges_.insert(use.eref);
        }
        std::size_t k = 0;
        // The set holds each edge once, however many faces use it. `ends` throws here for a
        // reference without a record, before any spec is made.
        for (const ERef& eref : used_edges_) {
            if (k++ % 4096 == 0) NORVE_TRY(poll());
            const auto [start, end] = ends(eref);
            used_vertices_.insert(start);
            used_vertices_.insert(end);
        }
        return {};
    }

    // New vertices first, by number, then operand vertices, by id.
    std::expected<void, OpError> vertices() {
        const std::map<topo::VertexId, double>& raised = in_.raised_vertices;
        const VertexOperands operands = NORVE_TRY(VertexOperands::of(in_.operand_vertices, meter_));
        // The set sorts operand vertices ahead of paving ones, so the first paving reference
        // splits it into two ranges. The new vertices are in the second range but get their specs
        // first.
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
            // A vertex can be reused only if its tolerance stays and its operand is not reversed.
            // The raised test comes first, which spares the operand search for raised vertices.
            if (tolerance == raised.end() && !reversed_of(operands, v)) {
                // A kept vertex adds no spec; its key names the model's vertex directly.
                vertex_keys_.emplace(*it, topo::VertexKey::Kept{v});
                out_.kept_vertices.insert(v);
                continue;
            }
            const topo::record::Vertex* vertex = NORVE_TRY(model_.vertex(v));
            // The point is the model's in either case. A raised vertex takes the tolerance listed
            // for it, while one made new only for its reversed operand carries over its own.
            new_vertex(*it, vertex->point, tolerance != raised.end() ? tolerance->second : vertex->tolerance);
        }
        return {};
    }

    // Operand edges in operand and edge order, each piece in order along its edge.
    std::expected<void, OpError> operand_edges() {
        const std::span<const std::vector<topo::EdgeId>> edges = in_.operand_edges;
        const std::map<ERef, double>& raised = in_.raised_edges;
        // Checked once up front, so that indexing `reversed` by operand in the loop stays in
        // range.
        if (edges.size() > in_.reversed.size()) throw InternalFault("an operand's edges have no reversed flag");
        for (std::size_t op = 0; op < edges.size(); ++op) {
            NORVE_TRY(poll());
            for (topo::EdgeId e : edges[op]) {
                if (!in_.reversed[op] && !in_.changed_edges.contains(e)) {
                    // An edge left as it was is known by its piece 0 alone, and `edge_images` in
                    // provenance.cpp looks for kept edges under that same piece number.
                    const ERef first = ERef::operand(e, 0);
                    if (!used_edges_.contains(first)) continue;
                    edge_keys_.emplace(first, topo::EdgeKey::Kept{e});
                    out_.kept_edges.insert(e);
                    continue;
                }
                auto pieces = in_.edge_pieces.find(e);
                // Nothing can be using this edge: `collect` would already have thrown for a used
                // piece whose edge has no pieces.
                if (pieces == in_.edge_pieces.end()) continue;
                const topo::record::Edge* edge = nullptr;
                for (std::size_t k = 0; k < pieces->second.size(); ++k) {
                    const ERef eref = ERef::operand(e, k);
                    if (!used_edges_.contains(eref)) continue;
                    // The model's edge is read at the first used piece and shared by the later
                    // ones, so an edge with no used piece is never looked up.
                    if (edge == nullptr) edge = NORVE_TRY(model_.edge(e));
                    const SubEdge& sub = pieces->second[k];
                    const math::Interval range = piece_range(sub.t0, sub.t1);
                    // Pieces of a split edge share the original curve and differ only in range. An
                    // edge without a curve stays degenerate and carries just its range.
                    topo::record::EdgeGeometry geometry =
                        edge->geometry.curve() ? topo::record::EdgeGeometry(topo::record::EdgeGeometry::Curve{*edge->geometry.curve(), range})
                                               : topo::record::EdgeGeometry(topo::record::EdgeGeometry::Degenerate{range});
                    auto tolerance = raised.find(eref);
                    // The larger of the two tolerances is taken, so a raise never makes an edge
                    // tighter than it was in the model.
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
            // `edge.curve` is a position among the section curves, translated here to the id of
            // the matching model curve.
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
            NORVE_TRY(poll());
            // This reference is good only until the next shell is appended, so it is taken afresh
            // on each pass.
            std::vector<topo::FaceSpec>& specs = out_.assembly.shells.emplace_back();
            specs.reserve(shell.size());
            for (std::size_t index : shell) {
                // Skipping before both lists grow keeps `face_pieces` in step with the specs. The
                // shell's own entry remains even if all its indices are skipped, so shell
                // positions still match the input.
                if (index >= pieces.size()) continue;
                out_.face_pieces.push_back(index);
                specs.push_back(NORVE_TRY(face_spec(pieces[index])));
            }
        }
        return {};
    }

    // Moves the result out, hence callable only on an assembler that is being given up.
    PieceAssembly take() && { return std::move(out_); }

private:
    // The caller's poll (uncharged), when there is one.
    std::expected<void, OpError> poll() {
        // Without a meter there is nothing to ask, and the work simply continues.
        if (meter_ != nullptr) NORVE_TRY(meter_->poll());
        return {};
    }

    // The two end vertices as result references: an operand piece stores them itself, while a
    // section edge stores paving positions that go through `section_vertex`.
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

    // A vertex of its operand, or of the last when no operand lists it.
    bool reversed_of(const VertexOperands& operands, topo::VertexId v) const {
        // With no operands at all, the subtraction wraps to the largest index, which the next
        // check turns into a fault before anything is read.
        const std::size_t op = operands.operand(v).value_or(in_.reversed.size() - 1);
        if (op >= in_.reversed.size()) throw InternalFault("an operand vertex's operand has no reversed flag");
        return in_.reversed[op];
    }

    // An unchanged piece becomes a reference to its existing face. Any other gets a new face on
    // the same surface and with the same tolerance, its loops rebuilt from edge keys, so the edge
    // steps must have run first.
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

    // Throws unless `vertices` has already filed this reference; that is why edges are described
    // after vertices.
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
        // The size before the append is the index the new spec will take, so the first edge made
        // gets key 0. Swapping this with the append would shift every key by one.
        edge_keys_.emplace(ref, topo::EdgeKey::Spec{out_.assembly.edges.size()});
        out_.assembly.edges.push_back(topo::EdgeSpec::New{std::move(geometry), vertex_key(start), vertex_key(end), tolerance});
        out_.edge_refs.push_back(ref);
    }

    void new_vertex(const VRef& ref, platform::Vec3 point, double tolerance) {
        vertex_keys_.emplace(ref, topo::VertexKey::Spec{out_.assembly.vertices.size()});
        out_.assembly.vertices.push_back(topo::VertexSpec::New{point, tolerance});
        // Grows together with the specs, so entry i names the result vertex that spec i makes;
        // `edge_refs` does the same for edges.
        out_.vertex_refs.push_back(ref);
    }

    const topo::Model& model_;
    // Held by reference, as is the model, so both must outlive the assembler.
    const AssemblyInput& in_;
    math::Meter* meter_;

    std::set<ERef> used_edges_;
    std::set<VRef> used_vertices_;
    std::map<VRef, topo::VertexKey> vertex_keys_;
    std::map<ERef, topo::EdgeKey> edge_keys_;
    PieceAssembly out_;
};

}  // namespace

std::expected<PieceAssembly, OpError> assembly(const topo::Model& model, const AssemblyInput& in,
                                               math::Meter* meter) {
    Assembler assembler(model, in, meter);
    // Each step reads what earlier ones filed: the used sets decide which specs are made, edges
    // need vertex keys, and faces need edge keys. An error or a stop returns at once and the
    // partly built assembly is dropped.
    NORVE_TRY(assembler.collect());
    NORVE_TRY(assembler.vertices());
    NORVE_TRY(assembler.operand_edges());
    assembler.section_edges();
    NORVE_TRY(assembler.faces());
    return std::move(assembler).take();
}

}  // namespace norve::ops::boolean::assemble
