// ops/boolean/result/shells/shells.cpp
#include "ops/boolean/result/shells/shells.h"

#include <array>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "ops/boolean/result/realise/entities.h"
#include "platform/fault.h"
#include "platform/overload.h"
#include "platform/try.h"

namespace norve::ops::boolean::result {
namespace {

// Union-find over 0..n-1 with path compression; the later root joins the earlier one.
class Groups {
public:
    // Each index starts as its own parent; `root` takes an index that is its own parent as the end
    // of a chain.
    explicit Groups(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), std::size_t{0}); }
    std::size_t root(std::size_t i) {
        // The first walk finds the root, the second re-points each index on the path straight at
        // it. With 5 -> 3 -> 1, `root(5)` returns 1 and leaves 5 -> 1; `std::exchange` hands back
        // the old parent so the walk can go on.
        std::size_t r = i;
        while (parent_[r] != r) r = parent_[r];
        while (parent_[i] != r) i = std::exchange(parent_[i], r);
        return r;
    }
    void unite(std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        // The smaller root wins, so a group's root is its smallest member: `unite(3, 5)` then
        // `unite(5, 1)` leaves all three under 1. `split_fan` depends on this when it compares
        // roots with 0.
        if (a != b) parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::size_t> parent_;
};

// What the shell steps read: the paving, the result's references and the kept pieces.
struct KeptPieces {
    const Interferences& paving;
    const Realised& realised;
    const std::vector<assemble::Kept>& pieces;
};

// The two result vertices a use's edge piece runs between, in the piece's own direction.
std::array<VRef, 2> ends_of(const KeptPieces& kept, const ERef& eref) {
    // Operand sub-edges and section edges both resolve to `VRef`s of the result, so the vertex
    // passes can compare ends whichever kind of edge piece a use names.
    return std::visit(
        platform::Overload{
            [&](const ERef::Operand& e) -> std::array<VRef, 2> {
                const auto found = kept.realised.sub_edges.find(e.edge);
                // The bounds test must follow the lookup test, since `found->second` exists only
                // when the edge was found. A miss means the inputs disagree with each other, so it
                // throws rather than returning an `OpError`.
                if (found == kept.realised.sub_edges.end() || e.sub >= found->second.size())
                    throw InternalFault("a kept piece uses sub-edge " + std::to_string(e.sub) + " of " +
                                        e.edge.text() + ", which the result does not hold");
                return {found->second[e.sub].start, found->second[e.sub].end};
            },
            [&](const ERef::Paving& e) -> std::array<VRef, 2> {
                const auto& edges = kept.paving.section_edges;
                if (e.index >= edges.size())
                    throw InternalFault("a kept piece uses section edge " + std::to_string(e.index) +
                                        ", which the paving does not hold");
                std::array<VRef, 2> out;
                for (std::size_t k = 0; k < 2; ++k) {
                    const std::size_t v = edges[e.index].vertices[k];
                    // The section edge stores plain vertex indices, so each is checked before it
                    // is used to index `vertex_refs`.
                    if (v >= kept.realised.vertex_refs.size())
                        throw InternalFault("section edge " + std::to_string(e.index) + " ends at result vertex " +
                                            std::to_string(v) + ", which no vertex realises");
                    out[k] = kept.realised.vertex_refs[v];
                }
                return out;
            },
        },
        eref.value);
}

// `ends_of` ignores the use's direction. A reversed use runs from element 1 to element 0, so it
// finishes at element 0.
VRef end_of(const KeptPieces& kept, const PieceUse& use) { return ends_of(kept, use.eref)[use.reversed ? 0 : 1]; }

// Asks the caller's poll (uncharged), when there is one, at every 1,024th item of a pass over
// the pieces or the vertices: thousands of operands keep tens of thousands of pieces.
std::expected<void, OpError> asked(math::Meter* meter, std::size_t k) {
    // Item 0 also polls, so even a short pass asks once. A stop reported by the poll leaves
    // through `NORVE_TRY`.
    if (meter != nullptr && k % 1024 == 0) NORVE_TRY(meter->poll());
    return {};
}

// Taking a set means an entity reached through several edge pieces or vertices is named once, in a
// fixed order.
OpError touching(std::set<topo::Shape> entities) {
    return OpError::Degenerate{InputReason{InputReason::ShellsTouch{}}, {entities.begin(), entities.end()}};
}

OpError nothing_kept(const SelectionSetup& setup, const Selected& selected) {
    std::vector<topo::Shape> bodies(setup.operands.bodies.begin(), setup.operands.bodies.end());
    if (selected.dropped_coincident)
        return OpError::Degenerate{InputReason{InputReason::NoThickness{}}, std::move(bodies)};
    return OpError::Degenerate{BooleanReason::NoMaterial, std::move(bodies)};
}

// Pieces that share an edge piece, grouped; groups by their smallest piece, indices ascending.
std::expected<std::vector<ShellPieces>, OpError> grouped(const KeptPieces& kept, math::Meter* meter) {
    // One sweep over the uses joins the pieces, a second gathers them by root. The roots are read
    // only after all unions are done, because a late piece can still merge two earlier groups.
    Groups groups(kept.pieces.size());
    std::map<ERef, std::size_t> first_user;
    for (std::size_t i = 0; i < kept.pieces.size(); ++i) {
        NORVE_TRY(asked(meter, i));
        for (const auto& loop : kept.pieces[i].loops)
            for (const PieceUse& use : loop) {
                const auto [at, fresh] = first_user.emplace(use.eref, i);
                // Joining with the first user alone is enough, as later users all meet there. If
                // pieces 0 and 2 share e while 1 and 2 share f, piece 2 is united with 0 and then
                // with 1, and all three end under root 0.
                if (!fresh) groups.unite(at->second, i);
            }
    }
    std::vector<ShellPieces> out;
    std::map<std::size_t, std::size_t> group_of_root;
    for (std::size_t i = 0; i < kept.pieces.size(); ++i) {
        // The next free position in `out` is taken only when the root is new. Walking the pieces
        // upwards gives the promised order: roots 0, 1, 0, 1 yield {0, 2} and {1, 3}.
        const auto [at, fresh] = group_of_root.emplace(groups.root(i), out.size());
        if (fresh) out.emplace_back();
        out[at->second].push_back(i);
    }
    return out;
}

// The entities of every edge piece that more than two piece sides use.
std::expected<std::set<topo::Shape>, OpError> overused_edges(const KeptPieces& kept, math::Meter* meter) {
    // Uses are counted, not pieces: a piece that runs along the same edge piece twice adds two.
    std::map<ERef, std::size_t> uses;
    for (std::size_t i = 0; i < kept.pieces.size(); ++i) {
        NORVE_TRY(asked(meter, i));
        for (const auto& loop : kept.pieces[i].loops)
            for (const PieceUse& use : loop) ++uses[use.eref];
    }
    std::set<topo::Shape> out;
    for (const auto& [eref, n] : uses)
        if (n > 2)
            for (const topo::Shape& s : edge_entities(kept.paving, eref)) out.insert(s);
    return out;
}

// The entities of every vertex that pieces of two shells reach.
std::expected<std::set<topo::Shape>, OpError> shared_vertices(const KeptPieces& kept,
                                                              const std::vector<ShellPieces>& shells,
                                                              math::Meter* meter) {
    std::map<VRef, std::size_t> shell_of;
    std::set<topo::Shape> out;
    // Counts pieces across all shells, so many small shells do not trigger a poll each.
    std::size_t k = 0;
    for (std::size_t s = 0; s < shells.size(); ++s)
        for (std::size_t i : shells[s]) {
            NORVE_TRY(asked(meter, k++));
            for (const auto& loop : kept.pieces[i].loops)
                for (const PieceUse& use : loop)
                    for (const VRef& v : ends_of(kept, use.eref)) {
                        const auto [at, fresh] = shell_of.emplace(v, s);
                        // Only the first shell to reach a vertex is remembered. Any other shell
                        // differs from it, so comparing with that one finds every shared vertex;
                        // repeats within one shell pass.
                        if (!fresh && at->second != s)
                            for (const topo::Shape& e : vertex_entities(kept.paving, v)) out.insert(e);
                    }
        }
    return out;
}

// The first vertex, in `VRef` order, whose corners (a use's edge piece and the next one's, filed
// under the use's end) fall apart into two or more fans that share no edge piece.
std::expected<std::optional<VRef>, OpError> split_fan(const KeptPieces& kept, math::Meter* meter) {
    using Found = std::optional<VRef>;
    // Corners are collected for all vertices first, since those around one vertex come from
    // different pieces and loops.
    std::map<VRef, std::vector<std::array<ERef, 2>>> corners;
    for (std::size_t i = 0; i < kept.pieces.size(); ++i) {
        NORVE_TRY(asked(meter, i));
        for (const auto& loop : kept.pieces[i].loops)
            for (std::size_t k = 0; k < loop.size(); ++k)
                corners[end_of(kept, loop[k])].push_back({loop[k].eref, loop[(k + 1) % loop.size()].eref});
    }
    std::size_t k = 0;
    for (const auto& [vertex, around] : corners) {
        NORVE_TRY(asked(meter, k++));
        // Corners are nodes here and shared edge pieces link them. Around a simple corner {a, b},
        // {b, c}, {c, a} become one fan; {a, b}, {b, a}, {c, d}, {d, c} stay two, with corner 2 as
        // its own root.
        Groups fans(around.size());
        std::map<ERef, std::size_t> holder;
        for (std::size_t c = 0; c < around.size(); ++c)
            for (const ERef& eref : around[c]) {
                const auto [at, fresh] = holder.emplace(eref, c);
                if (!fresh) fans.unite(at->second, c);
            }
        // Corner 0 is the smallest index, so a single fan has root 0 throughout and any other root
        // proves a second fan.
        for (std::size_t c = 1; c < around.size(); ++c)
            if (fans.root(c) != 0) return Found(vertex);
    }
    return Found(std::nullopt);
}

}  // namespace

std::expected<std::vector<ShellPieces>, OpError> shells(const SelectionSetup& setup, const Realised& realised,
                                                        const Selected& selected, math::Meter* meter) {
    // Has to come first: with no pieces the later passes would find nothing wrong and return an
    // empty list of shells.
    if (selected.kept.empty()) return std::unexpected(nothing_kept(setup, selected));
    // Holds references only, so it is valid just while this call's arguments live.
    const KeptPieces kept{setup.paving, realised, selected.kept};
    std::vector<ShellPieces> out = NORVE_TRY(grouped(kept, meter));
    // Overused edges are tested before vertices, so when there are any, the error names the edge
    // entities and the vertex pass is skipped.
    std::set<topo::Shape> touch = NORVE_TRY(overused_edges(kept, meter));
    if (touch.empty()) touch = NORVE_TRY(shared_vertices(kept, out, meter));
    if (!touch.empty()) return std::unexpected(touching(std::move(touch)));
    // By now no vertex is shared between shells, so a split found here is one shell meeting itself
    // at a vertex.
    const std::optional<VRef> fan = NORVE_TRY(split_fan(kept, meter));
    if (const std::optional<VRef>& vertex = fan) {
        // Kept in a local so that both iterators come from the same vector.
        const std::vector<topo::Shape> named = vertex_entities(setup.paving, *vertex);
        return std::unexpected(touching({named.begin(), named.end()}));
    }
    return out;
}

}  // namespace norve::ops::boolean::result
