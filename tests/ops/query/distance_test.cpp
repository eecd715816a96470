// tests/ops/query/distance_test.cpp
#include "ops/query/distance/distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/expect_near.h"
#include "support/numbers.h"
#include "support/ops/query_fixture.h"
#include "support/ops/sheet_fixture.h"
#include "topo/walk.h"

namespace norve::ops::query::distance {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::expect_near;
using norve::testing::numbers::kNaN;
using platform::Vec2;
using platform::Vec3;
using testing::box_face;
using topo::Coord;
using topo::Side;

constexpr double kTol = 1e-7;

std::expected<Distance, OpError> measured(const topo::Model& model, QueryOperand a, QueryOperand b) {
    math::Meter meter;
    return distance(model, a, b, meter);
}

std::optional<topo::EntityKind> kind_of(const Foot& foot) {
    if (!foot.entity) return std::nullopt;
    return foot.entity->id.kind();
}

TEST(Distance, PointAgainstABox) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    struct Case {
        const char* name;
        Vec3 point;
        double distance;
        Vec3 on_box;
        std::optional<topo::EntityKind> entity;
        bool contained;
    };
    const Case cases[] = {
        {"above the top face", {1, 1, 5}, 3, {1, 1, 2}, topo::EntityKind::Face, false},
        {"inside", {1, 1, 1}, 0, {1, 1, 1}, std::nullopt, true},
        {"beyond an edge", {5, 1.5, 3}, std::sqrt(2.0), {4, 1.5, 2}, topo::EntityKind::Edge, false},
        {"beyond a corner", {5, 4, 3}, std::sqrt(3.0), {4, 3, 2}, topo::EntityKind::Vertex, false},
        {"on the top face", {1, 1, 2}, 0, {1, 1, 2}, topo::EntityKind::Face, false},
    };
    for (const Case& c : cases) {
        const Distance d = measured(model, c.point, topo::Shape(box.body)).value();
        EXPECT_NEAR(d.distance, c.distance, 1e-12) << c.name;
        EXPECT_TRUE(d.unique) << c.name;
        EXPECT_EQ(d.contained, c.contained) << c.name;
        EXPECT_EQ(d.a, (Foot{std::nullopt, c.point, {}})) << c.name;
        EXPECT_EQ(kind_of(d.b), c.entity) << c.name;
        expect_near(d.b.point, c.on_box, 1e-12, c.name);
        // The parameter belongs to the entity: (u, v) on a face, t on an edge, none otherwise.
        const bool has_uv = std::holds_alternative<Vec2>(d.b.param);
        const bool has_t = std::holds_alternative<double>(d.b.param);
        EXPECT_EQ(has_uv, c.entity == topo::EntityKind::Face) << c.name;
        EXPECT_EQ(has_t, c.entity == topo::EntityKind::Edge) << c.name;

        // Named the other way round, the same answer with its ends exchanged.
        EXPECT_EQ(measured(model, topo::Shape(box.body), c.point).value(), d.swapped()) << c.name;
    }
}

TEST(Distance, TheTopFaceIsNamedAsTheBodyUsesIt) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const topo::Face top = box_face(box, Coord::Z, Side::Max);
    const Distance through_body = measured(model, Vec3{1, 1, 5}, topo::Shape(box.body)).value();
    ASSERT_TRUE(through_body.b.entity);
    EXPECT_EQ(through_body.b.entity->id, topo::EntityId(top.id));
    // A face handle names the face with the handle's own orientation.
    const Distance through_face = measured(model, Vec3{1, 1, 5}, topo::Shape(top.reversed())).value();
    EXPECT_EQ(through_face.b.entity, topo::Shape(top.reversed()));
    EXPECT_NEAR(through_face.distance, 3, 1e-12);
}

TEST(Distance, TwoPointsAndAVertex) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const topo::Vertex corner = testing::box_vertex(box, Side::Max, Side::Max, Side::Max);

    const Distance points = measured(model, Vec3{0, 0, 0}, Vec3{3, 4, 0}).value();
    EXPECT_EQ(points, (Distance{{std::nullopt, {0, 0, 0}, {}}, {std::nullopt, {3, 4, 0}, {}}, 5.0, true, false}));

    const Distance vertex = measured(model, topo::Shape(corner.reversed()), Vec3{4, 3, 5}).value();
    EXPECT_EQ(vertex.a, (Foot{topo::Shape(corner.reversed()), {4, 3, 2}, {}}));
    EXPECT_EQ(vertex.distance, 3.0);
    EXPECT_TRUE(vertex.unique);
    EXPECT_FALSE(vertex.contained);
}

TEST(Distance, TwoBoxesApartAreNotUnique) {
    topo::Model model;
    const Made a = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const Made b = testing::made_box(model, {10, 0, 0}, {12, 3, 2});
    const Distance d = measured(model, topo::Shape(a.body), topo::Shape(b.body)).value();
    EXPECT_NEAR(d.distance, 6, 1e-12);
    EXPECT_FALSE(d.contained);
    EXPECT_FALSE(d.unique);
    EXPECT_NEAR(d.a.point.x, 4, 1e-12);
    EXPECT_NEAR(d.b.point.x, 10, 1e-12);
    // Vertices before edges before faces: the chosen pair is a vertex pair.
    EXPECT_EQ(kind_of(d.a), topo::EntityKind::Vertex);
    EXPECT_EQ(kind_of(d.b), topo::EntityKind::Vertex);
    EXPECT_EQ(measured(model, topo::Shape(a.body), topo::Shape(b.body)).value(), d);
}

TEST(Distance, ABodyInsideAnotherIsContainedByItsVertices) {
    topo::Model model;
    const Made big = testing::made_box(model, {0, 0, 0}, {10, 10, 10});
    const Made small = testing::made_box(model, {2, 2, 2}, {3, 3, 3});
    const topo::Face small_top = box_face(small, Coord::Z, Side::Max);
    struct Case {
        const char* name;
        QueryOperand a, b;
        bool vertex_on_b;
    };
    const Case cases[] = {
        {"big against small", topo::Shape(big.body), topo::Shape(small.body), true},
        {"small against big", topo::Shape(small.body), topo::Shape(big.body), false},
        {"big against a face of small", topo::Shape(big.body), topo::Shape(small_top), true},
        {"an edge of small against big", topo::Shape(topo::Edge{(*topo::edges(model, small.body))[0].id}),
         topo::Shape(big.body), false},
    };
    for (const Case& c : cases) {
        const Distance d = measured(model, c.a, c.b).value();
        EXPECT_EQ(d.distance, 0.0) << c.name;
        EXPECT_TRUE(d.contained) << c.name;
        EXPECT_TRUE(d.unique) << c.name;
        const Foot& held = c.vertex_on_b ? d.b : d.a;
        const Foot& holder = c.vertex_on_b ? d.a : d.b;
        EXPECT_EQ(kind_of(held), topo::EntityKind::Vertex) << c.name;
        EXPECT_EQ(holder.entity, std::nullopt) << c.name;
        EXPECT_EQ(held.point, holder.point) << c.name;
    }
}

TEST(Distance, APointOnTheAxisOfACylinderWallIsAFamily) {
    topo::Model model;
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    const topo::Face wall = testing::cylinder_face(cylinder, topo::CylinderPart::Wall);
    const Distance d = measured(model, Vec3{0, 0, 1}, topo::Shape(wall)).value();
    EXPECT_NEAR(d.distance, 1, 1e-12);
    EXPECT_FALSE(d.unique);
    // Every point of the wall at that height is as near; the seam edge ranks before the face.
    EXPECT_EQ(kind_of(d.b), topo::EntityKind::Edge);
    EXPECT_NEAR(d.b.point.z, 1, 1e-12);
    // Through the body the point is inside.
    EXPECT_TRUE(measured(model, Vec3{0, 0, 1}, topo::Shape(cylinder.body))->contained);
}

TEST(Distance, CylindersAndBoxes) {
    topo::Model model;
    const Made c0 = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    const Made c1 = testing::made_cylinder(model, {5, 0, 0}, 1, 2);
    const Made c2 = testing::made_cylinder(model, {0, 0, 5}, 1, 2);
    const Made box = testing::made_box(model, {3, -1, 0}, {4, 1, 1});
    struct Case {
        const char* name;
        topo::Body a, b;
        double distance;
        bool unique;
    };
    const Case cases[] = {
        {"side by side", c0.body, c1.body, 3, false},
        {"stacked", c0.body, c2.body, 3, false},
        {"a cylinder and a box", c0.body, box.body, 2, false},
    };
    for (const Case& c : cases) {
        const Distance d = measured(model, topo::Shape(c.a), topo::Shape(c.b)).value();
        EXPECT_NEAR(d.distance, c.distance, 1e-9) << c.name;
        EXPECT_EQ(d.unique, c.unique) << c.name;
        EXPECT_FALSE(d.contained) << c.name;
        EXPECT_NEAR((d.a.point - d.b.point).norm(), c.distance, 1e-9) << c.name;
    }
}

// Plates with holes against solids above, beside, through a hole and inside, points in a hole,
// on a wall and far off, and a face and an edge: each answer and its steps are those of the walk
// that outlines every face first.
TEST(Distance, AnswersAsTheWalkOverEveryOutline) {
    topo::Model model;
    const topo::Body plate = testing::holed_plate(model).body;
    const topo::Body above = testing::made_cylinder(model, {3, 3, 3}, 2, 1).body;
    const topo::Body through = testing::made_cylinder(model, {3, 3, -1}, 0.3, 4).body;
    const topo::Body beside = testing::made_box(model, {7, 1, 0.5}, {8, 2, 1.5}).body;
    const topo::Body inside = testing::made_box(model, {1.7, 1.7, 0.5}, {2.3, 2.3, 1.5}).body;
    const std::vector<topo::Face> faces = topo::faces(model, above).value();
    const std::vector<topo::Edge> edges = topo::edges(model, beside).value();
    struct Pair {
        QueryOperand a, b;
    };
    const Pair pairs[] = {
        {topo::Shape(plate), topo::Shape(above)},   {topo::Shape(above), topo::Shape(plate)},
        {topo::Shape(plate), topo::Shape(through)}, {topo::Shape(through), topo::Shape(plate)},
        {topo::Shape(plate), topo::Shape(beside)},  {topo::Shape(inside), topo::Shape(plate)},
        {Vec3{3, 3, 1}, topo::Shape(plate)},        {topo::Shape(plate), Vec3{3.4, 3, 1.5}},
        {Vec3{1.5, 1, 1}, topo::Shape(plate)},      {Vec3{-4, 9, 7}, topo::Shape(plate)},
        {topo::Shape(faces.at(0)), topo::Shape(plate)},
        {topo::Shape(edges.at(0)), topo::Shape(plate)},
        {topo::Shape(plate), topo::Shape(faces.at(1))},
    };
    for (std::size_t k = 0; k < std::size(pairs); ++k) {
        math::Meter meter, outlined_meter;
        const auto got = distance(model, pairs[k].a, pairs[k].b, meter);
        const auto want = distance_outlined(model, pairs[k].a, pairs[k].b, outlined_meter);
        ASSERT_EQ(got.has_value(), want.has_value()) << "pair " << k;
        EXPECT_EQ(meter.count(), outlined_meter.count()) << "pair " << k;
        if (!want) {
            EXPECT_EQ(got.error().message(), want.error().message()) << "pair " << k;
            continue;
        }
        EXPECT_EQ(*got, *want) << "pair " << k;
        EXPECT_EQ(std::signbit(got->distance), std::signbit(want->distance)) << "pair " << k;
    }
}

TEST(Distance, RefusesOperandsWithoutADistance) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const topo::Shell shell = (*topo::shells(model, box.body))[0];
    const topo::Body sheet =
        testing::quads_sheet(model, {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, {{0, 1, 2, 3}});
    const topo::Body empty{model.push_body({})};
    const topo::Shape body(box.body);
    const topo::Shape missing(topo::Face{topo::FaceId{999, 0}});
    struct Case {
        const char* name;
        QueryOperand a, b;
        std::string message;
    };
    const Case cases[] = {
        {"a shell", topo::Shape(shell), body,
         "degenerate result: only a point, a vertex, an edge, a face or a solid has a distance (+s0)"},
        {"a sheet body", body, topo::Shape(sheet),
         "degenerate result: only a point, a vertex, an edge, a face or a solid has a distance (+b1)"},
        {"a point that is not a number", Vec3{kNaN, 0, 0}, body,
         "degenerate result: the point a = {NaN, 0, 0} is not finite"},
        {"an infinite point", body, Vec3{0, platform::kInf, 0},
         "degenerate result: the point b = {0, inf, 0} is not finite"},
        {"a point below every double", Vec3{1.5, 0, -platform::kInf}, Vec3{0, 0, 0},
         "degenerate result: the point a = {1.5, 0, -inf} is not finite"},
        {"a face that does not resolve", body, missing, "f999 does not resolve in this model"},
        // A solid without faces gives no candidate at all; only handles are named.
        {"a solid without faces", Vec3{0, 0, 0}, topo::Shape(empty),
         "degenerate result: only a point, a vertex, an edge, a face or a solid has a distance (+b2)"},
        // The first operand's refusal is reported.
        {"both refused", topo::Shape(shell), Vec3{kNaN, 0, 0},
         "degenerate result: only a point, a vertex, an edge, a face or a solid has a distance (+s0)"},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto d = distance(model, c.a, c.b, meter);
        ASSERT_FALSE(d) << c.name;
        EXPECT_EQ(d.error().message(), c.message) << c.name;
        // Refused before any candidate is generated (the solid without faces has none to generate).
        EXPECT_EQ(meter.count(), 0u) << c.name;
    }
}

TEST(Distance, StopsUnderItsBudget) {
    topo::Model model;
    const Made a = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const Made b = testing::made_box(model, {10, 0, 0}, {12, 3, 2});
    math::Meter meter(5);
    const auto d = distance(model, topo::Shape(a.body), topo::Shape(b.body), meter);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message(), "interrupted: the budget of 5 steps is spent");
}

// A candidate between two feet, distance given.
Candidate pair(std::optional<topo::Shape> a, Vec3 pa, FootParam ta, std::optional<topo::Shape> b, Vec3 pb,
               FootParam tb, double distance, bool family = false) {
    return {{a, pa, ta}, {b, pb, tb}, distance, family};
}

topo::Shape vertex(std::uint32_t index) { return topo::Shape(topo::Vertex{topo::VertexId{index, 0}}); }
topo::Shape edge(std::uint32_t index) { return topo::Shape(topo::Edge{topo::EdgeId{index, 0}}); }
topo::Shape face(std::uint32_t index, topo::Orientation o = topo::Orientation::Forward) {
    return topo::Shape(topo::Face{topo::FaceId{index, 0}, o});
}

TEST(Choose, TakesTheLeastNearCandidateByRankEntityAndParameter) {
    const Vec3 o{0, 0, 0}, x{1, 0, 0};
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        std::size_t best;
        bool unique;
    };
    const Case cases[] = {
        {"the least distance", {pair(face(0), o, Vec2{}, face(1), x, Vec2{}, 2), pair(face(0), o, Vec2{}, face(1), x, Vec2{}, 1)}, 1, true},
        {"a vertex before a face within tol",
         {pair(face(0), o, Vec2{}, face(1), x, Vec2{}, 1), pair(vertex(5), o, {}, face(1), x, Vec2{}, 1 + kTol / 2)}, 1, true},
        {"beyond tol the nearer face wins",
         {pair(face(0), o, Vec2{}, face(1), x, Vec2{}, 1), pair(vertex(5), o, {}, face(1), x, Vec2{}, 1 + 2 * kTol)}, 0, true},
        {"an edge before a face on b", {pair(vertex(0), o, {}, face(0), x, Vec2{}, 1), pair(vertex(0), o, {}, edge(9), x, 0.5, 1)}, 1, true},
        {"no entity before a vertex", {pair(vertex(0), o, {}, vertex(1), x, {}, 1), pair(std::nullopt, o, {}, vertex(1), x, {}, 1)}, 1, true},
        {"the lower id", {pair(edge(4), o, 0.0, edge(8), x, 0.0, 1), pair(edge(3), o, 0.0, edge(9), x, 0.0, 1)}, 1, true},
        {"the orientation takes no part",
         {pair(face(2, topo::Orientation::Reversed), o, Vec2{}, face(1), x, Vec2{}, 1), pair(face(2), o, Vec2{}, face(1), x, Vec2{}, 1)}, 0, true},
        {"the lower parameter, -0 before +0",
         {pair(edge(1), o, 0.0, edge(2), x, 0.0, 1), pair(edge(1), o, -0.0, edge(2), x, 0.0, 1)}, 1, true},
        {"b's parameter after a's", {pair(face(1), o, Vec2{0, 1}, face(2), x, Vec2{0, 0}, 1), pair(face(1), o, Vec2{0, 1}, face(2), x, Vec2{-1, 0}, 1)}, 1, true},
        {"equal keys keep the first", {pair(edge(1), o, 0.5, edge(2), x, 0.5, 1), pair(edge(1), o, 0.5, edge(2), x, 0.5, 1)}, 0, true},
        {"a family is never unique", {pair(face(0), o, Vec2{}, face(1), x, Vec2{}, 1, true)}, 0, false},
        {"a near family elsewhere spoils it",
         {pair(vertex(0), o, {}, vertex(1), x, {}, 1), pair(face(0), o, Vec2{}, face(1), x, Vec2{}, 1, true)}, 0, false},
        {"two separate pairs at the minimum",
         {pair(vertex(0), o, {}, vertex(1), x, {}, 1), pair(vertex(2), {0, 5, 0}, {}, vertex(3), {1, 5, 0}, {}, 1)}, 0, false},
        {"two pairs at one place", {pair(vertex(0), o, {}, vertex(1), x, {}, 1), pair(edge(0), o, 0.0, edge(1), x, 0.0, 1)}, 0, true},
        {"NaN distances are skipped",
         {pair(vertex(0), o, {}, vertex(1), x, {}, kNaN), pair(face(0), o, Vec2{}, face(1), x, Vec2{}, 4),
          pair(vertex(2), o, {}, vertex(3), x, {}, -kNaN)},
         1, true},
    };
    for (const Case& c : cases) {
        const Chosen chosen = choose(c.candidates, kTol).value();
        EXPECT_EQ(chosen.index, c.best) << c.name;
        EXPECT_EQ(chosen.unique, c.unique) << c.name;
    }
}

TEST(Choose, RefusesWhenNoDistanceIsANumber) {
    const Vec3 o{0, 0, 0};
    const std::vector<Candidate> nans = {pair(vertex(0), o, {}, vertex(1), o, {}, kNaN),
                                         pair(vertex(2), o, {}, vertex(3), o, {}, -kNaN)};
    for (const auto& list : {nans, std::vector<Candidate>{}}) {
        const auto chosen = choose(list, kTol);
        ASSERT_FALSE(chosen);
        EXPECT_EQ(chosen.error().message(),
                  "kernel bug: a geometry query failed: degenerate point: no candidate pair of the distance query "
                  "has a distance that is a number");
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::query::distance
