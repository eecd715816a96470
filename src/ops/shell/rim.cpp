// ops/shell/rim.cpp
#include "ops/shell/rim.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/region/discretise.h"
#include "geom/region/piece.h"
#include "geom/region/polygon2.h"
#include "geom/surface.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::shell {

namespace {

using edit::StoredLoop;
using edit::StoredUse;
using platform::Vec3;
using topo::Orientation;

// The two sides of the rim along one loop of the opening, position by position.
struct Pair {
    // Both loops have one use per coedge of the opening, and both run in the opening's direction.
    // `outer` is the body's loop when hollowing inward and the skin's when outward; `inner` is the
    // other one, turned round only when it is emitted.
    StoredLoop outer, inner;
    // True where the opening's edge is used by openings alone. The walk then emits neither the
    // outer nor the inner use there, just the pieces below.
    std::vector<bool> flagged;
    // `start` runs from the outer use's first vertex to the inner use's first, `end` from the
    // inner use's last vertex back to the outer use's last. Either stays empty where those two
    // vertices are one, and both do at an unflagged position.
    std::vector<std::optional<StoredUse>> start, end;
};

// Null both for a slot past the rewrite's edges and for an entry that is not a `New` spec, so
// callers have one case to handle.
const topo::EdgeSpec::New* spec_at(const edit::Rewrite& rewrite, std::uint64_t slot) {
    if (slot >= rewrite.edges.size()) return nullptr;
    return std::get_if<topo::EdgeSpec::New>(&rewrite.edges[slot].first.value);
}

// The edge a slot of the assembly names: a rewrite's edge, or past them a rim piece.
const topo::EdgeSpec::New* slot_at(const edit::Rewrite& rewrite, const RimPieces& pieces, std::uint64_t slot) {
    if (slot < rewrite.edges.size()) return spec_at(rewrite, slot);
    // Slots between the rewrite's edges and `base` name nothing. With 10 rewritten edges, `base`
    // 12 and 3 pieces, slot 11 gives null and slot 13 gives piece 1. Testing against `base` first
    // keeps the unsigned subtraction from wrapping.
    if (slot < pieces.base || slot - pieces.base >= pieces.list.size()) return nullptr;
    return std::get_if<topo::EdgeSpec::New>(&pieces.list[slot - pieces.base].spec.value);
}

// The vertices a use runs from and to, as the assembly names them.
std::expected<std::pair<topo::VertexKey, topo::VertexKey>, OpError> ends_of(const topo::Model& model,
                                                                            const edit::Rewrite& rewrite,
                                                                            const StoredUse& use) {
    std::optional<std::pair<topo::VertexKey, topo::VertexKey>> ends;
    if (const auto* kept = std::get_if<topo::EdgeKey::Kept>(&use.edge.value)) {
        const topo::record::Edge* edge = NORVE_TRY(model.edge(kept->id));
        ends.emplace(topo::VertexKey::Kept{edge->start}, topo::VertexKey::Kept{edge->end});
    } else if (const auto* spec = spec_at(rewrite, std::get<topo::EdgeKey::Spec>(use.edge.value).index)) {
        ends.emplace(spec->start, spec->end);
    }
    // Still empty when the slot is out of range or holds something other than a new edge.
    if (!ends) return std::unexpected(OpError::not_found("a skin edge appended"));
    // An edge stores its ends in its own direction; swapping them for a reversed use gives the
    // order in which the loop passes them.
    if (use.orientation == Orientation::Reversed) std::swap(ends->first, ends->second);
    return *ends;
}

// An empty optional means the edge has no curve, or its slot holds no new edge. That is not an
// error here: `splice` turns it into its refusal.
std::expected<std::optional<topo::CurveId>, OpError> curve_of(const topo::Model& model, const edit::Rewrite& rewrite,
                                                              const topo::EdgeKey& key) {
    if (const auto* kept = std::get_if<topo::EdgeKey::Kept>(&key.value)) {
        const topo::record::Edge* edge = NORVE_TRY(model.edge(kept->id));
        const topo::CurveId* curve = edge->geometry.curve();
        return curve ? std::optional(*curve) : std::nullopt;
    }
    const auto* spec = spec_at(rewrite, std::get<topo::EdgeKey::Spec>(key.value).index);
    const topo::CurveId* curve = spec ? spec->geometry.curve() : nullptr;
    return curve ? std::optional(*curve) : std::nullopt;
}

// Handles the two kinds of vertex the rim meets: one kept from the model, read from its record,
// and one the rewrite makes, read from its spec.
std::expected<Vec3, OpError> point_of(const topo::Model& model, const edit::Rewrite& rewrite,
                                      const topo::VertexKey& key) {
    if (const auto* kept = std::get_if<topo::VertexKey::Kept>(&key.value)) {
        const topo::record::Vertex* vertex = NORVE_TRY(model.vertex(kept->id));
        return vertex->point;
    }
    const std::uint64_t slot = std::get<topo::VertexKey::Spec>(key.value).index;
    if (slot >= rewrite.vertices.size()) return std::unexpected(OpError::not_found("a skin vertex's slot"));
    const auto* made = std::get_if<topo::VertexSpec::New>(&rewrite.vertices[slot].value);
    if (!made) return std::unexpected(OpError::not_found("a skin vertex"));
    return made->point;
}

StoredUse flipped(StoredUse use) {
    use.orientation = topo::reversed(use.orientation);
    return use;
}

// Reversing the order and flipping each use go together, so that consecutive uses still join end
// to start: a, b, c becomes c, b, a, each taken the other way.
StoredLoop reversed_loop(const StoredLoop& loop) {
    StoredLoop out;
    out.reserve(loop.size());
    for (auto it = loop.rbegin(); it != loop.rend(); ++it) out.push_back(flipped(*it));
    return out;
}

// What splicing the rim at a position whose edge borders only openings reads.
struct Splice {
    const topo::Model& model;
    const edit::Rewrite& rewrite;
    const edit::BodyView& view;
    const std::set<topo::FaceId>& openings;
    topo::FaceId opening;
    // Decides which side of a `Pair` is the body's: the inner one when true, the outer one when
    // false.
    bool outward;
    double linear;
    // The one member that is written. It outlives the call, so a piece made for one opening is
    // found again by the opening across the edge.
    RimPieces& pieces;
};

// The refusal of a meeting of openings the rim cannot splice.
std::expected<OpError, OpError> cannot_splice(const Splice& s, topo::EdgeId edge) {
    // The refusal comes back as the value, for the caller to wrap as its own error; the error
    // channel carries a failed model lookup. Either way the splice ends.
    const topo::record::Face* face = NORVE_TRY(s.model.face(s.opening));
    const topo::Held<geom::Surface> surface = NORVE_TRY(s.model.surface(face->surface));
    // Stays the opening itself when no other face uses the edge, as with an edge whose uses all
    // belong to this opening; the refusal then names that face twice.
    topo::FaceId other = s.opening;
    // `at` relies on the caller having already found this edge in the view's uses.
    for (const edit::UseAt& use : s.view.uses.at(edge))
        if (use.face != s.opening) {
            if (s.openings.contains(use.face)) other = use.face;
            break;
        }
    const topo::record::Face* other_face = NORVE_TRY(s.model.face(other));
    const topo::Held<geom::Surface> other_surface = NORVE_TRY(s.model.surface(other_face->surface));
    return OpError(OpError::Unsupported{topo::Face{s.opening, Orientation::Forward}, surface->geom_kind(),
                                        topo::Face{other, Orientation::Forward}, other_surface->geom_kind()});
}

// The stored use of the piece of `edge` from vertex `from` to vertex `to` (one of them the body's),
// made once per (edge, body vertex); none when the two are one vertex.
std::expected<std::optional<StoredUse>, OpError> piece_between(const Splice& s, topo::EdgeId edge,
                                                               const topo::record::Edge& record,
                                                               const geom::Curve& curve, topo::CurveId curve_id,
                                                               const topo::VertexKey& from, const topo::VertexKey& to,
                                                               bool from_body, const StoredUse& body_use,
                                                               const StoredUse& skin_use) {
    // The skin did not move this end of the edge, so there is no gap to bridge.
    if (from == to) return std::optional<StoredUse>{};
    const topo::VertexKey& body_key = from_body ? from : to;
    const auto* body_vertex = std::get_if<topo::VertexKey::Kept>(&body_key.value);
    if (!body_vertex) return std::unexpected(OpError::not_found("a piece ending at the body's vertex"));
    const Vec3 from_point = NORVE_TRY(point_of(s.model, s.rewrite, from));
    const Vec3 to_point = NORVE_TRY(point_of(s.model, s.rewrite, to));
    const geom::CurveProjection at_from = NORVE_TRY(curve.project(from_point));
    const geom::CurveProjection at_to = NORVE_TRY(curve.project(to_point));
    // `p` is the curve parameter at the body's vertex and `q` at the skin's, whichever way the
    // piece is travelled. Going from the skin at 9 to the body at 10 gives p = 10, q = 9, and the
    // range [9, 10].
    const double p = from_body ? at_from.t : at_to.t, q = from_body ? at_to.t : at_from.t;
    const double lo = std::fmin(p, q), hi = std::fmax(p, q);
    const double tol = std::fmax(record.tolerance, s.linear);
    // A span no longer than the tolerance, between vertices that are nevertheless distinct, is
    // refused rather than made into an edge.
    if (hi - lo <= tol) return std::unexpected(OpError::Degenerate{Reason(OffsetReason::Vanishes),
                                                                 {topo::Edge{edge, Orientation::Forward}}});
    // The body's vertex tells the two ends of an edge apart, so the edge and that vertex identify
    // a piece. The skin's vertex is not part of the key.
    const auto key = std::pair{edge, body_vertex->id};
    auto found = s.pieces.index.find(key);
    if (found == s.pieces.index.end()) {
        const auto range = math::Interval::make(lo, hi);
        if (!range) return std::unexpected(OpError::not_found("a piece's range ordered"));
        const math::Interval& old = record.geometry.range();
        // Testing the skin's end against the old range is enough to tell a trimmed edge from an
        // extended one. For an old range [0, 10] and the body's vertex at 0, a skin vertex at 2
        // gives [0, 2], within; one at -2 gives [-2, 0], beyond.
        const bool within = q >= old.lo() - tol && q <= old.hi() + tol;
        // The spec's start must be the vertex at the low end of the range. With p = 10 and q = 9
        // the skin's vertex becomes the start and the body's the end.
        const bool body_low = p <= q;
        const topo::VertexKey& skin_key = from_body ? to : from;
        s.pieces.list.push_back({topo::EdgeSpec::New{topo::record::EdgeGeometry::Curve{curve_id, *range},
                                                     body_low ? body_key : skin_key, body_low ? skin_key : body_key,
                                                     record.tolerance},
                                 edge, within});
        // The index holds the position in the list, and the slot is `base` plus that position, so
        // neither `base` nor the order of the list may change once a use has been handed out.
        found = s.pieces.index.emplace(key, s.pieces.list.size() - 1).first;
    }
    const RimPiece& piece = s.pieces.list[found->second];
    // Taken from this call's direction of travel, not stored with the piece, because another
    // opening sharing the piece may run along it the other way. From 5 to 2 is a reversed use of
    // the range [2, 5].
    const bool descending = at_from.t > at_to.t;
    // The pcurve also comes from this opening's own uses: the body's for a piece inside the old
    // edge, the skin's for one beyond it.
    return std::optional(StoredUse{topo::EdgeKey::Spec{s.pieces.base + found->second},
                                   piece.modified ? body_use.pcurve : skin_use.pcurve,
                                   descending ? Orientation::Reversed : Orientation::Forward});
}

// The pieces at a flagged position, where the opening's edge borders only openings.
std::expected<void, OpError> splice(const Splice& s, Pair& pair, std::size_t j, topo::EdgeId edge) {
    const StoredUse& a = pair.outer[j];
    const StoredUse& b = pair.inner[j];
    // Body and skin use the same edge here, so nothing moved. The position stays flagged with no
    // pieces, and the walk turns back at it.
    if (a.edge == b.edge) return {};
    const topo::record::Edge record = *NORVE_TRY(s.model.edge(edge));
    const std::optional<topo::CurveId> curve_a = NORVE_TRY(curve_of(s.model, s.rewrite, a.edge));
    const std::optional<topo::CurveId> curve_b = NORVE_TRY(curve_of(s.model, s.rewrite, b.edge));
    // The inner use must still be this edge, either kept or as the rewrite's entry made from it.
    // Hollowing outward this holds at once, since the inner loop is then the body's.
    bool b_is_edge = b.edge == topo::EdgeKey(topo::EdgeKey::Kept{edge});
    if (const auto* slot = std::get_if<topo::EdgeKey::Spec>(&b.edge.value))
        b_is_edge = slot->index < s.rewrite.edges.size() && s.rewrite.edges[slot->index].second == edge;
    // Pieces can be cut only from a curve that both sides share. An edge that starts and ends at
    // one vertex is refused too, since the (edge, body vertex) key could not tell its two ends
    // apart.
    if (!curve_a || curve_a != curve_b || !b_is_edge || record.start == record.end)
        return std::unexpected(NORVE_TRY(cannot_splice(s, edge)));
    const geom::Curve curve = *NORVE_TRY(s.model.curve(*curve_a));
    const auto [a_first, a_last] = NORVE_TRY(ends_of(s.model, s.rewrite, a));
    const auto [b_first, b_last] = NORVE_TRY(ends_of(s.model, s.rewrite, b));
    // The body's use is the outer one hollowing inward, the inner one outward.
    const StoredUse& body_use = s.outward ? b : a;
    const StoredUse& skin_use = s.outward ? a : b;
    // Hollowing inward, with the body's edge over [0, 10] and the skin's over [2, 9], both used
    // forward, the start piece covers [0, 2] and the end piece [9, 10]. The start piece leaves
    // from the outer side, which is the body's exactly when not `outward`.
    pair.start[j] = NORVE_TRY(piece_between(s, edge, record, curve, *curve_a, a_first, b_first, !s.outward, body_use,
                                            skin_use));
    // This one leaves from the inner side, so the flag for the body's vertex is the opposite of
    // the one above.
    pair.end[j] = NORVE_TRY(piece_between(s, edge, record, curve, *curve_a, b_last, a_last, s.outward, body_use,
                                          skin_use));
    return {};
}

// One step of a rim walk: outer use, inner use (taken reversed), start piece, end piece.
enum class Kind : std::uint8_t { Outer, Inner, Start, End };
// Identifies one use to be emitted; the comparison exists so that items can be kept in a set.
struct Item {
    Kind kind;
    std::size_t position;
    friend auto operator<=>(const Item&, const Item&) = default;
};

// The rim loops of one pair, walked item by item.
std::expected<std::vector<StoredLoop>, OpError> walk(const Pair& pair) {
    const std::size_t n = pair.outer.size();
    // All the uses that must appear in some loop. A flagged position adds just the pieces it has,
    // possibly none.
    std::vector<Item> items;
    for (std::size_t j = 0; j < n; ++j) {
        if (!pair.flagged[j]) {
            items.push_back({Kind::Outer, j});
            items.push_back({Kind::Inner, j});
            continue;
        }
        if (pair.start[j]) items.push_back({Kind::Start, j});
        if (pair.end[j]) items.push_back({Kind::End, j});
    }
    // Serves two purposes: skipping items an earlier loop took, and catching a walk that runs into
    // an item already used before getting back to its start.
    std::set<Item> walked;
    std::vector<StoredLoop> loops;
    const auto use_of = [&](Item item) -> std::expected<StoredUse, OpError> {
        switch (item.kind) {
            case Kind::Outer: return pair.outer[item.position];
            // The inner side is walked backwards, so its uses are flipped. The pieces were already
            // made in the direction of the walk.
            case Kind::Inner: return flipped(pair.inner[item.position]);
            case Kind::Start:
            case Kind::End: {
                const auto& piece = item.kind == Kind::Start ? pair.start[item.position] : pair.end[item.position];
                if (!piece) return std::unexpected(OpError::not_found("a rim piece made"));
                return *piece;
            }
        }
        return std::unexpected(OpError::not_found("a rim piece made"));
    };
    for (const Item first : items) {
        if (walked.contains(first)) continue;
        StoredLoop loop;
        Item at = first;
        for (;;) {
            if (!walked.insert(at).second) return std::unexpected(OpError::not_found("a rim item walked once"));
            loop.push_back(NORVE_TRY(use_of(at)));
            // An outer use or an end piece finishes on the outer side, which continues at the next
            // position; an inner use or a start piece finishes on the inner side, which continues
            // at the previous one.
            bool forward = at.kind == Kind::Outer || at.kind == Kind::End;
            std::size_t p = at.position;
            std::optional<Item> next;
            // Counts turns made without finding an item. With n = 4 the ninth turn in a row is an
            // error, which keeps the search from running for ever.
            for (std::size_t turns = 0; !next; ) {
                // Positions are cyclic; adding `n` before subtracting 1 keeps the unsigned value
                // from wrapping at position 0.
                p = forward ? (p + 1) % n : (p + n - 1) % n;
                if (!pair.flagged[p]) {
                    next = Item{forward ? Kind::Outer : Kind::Inner, p};
                } else if (forward ? pair.start[p].has_value() : pair.end[p].has_value()) {
                    next = Item{forward ? Kind::Start : Kind::End, p};
                } else {
                    // Turn back without emitting: the position is looked at again from the other side.
                    if (++turns >= 2 * n + 1) return std::unexpected(OpError::not_found("a rim loop that does not close"));
                    // A missing piece means the two sides share that vertex, so the walk crosses
                    // over there. With n = 4 and position 2 flagged without pieces, the loop is
                    // outer 0, outer 1, inner 1, inner 0, inner 3, outer 3.
                    forward = !forward;
                }
            }
            if (*next == first) break;
            at = *next;
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

}  // namespace

std::expected<std::vector<RimFace>, OpError> rim_faces(const topo::Model& model, const edit::Rewrite& rewrite,
                                                       const edit::BodyView& view,
                                                       const std::set<topo::FaceId>& openings, topo::FaceId opening,
                                                       bool outward, double linear, double /*angular*/,
                                                       RimPieces& pieces) {
    const topo::record::Face record = *NORVE_TRY(model.face(opening));
    // The rewrite may have no loops for this opening; the body's own loops then stand in for the
    // skin's.
    const auto skin = rewrite.loops.find(opening);
    const Splice s{model, rewrite, view, openings, opening, outward, linear, pieces};
    std::vector<Pair> pairs;
    bool any_flagged = false;
    for (std::size_t i = 0; i < record.loops.size(); ++i) {
        StoredLoop body_loop;
        for (const topo::record::Coedge& c : record.loops[i].coedges)
            body_loop.push_back({topo::EdgeKey::Kept{c.edge}, c.pcurve, c.orientation});
        StoredLoop skin_loop = body_loop;
        if (skin != rewrite.loops.end()) {
            if (i >= skin->second.size()) return std::unexpected(OpError::not_found("an opening's loop on the skin"));
            skin_loop = skin->second[i];
            // Uses are paired by position, so loops of different lengths cannot be matched.
            if (skin_loop.size() != body_loop.size())
                return std::unexpected(OpError::not_found("a skin loop use for use the body's"));
        }
        const std::size_t n = body_loop.size();
        Pair pair{outward ? skin_loop : body_loop, outward ? body_loop : skin_loop, std::vector<bool>(n, false),
                  std::vector<std::optional<StoredUse>>(n), std::vector<std::optional<StoredUse>>(n)};
        for (std::size_t j = 0; j < n; ++j) {
            const auto* kept = std::get_if<topo::EdgeKey::Kept>(&body_loop[j].edge.value);
            if (!kept) return std::unexpected(OpError::not_found("a body loop over the body's edges"));
            const auto uses = view.uses.find(kept->id);
            // An edge the view lists no use for is left unflagged, and so treated as bordering a
            // wall.
            if (uses == view.uses.end()) continue;
            const bool only_openings = std::all_of(uses->second.begin(), uses->second.end(),
                                                   [&](const edit::UseAt& u) { return openings.contains(u.face); });
            if (!only_openings) continue;
            pair.flagged[j] = true;
            any_flagged = true;
            NORVE_TRY(splice(s, pair, j, kept->id));
        }
        pairs.push_back(std::move(pair));
    }
    // One flagged position in any loop sends all the loops through the walk. A pair without flags
    // loses nothing by it: the walk returns its outer loop and its reversed inner loop.
    if (!any_flagged) {
        RimFace face;
        for (const Pair& pair : pairs) {
            face.push_back(pair.outer);
            face.push_back(reversed_loop(pair.inner));
        }
        // An opening with holes gets a band inside its outer loop and one round each hole, apart
        // from each other: on a plane they are grouped into faces.
        const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(record.surface));
        if (pairs.size() > 1 && geom::holds<geom::Plane>(*surface))
            return group(model, rewrite, pieces, opening, linear, std::move(face));
        // On other surfaces all the loops stay in one face, since `group` accepts planes only.
        return std::vector<RimFace>{std::move(face)};
    }
    std::vector<StoredLoop> loops;
    for (const Pair& pair : pairs) {
        std::vector<StoredLoop> walked = NORVE_TRY(walk(pair));
        for (StoredLoop& loop : walked) loops.push_back(std::move(loop));
    }
    // Happens when flagged positions are all there is and none of them has a piece: there is no
    // gap to close.
    if (loops.empty()) return std::vector<RimFace>{};
    // A single loop needs no sorting into outer and holes, so this case also works on an opening
    // that is not a plane.
    if (loops.size() == 1) return std::vector<RimFace>{RimFace{std::move(loops[0])}};
    return group(model, rewrite, pieces, opening, linear, std::move(loops));
}

std::expected<std::vector<RimFace>, OpError> group(const topo::Model& model, const edit::Rewrite& rewrite,
                                                   const RimPieces& rim_pieces, topo::FaceId opening, double linear,
                                                   std::vector<StoredLoop> loops) {
    const topo::record::Face* face = NORVE_TRY(model.face(opening));
    const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(face->surface));
    // Grouping rests on signed areas and on points inside polygons in the surface's parameters,
    // which is done for planes only. The error names the opening on both sides because no second
    // face is involved.
    if (!geom::holds<geom::Plane>(*surface)) {
        const topo::Shape named = topo::Face{opening, Orientation::Forward};
        return std::unexpected(OpError::Unsupported{named, surface->geom_kind(), named, surface->geom_kind()});
    }
    // Entry i is the outline of `loops[i]`; the steps below rely on the shared index.
    std::vector<geom::region::Polygon2> polygons;
    polygons.reserve(loops.size());
    for (const StoredLoop& loop : loops) {
        std::vector<geom::Curve2> curves;
        curves.reserve(loop.size());
        std::vector<geom::region::Piece> pieces;
        pieces.reserve(loop.size());
        for (const StoredUse& use : loop) {
            curves.push_back(*NORVE_TRY(model.curve2(use.pcurve)));
            std::optional<math::Interval> range;
            if (const auto* kept = std::get_if<topo::EdgeKey::Kept>(&use.edge.value)) {
                range = NORVE_TRY(model.edge(kept->id))->geometry.range();
            } else if (const auto* spec = slot_at(rewrite, rim_pieces, std::get<topo::EdgeKey::Spec>(use.edge.value).index)) {
                range = spec->geometry.range();
            }
            if (!range) return std::unexpected(OpError::not_found("a skin edge appended"));
            // The range stays in the edge's own direction and the flag carries the reversal. The
            // curve pointer is filled in once all the curves are stored.
            pieces.push_back({nullptr, range->lo(), range->hi(), use.orientation == Orientation::Reversed});
        }
        for (std::size_t k = 0; k < pieces.size(); ++k) pieces[k].curve = &curves[k];
        polygons.push_back(geom::region::discretise(pieces, linear));
    }
    // Positive area means counter-clockwise. A loop of zero area is not listed and is handled as a
    // hole.
    std::vector<std::size_t> outer;
    for (std::size_t i = 0; i < polygons.size(); ++i)
        if (polygons[i].area_about_first_point() > 0) outer.push_back(i);
    std::vector<RimFace> faces(outer.size());
    // The outer loop goes in first, because a `RimFace` lists its holes after it.
    for (std::size_t k = 0; k < outer.size(); ++k) faces[k].push_back(loops[outer[k]]);
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (polygons[i].area_about_first_point() > 0) continue;
        // Checked before `front()`, which needs at least one point.
        if (polygons[i].points().empty()) return std::unexpected(OpError::not_found("a hole with points"));
        const platform::Vec2 at = polygons[i].points().front();
        std::optional<std::size_t> best;
        // Take a square opening of side 10 with a square hole of side 2, hollowed inward by 1. The
        // areas are 100, -64, -4 and 16. The loop of -64 lies inside the 100 alone; that of -4
        // lies inside both 100 and 16 and goes to the 16, giving two separate bands.
        for (std::size_t k = 0; k < outer.size(); ++k)
            if (polygons[outer[k]].winding_number(at) != 0 &&
                (!best || polygons[outer[k]].area_about_first_point() < polygons[outer[*best]].area_about_first_point()))
                best = k;
        if (!best) return std::unexpected(OpError::not_found("a rim hole inside a rim face"));
        faces[*best].push_back(std::move(loops[i]));
    }
    return faces;
}

}  // namespace norve::ops::shell
