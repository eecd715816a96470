#include "mesh/cdt/cdt_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "mesh/cdt/cdt.h"

namespace norve::mesh::cdt {
namespace NORVE_TEST_NAMESPACE {

using math::orient2d;
using math::Sign;

constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// The state every completed operation leaves: alive triangles counter-clockwise with symmetric
// links, the free list exactly the dead slots, each inserted point's triangle alive and holding
// it, each constraint an edge.
void expect_sound(const Mesh& mesh, const std::vector<std::size_t>& inserted) {
    std::set<std::size_t> dead;
    for (std::size_t t = 0; t < mesh.tris.size(); ++t) {
        const Tri& tri = mesh.tris[t];
        if (!tri.alive) {
            dead.insert(t);
            continue;
        }
        const auto& v = tri.vertices;
        EXPECT_EQ(orient2d(mesh.points[v[0]], mesh.points[v[1]], mesh.points[v[2]]), Sign::Positive) << "slot " << t;
        for (std::uint8_t k = 0; k < 3; ++k) {
            const auto across = tri.neighbours[k];
            if (!across) continue;
            ASSERT_TRUE(mesh.tris[*across].alive) << "slot " << t << " edge " << int(k);
            const auto back = mesh.edge_index(*across, v[(k + 1) % 3], v[k]);
            ASSERT_TRUE(back.has_value()) << "slot " << t << " edge " << int(k);
            EXPECT_EQ(mesh.tris[*across].neighbours[*back], t);
        }
    }
    EXPECT_EQ(std::set<std::size_t>(mesh.free.begin(), mesh.free.end()), dead);
    EXPECT_EQ(mesh.free.size(), dead.size());
    for (const std::size_t p : inserted) {
        const Tri& tri = mesh.tris[mesh.vertex_tri[p]];
        EXPECT_TRUE(tri.alive) << "point " << p;
        EXPECT_NE(std::find(tri.vertices.begin(), tri.vertices.end(), p), tri.vertices.end()) << "point " << p;
    }
    for (const Constraint& constraint : mesh.constraints()) {
        bool found = false;
        for (const Tri& tri : mesh.tris)
            for (std::uint8_t k = 0; k < 3 && tri.alive; ++k)
                found = found || (tri.vertices[k] == constraint.from && tri.vertices[(k + 1) % 3] == constraint.to);
        EXPECT_TRUE(found) << "constraint " << constraint.from << "-" << constraint.to;
    }
}

TEST(CdtMesh, BoundingTriangleAboutTheBox) {
    struct Case {
        std::vector<Vec2> points;
        std::array<Vec2, 3> corners;
    };
    const Case cases[] = {
        // The zero box: h = 1 about (0, 0).
        {{}, {Vec2{-6, -3}, Vec2{6, -3}, Vec2{0, 6}}},
        // Extents 4 and 2: h = 2 about (2, 1).
        {{{0, 0}, {4, 2}, {1, 1}}, {Vec2{-10, -5}, Vec2{14, -5}, Vec2{2, 13}}},
        // Extents below 2: h raised to 1, about (0.5, 0.25).
        {{{0, 0}, {1, 0.5}}, {Vec2{-5.5, -2.75}, Vec2{6.5, -2.75}, Vec2{0.5, 6.25}}},
        // The y extent decides: h = 5 about (0.5, 5).
        {{{0, 0}, {0, 10}, {1, 3}}, {Vec2{-29.5, -10}, Vec2{30.5, -10}, Vec2{0.5, 35}}},
        // The centre is (lo + hi) / 2: about the smallest subnormal it is that number itself,
        // where halving each end first would round both halves to zero.
        {{{kTiny, kTiny}}, {Vec2{-6, -3}, Vec2{6, -3}, Vec2{kTiny, 6}}},
    };
    for (const auto& c : cases) {
        const auto mesh = Mesh::enclosing(c.points);
        ASSERT_TRUE(mesh.has_value());
        const std::size_t n = c.points.size();
        ASSERT_EQ(mesh->points.size(), n + 3);
        EXPECT_TRUE(std::equal(c.points.begin(), c.points.end(), mesh->points.begin()));
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(mesh->points[n + i], c.corners[i]) << "corner " << i;
        ASSERT_EQ(mesh->tris.size(), 1u);
        const auto i = static_cast<Index>(n);
        EXPECT_EQ(mesh->tris[0], (Tri{{}, {i, i + 1, i + 2}, true}));
        EXPECT_EQ(mesh->vertex_tri, std::vector<Index>(n + 3, 0));
        EXPECT_EQ(mesh->last, 0u);
        EXPECT_TRUE(mesh->free.empty());
        EXPECT_TRUE(mesh->constraints().empty());
    }
    EXPECT_FALSE(Mesh::enclosing({{-1e308, 0}, {1e308, 0}}).has_value());
    // A small box whose ends sum past the largest double has no centre.
    EXPECT_FALSE(Mesh::enclosing({{1.7e308, 0}, {1.7e308, 1}}).has_value());
    EXPECT_FALSE(Mesh::enclosing({{0, -1.7e308}, {1, -1.7e308}}).has_value());
}

TEST(CdtMesh, FreedSlotsAreReusedLastInFirstOut) {
    auto mesh = *Mesh::enclosing({{0, 0}, {1, 0}, {0, 1}});
    EXPECT_EQ(mesh.alloc(0, 1, 2), 1u);
    EXPECT_EQ(mesh.alloc(0, 1, 2), 2u);
    EXPECT_EQ(mesh.alloc(0, 1, 2), 3u);
    mesh.kill(1);
    mesh.kill(3);
    EXPECT_EQ(mesh.alloc(2, 0, 1), 3u);
    EXPECT_EQ(mesh.last, 3u);
    EXPECT_EQ(mesh.vertex_tri[0], 3u);
    EXPECT_EQ(mesh.alloc(2, 0, 1), 1u);
    EXPECT_EQ(mesh.alloc(2, 0, 1), 4u);
    EXPECT_TRUE(mesh.tris[1].alive);
    EXPECT_EQ(mesh.tris[1].vertices, (std::array<Index, 3>{2, 0, 1}));
}

TEST(CdtMesh, FirstPointSplitsTheBoundingTriangle) {
    auto mesh = *Mesh::enclosing({{0, 0}, {1, 1}});
    ASSERT_TRUE(mesh.insert(0, std::nullopt).has_value());
    // (2, 3, 4) becomes (2, 3, 0), then (3, 4, 0) and (4, 2, 0) are allocated in that order.
    ASSERT_EQ(mesh.tris.size(), 3u);
    EXPECT_EQ(mesh.tris[0], (Tri{{std::nullopt, 1, 2}, {2, 3, 0}, true}));
    EXPECT_EQ(mesh.tris[1], (Tri{{std::nullopt, 2, 0}, {3, 4, 0}, true}));
    EXPECT_EQ(mesh.tris[2], (Tri{{std::nullopt, 0, 1}, {4, 2, 0}, true}));
    EXPECT_EQ(mesh.vertex_tri[0], 0u);
    EXPECT_EQ(mesh.vertex_tri[4], 2u);
    EXPECT_EQ(mesh.last, 2u);
}

using Slots = std::vector<Tri>;
constexpr Link kNo = std::nullopt;

TEST(CdtMesh, PointOnAnEdgeSplitsBothTriangles) {
    // Corners 2 = (-6, -2.5), 3 = (6, -2.5), 4 = (0, 6.5); point 1 lies on the edge 0-4.
    auto mesh = *Mesh::enclosing({{0, 0}, {0, 1}});
    ASSERT_TRUE(mesh.insert(0, std::nullopt).has_value());
    ASSERT_TRUE(mesh.insert(1, std::nullopt).has_value());
    // The walk starts at `last` = slot 2 = (4, 2, 0), which holds 1 on its edge 2 = (0, 4); the
    // neighbour across is slot 1 = (3, 4, 0). t becomes (0, 1, 2), s (4, 1, 3); e = (1, 4, 2)
    // and f = (1, 0, 3) take slots 3 and 4. No edge flips.
    const Slots expected{
        {{kNo, 4, 2}, {2, 3, 0}, true}, {{3, 4, kNo}, {4, 1, 3}, true}, {{4, 3, 0}, {0, 1, 2}, true},
        {{1, kNo, 2}, {1, 4, 2}, true}, {{2, 0, 1}, {1, 0, 3}, true},
    };
    EXPECT_EQ(mesh.tris, expected);
    EXPECT_EQ(mesh.vertex_tri, (std::vector<Index>{2, 2, 2, 1, 1}));
    EXPECT_EQ(mesh.last, 4u);
}

TEST(CdtMesh, InsertionFlipsEdgesWhoseCircleHoldsTheFarPoint) {
    // Corners 3 = (-5.5, -2.5), 4 = (6.5, -2.5), 5 = (0.5, 6.5). Inserting point 2 into slot 2
    // makes (0, 5, 2), whose circle holds corner 4: the edge 0-5 flips to 2-4. Inserting point 1
    // then flips 4-2 to 1-5; its other candidate, 0-4 against corner 3, is exactly cocircular
    // (a symmetric trapezoid) and stays.
    auto mesh = *Mesh::enclosing({{0, 0}, {1, 0}, {0, 1}});
    ASSERT_TRUE(mesh.insert(0, std::nullopt).has_value());
    ASSERT_TRUE(mesh.insert(2, 0).has_value());
    const Slots after_two{
        {{kNo, 4, 3}, {3, 4, 0}, true}, {{kNo, 2, 4}, {4, 5, 2}, true}, {{kNo, 3, 1}, {5, 3, 2}, true},
        {{0, 4, 2}, {3, 0, 2}, true},   {{3, 0, 1}, {2, 0, 4}, true},
    };
    EXPECT_EQ(mesh.tris, after_two);
    EXPECT_EQ(mesh.vertex_tri, (std::vector<Index>{4, 0, 4, 2, 4, 1}));
    EXPECT_EQ(mesh.last, 4u);
    ASSERT_TRUE(mesh.insert(1, 0).has_value());
    const Slots after_three{
        {{kNo, 5, 3}, {3, 4, 0}, true}, {{2, 4, 6}, {5, 2, 1}, true},   {{kNo, 3, 1}, {5, 3, 2}, true},
        {{0, 4, 2}, {3, 0, 2}, true},   {{3, 5, 1}, {2, 0, 1}, true},   {{0, 6, 4}, {0, 4, 1}, true},
        {{5, kNo, 1}, {1, 4, 5}, true},
    };
    EXPECT_EQ(mesh.tris, after_three);
    EXPECT_EQ(mesh.vertex_tri, (std::vector<Index>{4, 6, 1, 2, 6, 6}));
    EXPECT_EQ(mesh.last, 6u);
}

TEST(CdtMesh, ConstraintReusesTheCrossedSlotsLastKilledFirst) {
    // a = 0 and b = 1 on either side of the Delaunay edge c-d (2-3).
    auto mesh = *Mesh::enclosing({{0, 0}, {4, 0}, {2, -1}, {2, 1}});
    for (const std::size_t i : bit_reversal(4))
        ASSERT_TRUE(mesh.insert(i, i == 0 ? std::nullopt : std::optional(i & (i - 1))).has_value());
    const auto holding = [&](std::set<Index> vertices) -> std::optional<std::size_t> {
        for (std::size_t t = 0; t < mesh.tris.size(); ++t)
            if (mesh.tris[t].alive && std::set(mesh.tris[t].vertices.begin(), mesh.tris[t].vertices.end()) == vertices)
                return t;
        return std::nullopt;
    };
    const auto at_a = holding({0, 2, 3}), at_b = holding({1, 2, 3});
    ASSERT_TRUE(at_a && at_b);
    const std::size_t slots = mesh.tris.size();
    ASSERT_TRUE(mesh.insert_constraint(0, 1, SegmentRef{0, 0}).has_value());
    // Crossed in the order (a, c, d), (d, c, b) and killed so; the fill of [a, b, d] takes the
    // last killed slot, that of [b, a, c] the one before. No circle holds a bounding corner.
    EXPECT_EQ(mesh.tris.size(), slots);
    EXPECT_TRUE(mesh.free.empty());
    EXPECT_EQ(mesh.tris[*at_b].vertices, (std::array<Index, 3>{0, 1, 3}));
    EXPECT_EQ(mesh.tris[*at_a].vertices, (std::array<Index, 3>{1, 0, 2}));
    EXPECT_EQ(mesh.tris[*at_b].neighbours[0], Link(*at_a));
    EXPECT_EQ(mesh.tris[*at_a].neighbours[0], Link(*at_b));
    EXPECT_EQ(mesh.last, *at_a);
    ASSERT_TRUE(mesh.constraint(1, 0).has_value());
    EXPECT_EQ(*mesh.constraint(1, 0), (Constraint{SegmentRef{0, 0}, 0, 1}));
    expect_sound(mesh, {0, 1, 2, 3});
}

TEST(CdtMesh, OperationsReportTheirFailures) {
    auto mesh = *Mesh::enclosing({{0, 0}, {2, 0}, {1, 2}, {1, 0}, {0, 0}});
    EXPECT_EQ(mesh.edge_index(0, 5, 7).error(), Fail(Invariant::EdgeNotInTriangle));
    EXPECT_EQ(mesh.flip(0, 0).error(), Fail(Invariant::FlipAcrossBoundary));
    for (const std::size_t p : {0u, 1u, 2u}) ASSERT_TRUE(mesh.insert(p, std::nullopt).has_value());
    EXPECT_EQ(mesh.insert(4, 0).error(), Fail(Fail::Duplicate{0, 4}));
    ASSERT_TRUE(mesh.insert_constraint(0, 1, SegmentRef{0, 0}).has_value());
    EXPECT_EQ(mesh.insert_constraint(1, 0, SegmentRef{0, 1}).error(), Fail(Fail::SameSegment{SegmentRef{0, 0}}));
    EXPECT_EQ(mesh.insert_constraint(1, 0, SegmentRef{0, 1}).error().named(std::vector<std::size_t>{0, 3}, SegmentRef{0, 1}).message(),
              "polygon 0 segment 0 and polygon 0 segment 1 are the same segment");
    EXPECT_EQ(mesh.insert(3, 0).error(), Fail(Fail::LiesOn{3, SegmentRef{0, 0}}));
    expect_sound(mesh, {0, 1, 2});

    auto lost = *Mesh::enclosing({{0, 0}});
    lost.kill(0);
    EXPECT_EQ(lost.windings().error(), Fail(Invariant::CornerWithoutTriangle));
    EXPECT_EQ(lost.insert(0, std::nullopt).error(), Fail(Invariant::PointInNoTriangle));
}

TEST(CdtMesh, StaysSoundThroughEveryInsertion) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> coordinate(0, 40);  // a coarse grid: many ties and collinear points
    std::vector<Vec2> points;
    std::set<std::pair<int, int>> seen;
    while (points.size() < 300) {
        const int x = coordinate(rng), y = coordinate(rng);
        if (seen.insert({x, y}).second) points.push_back({double(x), double(y)});
    }
    auto mesh = *Mesh::enclosing(points);
    std::vector<std::size_t> inserted;
    for (const std::size_t i : bit_reversal(points.size())) {
        ASSERT_TRUE(mesh.insert(i, i == 0 ? std::nullopt : std::optional(i & (i - 1))).has_value());
        inserted.push_back(i);
        if (inserted.size() % 50 == 0) expect_sound(mesh, inserted);
    }
    expect_sound(mesh, inserted);
    // Constraints between random pairs; a refusal leaves the mesh as it was.
    std::uniform_int_distribution<std::size_t> pick(0, points.size() - 1);
    std::size_t entered = 0;
    for (std::size_t j = 0; j < 200; ++j) {
        const std::size_t a = pick(rng), b = pick(rng);
        if (a == b) continue;
        const auto done = mesh.insert_constraint(a, b, SegmentRef{0, j});
        if (done) {
            ++entered;
            const std::optional<Constraint> c = mesh.constraint(a, b);
            ASSERT_TRUE(c.has_value());
            EXPECT_EQ(*c, (Constraint{SegmentRef{0, j}, a, b}));
            expect_sound(mesh, inserted);
        } else {
            // Only input refusals (crossing, lying on, repeating), never a broken invariant.
            ASSERT_FALSE(std::holds_alternative<Fail::Broken>(done.error().value))
                << done.error().named(std::vector<std::size_t>{0}, std::nullopt).message();
        }
    }
    EXPECT_GT(entered, 10u);
    expect_sound(mesh, inserted);
}

}  // namespace
}  // namespace norve::mesh::cdt
