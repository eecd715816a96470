// Entering a constrained segment: the triangles it crosses give way to two pseudo-polygons, one
// on either side, each triangulated afresh.
#include "mesh/cdt/cdt_mesh.h"

#include <algorithm>
#include "platform/try.h"

namespace norve::mesh::cdt {

using math::incircle;
using math::orient2d;
using math::Sign;

namespace {

// Whether c, known to lie on the line a → b, lies ahead of a: the sign of (C − A)·(B − A), read
// off exactly along an axis in which a and b differ (coordinate differences keep their sign).
bool ahead(Vec2 a, Vec2 b, Vec2 c) {
    // The last test rejects c at a itself: with b to the left of a, both comparisons are false and
    // would otherwise agree.
    if (a.x != b.x) return (c.x > a.x) == (b.x > a.x) && c.x != a.x;
    return (c.y > a.y) == (b.y > a.y) && c.y != a.y;
}

// The entry of `edge` in a list sorted by edge; null when it holds none.
template <class Entry>
const Entry* look_up(const std::vector<Entry>& sorted, EdgeKey edge) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), edge,
                                     [](const Entry& e, const EdgeKey& key) { return e.edge < key; });
    // `lower_bound` may stop at a larger edge, so the entry found must still be compared for
    // equality.
    return it != sorted.end() && it->edge == edge ? &*it : nullptr;
}

// Stable, so entries with the same edge keep the order they were pushed in, and `look_up` returns
// the earliest of them.
template <class Entry>
void sort_by_edge(std::vector<Entry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Entry& x, const Entry& y) { return x.edge < y.edge; });
}

}  // namespace

// Enters a → b in one of two ways. If b is already a neighbour of a, the edge exists and is only
// recorded. Otherwise the triangles between a and b are found, removed and refilled on both sides,
// and the new ones are handed to `legalize`. The steps pass their results through the members
// `fan_`, `left_`, `right_`, `crossed_` and `made_`, so their order matters.
std::expected<void, Fail> Mesh::insert_constraint(std::size_t a, std::size_t b, SegmentRef segment) {
    if (const Entry* c = find(a, b)) return std::unexpected(Fail::SameSegment{segment_of(*c)});
    NORVE_TRY(gather_fan(a));
    for (const auto& [t, pos] : fan_) {
        const auto& v = tris[t].vertices;
        if (v[next(pos)] == b || v[prev(pos)] == b) {
            enter(a, b, segment);
            return {};
        }
    }
    const std::size_t exit = NORVE_TRY(fan_exit(a, b, segment));
    NORVE_TRY(walk_crossed(a, b, fan_[exit], segment));
    NORVE_TRY(refill_crossed(a, b));
    // Recorded before `legalize` runs, so the new edge already counts as a constraint while edges
    // are being tested.
    enter(a, b, segment);
    std::vector<SlotEdge>& stack = stack_;
    stack.clear();
    // Each edge of each new triangle is queued, shared ones from both sides: four new triangles
    // give twelve entries.
    for (const Index t : made_)
        for (std::uint8_t k = 0; k < 3; ++k) stack.emplace_back(t, k);
    return legalize(stack);
}

// Collects the triangles around a, each with the position of a in it. Edge k runs from vertex k to
// the next, so crossing edge `pos` steps over an edge leaving a, which turns clockwise through
// counter-clockwise triangles until the first one comes round again.
std::expected<void, Fail> Mesh::gather_fan(std::size_t a) {
    std::vector<SlotEdge>& fan = fan_;
    fan.clear();
    const std::size_t start = vertex_tri[a];
    for (std::size_t t = start;;) {
        if (!tris[t].alive) return std::unexpected(Invariant::FanNotClosed);
        const auto& v = tris[t].vertices;
        const auto at = std::find(v.begin(), v.end(), a);
        if (at == v.end()) return std::unexpected(Invariant::VertexNotInItsTriangle);
        const auto pos = static_cast<std::uint8_t>(at - v.begin());
        fan.emplace_back(static_cast<Index>(t), pos);
        units_ += math::kFilterUnits;
        NORVE_TRY(charge());
        // Stops a walk that never gets back to its start: a proper fan cannot hold more triangles
        // than there are slots.
        if (fan.size() > tris.size()) return std::unexpected(Invariant::FanNotClosed);
        const Link across = tris[t].neighbours[pos];
        if (!across) return std::unexpected(Invariant::FanOpen);
        t = *across;
        if (t == start) break;
    }
    return {};
}

// Returns the position in `fan_` of the triangle through whose far edge c → d the segment leaves
// a. That needs c strictly right and d strictly left: for a = (0, 0), b = (4, 0), c = (2, −1), d =
// (2, 1) the signs are negative and positive. A triangle straight behind a has them the other way
// round and does not match.
std::expected<std::size_t, Fail> Mesh::fan_exit(std::size_t a, std::size_t b, SegmentRef segment) {
    const std::vector<SlotEdge>& fan = fan_;
    const Vec2 pa = points[a], pb = points[b];
    std::optional<std::size_t> exit;
    for (std::size_t i = 0; i < fan.size(); ++i) {
        const auto [t, pos] = fan[i];
        const std::size_t c = tris[t].vertices[next(pos)], d = tris[t].vertices[prev(pos)];
        const Sign sc = orient2d(pa, pb, points[c], units_);
        // The caller has ruled out b as a neighbour of a, so a neighbour straight ahead lies
        // between them and blocks the segment. One on the line behind a is harmless.
        if (sc == Sign::Zero && ahead(pa, pb, points[c])) return std::unexpected(Fail::LiesOn{c, segment});
        const Sign sd = orient2d(pa, pb, points[d], units_);
        NORVE_TRY(charge());
        if (sd == Sign::Zero && ahead(pa, pb, points[d])) return std::unexpected(Fail::LiesOn{d, segment});
        if (sc == Sign::Negative && sd == Sign::Positive) exit = i;
    }
    if (!exit) return std::unexpected(Invariant::SegmentLeavesNowhere);
    return *exit;
}

// Follows the segment from triangle to triangle. The edge being crossed joins the ends of `left_`
// and `right_`, and the far vertex of the next triangle extends one of the two. At b both chains
// are closed, each running from a to b along its side of the segment.
std::expected<void, Fail> Mesh::walk_crossed(std::size_t a, std::size_t b, SlotEdge exit, SegmentRef segment) {
    const Vec2 pa = points[a], pb = points[b];
    std::size_t cur = exit.first;
    const std::uint8_t exit_pos = exit.second;
    std::vector<Index>& crossed = crossed_;
    std::vector<Index>& left = left_;
    std::vector<Index>& right = right_;
    crossed.assign(1, static_cast<Index>(cur));
    left.assign({static_cast<Index>(a), tris[cur].vertices[prev(exit_pos)]});
    right.assign({static_cast<Index>(a), tris[cur].vertices[next(exit_pos)]});
    for (;;) {
        const std::size_t l = left.back(), r = right.back();
        // Tested before the edge is crossed, since a constrained edge must not be removed.
        if (const Entry* c = find(l, r)) return std::unexpected(Fail::Crosses{segment_of(*c)});
        // Triangles are counter-clockwise, so this one holds the edge as r → l and the neighbour
        // holds it as l → r.
        const std::uint8_t k = NORVE_TRY(edge_index(cur, r, l));
        const Link across = tris[cur].neighbours[k];
        if (!across) return std::unexpected(Invariant::SegmentCrossesBoundary);
        cur = *across;
        crossed.push_back(static_cast<Index>(cur));
        const std::uint8_t kx = NORVE_TRY(edge_index(cur, l, r));
        const Index x = tris[cur].vertices[prev(kx)];
        if (x == b) {
            left.push_back(x);
            right.push_back(x);
            return {};
        }
        // x is not b, so a zero sign means the segment would pass through another point on its
        // way.
        const Sign side = orient2d(pa, pb, points[x], units_);
        NORVE_TRY(charge());
        if (side == Sign::Positive)
            left.push_back(x);
        else if (side == Sign::Negative)
            right.push_back(x);
        else
            return std::unexpected(Fail::LiesOn{x, segment});
    }
}

std::expected<void, Fail> Mesh::refill_crossed(std::size_t a, std::size_t b) {
    // The edges of the crossed region's boundary and what lies beyond each.
    const std::vector<Index>& crossed = crossed_;
    // The search below needs sorted order, so a copy is sorted and `crossed_` keeps the order of
    // the walk.
    crossed_sorted_.assign(crossed.begin(), crossed.end());
    std::sort(crossed_sorted_.begin(), crossed_sorted_.end());
    outer_.clear();
    for (const Index t : crossed)
        for (std::uint8_t k = 0; k < 3; ++k) {
            const Link across = tris[t].neighbours[k];
            // An edge with nothing beyond it also counts as boundary and carries its empty link
            // over.
            if (!across || !std::binary_search(crossed_sorted_.begin(), crossed_sorted_.end(), Index(*across)))
                outer_.push_back({EdgeKey{tris[t].vertices[k], tris[t].vertices[next(k)]}, across});
        }
    sort_by_edge(outer_);
    // The old triangles go only after their boundary has been read off them.
    for (const Index t : crossed) kill(t);

    std::vector<Index>& made = made_;
    made.clear();
    // `fill` wants the points from the base's end back to its start, without the ends. So the left
    // chain {a, 5, 9, b} is passed reversed as {9, 5}, while the right chain, whose base is b → a,
    // already runs the right way.
    inner_.assign(left_.rbegin() + 1, left_.rend() - 1);
    NORVE_TRY(fill(a, b, inner_, made));
    inner_.assign(right_.begin() + 1, right_.end() - 1);
    NORVE_TRY(fill(b, a, inner_, made));

    // Each new edge links to its twin among the new triangles, else to what lay beyond the region.
    made_edges_.clear();
    for (const Index t : made)
        for (std::uint8_t k = 0; k < 3; ++k)
            made_edges_.push_back({EdgeKey{tris[t].vertices[k], tris[t].vertices[next(k)]}, Link(t)});
    sort_by_edge(made_edges_);
    for (const Index t : made)
        for (std::uint8_t k = 0; k < 3; ++k) {
            const Index from = tris[t].vertices[k], to = tris[t].vertices[next(k)];
            // A twin holds the edge in the opposite direction, whereas a boundary edge keeps the
            // direction it had in the removed triangle. Only this side is set for a twin, which
            // gets its own turn in the loop.
            if (const Boundary* inside = look_up(made_edges_, {to, from})) {
                tris[t].neighbours[k] = inside->beyond;
            } else if (const Boundary* out = look_up(outer_, {from, to})) {
                NORVE_TRY(link(t, k, out->beyond));
            } else {
                return std::unexpected(Invariant::EdgeMatchesNothing);
            }
        }
    return {};
}

// Triangulates the polygon closed by the base a → b, with `inner` running from b back to a. Each
// base takes one point as its apex and leaves the points on either side to two new bases, so m
// inner points give m triangles and an empty list gives none.
std::expected<void, Fail> Mesh::fill(std::size_t a, std::size_t b, std::span<const Index> inner,
                                     std::vector<Index>& made) {
    // Depth first without recursion: each task is a base (a, b) over inner[lo, hi); the task for
    // the points before c is taken before the one for the points after it.
    std::vector<Task>& tasks = tasks_;
    tasks.assign(1, Task{a, b, 0, inner.size()});
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        if (task.hi == task.lo) continue;
        const Vec2 pa = points[task.a], pb = points[task.b];
        std::size_t ci = task.lo;
        for (std::size_t i = task.lo + 1; i < task.hi; ++i) {
            // A positive sign puts point i inside the circle through the base and the current
            // choice, so it takes over. A point exactly on the circle does not, which settles ties
            // in favour of the earlier one.
            if (incircle(pa, pb, points[inner[ci]], points[inner[i]], units_) == Sign::Positive) ci = i;
            NORVE_TRY(charge());
        }
        const std::size_t c = inner[ci];
        if (orient2d(pa, pb, points[c], units_) != Sign::Positive)
            return std::unexpected(Invariant::PseudoPolygonClockwise);
        made.push_back(static_cast<Index>(alloc(task.a, task.b, c)));
        // With five points and ci = 2, base a → c gets [3, 5) and base c → b gets [0, 2). The
        // second is pushed last and therefore handled first.
        tasks.push_back({task.a, c, ci + 1, task.hi});
        tasks.push_back({c, task.b, task.lo, ci});
    }
    return {};
}

}  // namespace norve::mesh::cdt
