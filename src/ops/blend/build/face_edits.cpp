// ops/blend/build/face_edits.cpp
#include "ops/blend/build/face_edits.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/try.h"

namespace norve::ops::blend {

namespace {

using topo::Orientation;

using EdgeKeys = std::map<topo::EdgeId, topo::EdgeKey>;
using PcurveKeys = std::map<std::pair<topo::EdgeId, topo::Curve2Id>, topo::Curve2Id>;

// A loop's new uses while it is written, with what the bridges read of the old loop: for each
// old coedge the position its use took and the vertices it leaves and arrives at.
struct LoopDraft {
    edit::StoredLoop uses;
    std::vector<std::size_t> positions;
    std::vector<std::array<topo::VertexId, 2>> ends;  // [leaves, arrives at]
};

// The insertion's use after a coedge of `arriving` that arrives at its vertex.
edit::StoredUse inserted(const Insertion& insertion, topo::EdgeId arriving) {
    const bool reversed = (arriving == insertion.arriving) != insertion.reversed_when;
    return {insertion.key, insertion.pcurve, reversed ? Orientation::Reversed : Orientation::Forward};
}

// The use that stands for an old coedge: an edit's replacement of its edge, else the edge's
// shortened description (when it has one) with its new pcurve (when its range grew).
edit::StoredUse carried_use(const topo::record::Coedge& coedge, const FaceEdit* edit, const EdgeKeys& edge_keys,
                            const PcurveKeys& pcurves) {
    if (edit) {
        auto replaced = edit->replaced.find(coedge.edge);
        if (replaced != edit->replaced.end()) return {replaced->second.key, replaced->second.pcurve, coedge.orientation};
    }
    edit::StoredUse use{topo::EdgeKey::Kept{coedge.edge}, coedge.pcurve, coedge.orientation};
    if (auto key = edge_keys.find(coedge.edge); key != edge_keys.end()) use.edge = key->second;
    if (auto pcurve = pcurves.find({coedge.edge, coedge.pcurve}); pcurve != pcurves.end()) use.pcurve = pcurve->second;
    return use;
}

// The old loop's uses carried over, each followed by the non-bridge insertion at the vertex its
// coedge arrives at.
std::expected<LoopDraft, OpError> carried(const topo::Model& model, const topo::record::Loop& loop,
                                          const FaceEdit* edit, const EdgeKeys& edge_keys, const PcurveKeys& pcurves) {
    LoopDraft draft;
    draft.uses.reserve(loop.coedges.size() + 1);
    draft.positions.reserve(loop.coedges.size());
    draft.ends.reserve(loop.coedges.size());
    for (const topo::record::Coedge& coedge : loop.coedges) {
        draft.positions.push_back(draft.uses.size());
        draft.uses.push_back(carried_use(coedge, edit, edge_keys, pcurves));
        const topo::record::Edge* edge = NORVE_TRY(model.edge(coedge.edge));
        const bool forward = coedge.orientation == Orientation::Forward;
        const topo::VertexId leaves = forward ? edge->start : edge->end;
        const topo::VertexId arrives = forward ? edge->end : edge->start;
        draft.ends.push_back({leaves, arrives});
        if (!edit) continue;
        auto insertion = edit->insertions.find(arrives);
        if (insertion != edit->insertions.end() && !insertion->second.bridge)
            draft.uses.push_back(inserted(insertion->second, coedge.edge));
    }
    return draft;
}

// Where a bridge at `vertex` cuts a loop: the last old coedge of one of its two edges that leaves
// the vertex and the last that arrives there; none unless both are in the loop.
std::optional<std::array<std::size_t, 2>> bridge_ends(const topo::record::Loop& loop, const LoopDraft& draft,
                                                      topo::VertexId vertex, const Insertion& bridge) {
    std::optional<std::size_t> leaving, arriving;
    for (std::size_t k = 0; k < loop.coedges.size(); ++k) {
        const topo::EdgeId edge = loop.coedges[k].edge;
        if (edge != bridge.bridge_edges[0] && edge != bridge.bridge_edges[1]) continue;
        if (draft.ends[k][0] == vertex) leaving = k;
        if (draft.ends[k][1] == vertex) arriving = k;
    }
    if (!leaving || !arriving) return std::nullopt;
    return std::array<std::size_t, 2>{*leaving, *arriving};
}

// Splits the draft at the face's bridge that applies to this loop: the run from the leaving use
// to the arriving one, closed by the bridge's use, is returned as a loop of its own and the rest
// stays in the draft. The positions describe the loop before any split, so a second bridge that
// applies is refused rather than sliced at positions that no longer hold.
std::expected<std::optional<edit::StoredLoop>, OpError> bridged(const topo::record::Loop& loop, LoopDraft& draft,
                                                                const FaceEdit& edit) {
    std::optional<edit::StoredLoop> cut_off;
    for (const auto& [vertex, insertion] : edit.insertions) {
        if (!insertion.bridge) continue;
        const auto ends = bridge_ends(loop, draft, vertex, insertion);
        if (!ends) continue;
        if (cut_off) return std::unexpected(OpError::not_found("one bridge per loop of a face"));
        const auto [leaving, arriving] = *ends;
        const std::size_t a = draft.positions[leaving], b = draft.positions[arriving];
        const auto& uses = draft.uses;
        const auto at = [&](std::size_t i) { return uses.begin() + static_cast<std::ptrdiff_t>(i); };
        edit::StoredLoop run, rest;
        if (b < a) {
            run.assign(at(a), uses.end());
            run.insert(run.end(), uses.begin(), at(b + 1));
            rest.assign(at(b + 1), at(a));
        } else {
            run.assign(at(a), at(b + 1));
            rest.assign(uses.begin(), at(a));
            rest.insert(rest.end(), at(b + 1), uses.end());
        }
        run.push_back(inserted(insertion, loop.coedges[arriving].edge));
        draft.uses = std::move(rest);
        cut_off = std::move(run);
    }
    return cut_off;
}

bool uses_any(const topo::record::Face& face, const EdgeKeys& edge_keys) {
    for (const topo::record::Loop& loop : face.loops)
        for (const topo::record::Coedge& coedge : loop.coedges)
            if (edge_keys.contains(coedge.edge)) return true;
    return false;
}

}  // namespace

std::expected<void, OpError> rewrite_faces(const BlendCtx& ctx, Plan& plan, const EdgeKeys& edge_keys,
                                           const PcurveKeys& pcurves) {
    for (const topo::FaceId id : ctx.view.faces) {
        const topo::record::Face* face = NORVE_TRY(ctx.model.face(id));
        auto found = plan.edits.find(id);
        const FaceEdit* edit = found == plan.edits.end() ? nullptr : &found->second;
        if (!edit && !uses_any(*face, edge_keys)) continue;
        std::vector<edit::StoredLoop> loops;
        loops.reserve(face->loops.size() + 1);
        for (const topo::record::Loop& loop : face->loops) {
            LoopDraft draft = NORVE_TRY(carried(ctx.model, loop, edit, edge_keys, pcurves));
            std::optional<edit::StoredLoop> cut_off;
            if (edit) cut_off = NORVE_TRY(bridged(loop, draft, *edit));
            loops.push_back(std::move(draft.uses));
            if (cut_off) loops.push_back(std::move(*cut_off));
        }
        plan.rewrite.loops.insert_or_assign(id, std::move(loops));
    }
    return {};
}

}  // namespace norve::ops::blend
