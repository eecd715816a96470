#include "geom/region/interior_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "geom/region/side_index.h"
#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using platform::kInf;

Polygon2 polygon(std::vector<Vec2> points) { return Polygon2(std::move(points), {}, 0.0); }

const Polygon2 kSquare = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
const Polygon2 kOuter = polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
const Polygon2 kHole = polygon({{1, 1}, {1, 3}, {3, 3}, {3, 1}});

TEST(InteriorPoint, KeepsClearOfTheSides) {
    struct Case {
        const char* name;
        std::vector<Polygon2> polygons;
        double tol;
        std::optional<Vec2> point;
    };
    const Case cases[] = {
        {"unit square at 0.1", {kSquare}, 0.1, Vec2{0.5, 0.5}},
        {"unit square just under 0.5", {kSquare}, 0.4999, Vec2{0.5, 0.5}},
        {"unit square at 0.5: exactly 0.5 from the sides", {kSquare}, 0.5, std::nullopt},
        {"unit square above 0.5", {kSquare}, 0.75, std::nullopt},
        {"clockwise square", {polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}})}, 0.1, Vec2{0.5, 0.5}},
        // Middle line y = 2 first: gaps (0, 1) and (3, 4) tie in width, the lower x wins.
        {"ring: the middle line", {kOuter, kHole}, 0.1, Vec2{0.5, 2}},
        // Every line's best gap is exactly 0.5 from a side.
        {"ring too narrow", {kOuter, kHole}, 0.5, std::nullopt},
        {"no polygons", {}, 0.1, std::nullopt},
        {"only degenerate sides", {polygon({{1, 1}, {1, 1}})}, 0.1, std::nullopt},
        // Vertex heights 0, 1, 3 (middle 1.5): the line y = 2 comes before y = 0.5, although
        // the region is wider on the lower line.
        {"L shape", {polygon({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}})}, 0.1, Vec2{0.5, 2}},
        {"L shape, both arms too narrow", {polygon({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}})}, 0.5,
         std::nullopt},
        {"L shape, lower arm wide enough", {polygon({{0, 0}, {4, 0}, {4, 1.2}, {1, 1.2}, {1, 3}, {0, 3}})}, 0.55,
         Vec2{2, 0.6}},
        // Full scans when a side is not finite: the NaN side is never farther than tol.
        {"NaN point", {kSquare, polygon({{5, 5}, {kNaN, 6}, {6, 6}})}, 0.1, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Vec2> got = interior_point(c.polygons, c.tol);
        ASSERT_EQ(got.has_value(), c.point.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(*got, *c.point) << c.name;
        }
    }
}

std::vector<Segment2> sides_of(const std::vector<Polygon2>& polygons) {
    std::vector<Segment2> out;
    for (const Polygon2& p : polygons)
        for (const Segment2 s : p.segments()) out.push_back(s);
    return out;
}

TEST(SpanMiddle, WidestWindingGapClearOfTheSides) {
    const std::vector<Polygon2> ring{kOuter, kHole};
    const std::vector<Segment2> sides = sides_of(ring);
    struct Case {
        const char* name;
        double y, tol;
        std::optional<Vec2> point;
    };
    const Case cases[] = {
        {"through the hole", 2, 0.1, Vec2{0.5, 2}},
        {"below the hole", 0.5, 0.1, Vec2{2, 0.5}},
        {"below the hole, too close", 0.5, 0.5, std::nullopt},
        {"above everything", 5, 0.1, std::nullopt},
        // The widest gap, under the hole's bottom side, winds 0 there.
        {"on the hole's bottom", 1, 0.1, Vec2{0.5, 1}},
    };
    for (const Case& c : cases) {
        const std::optional<Vec2> got = span_middle(ring, sides, c.y, c.tol);
        ASSERT_EQ(got.has_value(), c.point.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(*got, *c.point) << c.name;
        }
    }
}

// Over many sides (several bands) the answer is a point of the region clear of every side, and
// the full scan of its line finds the same point.
TEST(InteriorPoint, ManySidesAgreeWithTheFullScan) {
    std::vector<Vec2> gear, hole;
    for (int k = 0; k < 96; ++k) {
        const double a = k * std::numbers::pi / 48, r = k % 4 < 2 ? 3.0 : 2.5;
        gear.push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (int k = 0; k < 30; ++k) {
        const double a = -k * std::numbers::pi / 15;
        hole.push_back({1.5 * std::cos(a) + 0.2, 1.5 * std::sin(a)});
    }
    const std::vector<Polygon2> polygons{polygon(gear), polygon(hole)};
    const std::vector<Segment2> sides = sides_of(polygons);
    for (const double tol : {0.01, 0.2, 0.4}) {
        const std::optional<Vec2> p = interior_point(polygons, tol);
        ASSERT_TRUE(p) << tol;
        EXPECT_NE(polygons[0].winding_number(*p) + polygons[1].winding_number(*p), 0) << tol;
        for (const Segment2& s : sides) EXPECT_GT(side_distance(*p, s), tol) << tol;
        EXPECT_EQ(span_middle(polygons, sides, p->y, tol), p) << tol;
    }
    EXPECT_FALSE(interior_point(polygons, 1.0));
}

// The answer as the lines' order defines it: every line between distinct vertex heights, nearest
// the middle first (the lower of two at one rounded distance first), each scanned in full.
std::optional<Vec2> by_every_line(const std::vector<Polygon2>& polygons, double tol) {
    const std::vector<Segment2> sides = sides_of(polygons);
    std::vector<double> ys;
    for (const Segment2& s : sides) ys.push_back(s.start.y);
    if (ys.empty()) return std::nullopt;
    std::sort(ys.begin(), ys.end(), platform::total_less);
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const double mid = (ys.front() + ys.back()) / 2.0;
    std::vector<double> lines;
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) lines.push_back((ys[k] + ys[k + 1]) / 2.0);
    std::stable_sort(lines.begin(), lines.end(), [mid](double a, double b) {
        if (const auto c = std::strong_order(std::abs(a - mid), std::abs(b - mid)); c != 0) return c < 0;
        return platform::total_less(a, b);
    });
    for (const double y : lines)
        if (auto m = span_middle(polygons, sides, y, tol)) return m;
    return std::nullopt;
}

// The first line is found without sorting the heights; every answer stays the one of the lines'
// order, also where the middle's distances round alike or overflow.
TEST(InteriorPoint, TriesTheLinesInTheirOrder) {
    std::vector<Vec2> circle, ring;
    for (int k = 0; k < 2000; ++k) {
        const double a = k * std::numbers::pi / 1000;
        circle.push_back({std::cos(a), std::sin(a)});
        ring.push_back({0.3 * std::cos(-a) - 0.2, 0.3 * std::sin(-a) + 0.1});
    }
    // Heights whose middle overflows: every line is infinitely far from it.
    const Polygon2 vast = polygon({{0, 0.7e308}, {1, 0.7e308}, {1, 0.9e308}, {2, 1.1e308}, {1, 1.2e308},
                                   {0, 1.0e308}, {0.5, 0.8e308}});
    // A cluster of heights 0 ..= 5 far below the middle (2^58) and far above the lowest height,
    // with the top farther still: the lines in the cluster all round to one distance from the
    // middle, so the lowest of them, 0.5, comes first.
    const double x = 0x1p40;
    const Polygon2 cluster = polygon({{0, -0x1p60}, {x, 0}, {x, 1}, {x, 2}, {x, 3}, {x, 4}, {x, 5},
                                      {0, 0x1.8p60}, {-x, 5}, {-x, 0}});
    struct Case {
        const char* name;
        std::vector<Polygon2> polygons;
        double tol;
        bool found;
    };
    const Case cases[] = {
        {"chorded circle", {polygon(circle)}, 1e-3, true},
        {"chorded circle with a hole", {polygon(circle), polygon(ring)}, 1e-3, true},
        {"ring of squares", {kOuter, kHole}, 0.1, true},
        {"L shape, the middle line too narrow", {polygon({{0, 0}, {4, 0}, {4, 1.2}, {1, 1.2}, {1, 3}, {0, 3}})}, 0.55,
         true},
        {"overflowing middle: no distance is a number", {vast}, 1.0, false},
        {"middle overflowing downwards, a line of two heights above it overflowing too",
         {polygon({{0, -1.7e308}, {1e300, -0.4e308}, {-1e300, -0.5e308}})}, 1.0, false},
        {"cluster of tied lines", {cluster}, 1.0, true},
        {"NaN point", {kSquare, polygon({{5, 5}, {kNaN, 6}, {6, 6}})}, 0.1, false},
        {"NaN height", {kSquare, polygon({{5, 5}, {5.5, kNaN}, {6, 6}})}, 0.1, false},
        {"infinite x", {kOuter, polygon({{5, 1}, {kInf, 2}, {6, 3}})}, 0.1, false},
        {"infinite height", {kOuter, polygon({{5, 1}, {5.5, -kInf}, {6, 3}})}, 0.1, false},
        {"too narrow everywhere", {polygon(circle)}, 2.0, false},
    };
    for (const Case& c : cases) {
        const std::optional<Vec2> want = by_every_line(c.polygons, c.tol);
        EXPECT_EQ(want.has_value(), c.found) << c.name;
        EXPECT_EQ(interior_point(c.polygons, c.tol), want) << c.name;
    }
    EXPECT_EQ(interior_point(std::vector{cluster}, 1.0), Vec2(0, 0.5));
}

// The first line's gaps take their winding totals from the crossings where the rounding of the
// crossings cannot matter, and from full scans elsewhere: every answer stays the one of the full
// scans, also where crossings coincide or lie ulps apart (touching and nudged rectangles), where
// coordinates are too large for the crossings' error bound, where a side is nearly level, and at
// a negative clearance, under which even a gap of zero width can be the answer.
TEST(InteriorPoint, FirstLineWindingsAgreeWithTheFullScans) {
    std::mt19937_64 random(46);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto rectangle = [&](double x0, double y0, double x1, double y1, bool clockwise) {
        std::vector<Vec2> p{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        if (clockwise) std::reverse(p.begin(), p.end());
        return polygon(p);
    };
    const auto nudged = [&](double v) {
        switch (pick(4)) {
            case 0: return std::nextafter(v, kInf);
            case 1: return std::nextafter(v, -kInf);
            default: return v;
        }
    };
    int found = 0, cases = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<Polygon2> polygons;
        const double scale = trial % 10 == 0 ? 0x1p600 : (trial % 10 == 1 ? 0x1p-600 : 1.0);
        for (int k = 1 + pick(3); k > 0; --k) {
            const double x0 = pick(4), y0 = pick(4);
            const double x1 = x0 + 1 + pick(3), y1 = y0 + 1 + pick(3);
            polygons.push_back(rectangle(nudged(x0) * scale, nudged(y0) * scale, nudged(x1) * scale,
                                         nudged(y1) * scale, pick(3) == 0));
        }
        if (trial % 7 == 0) {
            // A nearly level side crossing every line between its ends' heights.
            polygons.push_back(polygon({{0, 1.5 * scale}, {4 * scale, 1.5 * scale + 0x1p-1070}, {2 * scale, 3 * scale}}));
        }
        if (trial % 5 == 0) {
            std::vector<Vec2> gear;
            for (int j = 0; j < 60; ++j) {
                const double a = j * std::numbers::pi / 30, r = 1.0 + 0.5 * pick(2);
                gear.push_back({(2 + r * std::cos(a)) * scale, (2 + r * std::sin(a)) * scale});
            }
            polygons.push_back(polygon(gear));
        }
        for (const double tol : {-1.0, 0.0, 1e-3 * scale, 0.3 * scale}) {
            const std::optional<Vec2> want = by_every_line(polygons, tol);
            found += want.has_value();
            ++cases;
            EXPECT_EQ(interior_point(polygons, tol), want) << "trial " << trial << ", tol " << tol;
        }
    }
    // Most cases have an answer, some do not.
    EXPECT_GT(found, cases / 2);
    EXPECT_LT(found, cases);
}

// The first line measures a gap's middle only against the sides that cross the line or reach
// near it: every answer stays the one of the full scans where holes' tips come within about the
// clearance of the line from above and below, where points repeat (degenerate sides), at a
// negative clearance, and at scales past the bound where every side is measured.
TEST(InteriorPoint, FirstLineClearanceAgreesWithTheFullScans) {
    std::mt19937_64 random(4646);
    const auto unit = [&] { return double(random() % 1024) / 1024.0; };
    int found = 0, cases = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const double scale = trial % 6 == 0 ? 0x1p510 : (trial % 6 == 1 ? 0x1p-600 : 1.0);
        const double tol = (trial % 5 == 0 ? -0.5 : 0.05 + 0.3 * unit()) * scale;
        std::vector<Polygon2> polygons{polygon({{0, 0}, {10 * scale, 0}, {10 * scale, 10 * scale}, {0, 10 * scale}})};
        for (int k = int(random() % 5); k >= 0; --k) {
            // A clockwise triangle whose tip lies a random fraction of the clearance off the
            // middle height, from above or below, its base far from it.
            const double x = (1 + 8 * unit()) * scale, w = (0.2 + unit()) * scale;
            const double off = (random() % 2 == 0 ? 1.0 : -1.0) * (0.5 + 2.0 * unit()) * std::abs(tol);
            const double tip = 5 * scale + off, foot = off > 0 ? tip + 2 * scale : tip - 2 * scale;
            std::vector<Vec2> p{{x, tip}, {x + w, foot}, {x - w, foot}};
            if (off < 0) std::swap(p[1], p[2]);
            if (random() % 3 == 0) p.insert(p.begin() + long(random() % 3), p[random() % 3]);
            polygons.push_back(polygon(p));
        }
        const std::optional<Vec2> want = by_every_line(polygons, tol);
        found += want.has_value();
        ++cases;
        EXPECT_EQ(interior_point(polygons, tol), want) << "trial " << trial;
    }
    EXPECT_GT(found, cases / 2);
}

// Whole polygons are passed over when their heights all lie beyond the nearest line's window or
// far from the first line: a plate with many holes in shuffled order (rows of equal heights, a
// row at the middle, holes nudged by an ulp) keeps the answer of the full scans.
TEST(InteriorPoint, PlateOfHolesAgreesWithTheFullScans) {
    std::mt19937_64 random(146);
    for (int trial = 0; trial < 40; ++trial) {
        const int side = 2 + trial % 5;
        std::vector<Polygon2> holes;
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                double cy = 1.0 + 2 * j;
                if (trial % 3 == 0 && (i + j) % 2 == 0) cy = std::nextafter(cy, kInf);
                if (trial % 4 == 1 && j == side / 2) cy = side;  // a row across the middle
                std::vector<Vec2> hole;
                for (int k = 0; k < 24; ++k) {
                    const double a = -k * std::numbers::pi / 12;
                    hole.push_back({1.0 + 2 * i + 0.5 * std::cos(a), cy + 0.5 * std::sin(a)});
                }
                holes.push_back(polygon(hole));
            }
        std::shuffle(holes.begin(), holes.end(), random);
        std::vector<Polygon2> polygons;
        const double s = 2.0 * side;
        polygons.push_back(polygon({{0, 0}, {s, 0}, {s, s}, {0, s}}));
        const std::size_t outer_at = random() % (holes.size() + 1);
        polygons.insert(polygons.end(), holes.begin(), holes.end());
        std::rotate(polygons.begin(), polygons.begin() + 1, polygons.begin() + 1 + long(outer_at));
        for (const double tol : {1e-3, 0.3, 0.6}) {
            const std::optional<Vec2> want = by_every_line(polygons, tol);
            EXPECT_EQ(interior_point(polygons, tol), want) << "trial " << trial << ", tol " << tol;
        }
    }
}

// Long polygons are read in runs of sides, each passed over when its heights lie beyond the
// nearest line's window or far from the first line: chorded circles and wavy rings of hundreds to
// thousands of points, with runs of repeated points (degenerate sides, a whole run of them among
// them) placed across run boundaries and at the closing side, keep the answer of the full scans.
TEST(InteriorPoint, LongPolygonsAgreeWithTheFullScans) {
    std::mt19937_64 random(2046);
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<Polygon2> polygons;
        for (int k = 1 + int(random() % 3); k > 0; --k) {
            const int n = 100 + int(random() % 3000);
            const double cx = double(random() % 5), cy = double(random() % 5), r = 1.0 + double(random() % 4);
            const bool wavy = random() % 2 == 0, clockwise = random() % 3 == 0;
            std::vector<Vec2> p;
            for (int j = 0; j < n; ++j) {
                const double a = (clockwise ? -j : j) * 2 * std::numbers::pi / n;
                const double rr = wavy ? r * (1.0 + 0.05 * std::sin(17 * a)) : r;
                p.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
            }
            for (int runs = int(random() % 4); runs > 0; --runs) {
                const std::size_t at = random() % p.size();
                const std::size_t repeats = random() % 2 == 0 ? 1 + random() % 3 : 64 + random() % 80;
                p.insert(p.begin() + long(at), repeats, p[at]);
            }
            if (random() % 4 == 0) p.push_back(p.front());  // a degenerate closing side
            polygons.push_back(polygon(p));
        }
        for (const double tol : {1e-4, 0.05, 0.5}) {
            const std::optional<Vec2> want = by_every_line(polygons, tol);
            EXPECT_EQ(interior_point(polygons, tol), want) << "trial " << trial << ", tol " << tol;
        }
    }
}

// A square with a 20 x 20 grid of round holes of 96 sides each, 38,404 sides in all: a metered
// search asks the poll every few thousand sides it reads, answers what the unmetered one does,
// charges no step, and ends at whichever ask stops it with that interruption.
TEST(InteriorPoint, AMeteredSearchAsksThePollAsItReadsTheSides) {
    std::vector<Polygon2> polygons{polygon({{0, 0}, {42, 0}, {42, 42}, {0, 42}})};
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            std::vector<Vec2> hole;
            for (int k = 0; k < 96; ++k) {
                const double a = -k * std::numbers::pi / 48;
                hole.push_back({2.0 + 2 * i + 0.5 * std::cos(a), 2.0 + 2 * j + 0.5 * std::sin(a)});
            }
            polygons.push_back(polygon(std::move(hole)));
        }
    const std::optional<Vec2> want = interior_point(polygons, 0.01);
    ASSERT_TRUE(want);
    std::uint64_t asked = 0, stop_from = 0;
    auto poll = [&] { return ++asked >= stop_from && stop_from != 0; };
    math::Meter counting(std::nullopt, math::Poll(poll));
    const auto found = interior_point(polygons, 0.01, counting);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, want);
    EXPECT_EQ(counting.count(), 0u);
    // Three passes over the sides at least (their heights, the nearest line, the line's crossings).
    const std::uint64_t all = asked;
    EXPECT_GE(all, 3u * 38404u / 4096u);
    for (std::uint64_t k = 1; k <= all; ++k) {
        asked = 0;
        stop_from = k;
        math::Meter meter(std::nullopt, math::Poll(poll));
        const auto stopped = interior_point(polygons, 0.01, meter);
        ASSERT_FALSE(stopped) << "stopped at ask " << k;
        EXPECT_EQ(stopped.error(), (math::Interrupted{0, math::StopCause::Poll})) << "stopped at ask " << k;
        EXPECT_EQ(asked, k) << "asked again after the stop at ask " << k;
    }
}

}  // namespace
}  // namespace norve::geom::region
