// geom/region/polygon2.cpp
#include "geom/region/polygon2.h"

#include "math/boxes/aabb_pairs.h"
#include "math/predicates.h"
#include "platform/ieee.h"
#include "platform/min_max.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace norve::geom::region {

namespace {

using math::orient2d;
using math::Sign;

// p within the closed box of a–b; the bounds ignore a NaN coordinate (fmin/fmax take the other).
bool in_box(Vec2 a, Vec2 b, Vec2 p) {
    return std::fmin(a.x, b.x) <= p.x && p.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= p.y &&
           p.y <= std::fmax(a.y, b.y);
}

double low_x(const Segment2& s) { return std::fmin(s.start.x, s.end.x); }
double high_x(const Segment2& s) { return std::fmax(s.start.x, s.end.x); }

// Side numbers ascending by their lowest x, stably. A NaN key (both x not numbers) orders after
// every number, so the comparison stays a strict weak order; such a side is taken last and then
// tested against everything still active, which loses no pair.
std::vector<std::size_t> sweep_order(const std::vector<Segment2>& sides, std::vector<std::size_t> order) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        const double ki = low_x(sides[i]), kj = low_x(sides[j]);
        if (std::isnan(kj)) return !std::isnan(ki);
        return ki < kj;  // a NaN ki is never less
    });
    return order;
}

// The x-sweep over two lists of sides, each with its sweep order: only sides whose x-ranges
// overlap are tested. Records (index in a, index in b) for each meeting pair that `allow`
// accepts; with `first_only`, stops at the first such pair, for callers that only ask whether
// any exists.
template <class Allow>
std::vector<SidePair> sweep(const std::vector<Segment2>& a, const std::vector<std::size_t>& order_a,
                            const std::vector<Segment2>& b, const std::vector<std::size_t>& order_b, Allow allow,
                            bool first_only = false) {
    std::vector<std::size_t> active_a, active_b;
    std::vector<SidePair> pairs;
    std::size_t ia = 0, ib = 0;
    while (ia < order_a.size() || ib < order_b.size()) {
        const bool take_a =
            ia < order_a.size() && (ib == order_b.size() || low_x(a[order_a[ia]]) <= low_x(b[order_b[ib]]));
        const std::size_t s = take_a ? order_a[ia++] : order_b[ib++];
        const Segment2& side = take_a ? a[s] : b[s];
        const std::vector<Segment2>& other = take_a ? b : a;
        std::vector<std::size_t>& other_active = take_a ? active_b : active_a;
        const double k = low_x(side);
        std::erase_if(other_active, [&](std::size_t t) { return high_x(other[t]) < k; });
        for (const std::size_t t : other_active) {
            const SidePair pair = take_a ? SidePair{s, t} : SidePair{t, s};
            if (allow(pair) && segments_intersect(side.start, side.end, other[t].start, other[t].end)) {
                pairs.push_back(pair);
                if (first_only) return pairs;
            }
        }
        (take_a ? active_a : active_b).push_back(s);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

// The half-turn a side's direction lies in: [0, π) (up, or along +x) or [π, 2π) (down, or along
// −x). The signs of coordinate differences are exact, so this is too.
bool upper_half(Segment2 s) { return s.end.y > s.start.y || (s.end.y == s.start.y && s.end.x > s.start.x); }

// Whether consecutive sides (the closing one included) all turn strictly left, or all strictly
// right, and their directions go once around. With every turn below a half-turn, the directions
// wrap past the start of the turn exactly where they pass from the lower half into the upper
// (turning left) or back (turning right); once around is one such wrap.
bool strictly_convex(const std::vector<Segment2>& sides) {
    const std::size_t n = sides.size();
    if (n < 3) return false;
    Sign turn = Sign::Zero;
    std::size_t wraps = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Segment2 s = sides[i], t = sides[i + 1 == n ? 0 : i + 1];
        const Sign here = orient2d(s.start, s.end, t.end);
        if (here == Sign::Zero || (turn != Sign::Zero && here != turn)) return false;
        turn = here;
        const bool from = upper_half(s), to = upper_half(t);
        if (turn == Sign::Positive ? (!from && to) : (from && !to)) ++wraps;
    }
    return wraps == 1;
}

// The same for a polygon none of whose sides is degenerate, read from its points: side i runs
// from point i to the next.
bool strictly_convex_points(std::span<const Vec2> p) {
    const std::size_t n = p.size();
    if (n < 3) return false;
    const Sign turn = orient2d(p[0], p[1], p[2]);
    if (turn == Sign::Zero) return false;
    std::size_t wraps = 0;
    bool from = upper_half({p[0], p[1]});
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = i + 1 == n ? 0 : i + 1, k = j + 1 == n ? 0 : j + 1;
        if (orient2d(p[i], p[j], p[k]) != turn) return false;
        const bool to = upper_half({p[j], p[k]});
        if (turn == Sign::Positive ? (!from && to) : (from && !to)) ++wraps;
        from = to;
    }
    return wraps == 1;
}

// Some of a polygon's sides, gathered for a sweep, with their side numbers ascending.
struct Gathered {
    std::vector<Segment2> sides;
    std::vector<std::size_t> numbers;
};

// Every side of the polygon, in side order.
Gathered every_side(const SweptSides& of) {
    Gathered out;
    out.sides.reserve(of.size());
    out.numbers.reserve(of.size());
    of.each_side([&](std::size_t i, Segment2 s) {
        out.sides.push_back(s);
        out.numbers.push_back(i);
    });
    return out;
}

// `of`'s sides that reach into the box of `other`, in side order: only those can meet its sides
// (the far sides of the loop around a hole never do).
Gathered reaching(const SweptSides& of, const SweptSides& other) {
    Gathered kept;
    of.runs().each_side_meeting(other.lo(), other.hi(), [&](std::size_t i, Segment2 s) {
        kept.sides.push_back(s);
        kept.numbers.push_back(i);
    });
    return kept;
}

// The positions 0 ..< n, the order a sweep sorts.
std::vector<std::size_t> positions(std::size_t n) {
    std::vector<std::size_t> all(n);
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
}

// Pairs of positions in two gathered lists as pairs of side numbers: the numbers ascend with the
// positions, so the pairs stay in order.
std::vector<SidePair> numbered(std::vector<SidePair> pairs, const Gathered& a, const Gathered& b) {
    for (SidePair& p : pairs) p = {a.numbers[p.first], b.numbers[p.second]};
    return pairs;
}

// A polygon's sides swept against themselves, sorted once for both.
template <class Allow>
std::vector<SidePair> self_sweep(const SweptSides& a, Allow allow, bool first_only = false) {
    const Gathered all = every_side(a);
    const std::vector<std::size_t> order = sweep_order(all.sides, positions(all.sides.size()));
    // Every side is gathered, so a position is its side number.
    return sweep(all.sides, order, all.sides, order, allow, first_only);
}

std::vector<SidePair> sweep_gathered(const Gathered& a, const Gathered& b, bool first_only) {
    const auto all = [](SidePair) { return true; };
    // A stable sort of the gathered sides orders them as they stand in the sort of all.
    return numbered(sweep(a.sides, sweep_order(a.sides, positions(a.sides.size())), b.sides,
                          sweep_order(b.sides, positions(b.sides.size())), all, first_only),
                    a, b);
}

// Whether the box of `inner`'s points lies within the box of `outer`'s, both bounded.
bool within(const SweptSides& inner, const SweptSides& outer) {
    return outer.lo().x <= inner.lo().x && inner.hi().x <= outer.hi().x && outer.lo().y <= inner.lo().y &&
           inner.hi().y <= outer.hi().y;
}

// The meeting pairs of two polygons' sides, from the sides that reach into the other's box when
// both are bounded: none when one has no such side, before any is sorted. The polygon of fewer
// sides is scanned first, so that a small loop far from a large one's sides spares its scan.
std::vector<SidePair> across(const SweptSides& a, const SweptSides& b, bool first_only) {
    if (!a.bounded() || !b.bounded()) return sweep_gathered(every_side(a), every_side(b), first_only);
    const bool a_first = a.size() <= b.size();
    // A smaller polygon within the other's box reaches it with every side: the other's few sides
    // near it (none, for a hole well inside a disc's rim) are then gathered first, by its runs.
    const SweptSides& small = a_first ? a : b;
    const SweptSides& large = a_first ? b : a;
    if (within(small, large)) {
        const Gathered near = reaching(large, small);
        if (near.sides.empty()) return {};
        const Gathered all = every_side(small);
        return a_first ? sweep_gathered(all, near, first_only) : sweep_gathered(near, all, first_only);
    }
    const Gathered first = a_first ? reaching(a, b) : reaching(b, a);
    if (first.sides.empty()) return {};
    const Gathered second = a_first ? reaching(b, a) : reaching(a, b);
    if (second.sides.empty()) return {};
    return a_first ? sweep_gathered(first, second, first_only) : sweep_gathered(second, first, first_only);
}

// Non-adjacent sides of one polygon of m sides, each pair once.
auto not_adjacent(std::size_t m) {
    return [m](SidePair p) { return p.first < p.second && p.second != p.first + 1 && !(p.first == 0 && p.second + 1 == m); };
}

}  // namespace

bool segments_intersect(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1) {
    const Sign o1 = orient2d(b0, b1, a0);
    const Sign o2 = orient2d(b0, b1, a1);
    const Sign o3 = orient2d(a0, a1, b0);
    const Sign o4 = orient2d(a0, a1, b1);
    const auto opposite = [](Sign s, Sign t) {
        return (s == Sign::Positive && t == Sign::Negative) || (s == Sign::Negative && t == Sign::Positive);
    };
    if (opposite(o1, o2) && opposite(o3, o4)) return true;
    return (o1 == Sign::Zero && in_box(b0, b1, a0)) || (o2 == Sign::Zero && in_box(b0, b1, a1)) ||
           (o3 == Sign::Zero && in_box(a0, a1, b0)) || (o4 == Sign::Zero && in_box(a0, a1, b1));
}

int winding_crossing(Segment2 s, Vec2 p) {
    if (s.start.y <= p.y) {
        if (p.y < s.end.y && orient2d(s.start, s.end, p) == Sign::Positive) return 1;
    } else if (s.end.y <= p.y && orient2d(s.start, s.end, p) == Sign::Negative) {
        return -1;
    }
    return 0;
}

Polygon2 Polygon2::from_points(std::span<const Vec2> points) { return from_points_of(points); }

double Polygon2::signed_area() const {
    double sum = 0.0;
    for (const Segment2 s : segments()) sum += s.start.x * s.end.y - s.end.x * s.start.y;
    return 0.5 * sum;
}

double Polygon2::area_about_first_point() const {
    if (points_.empty()) return 0.0;
    const Vec2 first = points_.front();
    double sum = 0.0;
    for (const Segment2 s : segments()) sum += (s.start - first).cross(s.end - first);
    return 0.5 * sum;
}

std::int32_t Polygon2::winding_number(Vec2 p) const {
    std::int64_t winding = 0;
    for (const Segment2 s : segments()) winding += winding_crossing(s, p);
    // Only a loop of more than 2^31 sides could leave the 32-bit range; saturate rather than wrap.
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(winding, lo, hi));
}

bool Polygon2::contains(Vec2 p) const {
    for (const Segment2 s : segments())
        if (orient2d(s.start, s.end, p) == Sign::Zero && in_box(s.start, s.end, p)) return true;
    return false;
}

PointsBox points_box(std::span<const Vec2> points) {
    // u and v side by side in one pair of lanes. An infinite coordinate becomes a bound; a NaN,
    // passed over by the bounds, is told by its comparing unequal to itself.
    using platform::Lanes2;
    using Mask = std::int64_t __attribute__((vector_size(16)));
    Lanes2 lo = {platform::kInf, platform::kInf}, hi = {-platform::kInf, -platform::kInf};
    Mask nan = {0, 0};
    for (const Vec2 p : points) {
        const Lanes2 at = {p.x, p.y};
        lo = platform::lower_bound_with(lo, at);
        hi = platform::upper_bound_with(hi, at);
        nan |= at != at;
    }
    const bool finite = nan[0] == 0 && nan[1] == 0 &&
                        (points.empty() || (std::isfinite(lo[0]) && std::isfinite(lo[1]) && std::isfinite(hi[0]) &&
                                            std::isfinite(hi[1])));
    return {{lo[0], lo[1]}, {hi[0], hi[1]}, finite};
}

SweptSides::SweptSides(const Polygon2& polygon) : SweptSides(polygon, points_box(polygon.points())) {}

SideRuns::SideRuns(const Polygon2& polygon) : points_(polygon.points()) {
    const std::size_t n = points_.size() < 2 ? 0 : points_.size();
    runs_.reserve((n + kRunPoints - 1) / kRunPoints);
    std::size_t sides = 0;
    for (std::size_t first = 0; first < n; first += kRunPoints) {
        const std::size_t end = std::min(n, first + kRunPoints);
        // The run's points and the one after it. Its box is read only when every coordinate is
        // finite, which x − x tells without a branch: 0 for a finite x, NaN for an infinity or a
        // NaN, and a NaN stays in the sum.
        Vec2 lo = points_[first], hi = lo;
        double unfinite = 0.0;
        const auto take = [&](Vec2 p) {
            lo = {p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y};
            hi = {hi.x < p.x ? p.x : hi.x, hi.y < p.y ? p.y : hi.y};
            unfinite += (p.x - p.x) + (p.y - p.y);
        };
        const std::size_t first_side = sides;
        for (std::size_t i = first; i + 1 < end; ++i) {
            take(points_[i]);
            sides += points_[i] == points_[i + 1] ? 0 : 1;
        }
        const Vec2 last = points_[end - 1], after = points_[end == n ? 0 : end];
        take(last);
        take(after);
        sides += last == after ? 0 : 1;
        runs_.push_back({lo, hi, unfinite == 0.0, first_side});
    }
}

std::int32_t SideRuns::winding_number(Vec2 p) const {
    const std::size_t n = points_.size() < 2 ? 0 : points_.size();
    std::int64_t winding = 0;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        const Run& run = runs_[r];
        // A side adds to the count only where its least y ≤ p.y < its greatest.
        if (run.finite && !(run.lo.y <= p.y && p.y < run.hi.y)) continue;
        const std::size_t end = std::min(n, (r + 1) * kRunPoints);
        for (std::size_t i = r * kRunPoints; i < end; ++i) {
            const Vec2 a = points_[i], b = points_[i + 1 == n ? 0 : i + 1];
            if (!(a == b)) winding += winding_crossing({a, b}, p);
        }
    }
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(winding, lo, hi));
}

SweptSides::SweptSides(const Polygon2& polygon, const PointsBox& box)
    : points_(polygon.points()), runs_(polygon), lo_(box.lo), hi_(box.hi), bounded_(box.finite) {
    const std::size_t n = points_.size() < 2 ? 0 : points_.size();
    // A degenerate side makes the points' test fail (its turn is no turn), so a polygon that
    // passes it has every side, and the sides need no counting.
    if (bounded_ && strictly_convex_points(points_)) {
        count_ = n;
        convex_ = true;
        return;
    }
    count_ = n;
    for (std::size_t i = 0; i < n; ++i) count_ -= points_[i] == points_[i + 1 == n ? 0 : i + 1] ? 1 : 0;
    if (!bounded_) return;
    convex_ = count_ != points_.size() && strictly_convex(every_side(*this).sides);
}

bool SweptSides::apart(const SweptSides& other) const {
    if (!bounded_ || !other.bounded_) return false;
    return hi_.x < other.lo_.x || other.hi_.x < lo_.x || hi_.y < other.lo_.y || other.hi_.y < lo_.y;
}

std::vector<SidePair> SweptSides::intersections(const SweptSides& other) const {
    if (apart(other)) return {};
    return across(*this, other, false);
}

std::vector<SidePair> SweptSides::self_intersections() const {
    if (convex_) return {};
    return self_sweep(*this, not_adjacent(count_));
}

bool SweptSides::meets(const SweptSides& other) const {
    return !apart(other) && !across(*this, other, true).empty();
}

bool SweptSides::meets_itself() const {
    return !convex_ && !self_sweep(*this, not_adjacent(count_), true).empty();
}

std::vector<SidePair> unparted_pairs(std::span<const SweptSides> polygons) {
    // The bounded polygons' boxes go through the sweep; an unbounded one pairs with every other.
    std::vector<math::Aabb> boxes;
    std::vector<std::size_t> at;
    std::vector<SidePair> pairs;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const SweptSides& p = polygons[i];
        if (!p.bounded()) {
            for (std::size_t j = 0; j < polygons.size(); ++j)
                if (j != i) pairs.push_back(std::minmax(i, j));
        } else if (p.lo().x <= p.hi().x) {
            boxes.push_back({{p.lo().x, p.lo().y, 0.0}, {p.hi().x, p.hi().y, 0.0}});
            at.push_back(i);
        }
    }
    for (const auto& [i, j] : math::intersecting_pairs(boxes)) pairs.push_back(std::minmax(at[i], at[j]));
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

std::vector<SidePair> Polygon2::intersections(const Polygon2& other) const {
    return SweptSides(*this).intersections(SweptSides(other));
}

bool Polygon2::meets(const Polygon2& other) const { return SweptSides(*this).meets(SweptSides(other)); }

std::vector<SidePair> Polygon2::self_intersections() const { return SweptSides(*this).self_intersections(); }

bool Polygon2::meets_itself() const { return SweptSides(*this).meets_itself(); }

}  // namespace norve::geom::region
