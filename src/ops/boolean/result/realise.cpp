// ops/boolean/result/realise.cpp: the paving's result vertices, paves and common blocks as the
// result stage's references.
#include "ops/boolean/result/realise.h"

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
topo::VertexId standing_vertex(const Build& build, const std::vector<topo::VertexId>& absorbed) {
    // Without operand lists a cut has no target to prefer, so it falls back to the first absorbed
    // vertex like the other selections.
    if (build.selection != Selection::Cut || build.vertices.empty()) return absorbed.front();
    // Operand 0 is the target. The first list holding the vertex decides, so one held by operands
    // 0 and 2 counts as the target's. A vertex found in no list counts as the target's only when
    // there is a single operand. The binary search requires each operand's vertex list to be
    // sorted ascending.
    const auto held_first_by_target = [&](topo::VertexId v) {
        for (std::size_t o = 0; o < build.vertices.size(); ++o)
            if (std::binary_search(build.vertices[o].begin(), build.vertices[o].end(), v)) return o == 0;
        return build.vertices.size() == 1;
    };
    // With absorbed {v9, v4} and a target holding just v4, v4 stands although v9 comes first; if
    // the target holds neither, v9 does.
    const auto it = std::find_if(absorbed.begin(), absorbed.end(), held_first_by_target);
    return it == absorbed.end() ? absorbed.front() : *it;
}

// The entry raised to `tolerance` (absent counts as 0); a tolerance that is not a number
// changes nothing.
void raise(std::map<ERef, double>& tolerances, const ERef& key, double tolerance) {
    // Returning before the insertion also keeps a NaN from leaving a zero entry behind.
    if (std::isnan(tolerance)) return;
    const auto [it, fresh] = tolerances.try_emplace(key, 0.0);
    it->second = platform::larger(it->second, tolerance);
}

}  // namespace

VRef vertex_ref(const Build& build, topo::VertexId vertex) {
    // Relies on realise_vertices having filled both maps. A standing vertex is not entered as
    // merged by its own result vertex, so it falls through to its own reference.
    const auto merged = build.merged_vertices.find(vertex);
    if (merged == build.merged_vertices.end()) return VRef::operand(vertex);
    if (merged->second >= build.vertex_refs.size()) throw InternalFault("a merged vertex's result vertex is realised");
    return build.vertex_refs[merged->second];
}

// Works through the paving's vertices in index order. The references are collected locally and
// stored at the end, so a failed lookup leaves the old list in place, while merged vertices and
// tolerances written up to then remain in the build.
std::expected<void, OpError> realise_vertices(Build& build) {
    const std::vector<SectionVertex>& listed = build.interferences.vertices;
    std::vector<VRef> refs;
    refs.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const SectionVertex& v = listed[i];
        // Nothing was absorbed, so the vertex is named by its paving index. Pushing one reference
        // per result vertex keeps position i meaning result vertex i, which paves and merged
        // vertices depend on.
        if (v.vertices.empty()) {
            refs.push_back(VRef::paving(i));
            continue;
        }
        const topo::VertexId standing = standing_vertex(build, v.vertices);
        const topo::record::Vertex* record = NORVE_TRY(build.model.vertex(standing));
        // An entry is made only for a real raise, because later steps take the mere presence of an
        // entry as a sign that the vertex changed.
        if (v.tolerance > record->tolerance) build.vertex_tolerances[standing] = v.tolerance;
        // If result vertex 3 absorbs {v7, v9} and v7 stands, v9 maps to 3 and reference 3 is
        // operand vertex v7.
        for (const topo::VertexId other : v.vertices)
            if (other != standing) build.merged_vertices[other] = i;
        refs.push_back(VRef::operand(standing));
    }
    build.vertex_refs = std::move(refs);
    return {};
}

// Lists the range start, the paves and the range end as cuts, then makes a piece between each
// neighbouring two. A range of 0 to 1 with paves at 0.25 and 0.6 gives 0 to 0.25, 0.25 to 0.6 and
// 0.6 to 1. An edge without paves still gets one piece.
std::expected<void, OpError> sub_edges(Build& build) {
    for (const std::vector<topo::EdgeId>& edges : build.edges)
        for (const topo::EdgeId id : edges) {
            const topo::record::Edge* record = NORVE_TRY(build.model.edge(id));
            const VRef start = vertex_ref(build, record->start), end = vertex_ref(build, record->end);
            // Tolerances are looked up under the edge's own vertices; an end that now stands for a
            // different vertex is already caught by the first test.
            bool touched = !(start == VRef::operand(record->start) && end == VRef::operand(record->end)) ||
                           build.vertex_tolerances.contains(record->start) ||
                           build.vertex_tolerances.contains(record->end);

            std::vector<std::pair<double, VRef>> cuts{{record->geometry.range().lo(), start}};
            if (const auto paves = build.interferences.paves.find(id);
                paves != build.interferences.paves.end() && !paves->second.empty()) {
                touched = true;
                // Paves are taken in their stored order without sorting, so the list must already
                // rise in parameter.
                for (const Pave& pave : paves->second) {
                    if (pave.vertex >= build.vertex_refs.size()) throw InternalFault("every pave's vertex is realised");
                    cuts.emplace_back(pave.t, build.vertex_refs[pave.vertex]);
                }
            }
            cuts.emplace_back(record->geometry.range().hi(), end);

            std::vector<SubEdge> pieces;
            pieces.reserve(cuts.size() - 1);
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
                // The negated comparison rejects equal, falling and NaN parameters alike, so a
                // pave lying exactly on a range end is an error too.
                if (!(cuts[k].first < cuts[k + 1].first))
                    return std::unexpected(OpError(Fault{Fault::Split{SplitFault{SplitFault::PaveAtEnd{id}}}}));
                // The position of a piece in this list is the sub-edge number that operand edge
                // references, common blocks and images use.
                pieces.push_back({cuts[k].second, cuts[k + 1].second, cuts[k].first, cuts[k + 1].first});
            }
            build.sub_edges.insert_or_assign(id, std::move(pieces));
            if (touched) build.touched.insert(id);
        }
    return {};
}

void aliases(Build& build) {
    const std::vector<CommonBlock>& blocks = build.interferences.common_blocks;
    // Leaving here comes before the size check, so the curve pair lists need not be filled when
    // there is nothing to alias.
    if (blocks.empty() || build.sub_edges.empty()) return;
    if (build.block_pcurves.size() != blocks.size())
        throw InternalFault("every common block has its list of curve pairs");
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const CommonBlock& block = blocks[k];
        const auto standing = build.sub_edges.find(block.standing_edge);
        if (standing == build.sub_edges.end() || block.standing_block >= standing->second.size()) continue;
        // The alias takes its ends and parameters from the standing piece, so the edges must have
        // been cut first.
        const SubEdge& kept = standing->second[block.standing_block];
        const ERef s = ERef::operand(block.standing_edge, block.standing_block);
        const ERef m = ERef::operand(block.merged_edge, block.merged_block);
        // The substitution is recorded even when the block has no curve pairs.
        build.alias_of.insert_or_assign(m, s);
        build.touched.insert(block.merged_edge);
        // Keyed by merged sub-edge and curve together, so one sub-edge can have a different curve
        // copy for each of its curves.
        for (const auto& [merged_curve, copy] : build.block_pcurves[k])
            build.aliases.insert_or_assign(std::pair{m, merged_curve},
                                           Alias{s, kept.start, kept.end, kept.t0, kept.t1, copy, block.reversed});
        raise(build.edge_tolerances, s, block.tolerance);
    }
}

// Runs after the common blocks have added their tolerances, since the loop below must see both
// those and the images'. Raises pass from a sub-edge to its end vertices, then from a raised
// vertex to the edges that end there.
std::expected<void, OpError> raise_tolerances(Build& build) {
    for (const EdgeImage& image : build.interferences.images)
        raise(build.edge_tolerances, ERef::operand(image.edge, image.block), image.tolerance);

    for (const auto& [key, tolerance] : build.edge_tolerances) {
        const auto* piece = std::get_if<ERef::Operand>(&key.value);
        if (!piece) continue;
        const topo::record::Edge* record = NORVE_TRY(build.model.edge(piece->edge));
        // The edge's own tolerance already covers this piece, so neither the edge nor its ends
        // need a change.
        if (record->tolerance >= tolerance) continue;
        build.touched.insert(piece->edge);
        const auto cut = build.sub_edges.find(piece->edge);
        if (cut == build.sub_edges.end() || piece->sub >= cut->second.size()) continue;
        const SubEdge& sub = cut->second[piece->sub];
        for (const VRef& end : {sub.start, sub.end}) {
            const auto* operand = std::get_if<VRef::Operand>(&end.value);
            if (!operand) continue;
            // A raise made earlier takes precedence over the model's value. For a piece at 1e-3
            // whose end vertex is recorded at 1e-4, the vertex goes to 1e-3; had it already been
            // raised to 1e-2, it would stay there.
            double current = 0.0;
            if (const auto raised = build.vertex_tolerances.find(operand->vertex);
                raised != build.vertex_tolerances.end())
                current = raised->second;
            else {
                const topo::record::Vertex* record = NORVE_TRY(build.model.vertex(operand->vertex));
                current = record->tolerance;
            }
            if (tolerance > current) build.vertex_tolerances.insert_or_assign(operand->vertex, tolerance);
        }
    }

    // Tested in a separate pass because a vertex raised through one edge may also end an edge
    // visited earlier, or one with no tolerance entry at all.
    const auto raised_end = [&](const VRef& end) {
        const auto* operand = std::get_if<VRef::Operand>(&end.value);
        return operand && build.vertex_tolerances.contains(operand->vertex);
    };
    std::vector<topo::EdgeId> touched;
    for (const auto& [id, pieces] : build.sub_edges)
        if (std::any_of(pieces.begin(), pieces.end(),
                        [&](const SubEdge& s) { return raised_end(s.start) || raised_end(s.end); }))
            touched.push_back(id);
    build.touched.insert(touched.begin(), touched.end());
    return {};
}

}  // namespace norve::ops::boolean::result
