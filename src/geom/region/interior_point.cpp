// geom/region/interior_point.cpp
#include "geom/region/interior_point.h"

#include "geom/region/search_poll.h"
#include "geom/region/side_index.h"
#include "platform/ieee.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace norve::geom::region {

namespace {

using platform::total_less;

struct Gap {
    Vec2 middle;
    double width;
};

// The middle of the widest of `gaps` that `clear` accepts (ties: lower x, then lower y).
template <class Clear>
std::optional<Vec2> widest_clear(std::vector<Gap>& gaps, Clear&& clear) {
    std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) {
        if (const auto c = std::strong_order(b.width, a.width); c != 0) return c < 0;
        if (const auto c = std::strong_order(a.middle.x, b.middle.x); c != 0) return c < 0;
        return total_less(a.middle.y, b.middle.y);
    });
    for (const Gap& g : gaps)
        if (clear(g.middle)) return g.middle;
    return std::nullopt;
}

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
    return widest_clear(gaps, clear);
}

// The IEEE total order as the order of signed integers: a negative value's magnitude bits are
// flipped, so that -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN, as `total_less` has it.
std::int64_t total_key(double d) {
    const auto bits = std::bit_cast<std::int64_t>(d);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// Calls `f(a, b)` with every non-degenerate side a–b of the polygons, polygon after polygon, each
// in side order (the sides of `Polygon2::segments`), until `f` returns false; false then.
template <class F>
bool each_side(std::span<const Polygon2> polygons, F&& f) {
    for (const Polygon2& polygon : polygons) {
        const std::vector<Vec2>& p = polygon.points();
        const std::size_t n = p.size();
        if (n < 2) continue;
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (!(p[i] == p[i + 1]) && !f(p[i], p[i + 1])) return false;
        if (!(p[n - 1] == p[0]) && !f(p[n - 1], p[0])) return false;
    }
    return true;
}

// A run of one polygon's sides, those starting at points [first, last), and the least and
// greatest height of their ends (meaningful when every point is finite).
struct Chunk {
    std::size_t polygon = 0;
    std::size_t first = 0, last = 0;
    double lo = 0.0, hi = 0.0;
};

// Sides to a chunk: few enough that a chunk near a line costs little, many enough that passing
// over one saves far more than its bookkeeping.
constexpr std::size_t kChunk = 64;

// Whether the polygons have a non-degenerate side, whether every end is finite, the least and
// greatest height of a side's start in the total order, the chunks of the polygons with a side,
// and (when finite) the largest magnitude of a coordinate.
struct Sides {
    bool any = false;
    bool few = false;  // fewer than 2^31 sides
    bool finite = true;
    double low = 0.0, high = 0.0;
    double magnitude = 0.0;
    std::vector<Chunk> chunks;
};

// The inverse of `total_key`.
double from_total_key(std::int64_t key) {
    return std::bit_cast<double>(key ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(key >> 63) >> 1));
}

// A polygon has a side unless all its points are equal. A side's end is the start of the next
// non-degenerate side or equal to it, and a degenerate side's start equals its end, so in a
// polygon with a side the points have the values of the sides' starts: their finiteness, size
// and heights are read from the points. A polygon's least and greatest heights in the total order
// are its least and greatest in the plain order when finite, their zeros' signs aside.
Sides sides_of(std::span<const Polygon2> polygons, SearchPoll& asker) {
    Sides out;
    std::int64_t low = std::numeric_limits<std::int64_t>::max(), high = std::numeric_limits<std::int64_t>::min();
    std::size_t points = 0;
    // The largest |x| as the bits of a magnitude, which order as integers (a NaN above infinity).
    std::uint64_t width = 0;
    const auto magnitude_bits = [](double x) { return std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63); };
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        const std::vector<Vec2>& p = polygons[k].points();
        const std::size_t n = p.size();
        std::size_t other = 1;
        while (other < n && p[other] == p[0]) ++other;
        if (other >= n) continue;
        points += n;
        for (std::size_t first = 0; first < n; first += kChunk) {
            if (!asker.chunk()) return out;
            const std::size_t last = std::min(n, first + kChunk);
            // The end of the chunk's last side too: the next chunk's first point or the first.
            const Vec2 end = p[last == n ? 0 : last];
            std::uint64_t w = magnitude_bits(end.x);
            std::int64_t lo = total_key(end.y), hi = lo;
            for (std::size_t i = first; i < last; ++i) {
                w = std::max(w, magnitude_bits(p[i].x));
                const std::int64_t key = total_key(p[i].y);
                lo = std::min(lo, key);
                hi = std::max(hi, key);
            }
            width = std::max(width, w);
            low = std::min(low, lo);
            high = std::max(high, hi);
            out.chunks.push_back({k, first, last, from_total_key(lo), from_total_key(hi)});
        }
    }
    out.any = !out.chunks.empty();
    if (out.any) {
        out.low = from_total_key(low);
        out.high = from_total_key(high);
    }
    if (points < (std::size_t{1} << 31)) {
        out.few = true;
    } else {
        std::size_t count = 0;
        each_side(polygons, [&](Vec2, Vec2) { return ++count < (std::size_t{1} << 31); });
        out.few = count < (std::size_t{1} << 31);
    }
    // Infinities and NaNs lie at the ends of the total order and above every finite magnitude.
    constexpr std::uint64_t kInfBits = 0x7ff0000000000000;
    out.finite = width < kInfBits && std::isfinite(out.low) && std::isfinite(out.high);
    out.magnitude = std::max(std::bit_cast<double>(width), std::max(-out.low, out.high));
    return out;
}

// Where a side crosses the line of height y, as the line step computes it, and which way it runs.
struct Crossing {
    double x;
    int up;  // +1 when the side rises through the line, -1 when it falls
};

// Coordinates up to 2^500 in magnitude keep every product and quotient of the crossing's formula
// far from overflow.
constexpr double kBounded = 0x1p500;

// Whether the side a–b lies provably farther than tol from every point p of height y with
// |p.x| ≤ 2^500, when every coordinate is finite and |y| ≤ 2^500; `base` is
// tol + 2^-40·(|tol| + |y|) + 2^-500.
//
// For a side with finite coordinates of magnitude at most M ≤ 2^500, the foot that
// `side_distance` computes has a height within 3.01·2^-53·M of the side's height range, and the
// distance it computes is at least (1 - 3·2^-53) times the height difference to that foot (no
// overflow, and no underflow of a square once the difference exceeds 2^-511). So a height gap g
// from p to the range, computed to within one rounding, with
// g > tol + 2^-40·(|tol| + |p.y| + M) + 2^-500 makes the computed distance exceed tol; a NaN or
// infinite tol never passes the test.
bool far_from_line(Vec2 a, Vec2 b, double y, double base) {
    // Every coordinate is finite here, so the plain comparisons order them.
    const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    const double gap = y > hi ? y - hi : lo - y;
    const double m = std::max(std::max(std::abs(a.x), std::abs(b.x)), std::max(-lo, hi));
    return m <= kBounded && gap > base + 0x1p-40 * m;
}

// The line step of `span_middle` on the line y over every side, with the winding totals of the
// gaps taken from the crossings themselves where that is certain, and the full scan elsewhere.
//
// A side counts in the winding number at m = (x, y) exactly when it crosses y under the half-open
// rule (the crossing test here) and, by the exact orientation test, its exact crossing X lies
// right of m: a rising side winds +1 with m on its left, a falling one -1 with m on its right,
// both meaning X > m.x. For a side with finite ends of magnitude at most 2^500, the computed
// crossing (b.x - a.x)·(y - a.y)/(b.y - a.y) + a.x is within
// 2^-49·max(|a.x|, |b.x|) + 2^-1072/|b.y - a.y| + 2^-1073 of X: six roundings of at most 2^-53
// relatively with (y - a.y)/(b.y - a.y) in [0, 1], and an underflow of the product, amplified by
// the division, at most. When both halves of a gap exceed twice the largest bound, every side
// computed left of the gap has X left of its middle and every other side has X right of it, so
// the total is the sum of `up` over the crossings right of the gap: what the full scan gives,
// whose per-polygon totals cannot saturate below 2^31 sides.
//
// Every gap's middle lies on the line, so the same pass gathers the sides that `far_from_line`
// cannot pass over (`near`): a middle bounded by 2^500 is clear when it is farther than tol from
// each of those, any other middle is measured against every side.
std::optional<Vec2> first_line_middle(std::span<const Polygon2> polygons, const Sides& all, double y, double tol,
                                      SearchPoll& asker) {
    std::vector<Crossing> crossings;
    double bound = 0.0;
    bool bounded = all.finite && std::abs(y) <= kBounded && all.few;
    const bool prunes = all.finite && std::abs(y) <= kBounded;
    const double base = tol + 0x1p-40 * (std::abs(tol) + std::abs(y)) + 0x1p-500;
    // The sides that cross the line or may lie near it, in side order. Each point is coded once:
    // bit 0 when y >= its height (a side crosses when its ends' bits differ), bits 1 and 2 when it
    // lies more than `reach` above or below the line. With coordinates bounded by M ≤ 2^500 and
    // reach = base + 2^-40·M ≥ 0, a side with both ends so far on one side has a computed height
    // gap (the lesser of its ends') above reach, which is at least `far_from_line`'s threshold for
    // it, so it is far; an infinite reach passes over no side.
    const bool coarse = prunes && all.magnitude <= kBounded;
    double reach = coarse ? base + 0x1p-40 * all.magnitude : platform::kInf;
    if (!(reach >= 0.0)) reach = platform::kInf;
    const auto code = [y, reach](Vec2 p) {
        return (y >= p.y ? 1u : 0u) | (p.y - y > reach ? 2u : 0u) | (y - p.y > reach ? 4u : 0u);
    };
    // A chunk whose ends all lie more than reach above the line, or all below it, has no such side.
    std::vector<Segment2> met;
    for (const Chunk& c : all.chunks) {
        if (!asker.chunk()) return std::nullopt;
        if (coarse && (c.lo - y > reach || y - c.hi > reach)) continue;
        const std::vector<Vec2>& p = polygons[c.polygon].points();
        const std::size_t n = p.size();
        unsigned ca = code(p[c.first]);
        for (std::size_t i = c.first; i < c.last; ++i) {
            const std::size_t j = i + 1 == n ? 0 : i + 1;
            const unsigned cb = code(p[j]);
            if ((((ca ^ cb) & 1u) != 0 || (ca & cb & 6u) == 0) && !(p[i] == p[j])) met.push_back({p[i], p[j]});
            ca = cb;
        }
    }
    std::vector<Segment2> near;
    for (const Segment2& s : met) {
        const Vec2 a = s.start, b = s.end;
        if (prunes && !far_from_line(a, b, y, base)) near.push_back(s);
        if ((y >= b.y) == (y >= a.y)) continue;
        const double dy = b.y - a.y;
        crossings.push_back({(b.x - a.x) * (y - a.y) / dy + a.x, y >= a.y ? 1 : -1});
        if (!bounded) continue;
        const double ax = std::abs(a.x), bx = std::abs(b.x);
        bounded = std::fmax(std::fmax(ax, bx), std::fmax(std::abs(a.y), std::abs(b.y))) <= kBounded;
        bound = std::fmax(bound, 0x1p-49 * std::fmax(ax, bx) + 0x1p-1072 / std::abs(dy) + 0x1p-1073);
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return total_less(a.x, b.x); });
    // right[k]: the sum of `up` over crossings k and after.
    std::vector<std::int64_t> right(crossings.size() + 1, 0);
    for (std::size_t k = crossings.size(); k-- > 0;) right[k] = right[k + 1] + crossings[k].up;
    std::vector<Gap> gaps;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
        const double x0 = crossings[k].x, x1 = crossings[k + 1].x;
        const Vec2 m{(x0 + x1) / 2.0, y};
        std::int64_t winding = 0;
        if (bounded && m.x - x0 > 2.0 * bound && x1 - m.x > 2.0 * bound) {
            winding = right[k + 1];
        } else {
            for (const Polygon2& polygon : polygons) winding += polygon.winding_number(m);
        }
        if (winding != 0) gaps.push_back({m, x1 - x0});
    }
    return widest_clear(gaps, [&](Vec2 m) {
        if (prunes && std::abs(m.x) <= kBounded)
            return std::all_of(near.begin(), near.end(), [&](const Segment2& s) { return side_distance(m, s) > tol; });
        return each_side(polygons, [&](Vec2 a, Vec2 b) { return side_distance(m, {a, b}) > tol; });
    });
}

// The heights of the sides' starts, in side order.
std::vector<double> starts(std::span<const Polygon2> polygons) {
    std::vector<double> ys;
    each_side(polygons, [&](Vec2 a, Vec2) {
        ys.push_back(a.y);
        return true;
    });
    return ys;
}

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
    // Beyond every kept value when all are kept: equal to none of them, and left out.
    if (count == Cap && (top ? y < kept[0] : y > kept[Cap - 1])) {
        dropped = true;
        return;
    }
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

// `NearestLine` of the finite heights of the sides' starts, in one pass. The lines ascend with the
// heights, so the nearest lies next to the middle: only the four distinct heights nearest it at
// or below and the two above can make it. Unknown when a line further down could tie with it in
// rounded distance, as the lower of two tied lines comes first. Unknown too when the middle
// overflows: two huge heights above a middle of -inf can make a line of -inf, below both, so the
// window's order fails.
template <class Nearer>
NearestLine nearest_line(std::span<const Polygon2> polygons, const Sides& all, double mid, const Nearer& nearer,
                         SearchPoll& asker) {
    if (!std::isfinite(mid)) return {};
    std::array<double, 4> below{};
    std::array<double, 2> above{};
    std::size_t under = 0, over = 0;
    bool more_below = false, more_above = false;
    for (const Chunk& c : all.chunks) {
        if (!asker.chunk()) return {};
        // The window keeps the nearest distinct heights whatever their order, so a chunk whose
        // heights all lie beyond a full side of it only tells that some height was left out (a
        // height of a degenerate side's start is a height of a side's start too).
        if (under == below.size() && c.hi < below[0]) {
            more_below = true;
            continue;
        }
        if (over == above.size() && c.lo > above.back()) {
            more_above = true;
            continue;
        }
        const std::vector<Vec2>& p = polygons[c.polygon].points();
        const std::size_t n = p.size();
        for (std::size_t i = c.first; i < c.last; ++i) {
            const double y = p[i].y;
            if (p[i] == p[i + 1 == n ? 0 : i + 1]) continue;
            if (y <= mid) {
                keep_nearest(below, under, y, true, more_below);
            } else {
                keep_nearest(above, over, y, false, more_above);
            }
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

namespace {

// The search of `interior_point`; once `asker` stops, its answer is none and stands for nothing.
std::optional<Vec2> searched(std::span<const Polygon2> polygons, double tol, SearchPoll& asker) {
    Sides all = sides_of(polygons, asker);
    if (!all.any || asker.stop()) return std::nullopt;
    const double mid = (all.low + all.high) / 2.0;
    const auto nearer = [mid](double a, double b) {
        if (const auto c = std::strong_order(std::abs(a - mid), std::abs(b - mid)); c != 0) return c < 0;
        return total_less(a, b);
    };

    // The line nearest the middle nearly always has a gap: it is tried first, as it would be first
    // in the lines' order, by full scans of the sides, which cost less than the band index that
    // every further line is worth. Finite heights give it without sorting them.
    const bool indexed = all.finite;
    std::optional<std::vector<double>> lines;
    NearestLine first = indexed ? nearest_line(polygons, all, mid, nearer, asker) : NearestLine{};
    if (!asker.now()) return std::nullopt;
    if (!first.known) {
        lines = lines_between(distinct(starts(polygons)));
        first = {true, lines->empty() ? std::nullopt
                                      : std::optional(*std::min_element(lines->begin(), lines->end(), nearer))};
    }
    if (!first.line || !asker.now()) return std::nullopt;
    if (auto m = first_line_middle(polygons, all, *first.line, tol, asker)) return m;
    if (!asker.now()) return std::nullopt;

    // The band index answers the same winding totals and near sides as the full scans of
    // `span_middle`, visiting only the sides near each line and point. Only sides with finite
    // ends are sure to lie in the bands of the lines and points they reach; anything else takes
    // the full scans.
    if (!lines) lines = lines_between(distinct(starts(polygons)));
    if (!asker.now()) return std::nullopt;
    std::stable_sort(lines->begin(), lines->end(), nearer);
    if (!asker.now()) return std::nullopt;
    const SideIndex index = SideIndex::make(polygons, asker);
    const std::vector<Segment2>& sides = index.sides();
    for (const double y : *lines) {
        if (!asker.now()) return std::nullopt;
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

}  // namespace

std::optional<Vec2> interior_point(std::span<const Polygon2> polygons, double tol) {
    SearchPoll never(nullptr);
    return searched(polygons, tol, never);
}

std::expected<std::optional<Vec2>, math::Interrupted> interior_point(std::span<const Polygon2> polygons, double tol,
                                                                     math::Meter& meter) {
    SearchPoll asker(&meter);
    std::optional<Vec2> found = searched(polygons, tol, asker);
    if (asker.stop()) return std::unexpected(*asker.stop());
    return found;
}

}  // namespace norve::geom::region
