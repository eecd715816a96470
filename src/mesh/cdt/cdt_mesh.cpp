/*
 * Builds a triangulation point by point inside a large bounding triangle, keeps it Delaunay by
 * edge flips except at constrained edges, and numbers triangles by how the constraints wind around
 * them. `enclose` comes first: it appends the three corners to `points` and sizes the per-point
 * arrays. `insert` then finds the triangle holding a point, splits it and hands the outer edges to
 * `legalize`, which flips until its stack is empty. Triangles name each other by slot number, so a
 * split or flip must update neighbour links, `vertex_tri` and `last` together. `windings_into`
 * walks those links across the mesh without changing it.
 */
#include "mesh/cdt/cdt_mesh.h"

#include <algorithm>
#include <cmath>

#include "platform/try.h"

namespace norve::mesh::cdt {

using math::incircle;
using math::orient2d;
using math::Sign;

namespace {

std::array<Index, 3> vertices(std::size_t a, std::size_t b, std::size_t c) {
    return {static_cast<Index>(a), static_cast<Index>(b), static_cast<Index>(c)};
}

// The three corners of the bounding triangle about the box lo..hi with half size h.
std::array<Vec2, 3> corners(double cx, double cy, double h) {
    // The order is counter-clockwise, as `Tri` requires. The box 0..2 by 0..2 has centre (1, 1)
    // and h = 1, which gives (-5, -2), (7, -2) and (1, 7).
    return {Vec2{cx - 6.0 * h, cy - 3.0 * h}, Vec2{cx + 6.0 * h, cy - 3.0 * h}, Vec2{cx, cy + 6.0 * h}};
}

bool finite(const std::array<Vec2, 3>& c) { return c[0].is_finite() && c[1].is_finite() && c[2].is_finite(); }

// Whether every corner of the box lies strictly inside the triangle c (so every input point does).
bool encloses(const std::array<Vec2, 3>& c, Vec2 lo, Vec2 hi) {
    const Vec2 box[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    // The triangle is convex, so testing the four box corners against its three edges settles the
    // whole box. A corner exactly on an edge fails, which keeps input points off the bounding
    // edges, where `insert` has no neighbour to split.
    for (int k = 0; k < 3; ++k)
        for (const Vec2 q : box)
            if (orient2d(c[k], c[(k + 1) % 3], q) != Sign::Positive) return false;
    return true;
}

}  // namespace

std::optional<Mesh> Mesh::enclosing(std::vector<Vec2> input) {
    Mesh mesh;
    mesh.points = std::move(input);
    if (!mesh.enclose()) return std::nullopt;
    return mesh;
}

bool Mesh::enclose(std::size_t constraints) {
    // With no points the box stays at the origin, and the triangle becomes (-6, -3), (6, -3), (0,
    // 6).
    Vec2 lo{0.0, 0.0}, hi{0.0, 0.0};
    if (!points.empty()) {
        lo = hi = points.front();
        for (const Vec2 p : points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    }
    double h = std::max(hi.x - lo.x, hi.y - lo.y) / 2.0;
    // A single point, or points that all coincide, have h = 0; the floor of 1 keeps the triangle
    // from collapsing.
    if (h < 1.0) h = 1.0;
    // A box whose ends sum past the largest double has no centre: the corners come out infinite.
    const double cx = (lo.x + hi.x) / 2.0;
    const double cy = (lo.y + hi.y) / 2.0;
    std::array<Vec2, 3> c = corners(cx, cy, h);
    // Far from the origin, cx ± 6h can round back onto cx and flatten the triangle; a larger h
    // restores a triangle that holds every point, or overflows.
    while (finite(c) && !encloses(c, lo, hi)) c = corners(cx, cy, h *= 2.0);
    // Nothing but locals has changed yet, so after a failure `points` still holds the input alone,
    // without corners.
    if (!finite(c)) return false;

    const std::size_t n = points.size();
    points.insert(points.end(), c.begin(), c.end());
    // A triangulation of n points in a triangle has 2n + 1 triangles; retriangulations add a few.
    clear_for(tris, 2 * n + 16);
    tris.push_back(Tri{{}, vertices(n, n + 1, n + 2), true});
    free.clear();
    clear_for(vertex_tri, n + 3);
    // Slot 0 is true at first only for the three corners. For a point not yet inserted it is a
    // valid index and no more, until `alloc` or a split sets it.
    vertex_tri.resize(n + 3, 0);
    clear_for(first_, n + 3);
    first_.resize(n + 3, kNone);
    clear_for(entries_, constraints);
    last = 0;
    return true;
}

// Constraints are filed under their lower point, so both orders of a and b search the same chain.
// The pointer leads into `entries_` and may dangle after the next `enter`.
const Mesh::Entry* Mesh::find(std::size_t a, std::size_t b) const {
    const std::size_t lo = std::min(a, b), hi = std::max(a, b);
    for (Index i = first_[lo]; i != kNone; i = entries_[i].next)
        if (entries_[i].higher == hi) return &entries_[i];
    return nullptr;
}

std::optional<Constraint> Mesh::constraint(std::size_t a, std::size_t b) const {
    const Entry* e = find(a, b);
    if (e == nullptr) return std::nullopt;
    const std::size_t lo = std::min(a, b), hi = std::max(a, b);
    return e->forward ? Constraint{segment_of(*e), lo, hi} : Constraint{segment_of(*e), hi, lo};
}

// Runs by ascending lower point and, within one point, from the newest entry to the oldest, since
// `enter` prepends to the chain.
std::vector<Constraint> Mesh::constraints() const {
    std::vector<Constraint> out;
    for (std::size_t lo = 0; lo < first_.size(); ++lo)
        for (Index i = first_[lo]; i != kNone; i = entries_[i].next)
            out.push_back(*constraint(lo, entries_[i].higher));
    return out;
}

// Records the constraint only; no triangle is touched and no earlier entry for the same pair is
// looked for. Entering 7 → 3 chains an entry under point 3 with higher = 7 and forward = 0, from
// which `constraint(3, 7)` gives back from = 7, to = 3. Chains hold indices, so they survive
// growth of `entries_`.
void Mesh::enter(std::size_t a, std::size_t b, SegmentRef segment) {
    const std::size_t lo = std::min(a, b), hi = std::max(a, b);
    entries_.push_back(Entry{static_cast<Index>(hi), first_[lo], static_cast<std::uint32_t>(segment.polygon),
                             static_cast<std::uint32_t>(segment.segment), a == lo ? 1u : 0u});
    first_[lo] = static_cast<Index>(entries_.size() - 1);
}

std::expected<std::uint8_t, Fail> Mesh::edge_index(std::size_t t, std::size_t from, std::size_t to) const {
    const auto& v = tris[t].vertices;
    for (std::uint8_t k = 0; k < 3; ++k)
        if (v[k] == from && v[next(k)] == to) return k;
    return std::unexpected(Invariant::EdgeNotInTriangle);
}

// The vertices of both triangles must be in place before the call, because the matching edge is
// found by its end points. It runs the other way in the neighbour, hence the swapped arguments.
std::expected<void, Fail> Mesh::link(std::size_t t, std::uint8_t k, Link neighbour) {
    tris[t].neighbours[k] = neighbour;
    if (neighbour) {
        const auto& v = tris[t].vertices;
        const std::uint8_t back = NORVE_TRY(edge_index(*neighbour, v[next(k)], v[k]));
        tris[*neighbour].neighbours[back] = t;
    }
    return {};
}

// May grow `tris`, so references into it do not outlive the call. The caller still has to set the
// neighbours on both sides.
std::size_t Mesh::alloc(std::size_t a, std::size_t b, std::size_t c) {
    std::size_t t;
    if (!free.empty()) {
        t = free.back();
        free.pop_back();
        tris[t] = Tri{{}, vertices(a, b, c), true};
    } else {
        t = tris.size();
        tris.push_back(Tri{{}, vertices(a, b, c), true});
    }
    vertex_tri[a] = vertex_tri[b] = vertex_tri[c] = static_cast<Index>(t);
    last = t;
    return t;
}

// Clears the flag and offers the slot for reuse, nothing else: neighbours still link to it and
// `vertex_tri` may still name it, so the caller must redirect them.
void Mesh::kill(std::size_t t) {
    tris[t].alive = false;
    free.push_back(static_cast<Index>(t));
}

std::array<Sign, 3> Mesh::signs(std::size_t t, std::size_t p) const {
    const auto& v = tris[t].vertices;
    const Vec2 q = points[p];
    return {orient2d(points[v[0]], points[v[1]], q, units_), orient2d(points[v[1]], points[v[2]], q, units_),
            orient2d(points[v[2]], points[v[0]], q, units_)};
}

std::expected<void, Fail> Mesh::charge_due() {
    // One long computation can pass several due points, and each costs a tick. With 2200 units,
    // ticks fall at 2112 and 2176, and the next is due at 2240.
    while (units_ >= due_) {
        if (auto ticked = meter_->tick(); !ticked) return std::unexpected(Fail::Stopped{ticked.error()});
        due_ += kUnitsPerTick;
    }
    return {};
}

// Walks towards p by crossing the first edge that has p strictly on its far side. The triangle
// returned may have p on an edge or a vertex, since zero signs count as inside.
std::expected<std::size_t, Fail> Mesh::locate(std::size_t p, std::size_t t) {
    // Constrained edges can leave the mesh short of Delaunay, where such a walk may circle
    // forever. The bound ends it, and the scan below takes over, as it does for a dead start slot
    // or a walk that leaves the bounding triangle.
    const std::size_t bound = 2 * tris.size() + 8;
    for (std::size_t steps = 0; tris[t].alive;) {
        const auto s = signs(t, p);
        NORVE_TRY(charge());
        std::uint8_t k = 0;
        while (k < 3 && s[k] != Sign::Negative) ++k;
        if (k == 3) return t;
        const Link across = tris[t].neighbours[k];
        if (!across || steps == bound) break;
        t = *across;
        ++steps;
    }
    for (std::size_t u = 0; u < tris.size(); ++u) {
        if (!tris[u].alive) continue;
        const auto s = signs(u, p);
        NORVE_TRY(charge());
        if (s[0] != Sign::Negative && s[1] != Sign::Negative && s[2] != Sign::Negative) return u;
    }
    return std::unexpected(Invariant::PointInNoTriangle);
}

std::expected<void, Fail> Mesh::insert(std::size_t p, std::optional<std::size_t> hint) {
    std::size_t start = last;
    if (hint && tris[vertex_tri[*hint]].alive) start = vertex_tri[*hint];
    const std::size_t t = NORVE_TRY(locate(p, start));

    // classify: the edges whose sign is zero.
    const auto s = signs(t, p);
    // The number of zero signs tells where p lies: none is the interior, one is inside an edge,
    // two is a vertex. The error returns below come before any triangle is changed.
    std::uint8_t zeros[3];
    std::uint8_t count = 0;
    for (std::uint8_t k = 0; k < 3; ++k)
        if (s[k] == Sign::Zero) zeros[count++] = k;

    stack_.clear();
    const auto slot = [](std::size_t i) { return static_cast<Index>(i); };
    if (count == 0) {
        // These are copies, because the two `alloc` calls may move `tris`.
        const auto [v0, v1, v2] = tris[t].vertices;
        const auto [n0, n1, n2] = tris[t].neighbours;
        const std::size_t u = alloc(v1, v2, p);
        const std::size_t w = alloc(v2, v0, p);
        // Slot t keeps edge v0 → v1, so n0 already links back correctly. The other two outer edges
        // moved to u and w, and only those need `link`.
        tris[t].vertices = vertices(v0, v1, p);
        tris[t].neighbours = {n0, u, w};
        tris[u].neighbours = {n1, w, t};
        tris[w].neighbours = {n2, t, u};
        NORVE_TRY(link(u, 0, n1));
        NORVE_TRY(link(w, 0, n2));
        vertex_tri[v0] = vertex_tri[v1] = vertex_tri[p] = slot(t);
        stack_.insert(stack_.end(), {{slot(t), 0}, {slot(u), 0}, {slot(w), 0}});
    } else if (count == 1) {
        // Edge l → r of t and its neighbour sl form a quadrilateral with far points o and d.
        // Joining p to all four corners gives t = (l, p, o), e = (p, r, o), sl = (r, p, d) and f =
        // (p, l, d). Edges o → l and d → r stay in their slots; r → o and l → d move to e and f
        // and are relinked.
        const std::uint8_t k = zeros[0];
        const std::size_t l = tris[t].vertices[k], r = tris[t].vertices[next(k)], o = tris[t].vertices[prev(k)];
        if (const Entry* c = find(l, r)) return std::unexpected(Fail::LiesOn{p, segment_of(*c)});
        const Link across = tris[t].neighbours[k];
        if (!across) return std::unexpected(Invariant::PointOnBoundary);
        const std::size_t sl = *across;
        const std::uint8_t ks = NORVE_TRY(edge_index(sl, r, l));
        const std::size_t d = tris[sl].vertices[prev(ks)];
        const Link t_ol = tris[t].neighbours[prev(k)];
        const Link t_ro = tris[t].neighbours[next(k)];
        const Link s_ld = tris[sl].neighbours[next(ks)];
        const Link s_dr = tris[sl].neighbours[prev(ks)];
        const std::size_t e = alloc(p, r, o);
        const std::size_t f = alloc(p, l, d);
        tris[t].vertices = vertices(l, p, o);
        tris[t].neighbours = {f, e, t_ol};
        tris[e].neighbours = {sl, t_ro, t};
        tris[sl].vertices = vertices(r, p, d);
        tris[sl].neighbours = {e, f, s_dr};
        tris[f].neighbours = {t, s_ld, sl};
        NORVE_TRY(link(e, 1, t_ro));
        NORVE_TRY(link(f, 1, s_ld));
        vertex_tri[l] = vertex_tri[o] = vertex_tri[p] = slot(t);
        vertex_tri[r] = vertex_tri[d] = slot(sl);
        stack_.insert(stack_.end(), {{slot(t), 2}, {slot(e), 1}, {slot(sl), 2}, {slot(f), 1}});
    } else if (count == 2) {
        const std::uint8_t k0 = zeros[0], k1 = zeros[1];
        // Adjacent edges k0 and k0 + 1 meet at the end of k0, so zeros 1 and 2 give vertex 2. The
        // remaining pair, 0 and 2, meets at vertex 0.
        const std::size_t shared = k1 == k0 + 1 ? tris[t].vertices[next(k0)] : tris[t].vertices[0];
        return std::unexpected(Fail::Duplicate{shared, p});
    } else {
        return std::unexpected(Invariant::ThreeZeroSigns);
    }
    return legalize(stack_);
}

// Checks neither convexity nor constraints; the caller must have done so. `legalize` has: a far
// point strictly inside the circumcircle implies a strictly convex quadrilateral.
std::expected<void, Fail> Mesh::flip(std::size_t t, std::uint8_t k) {
    const Link across = tris[t].neighbours[k];
    if (!across) return std::unexpected(Invariant::FlipAcrossBoundary);
    const std::size_t n = *across;
    const std::size_t w = tris[t].vertices[k], v = tris[t].vertices[next(k)], u = tris[t].vertices[prev(k)];
    const std::uint8_t kn = NORVE_TRY(edge_index(n, v, w));
    const std::size_t j = tris[n].vertices[prev(kn)];
    const Link a = tris[t].neighbours[prev(k)];   // across (u, w)
    const Link d = tris[t].neighbours[next(k)];   // across (v, u)
    const Link b = tris[n].neighbours[next(kn)];  // across (w, j)
    const Link c = tris[n].neighbours[prev(kn)];  // across (j, v)
    tris[t].vertices = vertices(u, w, j);
    tris[t].neighbours = {a, b, n};
    tris[n].vertices = vertices(j, v, u);
    tris[n].neighbours = {c, d, t};
    // a stays with slot t and c with slot n, so their back links hold. b and d change slots.
    NORVE_TRY(link(t, 1, b));
    NORVE_TRY(link(n, 1, d));
    vertex_tri[w] = vertex_tri[u] = vertex_tri[j] = static_cast<Index>(t);
    vertex_tri[v] = static_cast<Index>(n);
    last = t;
    return {};
}

std::expected<void, Fail> Mesh::legalize(std::vector<SlotEdge>& stack) {
    while (!stack.empty()) {
        const auto [t, k] = stack.back();
        stack.pop_back();
        // An earlier flip may have given this slot other vertices since the entry was pushed, so
        // the edge is read afresh and judged as it now stands.
        const Tri& tri = tris[t];
        if (!tri.alive || !tri.neighbours[k]) continue;
        const std::size_t w = tri.vertices[k], v = tri.vertices[next(k)], u = tri.vertices[prev(k)];
        if (find(v, w)) continue;
        const std::size_t n = *tri.neighbours[k];
        const std::uint8_t kn = NORVE_TRY(edge_index(n, v, w));
        const std::size_t j = tris[n].vertices[prev(kn)];
        const Sign in = incircle(points[w], points[v], points[u], points[j], units_);
        NORVE_TRY(charge());
        // For w = (0, 0), v = (2, 0), u = (1, 1) the circle has centre (1, 0) and radius 1: j =
        // (1, -0.5) is inside and flips, j = (1, -1) is on it and stays. Flipping on zero could
        // swap the same two diagonals endlessly.
        if (in != Sign::Positive) continue;
        NORVE_TRY(flip(t, k));
        const Index m = static_cast<Index>(n);
        // After a flip, edge 2 of both slots is the new diagonal, so edges 0 and 1 are the four
        // outer ones whose test may have changed.
        stack.insert(stack.end(), {{t, 0}, {t, 1}, {m, 0}, {m, 1}});
    }
    return {};
}


std::expected<void, Fail> Mesh::windings_into(std::vector<std::int32_t>& winding, std::vector<Index>& queue) const {
    clear_for(winding, tris.size());
    winding.resize(tris.size(), kUnreached);
    // The first bounding corner lies outside the box of all input, so its triangle can start at
    // winding 0.
    const std::size_t start = vertex_tri[input_count()];
    if (!tris[start].alive) return std::unexpected(Invariant::CornerWithoutTriangle);
    winding[start] = 0;
    // First in, first out through a ring of power-of-two size, doubled (in order) when full: the
    // walk's front is far smaller than the mesh.
    queue.assign(64, 0);
    std::size_t head = 0, size = 0;
    const auto push = [&](Index t) {
        if (size == queue.size()) {
            // Turning the oldest item to index 0 first keeps the order intact when the ring grows:
            // the 64 waiting items fill 0..63 and the next goes to 64.
            std::rotate(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head), queue.end());
            head = 0;
            queue.resize(2 * size);
        }
        queue[(head + size++) & (queue.size() - 1)] = t;
    };
    push(static_cast<Index>(start));
    // A face of many holes has millions of triangles: with a meter lent, its poll is asked
    // (uncharged) every kAskedTriangles of them.
    constexpr std::size_t kAskedTriangles = 4096;
    std::size_t walked = 0;
    while (size > 0) {
        if (meter_ != nullptr && ++walked % kAskedTriangles == 0)
            if (auto asked = meter_->poll(); !asked) return std::unexpected(Fail::Stopped{asked.error()});
        const Index t = queue[head];
        head = (head + 1) & (queue.size() - 1);
        --size;
        const Tri& tri = tris[t];
        for (std::uint8_t k = 0; k < 3; ++k) {
            if (!tri.neighbours[k]) continue;
            const std::size_t from = tri.vertices[k], to = tri.vertices[next(k)];
            std::int32_t crossing = 0;
            // A counter-clockwise triangle lies left of its own edges. If the constraint runs the
            // same way as the edge, the step goes from its left to its right and subtracts 1,
            // otherwise it adds 1. For a constraint 2 → 5, leaving over edge 2 → 5 gives -1 and
            // over 5 → 2 gives +1.
            if (const Entry* c = find(from, to)) crossing = (c->forward != 0) == (from < to) ? -1 : 1;
            const std::int32_t number = winding[t] + crossing;
            std::int32_t& theirs = winding[*tri.neighbours[k]];
            // The number is set before the push, so a slot enters the queue once. Slots met again
            // must agree: a constraint with a loose end would give two different numbers by the
            // two ways round that end.
            if (theirs == kUnreached) {
                theirs = number;
                push(static_cast<Index>(*tri.neighbours[k]));
            } else if (theirs != number) {
                return std::unexpected(Invariant::WindingsDisagree);
            }
        }
    }
    return {};
}

std::expected<std::vector<std::optional<std::int32_t>>, Fail> Mesh::windings() const {
    std::vector<std::int32_t> winding;
    std::vector<Index> queue;
    NORVE_TRY(windings_into(winding, queue));
    std::vector<std::optional<std::int32_t>> out(winding.size());
    for (std::size_t t = 0; t < winding.size(); ++t)
        if (winding[t] != kUnreached) out[t] = winding[t];
    return out;
}

}  // namespace norve::mesh::cdt
