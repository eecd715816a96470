// tests/support/geom/polygon_sides.h: the sides of a polygon and every pair of sides that meet,
// tried one by one as the sweeps' reference, and the polygons the side tests are made of.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "geom/region/polygon2.h"
#include "math/periodic.h"
#include "platform/vec.h"

namespace norve::geom::testing {

using platform::Vec2;
using region::Polygon2;
using region::Segment2;
using region::SidePair;

// The unit square, counter-clockwise and clockwise.
inline const std::vector<Vec2> kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
inline const std::vector<Vec2> kSquareCw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// The polygon's sides, degenerate ones skipped, in order.
inline std::vector<Segment2> sides_of(const Polygon2& p) {
    std::vector<Segment2> out;
    for (const Segment2 s : p.segments()) out.push_back(s);
    return out;
}

// Every pair of sides tested, as the sweeps' reference: across two polygons, or the non-adjacent
// pairs of one.
inline std::vector<SidePair> every_pair(const Polygon2& a, const Polygon2& b) {
    const std::vector<Segment2> s = sides_of(a), t = sides_of(b);
    std::vector<SidePair> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = 0; j < t.size(); ++j)
            if (region::segments_intersect(s[i].start, s[i].end, t[j].start, t[j].end)) out.push_back({i, j});
    return out;
}

inline std::vector<SidePair> every_self_pair(const Polygon2& p) {
    const std::vector<Segment2> s = sides_of(p);
    const std::size_t m = s.size();
    std::vector<SidePair> out;
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = i + 2; j < m; ++j)
            if (!(i == 0 && j == m - 1) && region::segments_intersect(s[i].start, s[i].end, s[j].start, s[j].end))
                out.push_back({i, j});
    return out;
}

// n points on a circle about c, `turns` times around, clockwise when `turns` is negative.
inline std::vector<Vec2> ring(Vec2 c, double r, int n, int turns) {
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        const double a = turns * math::kTwoPi * i / n;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// A polygon kept exactly as given, repeats and all.
inline Polygon2 as_given(std::vector<Vec2> points) { return Polygon2(std::move(points), {}, 0.0); }

// `points` with the points at `at` doubled.
inline std::vector<Vec2> doubled(std::vector<Vec2> points, std::vector<std::size_t> at) {
    std::sort(at.rbegin(), at.rend());
    for (const std::size_t i : at) points.insert(points.begin() + static_cast<std::ptrdiff_t>(i), points[i]);
    return points;
}

}  // namespace norve::geom::testing
