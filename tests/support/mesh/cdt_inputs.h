// Inputs for the triangulation tests and the checks every result must pass.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "geom/region/polygon2.h"
#include "math/predicates.h"
#include "mesh/cdt/cdt.h"

namespace norve::mesh::cdt::testing {

using geom::region::Polygon2;

// A region: polygons (outer loops counter-clockwise, holes clockwise) and interior points.
struct Region {
    std::vector<Polygon2> polygons;
    std::vector<Vec2> interior;
    std::size_t holes = 0;  // clockwise loops, each inside the outer loop

    std::size_t point_count() const {
        std::size_t n = interior.size();
        for (const auto& p : polygons) n += p.points().size();
        return n;
    }
};

inline Polygon2 loop(std::vector<Vec2> points) { return Polygon2(std::move(points), {}, 0.0); }

inline std::vector<Vec2> reversed(std::vector<Vec2> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

// The boundary of [lo, hi]² through every integer point on it, counter-clockwise from (lo, lo).
inline std::vector<Vec2> lattice_square(int lo, int hi) {
    std::vector<Vec2> points;
    for (int x = lo; x < hi; ++x) points.push_back({double(x), double(lo)});
    for (int y = lo; y < hi; ++y) points.push_back({double(hi), double(y)});
    for (int x = hi; x > lo; --x) points.push_back({double(x), double(hi)});
    for (int y = hi; y > lo; --y) points.push_back({double(lo), double(y)});
    return points;
}

// A star-shaped loop about `centre`: one random angle in each of n equal sectors (so no gap
// exceeds two sectors), radii in [r_lo, r_hi]. Counter-clockwise and simple.
inline std::vector<Vec2> star(std::mt19937_64& rng, std::size_t n, Vec2 centre, double r_lo, double r_hi) {
    std::uniform_real_distribution<double> within(0.0, 1.0), radius(r_lo, r_hi);
    std::vector<Vec2> points;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * (double(i) + within(rng)) / double(n);
        const double r = radius(rng);
        points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return points;
}

// A regular n-gon, clockwise (a hole).
inline std::vector<Vec2> hole(std::size_t n, Vec2 centre, double r) {
    std::vector<Vec2> points;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = -2.0 * M_PI * double(i) / double(n);
        points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return points;
}

// A random star with up to four round holes near its centre and interior points between them.
inline Region random_region(std::uint64_t seed, std::size_t outer, std::size_t interior) {
    std::mt19937_64 rng(seed);
    Region region;
    const double r = 100.0;
    region.polygons.push_back(loop(star(rng, outer, {0.0, 0.0}, 0.55 * r, r)));
    const Vec2 centres[4] = {{0.25 * r, 0.0}, {-0.25 * r, 0.0}, {0.0, 0.25 * r}, {0.0, -0.25 * r}};
    const std::size_t holes = seed % 5;
    for (std::size_t h = 0; h < holes; ++h) region.polygons.push_back(loop(hole(5 + 3 * h, centres[h], 0.1 * r)));
    region.holes = holes;
    std::uniform_real_distribution<double> coordinate(-0.5 * r, 0.5 * r);
    while (region.interior.size() < interior) {
        const Vec2 p{coordinate(rng), coordinate(rng)};
        if (p.norm() >= 0.5 * r) continue;
        bool clear = true;
        for (std::size_t h = 0; h < holes; ++h) clear = clear && (p - centres[h]).norm() > 0.11 * r;
        if (clear) region.interior.push_back(p);
    }
    return region;
}

inline double signed_area(Vec2 a, Vec2 b, Vec2 c) { return 0.5 * ((b - a).cross(c - a)); }

// The checks every triangulation of a region must pass: indices in range, triangles
// counter-clockwise and listed from their smallest index, every polygon segment an edge, every
// other inner edge locally Delaunay. Returns the triangles' total area.
inline double expect_cdt(const Region& region, const Triangulation2& result) {
    const std::size_t n = region.point_count();
    EXPECT_EQ(result.points.size(), n);
    std::set<std::pair<std::size_t, std::size_t>> segments;
    std::size_t start = 0;
    for (const auto& polygon : region.polygons) {
        const std::size_t len = polygon.points().size();
        for (std::size_t j = 0; j < len; ++j) {
            const std::size_t a = start + j, b = start + (j + 1) % len;
            segments.insert({std::min(a, b), std::max(a, b)});
        }
        start += len;
    }
    // directed edge -> opposite point
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> edges;
    double area = 0.0;
    for (const auto& t : result.triangles) {
        EXPECT_TRUE(t[0] < n && t[1] < n && t[2] < n);
        if (!(t[0] < n && t[1] < n && t[2] < n)) return area;
        EXPECT_TRUE(t[0] < t[1] && t[0] < t[2]) << t[0] << " " << t[1] << " " << t[2];
        const Vec2 a = result.points[t[0]], b = result.points[t[1]], c = result.points[t[2]];
        EXPECT_EQ(math::orient2d(a, b, c), math::Sign::Positive) << t[0] << " " << t[1] << " " << t[2];
        area += signed_area(a, b, c);
        for (int k = 0; k < 3; ++k) {
            const bool fresh = edges.emplace(std::pair{t[k], t[(k + 1) % 3]}, t[(k + 2) % 3]).second;
            EXPECT_TRUE(fresh) << "edge " << t[k] << "-" << t[(k + 1) % 3] << " twice";
        }
    }
    for (const auto& [a, b] : segments)
        EXPECT_TRUE(edges.contains({a, b}) || edges.contains({b, a})) << "segment " << a << "-" << b << " is no edge";
    for (const auto& [edge, c] : edges) {
        const auto [a, b] = edge;
        const auto other = edges.find({b, a});
        if (other == edges.end() || segments.contains({std::min(a, b), std::max(a, b)})) continue;
        EXPECT_NE(math::incircle(result.points[a], result.points[b], result.points[c], result.points[other->second]),
                  math::Sign::Positive)
            << "edge " << a << "-" << b << " is not locally Delaunay";
    }
    return area;
}

// The area of a region whose loops nest once (outer loops and holes).
inline double region_area(const Region& region) {
    double area = 0.0;
    for (const auto& p : region.polygons) area += p.signed_area();
    return area;
}

}  // namespace norve::mesh::cdt::testing
