// geom/region/polygon2.cpp
#include "geom/region/polygon2.h"

#include "math/predicates.h"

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

std::vector<Segment2> collect(const Polygon2& polygon) {
    std::vector<Segment2> sides;
    sides.reserve(polygon.points().size());
    for (const Segment2 s : polygon.segments()) sides.push_back(s);
    return sides;
}

double low_x(const Segment2& s) { return std::fmin(s.start.x, s.end.x); }
double high_x(const Segment2& s) { return std::fmax(s.start.x, s.end.x); }

// Side numbers ascending by their lowest x, stably. A NaN key (both x not numbers) orders after
// every number, so the comparison stays a strict weak order; such a side is taken last and then
// tested against everything still active, which loses no pair.
std::vector<std::size_t> sweep_order(const std::vector<Segment2>& sides) {
    std::vector<std::size_t> order(sides.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        const double ki = low_x(sides[i]), kj = low_x(sides[j]);
        if (std::isnan(kj)) return !std::isnan(ki);
        return ki < kj;  // a NaN ki is never less
    });
    return order;
}

// The x-sweep over two lists of sides: only sides whose x-ranges overlap are tested. Records
// (index in a, index in b) for each meeting pair that `allow` accepts; with `first_only`, stops at
// the first such pair, for callers that only ask whether any exists.
template <class Allow>
std::vector<SidePair> sweep(const std::vector<Segment2>& a, const std::vector<Segment2>& b, Allow allow,
                            bool first_only = false) {
    const std::vector<std::size_t> order_a = sweep_order(a), order_b = sweep_order(b);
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

std::vector<SidePair> Polygon2::intersections(const Polygon2& other) const {
    return sweep(collect(*this), collect(other), [](SidePair) { return true; });
}

bool Polygon2::meets(const Polygon2& other) const {
    return !sweep(collect(*this), collect(other), [](SidePair) { return true; }, true).empty();
}

namespace {

// Non-adjacent sides of one polygon of m sides, each pair once.
auto not_adjacent(std::size_t m) {
    return [m](SidePair p) { return p.first < p.second && p.second != p.first + 1 && !(p.first == 0 && p.second + 1 == m); };
}

}  // namespace

std::vector<SidePair> Polygon2::self_intersections() const {
    const std::vector<Segment2> sides = collect(*this);
    return sweep(sides, sides, not_adjacent(sides.size()));
}

bool Polygon2::meets_itself() const {
    const std::vector<Segment2> sides = collect(*this);
    return !sweep(sides, sides, not_adjacent(sides.size()), true).empty();
}

}  // namespace norve::geom::region
