// geom/region/interior_point.cpp
#include "geom/region/interior_point.h"

#include "geom/region/side_index.h"
#include "platform/ieee.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

namespace norve::geom::region {

namespace {

using platform::total_less;

struct Gap {
    Vec2 middle;
    double width;
};

// The line step over any source of sides: `visit` calls its argument with every side that may
// cross height y, `winding` totals the winding number at a point and `clear` tells whether every
// side is farther than tol from it.
template <class Visit, class Winding, class Clear>
std::optional<Vec2> line_middle(double y, Visit&& visit, Winding&& winding, Clear&& clear) {
    std::vector<double> xs;
    visit([&](const Segment2& s) {
        const Vec2 a = s.start, b = s.end;
        if ((y >= b.y) != (y >= a.y)) xs.push_back((b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x);
    });
    std::sort(xs.begin(), xs.end(), [](double a, double b) { return total_less(a, b); });
    std::vector<Gap> gaps;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
        const Vec2 m{(xs[k] + xs[k + 1]) / 2.0, y};
        if (winding(m) != 0) gaps.push_back({m, xs[k + 1] - xs[k]});
    }
    std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) {
        if (const auto c = std::strong_order(b.width, a.width); c != 0) return c < 0;
        if (const auto c = std::strong_order(a.middle.x, b.middle.x); c != 0) return c < 0;
        return total_less(a.middle.y, b.middle.y);
    });
    for (const Gap& g : gaps)
        if (clear(g.middle)) return g.middle;
    return std::nullopt;
}

bool finite_segment(const Segment2& s) { return s.start.is_finite() && s.end.is_finite(); }

// The distinct heights in the total order.
std::vector<double> distinct(std::vector<double> ys) {
    // Equal heights in the total order are the same bits, so any sort gives the same list; a merge
    // sort keeps its bound on the rising and falling runs of a chorded curve's heights, which
    // drive a quicksort to its fallback.
    std::stable_sort(ys.begin(), ys.end(), [](double a, double b) { return total_less(a, b); });
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return ys;
}

// The lines half way between neighbouring distinct heights, ascending.
std::vector<double> lines_between(const std::vector<double>& heights) {
    std::vector<double> lines;
    if (heights.size() < 2) return lines;
    lines.reserve(heights.size() - 1);
    for (std::size_t k = 0; k + 1 < heights.size(); ++k) lines.push_back((heights[k] + heights[k + 1]) / 2.0);
    return lines;
}

// The first of the lines between distinct heights in the order `nearer` (none without lines),
// when `known`.
struct NearestLine {
    bool known = false;
    std::optional<double> line;
};

// Keeps `y` among the `Cap` distinct values of `kept` (ascending, `count` of them) nearest one
// end: the largest ones when `top`, else the smallest; `dropped` tells that some value was left out.
template <std::size_t Cap>
void keep_nearest(std::array<double, Cap>& kept, std::size_t& count, double y, bool top, bool& dropped) {
    for (std::size_t i = 0; i < count; ++i)
        if (kept[i] == y) return;
    if (count == Cap) {
        dropped = true;
        if (top ? !(y > kept[0]) : !(y < kept[Cap - 1])) return;
        if (top) std::copy(kept.begin() + 1, kept.end(), kept.begin());
        --count;
    }
    std::size_t at = count;
    while (at > 0 && y < kept[at - 1]) {
        kept[at] = kept[at - 1];
        --at;
    }
    kept[at] = y;
    ++count;
}

// `NearestLine` of finite heights in one pass. The lines ascend with the heights, so the nearest
// lies next to the middle: only the four distinct heights nearest it at or below and the two
// above can make it. Unknown when a line further down could tie with it in rounded distance,
// as the lower of two tied lines comes first. Unknown too when the middle overflows: two huge
// heights above a middle of -inf can make a line of -inf, below both, so the window's order fails.
template <class Nearer>
NearestLine nearest_line(std::span<const double> ys, double mid, const Nearer& nearer) {
    if (!std::isfinite(mid)) return {};
    std::array<double, 4> below{};
    std::array<double, 2> above{};
    std::size_t under = 0, over = 0;
    bool more_below = false, more_above = false;
    for (const double y : ys) {
        if (y <= mid) {
            keep_nearest(below, under, y, true, more_below);
        } else {
            keep_nearest(above, over, y, false, more_above);
        }
    }
    std::array<double, 6> window{};
    std::copy(below.begin(), below.begin() + under, window.begin());
    std::copy(above.begin(), above.begin() + over, window.begin() + under);
    const std::size_t heights = under + over;
    if (heights < 2) return {true, std::nullopt};
    double best = (window[0] + window[1]) / 2.0;
    for (std::size_t k = 1; k + 1 < heights; ++k) {
        const double line = (window[k] + window[k + 1]) / 2.0;
        if (nearer(line, best)) best = line;
    }
    const double lowest = (window[0] + window[1]) / 2.0;
    if (more_below && !(std::strong_order(std::abs(best - mid), std::abs(lowest - mid)) < 0)) return {};
    return {true, best};
}

}  // namespace

std::optional<Vec2> span_middle(std::span<const Polygon2> polygons, std::span<const Segment2> sides, double y,
                                double tol) {
    const auto visit = [&](auto&& f) {
        for (const Segment2& s : sides) f(s);
    };
    const auto winding = [&](Vec2 m) {
        std::int64_t total = 0;
        for (const Polygon2& polygon : polygons) total += polygon.winding_number(m);
        return total;
    };
    const auto clear = [&](Vec2 m) {
        for (const Segment2& s : sides)
            if (!(side_distance(m, s) > tol)) return false;
        return true;
    };
    return line_middle(y, visit, winding, clear);
}

std::optional<Vec2> interior_point(std::span<const Polygon2> polygons, double tol) {
    std::vector<double> ys;
    std::size_t total = 0;
    for (const Polygon2& polygon : polygons) total += polygon.points().size();
    ys.reserve(total);
    bool indexed = true;
    for (const Polygon2& polygon : polygons)
        for (const Segment2 s : polygon.segments()) {
            ys.push_back(s.start.y);
            indexed = indexed && finite_segment(s);
        }
    if (ys.empty()) return std::nullopt;
    const auto [low, high] = std::minmax_element(ys.begin(), ys.end(), total_less);
    const double mid = (*low + *high) / 2.0;
    const auto nearer = [mid](double a, double b) {
        if (const auto c = std::strong_order(std::abs(a - mid), std::abs(b - mid)); c != 0) return c < 0;
        return total_less(a, b);
    };

    // The line nearest the middle nearly always has a gap: it is tried first, as it would be first
    // in the lines' order, by full scans of the sides, which cost less than the band index that
    // every further line is worth. Finite heights give it without sorting them.
    std::optional<std::vector<double>> lines;
    NearestLine first = indexed ? nearest_line(ys, mid, nearer) : NearestLine{};
    if (!first.known) {
        lines = lines_between(distinct(std::move(ys)));
        first = {true, lines->empty() ? std::nullopt
                                      : std::optional(*std::min_element(lines->begin(), lines->end(), nearer))};
    }
    if (!first.line) return std::nullopt;
    const auto each_side = [&](auto&& f) {
        for (const Polygon2& polygon : polygons)
            for (const Segment2 s : polygon.segments()) f(s);
    };
    const auto winding_of_all = [&](Vec2 m) {
        std::int64_t sum = 0;
        for (const Polygon2& polygon : polygons) sum += polygon.winding_number(m);
        return sum;
    };
    const auto clear_of_all = [&](Vec2 m) {
        bool clear = true;
        each_side([&](const Segment2& s) { clear = clear && side_distance(m, s) > tol; });
        return clear;
    };
    if (auto m = line_middle(*first.line, each_side, winding_of_all, clear_of_all)) return m;

    // The band index answers the same winding totals and near sides as the full scans of
    // `span_middle`, visiting only the sides near each line and point. Only sides with finite
    // ends are sure to lie in the bands of the lines and points they reach; anything else takes
    // the full scans.
    if (!lines) lines = lines_between(distinct(std::move(ys)));
    std::stable_sort(lines->begin(), lines->end(), nearer);
    const SideIndex index = SideIndex::make(polygons);
    const std::vector<Segment2>& sides = index.sides();
    for (const double y : *lines) {
        if (!indexed) {
            if (auto m = span_middle(polygons, sides, y, tol)) return m;
            continue;
        }
        const auto visit = [&](auto&& f) {
            for (const std::size_t i : index.band_at(y)) f(sides[i]);
        };
        const auto winding = [&](Vec2 m) { return index.winding_number(m); };
        const auto clear = [&](Vec2 m) { return index.clear_of_sides(m, tol); };
        if (auto m = line_middle(y, visit, winding, clear)) return m;
    }
    return std::nullopt;
}

}  // namespace norve::geom::region
