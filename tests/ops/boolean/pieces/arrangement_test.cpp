// tests/ops/boolean/pieces/arrangement_test.cpp
#include "ops/boolean/pieces/arrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/face_sketch.h"

namespace norve::ops::boolean::pieces {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using ops::testing::FaceSketch;
using platform::Vec2;

// An empty arrangement on the sketch's plane, for a face id that is never looked up here.
struct Plane {
    FaceSketch sketch;
    Arrangement arrangement;
    Plane() : arrangement(sketch.model, **sketch.model.surface(sketch.surface), topo::FaceId{3, 0}, 1e-7, 1e-12) {}

    // A half leaving `from` at angle `angle` along a line, or along a circle of radius 1 turning
    // left (curvature +1) or right (−1), to a node of its own.
    std::size_t leaving(std::size_t from, double angle, int turn, std::size_t index) {
        const Vec2 p = arrangement.nodes[from].uv, d{std::cos(angle), std::sin(angle)};
        geom::Curve2 curve = geom::Curve2(*geom::Line2::make(p, d));
        if (turn != 0) {
            const Vec2 x = turn > 0 ? Vec2{d.y, -d.x} : Vec2{-d.y, d.x};  // from the centre to p
            curve = geom::Curve2(geom::Circle2{*math::Frame2::make(p - x, x, turn < 0), 1.0});
        }
        const topo::Curve2Id pcurve = sketch.model.add_curve2(std::move(curve));
        const std::size_t to = arrangement.image_near(VRef::paving(100 + index), p + 0.5 * d);
        return *arrangement.half(from, to, pcurve, 0.0, 0.5, false, ERef::paving(index),
                                 topo::Shape(topo::EntityId(topo::FaceId{50 + static_cast<std::uint32_t>(index), 0}),
                                             topo::Orientation::Forward));
    }
};

TEST(Arrangement, ImageNearPicksTheNearestImageWithoutALimit) {
    Plane p;
    Arrangement& a = p.arrangement;
    const VRef seam = VRef::paving(0);
    // The first image of a vertex is a new node; every later query snaps to one of its images.
    const std::size_t low = a.image_near(seam, {0, 1});
    EXPECT_EQ(a.image_near(VRef::paving(9), {0, 7}), low + 1);  // another vertex's node
    // A second image, as a seam vertex's boundary node at the far side of the seam.
    a.nodes.push_back({{6, 1}});
    const std::size_t high = a.nodes.size() - 1;
    a.vertex_nodes[seam].push_back(high);
    struct Case {
        Vec2 at;
        std::size_t want;
    };
    const Case cases[] = {{{1, 1}, low}, {{5, 1}, high}, {{3, 1}, low}, {{1000, -300}, high}, {{-1e9, 1e9}, low}};
    for (const Case& c : cases) EXPECT_EQ(a.image_near(seam, c.at), c.want) << c.at.x << ", " << c.at.y;
    const std::size_t before = a.nodes.size();
    EXPECT_EQ(a.image_near(VRef::operand(topo::VertexId{4, 0}), {1e6, 1e6}), before);
    EXPECT_EQ(a.nodes.size(), before + 1);
}

TEST(Arrangement, AClosedSubEdgeHoldsBothEndsAtItsNode) {
    FaceSketch sketch;
    const auto rim = sketch.circle(sketch.vertex(Vec2{1, 0}), {0, 0}, 1.0);
    const topo::FaceId face = sketch.face({{{rim, ops::testing::kForward}}});
    Arrangement a(sketch.model, **sketch.model.surface(sketch.surface), face, 1e-7, 1e-12);
    ASSERT_TRUE(a.add_boundary(**sketch.model.face(face), sketch.edges()));
    ASSERT_TRUE(a.sorted());
    ASSERT_EQ(a.nodes.size(), 1u);
    ASSERT_EQ(a.halves.size(), 1u);
    EXPECT_EQ(a.halves[0].from, 0u);
    EXPECT_EQ(a.halves[0].to, 0u);
    EXPECT_DOUBLE_EQ(a.halves[0].angle_from, kPi / 2);
    EXPECT_DOUBLE_EQ(a.halves[0].angle_to, 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(a.halves[0].curvature_from, 1.0);
    EXPECT_DOUBLE_EQ(a.halves[0].curvature_to, -1.0);
    // The ends lie exactly π apart both ways round: the first gap wins the tie, so the list
    // starts after the leaving end.
    const std::vector<Entry> both = {{End::Arriving, 0}, {End::Leaving, 0}};
    EXPECT_EQ(a.entries[0], both);
    EXPECT_EQ(a.vertex_nodes.at(VRef::operand((*sketch.model.edge(rim.edge))->start)), std::vector<std::size_t>{0});
}

TEST(Arrangement, OrdersEntriesCounterClockwiseWithCurvatureInsideARun) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, int>> halves;  // leaving angle, turn
        std::vector<std::size_t> want;               // half indices in order
    };
    const double tiny = 1e-13;
    const Case cases[] = {
        {"plain angles", {{2.0, 0}, {0.5, 0}, {4.0, 0}}, {1, 0, 2}},
        // The gap from 3 to 2π − 10⁻¹³ is the largest, so the list starts at 2π − 10⁻¹³ and its
        // run with 10⁻¹³ (2·10⁻¹³ apart) is ordered by curvature: the line before the left turn.
        {"a run across the seam", {{tiny, 0}, {3.0, 0}, {2 * kPi - tiny, 1}}, {0, 2, 1}},
        {"a run across the seam, right turn first", {{tiny, 0}, {3.0, 0}, {2 * kPi - tiny, -1}}, {2, 0, 1}},
        {"a line and a tangent circle turning left", {{1.0, 1}, {1.0, 0}}, {1, 0}},
        {"a line and a tangent circle turning right", {{1.0, 0}, {1.0, -1}}, {1, 0}},
        {"right, straight and left at one angle", {{1.0, 1}, {1.0, -1}, {1.0, 0}}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        Plane p;
        const std::size_t node = p.arrangement.image_near(VRef::paving(0), {0, 0});
        for (std::size_t i = 0; i < c.halves.size(); ++i) {
            p.leaving(node, c.halves[i].first, c.halves[i].second, i);
        }
        ASSERT_TRUE(p.arrangement.sorted()) << c.name;
        std::vector<std::size_t> order;
        for (const Entry& e : p.arrangement.entries[node]) order.push_back(e.half);
        EXPECT_EQ(order, c.want) << c.name;
    }
}

TEST(Arrangement, NearlyTangentEndsAreOrderedByWhereTheyLieALittleWayAlong) {
    // Directions apart by more than the angular tolerance (10⁻¹²) and by no more than 10⁻⁵, as a
    // section traced near a tangency leaves its end: a curve turning away from its neighbour lies
    // on the side it turns to, whichever side its end direction points; lines and directions
    // farther apart keep their angular order.
    struct Case {
        const char* name;
        std::vector<std::pair<double, int>> halves;  // leaving angle, turn
        std::vector<std::size_t> want;               // half indices in order
    };
    const Case cases[] = {
        {"a left turn leaving just clockwise of a line", {{1.0 - 1e-6, 1}, {1.0, 0}}, {1, 0}},
        {"a right turn leaving just counterclockwise of a line", {{1.0 + 1e-6, -1}, {1.0, 0}}, {0, 1}},
        {"a left turn just clockwise of a line, a right turn beside them", {{1.0, 0}, {1.0 - 9e-6, 1}, {1.0 + 2e-6, -1}},
         {2, 0, 1}},
        // The line and the left turn at its direction are a run, which its curvatures order; the
        // other left turn comes between them, clockwise of its twin by too little to pass it.
        {"a left turn at a line's direction and one just clockwise of it", {{1.0, 1}, {1.0, 0}, {1.0 - 1e-6, 1}},
         {1, 2, 0}},
        {"two lines nearly along each other", {{1.0 + 1e-6, 0}, {1.0, 0}}, {1, 0}},
        {"a left turn clockwise of a line by more than the bound", {{1.0 - 2e-5, 1}, {1.0, 0}}, {0, 1}},
        {"a left turn just clockwise of a line across the seam", {{2 * kPi - 5e-7, 1}, {5e-7, 0}}, {1, 0}},
    };
    for (const Case& c : cases) {
        Plane p;
        const std::size_t node = p.arrangement.image_near(VRef::paving(0), {0, 0});
        for (std::size_t i = 0; i < c.halves.size(); ++i) {
            p.leaving(node, c.halves[i].first, c.halves[i].second, i);
        }
        ASSERT_TRUE(p.arrangement.sorted()) << c.name;
        std::vector<std::size_t> order;
        for (const Entry& e : p.arrangement.entries[node]) order.push_back(e.half);
        EXPECT_EQ(order, c.want) << c.name;
    }
}

TEST(Arrangement, CurvesLeavingANodeAlongEachOtherAreDegenerate) {
    // 8ε = 2^-49 = 1.7763568394002505e-15 of the larger curvature is still equal.
    const double eight_eps = 1.7763568394002505e-15;
    ASSERT_EQ(eight_eps, std::ldexp(1.0, -49));
    struct Case {
        double k1, k2;
        bool degenerate;
    };
    const Case cases[] = {
        {0.0, 0.0, true},
        {1.0, 1.0, true},
        {1.0, 1.0 + eight_eps, true},
        {1.0, 1.0 + 2 * eight_eps, false},
        {-4.0, -4.0 - 4 * eight_eps, true},
        {-4.0, -4.0 - 8 * eight_eps, false},
        {0.0, 1e-300, false},
        {1.0, -1.0, false},
    };
    for (const Case& c : cases) {
        Plane p;
        const std::size_t node = p.arrangement.image_near(VRef::paving(0), {0, 0});
        for (std::size_t i = 0; i < 2; ++i) {
            const std::size_t h = p.leaving(node, 1.0, 0, i);
            p.arrangement.halves[h].curvature_from = i == 0 ? c.k1 : c.k2;
        }
        const auto sorted = p.arrangement.sorted();
        EXPECT_EQ(!sorted, c.degenerate) << c.k1 << " " << c.k2;
        if (sorted) continue;
        const auto* degenerate = sorted.error().get_if<OpError::Degenerate>();
        ASSERT_NE(degenerate, nullptr);
        EXPECT_EQ(degenerate->reason.text(), "the faces touch along a curve interior to both result faces");
        const topo::Shape face(topo::EntityId(topo::FaceId{3, 0}), topo::Orientation::Forward);
        const std::size_t first = c.k1 <= c.k2 ? 0 : 1;
        EXPECT_EQ(degenerate->entities,
                  (std::vector<topo::Shape>{face, p.arrangement.halves[first].origin,
                                            p.arrangement.halves[1 - first].origin}));
    }
}

TEST(Arrangement, AHalfWithoutATangentIsNotASubdivision) {
    Plane p;
    const std::size_t node = p.arrangement.image_near(VRef::paving(0), {0, 0});
    const topo::Curve2Id point = p.sketch.model.add_curve2(FaceSketch::circle2({0, 0}, 0.0));
    const auto half = p.arrangement.half(node, node, point, 0.0, 1.0, false, ERef::paving(0), topo::Shape());
    ASSERT_FALSE(half);
    EXPECT_EQ(half.error().message(),
              "kernel bug: the face arrangement is not a subdivision: a cycle of f3's arrangement does not turn once");
    EXPECT_TRUE(p.arrangement.halves.empty());
}

TEST(Arrangement, ASectionEdgeGivesTwinHalvesFromTheNodesOfItsVertices) {
    Plane p;
    Arrangement& a = p.arrangement;
    // A section vertex inside the face takes its node from the first edge reaching it; a later
    // edge ending there snaps to that node however far its own end lies.
    const EdgeOnFace edges[] = {p.sketch.section(0, VRef::paving(0), VRef::paving(1), {0, 0}, {1, 0}),
                                p.sketch.section(1, VRef::paving(1), VRef::paving(2), {3, 3}, {4, 4})};
    ASSERT_TRUE(a.add_sections(edges));
    ASSERT_EQ(a.nodes.size(), 3u);
    ASSERT_EQ(a.halves.size(), 4u);
    EXPECT_EQ(a.halves[2].from, 1u);
    EXPECT_EQ(a.halves[2].to, 2u);
    for (std::size_t h = 0; h < 4; ++h) {
        EXPECT_EQ(a.halves[h].twin, h ^ 1u);
        EXPECT_EQ(a.halves[h].reversed, h % 2 == 1);
        EXPECT_EQ(a.halves[h].origin, topo::Shape(topo::EntityId(topo::FaceId{99, 0}), topo::Orientation::Forward));
    }
    EXPECT_DOUBLE_EQ(a.halves[1].angle_from, kPi);
    EXPECT_DOUBLE_EQ(a.halves[0].angle_to, kPi);
}

TEST(Arrangement, OnlyAPieceNoWiderOnTheWholeThanFourClearancesIsSlender) {
    // A piece without a point clear of its sides is refused as undecided only where it is that
    // narrow: a wider one has such points, and missing them is a fault of the walk.
    FaceSketch sketch;
    const auto rim = sketch.circle(sketch.vertex(Vec2{1, 0}), {0, 0}, 1.0);
    const topo::FaceId face = sketch.face({{{rim, ops::testing::kForward}}});
    const Arrangement a(sketch.model, **sketch.model.surface(sketch.surface), face, 1e-7, 1e-12);
    const auto strip = [](double width) {
        return geom::region::Polygon2({{0, 0}, {1, 0}, {1, width}, {0, width}}, {}, 0.0);
    };
    const auto circle = [](double radius, bool clockwise) {
        std::vector<Vec2> points;
        for (int k = 0; k < 512; ++k) {
            const double t = 2 * kPi * k / 512 * (clockwise ? -1 : 1);
            points.push_back({radius * std::cos(t), radius * std::sin(t)});
        }
        return geom::region::Polygon2(std::move(points), {}, 0.0);
    };
    struct Case {
        std::vector<geom::region::Polygon2> polygons;
        bool slender;
    };
    const Case cases[] = {
        {{strip(3e-7)}, true},
        {{strip(3.9e-7)}, true},
        {{strip(4.1e-7)}, false},
        {{strip(1.0)}, false},
        {{circle(1.0, false), circle(1.0 - 1.5e-7, true)}, true},
        {{circle(1.0, false), circle(1.0 - 5e-7, true)}, false},
        {{circle(1.0, false)}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(a.slender(cases[i].polygons), cases[i].slender) << i;
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pieces
