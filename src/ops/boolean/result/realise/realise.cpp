// ops/boolean/result/realise/realise.cpp: the paving's result vertices, paves and common blocks as the
// result stage's references.
#include "ops/boolean/result/realise/realise.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::result {

namespace {

// The operand vertex that stands for a result vertex absorbing `absorbed` (not empty): in a cut
// the first the target holds before any other operand, else the first.
topo::VertexId standing_vertex(const SelectionSetup& setup, const std::vector<topo::VertexId>& absorbed) {
    // The target is the first of these lists. They must each be sorted, as they are searched by
    // halving.
    const std::vector<std::vector<topo::VertexId>>& vertices = setup.operands.vertices;
    // Preference for the target applies to cuts alone; other selections, or a setup with no vertex
    // lists, take the first absorbed vertex.
    if (setup.selection != Selection::Cut || vertices.empty()) return absorbed.front();
    // The search stops at the first operand holding the vertex, so a vertex shared by the target
    // and a tool counts as the target's. One that no operand lists is accepted only if there is
    // just one operand.
    const auto held_first_by_target = [&](topo::VertexId v) {
        for (std::size_t o = 0; o < vertices.size(); ++o)
            if (std::binary_search(vertices[o].begin(), vertices[o].end(), v)) return o == 0;
        return vertices.size() == 1;
    };
    // The order of absorption breaks ties: of two vertices the target holds, the earlier one
    // stands.
    const auto it = std::find_if(absorbed.begin(), absorbed.end(), held_first_by_target);
    return it == absorbed.end() ? absorbed.front() : *it;
}

// The entry raised to `tolerance` (absent counts as 0); a tolerance that is not a number
// changes nothing.
void raise(std::map<ERef, double>& tolerances, const ERef& key, double tolerance) {
    // The test precedes the insertion, so a NaN does not create an entry that later steps would
    // read as a tolerance of zero.
    if (std::isnan(tolerance)) return;
    const auto [it, fresh] = tolerances.try_emplace(key, 0.0);
    it->second = platform::larger(it->second, tolerance);
}

}  // namespace

// Resolves an operand vertex in two steps: the merged map gives a result vertex index, and that
// index gives the reference. For v9 merged into result vertex 3, where v7 stands, it returns
// operand vertex v7.
VRef StandingVertices::ref(topo::VertexId vertex) const {
    const auto found = merged.find(vertex);
    if (found == merged.end()) return VRef::operand(vertex);
    if (found->second >= refs.size()) throw InternalFault("a merged vertex's result vertex is realised");
    return refs[found->second];
}

// Chooses what stands for each paving vertex and returns the references, merges and raised
// tolerances as one value. A failed model lookup returns the error, and the partly filled result
// is dropped.
std::expected<StandingVertices, OpError> realise_vertices(const SelectionSetup& setup) {
    const std::vector<SectionVertex>& listed = setup.paving.vertices;
    StandingVertices out;
    out.refs.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const SectionVertex& v = listed[i];
        // A vertex that absorbed no operand vertex keeps its paving index as its name. This still
        // takes a slot, so that references and paving vertices stay aligned by index.
        if (v.vertices.empty()) {
            out.refs.push_back(VRef::paving(i));
            continue;
        }
        const topo::VertexId standing = standing_vertex(setup, v.vertices);
        const topo::record::Vertex* record = NORVE_TRY(setup.model.vertex(standing));
        // An equal tolerance makes no entry; the edge steps read the presence of an entry as a
        // raise.
        if (v.tolerance > record->tolerance) out.tolerances[standing] = v.tolerance;
        // The standing vertex is left out of the merged map because its own reference already
        // names it.
        for (const topo::VertexId other : v.vertices)
            if (other != standing) out.merged[other] = i;
        out.refs.push_back(VRef::operand(standing));
    }
    return out;
}

// Cuts the operand edges using the finished vertex references, so it must follow realise_vertices.
// An edge with n paves gives n + 1 pieces, and an edge with none gives a single piece over its
// whole range.
std::expected<CutEdges, OpError> sub_edges(const SelectionSetup& setup, const StandingVertices& vertices) {
    CutEdges out;
    for (const std::vector<topo::EdgeId>& edges : setup.operands.edges)
        for (const topo::EdgeId id : edges) {
            const topo::record::Edge* record = NORVE_TRY(setup.model.edge(id));
            const VRef start = vertices.ref(record->start), end = vertices.ref(record->end);
            // An edge with no paves can still need rebuilding, when an end now goes by another
            // reference or its vertex has grown in tolerance.
            bool touched = !(start == VRef::operand(record->start) && end == VRef::operand(record->end)) ||
                           vertices.tolerances.contains(record->start) || vertices.tolerances.contains(record->end);

            std::vector<std::pair<double, VRef>> cuts{{record->geometry.range().lo(), start}};
            const auto paves = setup.paving.paves.find(id);
            if (paves != setup.paving.paves.end() && !paves->second.empty()) {
                touched = true;
                // The stored order of the paves becomes the order of the pieces; nothing here
                // sorts them.
                for (const Pave& pave : paves->second) {
                    if (pave.vertex >= vertices.refs.size()) throw InternalFault("every pave's vertex is realised");
                    cuts.emplace_back(pave.t, vertices.refs[pave.vertex]);
                }
            }
            cuts.emplace_back(record->geometry.range().hi(), end);

            std::vector<SubEdge> pieces;
            // The two range ends are always in the list, so the count is at least 2 and the
            // subtraction cannot wrap.
            pieces.reserve(cuts.size() - 1);
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
                // Written as a negation so that a NaN parameter fails as well as an equal or
                // falling one. Paves at 0.4 and 0.4 stop here, as does a pave at 0 on a range that
                // starts at 0.
                if (!(cuts[k].first < cuts[k + 1].first))
                    return std::unexpected(OpError(Fault{Fault::Split{SplitFault{SplitFault::PaveAtEnd{id}}}}));
                pieces.push_back({cuts[k].second, cuts[k + 1].second, cuts[k].first, cuts[k + 1].first});
            }
            // Stored for uncut edges too, so later steps can look up piece 0 of any operand edge.
            out.sub_edges.insert_or_assign(id, std::move(pieces));
            if (touched) out.touched.insert(id);
        }
    return out;
}

// Redirects each merged sub-edge to the standing one it coincides with. It reads the pieces of the
// standing edge, so it needs the cut edges, and it hands back tolerances for raise_tolerances to
// carry on to vertices.
BlockAliases aliases(const SelectionSetup& setup, const std::map<topo::EdgeId, std::vector<SubEdge>>& sub_edges) {
    const std::vector<CommonBlock>& blocks = setup.paving.common_blocks;
    const auto& block_pcurves = setup.added.block_pcurves;
    BlockAliases out;
    // Comes before the size check, so empty curve pair lists are accepted when no block or no cut
    // edge exists.
    if (blocks.empty() || sub_edges.empty()) return out;
    if (block_pcurves.size() != blocks.size()) throw InternalFault("every common block has its list of curve pairs");
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const CommonBlock& block = blocks[k];
        const auto standing = sub_edges.find(block.standing_edge);
        // A skipped block leaves no trace: no alias, no merged edge and no raised tolerance.
        if (standing == sub_edges.end() || block.standing_block >= standing->second.size()) continue;
        const SubEdge& kept = standing->second[block.standing_block];
        const ERef s = ERef::operand(block.standing_edge, block.standing_block);
        const ERef m = ERef::operand(block.merged_edge, block.merged_block);
        out.alias_of.insert_or_assign(m, s);
        out.merged_edges.insert(block.merged_edge);
        // The alias carries the standing piece's ends and parameters together with the curve copy
        // for this one merged curve, and the block's reversal flag.
        for (const auto& [merged_curve, copy] : block_pcurves[k])
            out.aliases.insert_or_assign(std::pair{m, merged_curve},
                                         Alias{s, kept.start, kept.end, kept.t0, kept.t1, copy, block.reversed});
        // The tolerance goes to the standing sub-edge, since that is the one the merged sub-edge
        // now refers to.
        raise(out.edge_tolerances, s, block.tolerance);
    }
    return out;
}

// Takes both tolerance maps by value and returns them raised, so the caller can move its own in.
// It goes from sub-edges to their end vertices, then back to the edges that share those vertices.
std::expected<RaisedTolerances, OpError> raise_tolerances(const SelectionSetup& setup,
                                                          const std::map<topo::EdgeId, std::vector<SubEdge>>& sub_edges,
                                                          std::map<ERef, double> edge_tolerances,
                                                          std::map<topo::VertexId, double> vertex_tolerances) {
    RaisedTolerances out{std::move(edge_tolerances), std::move(vertex_tolerances), {}};
    // Images are added before the loop below, so that a sub-edge is compared once, with the
    // largest of its block and image tolerances.
    for (const EdgeImage& image : setup.paving.images)
        raise(out.edges, ERef::operand(image.edge, image.block), image.tolerance);

    for (const auto& [key, tolerance] : out.edges) {
        const auto* piece = std::get_if<ERef::Operand>(&key.value);
        if (!piece) continue;
        const topo::record::Edge* record = NORVE_TRY(setup.model.edge(piece->edge));
        // Tolerance travels to the ends only where a piece outgrows its edge: an edge at 1e-4 with
        // a piece at 1e-5 changes nothing.
        if (record->tolerance >= tolerance) continue;
        // The edge is marked before its piece is looked up, so it counts as touched even if the
        // piece index is not found.
        out.touched.insert(piece->edge);
        const auto cut = sub_edges.find(piece->edge);
        if (cut == sub_edges.end() || piece->sub >= cut->second.size()) continue;
        const SubEdge& sub = cut->second[piece->sub];
        for (const VRef& end : {sub.start, sub.end}) {
            const auto* operand = std::get_if<VRef::Operand>(&end.value);
            if (!operand) continue;
            double current = 0.0;
            // Earlier raises, including those from realise_vertices, outrank the recorded value,
            // so a vertex shared by several pieces ends up with the largest tolerance.
            if (const auto raised = out.vertices.find(operand->vertex); raised != out.vertices.end())
                current = raised->second;
            else {
                const topo::record::Vertex* record = NORVE_TRY(setup.model.vertex(operand->vertex));
                current = record->tolerance;
            }
            if (tolerance > current) out.vertices.insert_or_assign(operand->vertex, tolerance);
        }
    }

    const auto raised_end = [&](const VRef& end) {
        const auto* operand = std::get_if<VRef::Operand>(&end.value);
        return operand && out.vertices.contains(operand->vertex);
    };
    // Must wait until the loop above has finished, as a vertex can be raised by an edge that comes
    // after others ending at it. Entries from realise_vertices count here as well.
    for (const auto& [id, pieces] : sub_edges)
        if (std::any_of(pieces.begin(), pieces.end(),
                        [&](const SubEdge& s) { return raised_end(s.start) || raised_end(s.end); }))
            out.touched.insert(id);
    return out;
}

// Runs the steps in the one order their inputs allow and gathers the results. An error from a step
// ends the run and returns no partial result.
std::expected<Realised, OpError> realise(const SelectionSetup& setup) {
    StandingVertices vertices = NORVE_TRY(realise_vertices(setup));
    CutEdges edges = NORVE_TRY(sub_edges(setup, vertices));
    BlockAliases blocks = aliases(setup, edges.sub_edges);
    // The two tolerance maps are moved out here, after sub_edges has made its own checks against
    // the vertex tolerances; from this point the raised copies are the ones in use.
    RaisedTolerances raised = NORVE_TRY(
        raise_tolerances(setup, edges.sub_edges, std::move(blocks.edge_tolerances), std::move(vertices.tolerances)));
    Realised out{.vertex_refs = std::move(vertices.refs),
                 .merged_vertices = std::move(vertices.merged),
                 .vertex_tolerances = std::move(raised.vertices),
                 .sub_edges = std::move(edges.sub_edges),
                 .touched = std::move(edges.touched),
                 .aliases = std::move(blocks.aliases),
                 .alias_of = std::move(blocks.alias_of),
                 .edge_tolerances = std::move(raised.edges)};
    // Edges are touched for three reasons, by being cut or having changed ends, by being merged,
    // and by raised tolerances. Merging moves over the ids not yet present; duplicates stay behind
    // in sets that are then discarded.
    out.touched.merge(blocks.merged_edges);
    out.touched.merge(raised.touched);
    return out;
}

}  // namespace norve::ops::boolean::result
