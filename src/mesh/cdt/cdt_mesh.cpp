#include "mesh/cdt/cdt_mesh.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/try.h"

namespace norve::mesh::cdt {

using math::incircle;
using math::orient2d;
using math::Sign;

namespace {

constexpr std::uint8_t next(std::uint8_t k) { return k == 2 ? 0 : k + 1; }
constexpr std::uint8_t prev(std::uint8_t k) { return k == 0 ? 2 : k - 1; }

EdgeKey key(std::size_t a, std::size_t b) { return a < b ? EdgeKey{a, b} : EdgeKey{b, a}; }

// The three corners of the bounding triangle about the box lo..hi with half size h.
std::array<Vec2, 3> corners(double cx, double cy, double h) {
    return {Vec2{cx - 6.0 * h, cy - 3.0 * h}, Vec2{cx + 6.0 * h, cy - 3.0 * h}, Vec2{cx, cy + 6.0 * h}};
}

bool finite(const std::array<Vec2, 3>& c) { return c[0].is_finite() && c[1].is_finite() && c[2].is_finite(); }

// Whether every corner of the box lies strictly inside the triangle c (so every input point does).
bool encloses(const std::array<Vec2, 3>& c, Vec2 lo, Vec2 hi) {
    const Vec2 box[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    for (int k = 0; k < 3; ++k)
        for (const Vec2 q : box)
            if (orient2d(c[k], c[(k + 1) % 3], q) != Sign::Positive) return false;
    return true;
}

// Whether c, known to lie on the line a → b, lies ahead of a: the sign of (C − A)·(B − A), read
// off exactly along an axis in which a and b differ (coordinate differences keep their sign).
bool ahead(Vec2 a, Vec2 b, Vec2 c) {
    if (a.x != b.x) return (c.x > a.x) == (b.x > a.x) && c.x != a.x;
    return (c.y > a.y) == (b.y > a.y) && c.y != a.y;
}

}  // namespace

std::optional<Mesh> Mesh::enclosing(std::vector<Vec2> input) {
    Vec2 lo{0.0, 0.0}, hi{0.0, 0.0};
    if (!input.empty()) {
        lo = hi = input.front();
        for (const Vec2 p : input) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    }
    double h = std::max(hi.x - lo.x, hi.y - lo.y) / 2.0;
    if (h < 1.0) h = 1.0;
    // A box whose ends sum past the largest double has no centre: the corners come out infinite.
    const double cx = (lo.x + hi.x) / 2.0;
    const double cy = (lo.y + hi.y) / 2.0;
    std::array<Vec2, 3> c = corners(cx, cy, h);
    // Far from the origin, cx ± 6h can round back onto cx and flatten the triangle; a larger h
    // restores a triangle that holds every point, or overflows.
    while (finite(c) && !encloses(c, lo, hi)) c = corners(cx, cy, h *= 2.0);
    if (!finite(c)) return std::nullopt;

    Mesh mesh;
    const std::size_t n = input.size();
    mesh.points = std::move(input);
    mesh.points.insert(mesh.points.end(), c.begin(), c.end());
    // A triangulation of n points in a triangle has 2n + 1 triangles; retriangulations add a few.
    mesh.tris.reserve(2 * n + 16);
    mesh.tris.push_back(Tri{{}, {n, n + 1, n + 2}, true});
    mesh.vertex_tri.assign(n + 3, 0);
    mesh.higher_.assign(n + 3, {kNone, kNone});
    mesh.more_.assign(n + 3, false);
    return mesh;
}

const Constraint* Mesh::constraint(std::size_t a, std::size_t b) const {
    const auto [lo, hi] = key(a, b);
    if (!more_[lo] && higher_[lo][0] != hi && higher_[lo][1] != hi) return nullptr;
    const auto it = constraints.find({lo, hi});
    return it == constraints.end() ? nullptr : &it->second;
}

void Mesh::enter(std::size_t a, std::size_t b, SegmentRef segment) {
    const auto [lo, hi] = key(a, b);
    constraints.emplace(EdgeKey{lo, hi}, Constraint{segment, a, b});
    auto& higher = higher_[lo];
    if (higher[0] == kNone)
        higher[0] = hi;
    else if (higher[1] == kNone)
        higher[1] = hi;
    else
        more_[lo] = true;
}

std::expected<std::uint8_t, Fail> Mesh::edge_index(std::size_t t, std::size_t from, std::size_t to) const {
    const auto& v = tris[t].vertices;
    for (std::uint8_t k = 0; k < 3; ++k)
        if (v[k] == from && v[next(k)] == to) return k;
    return std::unexpected(Invariant::EdgeNotInTriangle);
}

std::expected<void, Fail> Mesh::link(std::size_t t, std::uint8_t k, std::optional<std::size_t> neighbour) {
    tris[t].neighbours[k] = neighbour;
    if (neighbour) {
        const auto& v = tris[t].vertices;
        const std::uint8_t back = NORVE_TRY(edge_index(*neighbour, v[next(k)], v[k]));
        tris[*neighbour].neighbours[back] = t;
    }
    return {};
}

std::size_t Mesh::alloc(std::size_t a, std::size_t b, std::size_t c) {
    std::size_t t;
    if (!free.empty()) {
        t = free.back();
        free.pop_back();
        tris[t] = Tri{{}, {a, b, c}, true};
    } else {
        t = tris.size();
        tris.push_back(Tri{{}, {a, b, c}, true});
    }
    vertex_tri[a] = vertex_tri[b] = vertex_tri[c] = t;
    last = t;
    return t;
}

void Mesh::kill(std::size_t t) {
    tris[t].alive = false;
    free.push_back(t);
}

std::array<Sign, 3> Mesh::signs(std::size_t t, std::size_t p) const {
    const auto& v = tris[t].vertices;
    const Vec2 q = points[p];
    return {orient2d(points[v[0]], points[v[1]], q), orient2d(points[v[1]], points[v[2]], q),
            orient2d(points[v[2]], points[v[0]], q)};
}

std::expected<std::size_t, Fail> Mesh::locate(std::size_t p, std::size_t t) const {
    const std::size_t bound = 2 * tris.size() + 8;
    for (std::size_t steps = 0; tris[t].alive;) {
        const auto s = signs(t, p);
        std::uint8_t k = 0;
        while (k < 3 && s[k] != Sign::Negative) ++k;
        if (k == 3) return t;
        const auto across = tris[t].neighbours[k];
        if (!across || steps == bound) break;
        t = *across;
        ++steps;
    }
    for (std::size_t u = 0; u < tris.size(); ++u) {
        if (!tris[u].alive) continue;
        const auto s = signs(u, p);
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
    std::uint8_t zeros[3];
    std::uint8_t count = 0;
    for (std::uint8_t k = 0; k < 3; ++k)
        if (s[k] == Sign::Zero) zeros[count++] = k;

    stack_.clear();
    if (count == 0) {
        const auto [v0, v1, v2] = tris[t].vertices;
        const auto [n0, n1, n2] = tris[t].neighbours;
        const std::size_t u = alloc(v1, v2, p);
        const std::size_t w = alloc(v2, v0, p);
        tris[t].vertices = {v0, v1, p};
        tris[t].neighbours = {n0, u, w};
        tris[u].neighbours = {n1, w, t};
        tris[w].neighbours = {n2, t, u};
        NORVE_TRY(link(u, 0, n1));
        NORVE_TRY(link(w, 0, n2));
        vertex_tri[v0] = vertex_tri[v1] = vertex_tri[p] = t;
        stack_.insert(stack_.end(), {{t, 0}, {u, 0}, {w, 0}});
    } else if (count == 1) {
        const std::uint8_t k = zeros[0];
        const std::size_t l = tris[t].vertices[k], r = tris[t].vertices[next(k)], o = tris[t].vertices[prev(k)];
        if (const Constraint* c = constraint(l, r)) return std::unexpected(Fail::LiesOn{p, c->segment});
        const auto across = tris[t].neighbours[k];
        if (!across) return std::unexpected(Invariant::PointOnBoundary);
        const std::size_t sl = *across;
        const std::uint8_t ks = NORVE_TRY(edge_index(sl, r, l));
        const std::size_t d = tris[sl].vertices[prev(ks)];
        const auto t_ol = tris[t].neighbours[prev(k)];
        const auto t_ro = tris[t].neighbours[next(k)];
        const auto s_ld = tris[sl].neighbours[next(ks)];
        const auto s_dr = tris[sl].neighbours[prev(ks)];
        const std::size_t e = alloc(p, r, o);
        const std::size_t f = alloc(p, l, d);
        tris[t].vertices = {l, p, o};
        tris[t].neighbours = {f, e, t_ol};
        tris[e].neighbours = {sl, t_ro, t};
        tris[sl].vertices = {r, p, d};
        tris[sl].neighbours = {e, f, s_dr};
        tris[f].neighbours = {t, s_ld, sl};
        NORVE_TRY(link(e, 1, t_ro));
        NORVE_TRY(link(f, 1, s_ld));
        vertex_tri[l] = vertex_tri[o] = vertex_tri[p] = t;
        vertex_tri[r] = vertex_tri[d] = sl;
        stack_.insert(stack_.end(), {{t, 2}, {e, 1}, {sl, 2}, {f, 1}});
    } else if (count == 2) {
        const std::uint8_t k0 = zeros[0], k1 = zeros[1];
        const std::size_t shared = k1 == k0 + 1 ? tris[t].vertices[next(k0)] : tris[t].vertices[0];
        return std::unexpected(Fail::Duplicate{shared, p});
    } else {
        return std::unexpected(Invariant::ThreeZeroSigns);
    }
    return legalize(stack_);
}

std::expected<void, Fail> Mesh::flip(std::size_t t, std::uint8_t k) {
    const auto across = tris[t].neighbours[k];
    if (!across) return std::unexpected(Invariant::FlipAcrossBoundary);
    const std::size_t n = *across;
    const std::size_t w = tris[t].vertices[k], v = tris[t].vertices[next(k)], u = tris[t].vertices[prev(k)];
    const std::uint8_t kn = NORVE_TRY(edge_index(n, v, w));
    const std::size_t j = tris[n].vertices[prev(kn)];
    const auto a = tris[t].neighbours[prev(k)];   // across (u, w)
    const auto d = tris[t].neighbours[next(k)];   // across (v, u)
    const auto b = tris[n].neighbours[next(kn)];  // across (w, j)
    const auto c = tris[n].neighbours[prev(kn)];  // across (j, v)
    tris[t].vertices = {u, w, j};
    tris[t].neighbours = {a, b, n};
    tris[n].vertices = {j, v, u};
    tris[n].neighbours = {c, d, t};
    NORVE_TRY(link(t, 1, b));
    NORVE_TRY(link(n, 1, d));
    vertex_tri[w] = vertex_tri[u] = vertex_tri[j] = t;
    vertex_tri[v] = n;
    last = t;
    return {};
}

std::expected<void, Fail> Mesh::legalize(std::vector<SlotEdge>& stack) {
    while (!stack.empty()) {
        const auto [t, k] = stack.back();
        stack.pop_back();
        const Tri& tri = tris[t];
        if (!tri.alive || !tri.neighbours[k]) continue;
        const std::size_t w = tri.vertices[k], v = tri.vertices[next(k)], u = tri.vertices[prev(k)];
        if (constraint(v, w)) continue;
        const std::size_t n = *tri.neighbours[k];
        const std::uint8_t kn = NORVE_TRY(edge_index(n, v, w));
        const std::size_t j = tris[n].vertices[prev(kn)];
        if (incircle(points[w], points[v], points[u], points[j]) != Sign::Positive) continue;
        NORVE_TRY(flip(t, k));
        stack.insert(stack.end(), {{t, 0}, {t, 1}, {n, 0}, {n, 1}});
    }
    return {};
}

std::expected<void, Fail> Mesh::insert_constraint(std::size_t a, std::size_t b, SegmentRef segment) {
    if (const Constraint* c = constraint(a, b)) return std::unexpected(Fail::SameSegment{c->segment});

    // The fan of triangles around a, each with the position of a in it.
    std::vector<SlotEdge> fan;
    const std::size_t start = vertex_tri[a];
    for (std::size_t t = start;;) {
        if (!tris[t].alive) return std::unexpected(Invariant::FanNotClosed);
        const auto& v = tris[t].vertices;
        const auto at = std::find(v.begin(), v.end(), a);
        if (at == v.end()) return std::unexpected(Invariant::VertexNotInItsTriangle);
        const auto pos = static_cast<std::uint8_t>(at - v.begin());
        fan.emplace_back(t, pos);
        if (fan.size() > tris.size()) return std::unexpected(Invariant::FanNotClosed);
        const auto across = tris[t].neighbours[pos];
        if (!across) return std::unexpected(Invariant::FanOpen);
        t = *across;
        if (t == start) break;
    }
    for (const auto& [t, pos] : fan) {
        const auto& v = tris[t].vertices;
        if (v[next(pos)] == b || v[prev(pos)] == b) {
            enter(a, b, segment);
            return {};
        }
    }

    // The triangle through which the segment leaves a.
    const Vec2 pa = points[a], pb = points[b];
    std::optional<std::size_t> exit;
    for (std::size_t i = 0; i < fan.size(); ++i) {
        const auto [t, pos] = fan[i];
        const std::size_t c = tris[t].vertices[next(pos)], d = tris[t].vertices[prev(pos)];
        const Sign sc = orient2d(pa, pb, points[c]);
        if (sc == Sign::Zero && ahead(pa, pb, points[c])) return std::unexpected(Fail::LiesOn{c, segment});
        const Sign sd = orient2d(pa, pb, points[d]);
        if (sd == Sign::Zero && ahead(pa, pb, points[d])) return std::unexpected(Fail::LiesOn{d, segment});
        if (sc == Sign::Negative && sd == Sign::Positive) exit = i;
    }
    if (!exit) return std::unexpected(Invariant::SegmentLeavesNowhere);

    // Walk along the segment, collecting the crossed triangles and the chains on either side.
    std::size_t cur = fan[*exit].first;
    const std::uint8_t exit_pos = fan[*exit].second;
    std::vector<std::size_t> crossed{cur};
    std::vector<std::size_t> left{a, tris[cur].vertices[prev(exit_pos)]};
    std::vector<std::size_t> right{a, tris[cur].vertices[next(exit_pos)]};
    for (;;) {
        const std::size_t l = left.back(), r = right.back();
        if (const Constraint* c = constraint(l, r)) return std::unexpected(Fail::Crosses{c->segment});
        const std::uint8_t k = NORVE_TRY(edge_index(cur, r, l));
        const auto across = tris[cur].neighbours[k];
        if (!across) return std::unexpected(Invariant::SegmentCrossesBoundary);
        cur = *across;
        crossed.push_back(cur);
        const std::uint8_t kx = NORVE_TRY(edge_index(cur, l, r));
        const std::size_t x = tris[cur].vertices[prev(kx)];
        if (x == b) {
            left.push_back(b);
            right.push_back(b);
            break;
        }
        const Sign side = orient2d(pa, pb, points[x]);
        if (side == Sign::Positive)
            left.push_back(x);
        else if (side == Sign::Negative)
            right.push_back(x);
        else
            return std::unexpected(Fail::LiesOn{x, segment});
    }

    // The edges of the crossed region's boundary and what lies beyond each.
    const std::set<std::size_t> crossed_set(crossed.begin(), crossed.end());
    std::map<EdgeKey, std::optional<std::size_t>> outer;
    for (const std::size_t t : crossed)
        for (std::uint8_t k = 0; k < 3; ++k) {
            const auto across = tris[t].neighbours[k];
            if (!across || !crossed_set.contains(*across))
                outer.emplace(EdgeKey{tris[t].vertices[k], tris[t].vertices[next(k)]}, across);
        }
    for (const std::size_t t : crossed) kill(t);

    std::vector<std::size_t> made;
    std::vector<std::size_t> inner(left.rbegin() + 1, left.rend() - 1);
    NORVE_TRY(fill(a, b, inner, made));
    inner.assign(right.begin() + 1, right.end() - 1);
    NORVE_TRY(fill(b, a, inner, made));

    std::map<EdgeKey, std::size_t> made_edges;
    for (const std::size_t t : made)
        for (std::uint8_t k = 0; k < 3; ++k)
            made_edges.emplace(EdgeKey{tris[t].vertices[k], tris[t].vertices[next(k)]}, t);
    for (const std::size_t t : made)
        for (std::uint8_t k = 0; k < 3; ++k) {
            const std::size_t from = tris[t].vertices[k], to = tris[t].vertices[next(k)];
            if (const auto it = made_edges.find({to, from}); it != made_edges.end()) {
                tris[t].neighbours[k] = it->second;
            } else if (const auto out = outer.find({from, to}); out != outer.end()) {
                NORVE_TRY(link(t, k, out->second));
            } else {
                return std::unexpected(Invariant::EdgeMatchesNothing);
            }
        }

    enter(a, b, segment);
    std::vector<SlotEdge> stack;
    stack.reserve(3 * made.size());
    for (const std::size_t t : made)
        for (std::uint8_t k = 0; k < 3; ++k) stack.emplace_back(t, k);
    return legalize(stack);
}

std::expected<void, Fail> Mesh::fill(std::size_t a, std::size_t b, std::span<const std::size_t> inner,
                                     std::vector<std::size_t>& made) {
    // Depth first without recursion: each task is a base (a, b) over inner[lo, hi); the task for
    // the points before c is taken before the one for the points after it.
    struct Task {
        std::size_t a, b, lo, hi;
    };
    std::vector<Task> tasks{{a, b, 0, inner.size()}};
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        if (task.hi == task.lo) continue;
        const Vec2 pa = points[task.a], pb = points[task.b];
        std::size_t ci = task.lo;
        for (std::size_t i = task.lo + 1; i < task.hi; ++i)
            if (incircle(pa, pb, points[inner[ci]], points[inner[i]]) == Sign::Positive) ci = i;
        const std::size_t c = inner[ci];
        if (orient2d(pa, pb, points[c]) != Sign::Positive)
            return std::unexpected(Invariant::PseudoPolygonClockwise);
        made.push_back(alloc(task.a, task.b, c));
        tasks.push_back({task.a, c, ci + 1, task.hi});
        tasks.push_back({c, task.b, task.lo, ci});
    }
    return {};
}

std::expected<std::vector<std::optional<std::int32_t>>, Fail> Mesh::windings() const {
    std::vector<std::optional<std::int32_t>> winding(tris.size());
    const std::size_t start = vertex_tri[input_count()];
    if (!tris[start].alive) return std::unexpected(Invariant::CornerWithoutTriangle);
    winding[start] = 0;
    std::vector<std::size_t> queue{start};
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t t = queue[head];
        const Tri& tri = tris[t];
        for (std::uint8_t k = 0; k < 3; ++k) {
            if (!tri.neighbours[k]) continue;
            const std::size_t from = tri.vertices[k], to = tri.vertices[next(k)];
            std::int32_t crossing = 0;
            if (const Constraint* c = constraint(from, to)) crossing = c->from == from ? -1 : 1;
            const std::int32_t number = *winding[t] + crossing;
            auto& theirs = winding[*tri.neighbours[k]];
            if (!theirs) {
                theirs = number;
                queue.push_back(*tri.neighbours[k]);
            } else if (*theirs != number) {
                return std::unexpected(Invariant::WindingsDisagree);
            }
        }
    }
    return winding;
}

}  // namespace norve::mesh::cdt
