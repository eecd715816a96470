// tests/ops/query/distance_pairs_test.cpp
#include "ops/query/distance/pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geom/surface.h"
#include "math/axis.h"
#include "math/periodic.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/extrude.h"
#include "ops/query/distance/candidates.h"
#include "ops/query/distance/distance.h"
#include "ops/sweep/revolve.h"
#include "support/expect_near.h"
#include "support/numbers.h"
#include "support/ops/profile_fixture.h"
#include "support/ops/query_fixture.h"
#include "topo/walk.h"

namespace norve::ops::query::distance {
namespace NORVE_TEST_NAMESPACE {

using math::kTwoPi;
using norve::testing::expect_near;
using norve::testing::numbers::kNaN;
using platform::Vec2;
using platform::Vec3;
using testing::box_face;
using testing::box_vertex;
using topo::Coord;
using topo::Side;

std::expected<Distance, OpError> measured(const topo::Model& model, QueryOperand a, QueryOperand b) {
    math::Meter meter;
    return distance(model, a, b, meter);
}

TEST(DistanceRange, APeriodicParameterIsShiftedIntoTheEdgesRange) {
    const math::Interval turn = *math::Interval::make(0, kTwoPi);
    const math::Interval unit = *math::Interval::make(0, 1);
    const math::Interval centred = *math::Interval::make(-1, 1);
    struct Case {
        const char* name;
        double t;
        math::Interval range;
        double period;
        std::optional<double> accepted;
    };
    const Case cases[] = {
        {"inside", 0.5, unit, 0, 0.5},
        {"an end", 1, unit, 0, 1},
        {"below a turn", -0.1, turn, kTwoPi, kTwoPi - 0.1},
        {"above a turn", kTwoPi + 0.1, turn, kTwoPi, kTwoPi + 0.1 - kTwoPi},
        {"a turn on, brought back", kTwoPi - 0.5, centred, kTwoPi, kTwoPi - 0.5 - kTwoPi},
        {"outside, not periodic", -0.1, unit, 0, std::nullopt},
        {"outside by more than a period", -7, turn, kTwoPi, std::nullopt},
        {"outside after a shift", 2, unit, kTwoPi, std::nullopt},
        {"not a number", kNaN, turn, kTwoPi, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(in_range(c.t, c.range, c.period), c.accepted) << c.name;
}

TEST(DistanceRange, AFootOnACircleEdgeTakesTheEdgesParameter) {
    // An arc of the unit circle over -1..1, and a point beyond it at angle -0.5: the circle's foot
    // comes at 2π - 0.5 and is taken as -0.5.
    topo::Model model;
    const topo::VertexId start = model.push_vertex({{std::cos(-1.0), std::sin(-1.0), 0}, 1e-7});
    const topo::VertexId end = model.push_vertex({{std::cos(1.0), std::sin(1.0), 0}, 1e-7});
    const topo::CurveId circle = model.add_curve(geom::Circle{math::Frame::world(), 1});
    const topo::EdgeId arc =
        model.push_edge({topo::record::EdgeGeometry::Curve{circle, *math::Interval::make(-1, 1)}, start, end, 1e-7});
    const Vec3 point{2 * std::cos(-0.5), 2 * std::sin(-0.5), 0};
    const Distance d = measured(model, point, topo::Shape(topo::Edge{arc})).value();
    EXPECT_NEAR(d.distance, 1, 1e-12);
    EXPECT_EQ(d.b.entity, topo::Shape(topo::Edge{arc}));
    ASSERT_TRUE(std::holds_alternative<double>(d.b.param));
    EXPECT_NEAR(std::get<double>(d.b.param), -0.5, 1e-12);
    expect_near(d.b.point, {std::cos(-0.5), std::sin(-0.5), 0}, 1e-12);
}

TEST(DistancePairs, ParallelPlatesChooseTheLowestVertexPair) {
    topo::Model model;
    const Made a = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const Made b = testing::made_box(model, {0, 0, 5}, {4, 3, 6});
    const topo::Face top = box_face(a, Coord::Z, Side::Max);
    const topo::Face bottom = box_face(b, Coord::Z, Side::Min);

    math::Meter meter;
    Query query(model, meter);
    std::vector<Candidate> candidates;
    ASSERT_TRUE(entity_vs(query, top, bottom, candidates));
    // The plates' continuum is among the candidates.
    EXPECT_TRUE(std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
        return c.family && c.a.entity == topo::Shape(top) && c.b.entity == topo::Shape(bottom);
    }));

    const Distance d = measured(model, topo::Shape(top), topo::Shape(bottom)).value();
    EXPECT_NEAR(d.distance, 3, 1e-12);
    EXPECT_FALSE(d.unique);
    EXPECT_FALSE(d.contained);
    // The top face's vertices, lowest first: the chosen pair starts at the lowest and ends above it.
    std::vector<topo::VertexId> corners;
    const std::vector<topo::Edge> top_edges = topo::edges_of(model, top).value();
    for (const topo::Edge& e : top_edges) {
        const auto [s, t] = *topo::vertices_of(model, e);
        corners.push_back(s.id);
        corners.push_back(t.id);
    }
    const topo::VertexId lowest = *std::min_element(corners.begin(), corners.end());
    EXPECT_EQ(d.a.entity, topo::Shape(topo::Vertex{lowest}));
    ASSERT_TRUE(d.b.entity);
    EXPECT_EQ(d.b.entity->id.kind(), topo::EntityKind::Vertex);
    expect_near(d.b.point, d.a.point + Vec3{0, 0, 3}, 1e-12);
}

// Edges of every kind of curve the tests make: circles of cylinders standing and lying, a box's
// lines, a slab's ellipse, a revolved half disc's arc and its degenerate pole edge if it has one.
std::vector<topo::EdgeId> assorted_edges(topo::Model& model) {
    math::Meter meter;
    std::vector<topo::Body> bodies{testing::made_box(model, {0, 0, 0}, {4, 3, 2}).body,
                                   testing::made_cylinder(model, {1, 2, 3}, 2, 5).body,
                                   testing::made_cylinder(model, {1.5, 2.5, -0.5}, 0.5, 1).body};
    auto lying = primitive_cylinder(model, *math::Axis::make({-3, 0, 1}, {1, 0.2, 0.1}), 1.5, 4, meter);
    if (!lying) throw std::runtime_error(lying.error().message());
    bodies.push_back(lying->body);
    using norve::testing::profile;
    const geom::region::ProfileLoop ellipse{geom::region::ProfileLoop::Ellipse{{1, 1}, {0.6, 0.3}, 0.2}};
    auto slab = sweep::extrude(model, profile(norve::testing::rectangle(3, 2), {ellipse}), {0, 0, 1}, 1, meter);
    if (!slab) throw std::runtime_error(slab.error().message());
    bodies.push_back(slab->body);
    const geom::region::ProfileLoop half_disc{geom::region::ProfileLoop::Path{
        {0, -1}, {{geom::region::ProfileSegment::ArcTo{{0, 1}, {1, 0}}}, {geom::region::ProfileSegment::LineTo{{0, -1}}}}}};
    auto ball = sweep::revolve(model, profile(half_disc), *math::Axis::make({0, 0, 0}, {0, 1, 0}), kTwoPi, meter);
    if (!ball) throw std::runtime_error(ball.error().message());
    bodies.push_back(ball->body);
    std::vector<topo::EdgeId> edges;
    for (const topo::Body body : bodies) {
        const topo::Closure closure = topo::closure(model, body).value();
        edges.insert(edges.end(), closure.edges.begin(), closure.edges.end());
    }
    return edges;
}

// A pair of edges solved once answers, asked again either way round, as a fresh solve does.
TEST(DistancePairs, AnEdgePairSolvedOnceAnswersAgainAsASolve) {
    topo::Model model;
    const std::vector<topo::EdgeId> edges = assorted_edges(model);
    const auto solve = [&](Query& query, topo::EdgeId a, topo::EdgeId b) {
        std::vector<Candidate> out;
        const auto done = edge_edge(query, a, b, out);
        EXPECT_TRUE(done) << done.error().message();
        return out;
    };
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < edges.size(); i += 3)
        for (std::size_t j = 1; j < edges.size(); j += 4) {
            math::Meter m1, m2, m3;
            Query fresh(model, m1), reverse_first(model, m2), twice(model, m3);
            const std::vector<Candidate> want = solve(fresh, edges[i], edges[j]);
            solve(reverse_first, edges[j], edges[i]);
            EXPECT_EQ(solve(reverse_first, edges[i], edges[j]), want) << i << ", " << j;
            solve(twice, edges[i], edges[j]);
            EXPECT_EQ(solve(twice, edges[i], edges[j]), want) << i << ", " << j;
            ++pairs;
        }
    EXPECT_GT(pairs, 50u);
}

// Two circular edges that `edges_apart` passes over give no candidate within the reach, for a
// reach just above, at and below the least candidate distance; and some are passed over.
TEST(DistancePairs, CircularEdgesApartGiveNothingWithinReach) {
    topo::Model model;
    const std::vector<topo::EdgeId> edges = assorted_edges(model);
    const double tol = model.precision().default_tolerance;
    std::size_t apart = 0, kept = 0;
    for (const topo::EdgeId a : edges)
        for (const topo::EdgeId b : edges) {
            math::Meter meter;
            Query solver(model, meter);
            std::vector<Candidate> found;
            ASSERT_TRUE(edge_edge(solver, a, b, found));
            double least = platform::kInf;
            for (const Candidate& c : found) least = std::fmin(least, c.distance);
            for (const double reach : {least * 1.5 + 0.1, least + 1e-12, least, least - 1e-9, least / 2, 0.0}) {
                Query query(model, meter);
                query.offer({{Foot{}, Foot{}, reach - tol, false}}, 0);
                if (!query.edges_apart(a, b)) {
                    ++kept;
                    continue;
                }
                ++apart;
                EXPECT_GT(least, query.reach()) << a.index << ", " << b.index << " at reach " << reach;
            }
        }
    EXPECT_GT(apart, 50u);
    EXPECT_GT(kept, 100u);
}

TEST(DistancePairs, EdgesAndFacesAgainstEachOther) {
    topo::Model model;
    const Made a = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const Made b = testing::made_box(model, {6, 1, 5}, {7, 2, 6});
    const topo::Face a_top = box_face(a, Coord::Z, Side::Max);
    const topo::Face b_bottom = box_face(b, Coord::Z, Side::Min);
    const topo::Face b_side = box_face(b, Coord::X, Side::Min);
    std::optional<topo::Edge> a_top_right;  // x = 4, z = 2, along y
    const std::vector<topo::Edge> a_top_edges = topo::edges_of(model, a_top).value();
    for (const topo::Edge& e : a_top_edges) {
        const auto [s, t] = *topo::vertices_of(model, e);
        const Vec3 p = (*model.vertex(s.id))->point, q = (*model.vertex(t.id))->point;
        if (p.x == 4 && q.x == 4) a_top_right = e;
    }
    ASSERT_TRUE(a_top_right);
    const double gap = std::hypot(2.0, 3.0);
    struct Case {
        const char* name;
        QueryOperand a, b;
        double distance;
        std::optional<topo::EntityKind> a_kind, b_kind;
    };
    // The nearest pairs are families along y; the ties fall to a vertex where one reaches the minimum.
    const Case cases[] = {
        {"edge against face", topo::Shape(*a_top_right), topo::Shape(b_bottom), gap, topo::EntityKind::Edge,
         topo::EntityKind::Vertex},
        {"face against face", topo::Shape(a_top), topo::Shape(b_side), gap, topo::EntityKind::Edge,
         topo::EntityKind::Vertex},
        {"face against edge, swapped back", topo::Shape(b_bottom), topo::Shape(*a_top_right), gap,
         topo::EntityKind::Vertex, topo::EntityKind::Edge},
        {"a vertex against a face", topo::Shape(box_vertex(a, Side::Max, Side::Max, Side::Max)), topo::Shape(b_bottom),
         std::hypot(2.0, 1.0, 3.0), topo::EntityKind::Vertex, topo::EntityKind::Vertex},
    };
    for (const Case& c : cases) {
        const Distance d = measured(model, c.a, c.b).value();
        EXPECT_NEAR(d.distance, c.distance, 1e-12) << c.name;
        EXPECT_NEAR((d.a.point - d.b.point).norm(), c.distance, 1e-12) << c.name;
        ASSERT_TRUE(d.a.entity && d.b.entity) << c.name;
        EXPECT_EQ(d.a.entity->id.kind(), c.a_kind) << c.name;
        EXPECT_EQ(d.b.entity->id.kind(), c.b_kind) << c.name;
    }
}

TEST(DistancePairs, FacesCuttingInACircleMeetAtZero) {
    topo::Model model;
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    const Made slab = testing::made_box(model, {-2, -2, -1}, {2, 2, 1});
    const topo::Face wall = testing::cylinder_face(cylinder, topo::CylinderPart::Wall);
    const topo::Face top = box_face(slab, Coord::Z, Side::Max);

    math::Meter meter;
    Query query(model, meter);
    std::vector<Candidate> found;
    ASSERT_TRUE(face_face(query, wall, top, found));
    // The section circle's point at parameter 0 lies in both faces.
    const auto section = std::find_if(found.begin(), found.end(), [&](const Candidate& c) {
        return c.distance == 0 && c.a.entity == topo::Shape(wall) && c.b.entity == topo::Shape(top) && !c.family;
    });
    ASSERT_NE(section, found.end());
    EXPECT_EQ(section->a.point, section->b.point);
    EXPECT_NEAR(section->a.point.z, 1, 1e-12);
    EXPECT_TRUE(std::holds_alternative<Vec2>(section->a.param) && std::holds_alternative<Vec2>(section->b.param));

    const Distance d = measured(model, topo::Shape(wall), topo::Shape(top)).value();
    EXPECT_NEAR(d.distance, 0, 1e-12);
    EXPECT_FALSE(d.contained);
}

// A solid of revolution about the vertical axis through (c, 0, 0), from a profile in the xy plane.
Made revolved(topo::Model& model, double c, std::vector<Vec2> corners) {
    for (Vec2& p : corners) p.x += c;
    math::Meter meter;
    auto made = sweep::revolve(model, norve::testing::profile(norve::testing::polygon(corners)),
                               *math::Axis::make({c, 0, 0}, {0, 1, 0}), kTwoPi, meter);
    if (!made) throw std::runtime_error(made.error().message());
    return *made;
}

// A cone of base radius 1 on y = 0 with its apex at height 2, and its base disc.
Made cone(topo::Model& model, double c) { return revolved(model, c, {{0, 0}, {1, 0}, {0, 2}}); }

// A cylinder of radius 1 for y in 0..1, a step in to radius 0.5, and a cone narrowing to radius
// 0.25 at y = 2, closed by a disc; the cone is the profile's first segment.
Made stepped(topo::Model& model, double c) {
    return revolved(model, c, {{0.5, 1}, {0.25, 2}, {0, 2}, {0, 0}, {1, 0}, {1, 1}});
}

// The body's faces whose surface is a cone, ascending.
std::vector<topo::Face> cone_faces(const topo::Model& model, topo::Body body) {
    std::vector<topo::Face> out;
    const std::vector<topo::Face> faces = topo::faces(model, body).value();
    for (const topo::Face& f : faces)
        if (geom::holds<geom::Cone>(**model.surface((*model.face(f.id))->surface))) out.push_back(f);
    return out;
}

TEST(DistanceBodies, APairWithoutAClosedFormFailsOnlyWhenNothingNearerRulesItOut) {
    topo::Model model;
    const Made a = cone(model, 0);
    const Made nearest = cone(model, 2.5);
    const Made behind = stepped(model, 2.5);
    const std::vector<topo::Face> a_cones = cone_faces(model, a.body);
    const std::vector<topo::Face> nearest_cones = cone_faces(model, nearest.body);
    const std::vector<topo::Face> behind_cones = cone_faces(model, behind.body);
    ASSERT_EQ(a_cones.size(), 1u);
    ASSERT_EQ(nearest_cones.size(), 1u);
    ASSERT_EQ(behind_cones.size(), 1u);
    const std::string unsupported = "no closed form for +" + topo::EntityId(a_cones[0].id).text() +
                                    " (cone surface) against +";

    // Two cones on parallel axes have no closed form: the face pair fails at once.
    const auto faces = measured(model, topo::Shape(a_cones[0]), topo::Shape(nearest_cones[0]));
    ASSERT_FALSE(faces);
    EXPECT_EQ(faces.error().message(),
              unsupported + topo::EntityId(nearest_cones[0].id).text() + " (cone surface)");

    // Side by side, the cones hold the nearest pair (0.5 apart at their rims): the body query fails.
    const auto near = measured(model, topo::Shape(a.body), topo::Shape(nearest.body));
    ASSERT_FALSE(near);
    EXPECT_EQ(near.error().message(), unsupported + topo::EntityId(nearest_cones[0].id).text() + " (cone surface)");

    // The stepped body's cone is its first face, so it is measured first, while no distance is
    // known: its pair with a's cone (boxes 1 apart) is set aside, and the stepped body's cylinder
    // and bottom disc then come within 0.5, which rules the pair out.
    std::vector<topo::FaceId> behind_faces;
    const std::vector<topo::Face> behind_uses = topo::faces(model, behind.body).value();
    for (const topo::Face& f : behind_uses) behind_faces.push_back(f.id);
    EXPECT_EQ(*std::min_element(behind_faces.begin(), behind_faces.end()), behind_cones[0].id);
    for (const auto& [x, y] : {std::pair{a.body, behind.body}, std::pair{behind.body, a.body}}) {
        const Distance d = measured(model, topo::Shape(x), topo::Shape(y)).value();
        EXPECT_NEAR(d.distance, 0.5, 1e-9);
        EXPECT_FALSE(d.contained);
    }
}

TEST(DistanceBodies, ADegenerateEdgeIsRefusedAsAnOperand) {
    topo::Model model;
    const Made a = cone(model, 0);
    std::optional<topo::Edge> apex;
    const std::vector<topo::Edge> edges = topo::edges(model, a.body).value();
    for (const topo::Edge& e : edges)
        if ((*model.edge(e.id))->geometry.is_degenerate()) apex = e;
    ASSERT_TRUE(apex);
    const auto d = measured(model, topo::Shape(*apex), Vec3{0, 5, 0});
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message(),
              "degenerate result: the edge is degenerate: it has no 3D curve (" + topo::Shape(*apex).text() + ")");
    // Through its body the apex still counts, by its vertex: straight above it.
    const Distance through = measured(model, topo::Shape(a.body), Vec3{0, 5, 0}).value();
    EXPECT_NEAR(through.distance, 3, 1e-12);
    expect_near(through.a.point, {0, 2, 0}, 1e-12);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::query::distance
