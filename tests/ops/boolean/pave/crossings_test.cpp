// tests/ops/boolean/pave/crossings_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geom/nurbs/curve.h"
#include "math/periodic.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::edge_between;
using ops::testing::flat_face_at;
using ops::testing::near;
using ops::testing::paired;
using ops::testing::PavingSteps;
using platform::Vec3;

// Checks how meetings between edges of two operands are recorded and moved onto end vertices. The
// first test calls snapped directly on edge records made by edge_on, with this constant as their
// tolerance. The others stack two boxes, run find_crossings on the paired steps and read three
// results together: the crossings, the radii kept in a list of equal length, and the set of edges
// that run together. Edges are looked up by their end points, so the expectations do not rest on
// particular ids.
constexpr double kTolerance = 1e-7;

// An edge along `curve` over `range`, its ends at the range's ends, tolerance 1e-7.
EdgeInfo edge_on(const geom::Curve& curve, std::uint32_t id, geom::ParamRange range) {
    // The end points are evaluated from the curve itself, so an end vertex is exactly the curve's
    // point at that end of the range; the snapping test compares against them with ==.
    const Vec3 p = curve.point(range.lo), q = curve.point(range.hi);
    // Vertex ids 2 * id and 2 * id + 1 keep the ends apart: edge 1 gets 2 and 3, edge 2 gets 4 and
    // 5. The bounds are the box of the two end points, which encloses a straight edge but not an
    // arc.
    return {&curve, topo::EdgeId{id, 0}, range, kTolerance, {topo::VertexId{2 * id, 0}, p, kTolerance},
            {topo::VertexId{2 * id + 1, 0}, q, kTolerance}, math::Aabb{p, p}.united({q, q})};
}

// The cases pin the order in which ends are tried: X's start, X's end, Y's start, Y's end. The
// first end that the other edge reaches without leaving it on the way wins, and a meeting with no
// such end comes back unchanged.
TEST(Snapped, MovesAMeetingToTheFirstEndUpToWhichTheEdgesRunTogether) {
    // X runs along the x axis; Y crosses it at (0.5, 0, 0) at an angle of 1e-7 (or 1e-3), so it
    // stays within 1e-6 of X for a length of 10 (or 1e-3) either way.
    const geom::Curve x_axis = *geom::Line::make({0, 0, 0}, {1, 0, 0});
    // At X's end, x = 1, this line is 0.5 * 1e-7 = 5e-8 away from X, well inside the radius of
    // 1e-6.
    const geom::Curve slight = *geom::Line::make({0.5, 0, 0}, {1, 1e-7, 0});
    // The same line walked the other way, so its parameter falls as x grows: x = 0.2 is at t =
    // 0.3, not -0.3.
    const geom::Curve slight_back = *geom::Line::make({0.5, 0, 0}, {-1, -1e-7, 0});
    // At x = 1 this line is already 5e-4 away, 500 times the radius, so none of the ends can take
    // the meeting.
    const geom::Curve steep = *geom::Line::make({0.5, 0, 0}, {1, 1e-3, 0});
    // Crosses X at (0.5, 0, 0) and (1, 0, 0) and bulges 0.03 away between them.
    const geom::Curve bulge = geom::Circle{*math::Frame::from_z({0.75, -1, 0}, {0, 0, 1}), std::hypot(0.25, 1.0)};
    // Ten times the edges' own tolerance, so an end can be within the radius without being within
    // a tolerance.
    const double radius = 1e-6;
    // The circle's parameter at the meeting is found by projection, as its frame decides where the
    // angle starts.
    const double at_p = bulge.project({0.5, 0, 0})->t;
    struct Case {
        const char* name;
        EdgeInfo x, y;
        EdgeMeeting meeting, want;
    };
    // Meetings are listed as t_x, t_y, point. In the second case X spans x from 0.2 to 0.7 and Y
    // from 0 to 1, so both ends of X lie over Y; the start wins and t_y becomes 0.2 - 0.5 = -0.3.
    // In the fourth, Y spans 0.2 to 0.7 and X's ends lie beyond it, so Y's start is taken, with y
    // = -0.3 * 1e-7 = -3e-8.
    const Case cases[] = {
        {"to X's end", edge_on(x_axis, 1, {0, 1}), edge_on(slight, 2, {-0.3, 0.8}), {0.5, 0, {0.5, 0, 0}},
         {1, 0.5, {1, 0, 0}}},
        {"X's start before X's end", edge_on(x_axis, 1, {0.2, 0.7}), edge_on(slight, 2, {-0.5, 0.5}),
         {0.5, 0, {0.5, 0, 0}}, {0.2, -0.3, {0.2, 0, 0}}},
        {"X before Y", edge_on(x_axis, 1, {0.2, 0.9}), edge_on(slight_back, 2, {-0.3, 0.4}), {0.5, 0, {0.5, 0, 0}},
         {0.2, 0.3, {0.2, 0, 0}}},
        {"to Y's start when X's ends are beyond Y", edge_on(x_axis, 1, {0, 1}), edge_on(slight, 2, {-0.3, 0.2}),
         {0.5, 0, {0.5, 0, 0}}, {0.2, -0.3, {0.2, -3e-8, 0}}},
        {"Y's start before Y's end", edge_on(x_axis, 1, {-1, 2}), edge_on(slight, 2, {-0.3, 0.2}),
         {0.5, 0, {0.5, 0, 0}}, {0.2, -0.3, {0.2, -3e-8, 0}}},
        {"curves that diverge", edge_on(x_axis, 1, {0, 1}), edge_on(steep, 2, {-0.3, 0.8}), {0.5, 0, {0.5, 0, 0}},
         {0.5, 0, {0.5, 0, 0}}},
        {"already on X's start: no later end is examined", edge_on(x_axis, 1, {0.5 - 5e-8, 1}),
         edge_on(slight, 2, {-0.3, 0.8}), {0.5, 0, {0.5, 0, 0}}, {0.5, 0, {0.5, 0, 0}}},
        {"the end is on the other curve but a sample between is not", edge_on(x_axis, 1, {0, 1}),
         edge_on(bulge, 2, {0, math::kTwoPi}), {0.5, at_p, {0.5, 0, 0}}, {0.5, at_p, {0.5, 0, 0}}},
    };
    for (const Case& c : cases) {
        const EdgeMeeting got = snapped(c.x, c.y, c.meeting, radius);
        EXPECT_NEAR(got.t_x, c.want.t_x, 1e-9) << c.name;
        EXPECT_NEAR(got.t_y, c.want.t_y, 1e-9) << c.name;
        // The point is held to 1e-12, tighter than the parameters, because Y's start lies just
        // 3e-8 off X: a looser bound would also accept its foot on X.
        EXPECT_TRUE(near(got.point, c.want.point, 1e-12)) << c.name;
        const bool moved = !(got == c.meeting);
        if (moved) {
            // Compared with ==, not near: a moved meeting has to carry the vertex's own point, not
            // one evaluated again from a curve.
            const bool at_x_end = got.point == c.x.start.point || got.point == c.x.end.point;
            const bool at_y_end = got.point == c.y.start.point || got.point == c.y.end.point;
            EXPECT_TRUE(at_x_end || at_y_end) << c.name << ": a snapped meeting sits on an end vertex exactly";
        }
    }
}

// The box [0, 2]³ under a second box whose bottom face lies in the first's top face.
ops::testing::Boxes stacked(Vec3 min, Vec3 max) { return {{{0, 0, 0}, {2, 2, 2}}, {min, max}}; }

// The lines of the two faces' edges meet at eight points, but just (1, 2) and (2, 1) are within
// both edges' ranges. The lines y = 2 and x = 3, for example, meet at x = 3, past the first box's
// edge, which stops at x = 2.
TEST(PaveCrossings, BoundaryEdgesOfCoincidentFacesCrossOncePerMeetingInRange) {
    const auto s = stacked({1, 1, 2}, {3, 3, 4});
    PavingSteps b = paired(s.model, s.bodies);
    ASSERT_TRUE(b.find_crossings());
    const FaceInfo& top = flat_face_at(b, 0, 2, 2.0);
    const FaceInfo& bottom = flat_face_at(b, 1, 2, 2.0);
    const std::size_t pair = b.paired.pair_of.at({top.face, bottom.face});
    // The ends a0, a1 name the first box's edge and b0, b1 the second's.
    struct Want {
        Vec3 point, a0, a1, b0, b1;
    };
    std::vector<Want> want = {{{1, 2, 2}, {0, 2, 2}, {2, 2, 2}, {1, 1, 2}, {1, 3, 2}},
                              {{2, 1, 2}, {2, 0, 2}, {2, 2, 2}, {1, 1, 2}, {3, 1, 2}}};
    const auto edge_a = [&](const Want& w) { return edge_between(b, 0, w.a0, w.a1).edge; };
    // Crossings come back ordered by the first operand's edge id, so the expected list is put in
    // that order before it is compared by position. The two edges differ, which makes the first
    // edge enough to settle it.
    std::sort(want.begin(), want.end(), [&](const Want& p, const Want& q) { return edge_a(p) < edge_a(q); });
    ASSERT_EQ(b.meetings.crossings.size(), want.size()) << "a meeting beyond an edge's range gives none";
    ASSERT_EQ(b.meetings.crossing_radii.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        const EdgeEdgeHit& c = b.meetings.crossings[k];
        const EdgeInfo& x = edge_between(b, 0, want[k].a0, want[k].a1);
        const EdgeInfo& y = edge_between(b, 1, want[k].b0, want[k].b1);
        EXPECT_EQ(c.pair, pair);
        EXPECT_EQ(c.edge_a, x.edge);
        EXPECT_EQ(c.edge_b, y.edge);
        EXPECT_TRUE(near(c.point, want[k].point));
        EXPECT_TRUE(near(x.curve->point(c.t_a), want[k].point));
        EXPECT_TRUE(near(y.curve->point(c.t_b), want[k].point));
        EXPECT_FALSE(c.tangent);
        EXPECT_FALSE(c.vertex);
        // Exact equality holds because the radius is one of the two tolerances, picked and not
        // computed.
        EXPECT_EQ(b.meetings.crossing_radii[k], platform::larger(x.tolerance, y.tolerance));
    }
}

TEST(PaveCrossings, AMeetingFoundThroughTwoCoincidentPairsIsRecordedOnce) {
    const auto s = stacked({1, 1, 2}, {3, 3, 4});
    PavingSteps b = paired(s.model, s.bodies);
    const FaceInfo& top = flat_face_at(b, 0, 2, 2.0);
    const FaceInfo& bottom = flat_face_at(b, 1, 2, 2.0);
    const std::size_t pair = b.paired.pair_of.at({top.face, bottom.face});
    // The same two faces listed once more: every meeting of their edges is found twice.
    b.paired.pairs.push_back(b.paired.pairs[pair]);
    // pair_faces runs parallel to pairs, so both lists must grow together for the new index to
    // find its faces.
    b.paired.pair_faces.push_back(b.paired.pair_faces[pair]);
    // The work is measured as a difference, so steps already counted before the search do not
    // enter.
    const std::uint64_t before = b.meter.count();
    ASSERT_TRUE(b.find_crossings());
    EXPECT_EQ(b.meetings.crossings.size(), 2u);
    for (const EdgeEdgeHit& c : b.meetings.crossings) EXPECT_EQ(c.pair, pair) << "the first pair's record is kept";

    // A fresh set of steps without the extra pair gives the cost of one pass to compare with.
    PavingSteps once = paired(s.model, s.bodies);
    const std::uint64_t once_before = once.meter.count();
    ASSERT_TRUE(once.find_crossings());
    EXPECT_EQ(b.meter.count() - before, 2 * (once.meter.count() - once_before))
        << "both pairs' edges are intersected; only the record is dropped";
}

TEST(PaveCrossings, EdgesRunningTogetherAreNotedAsOverlappingInsteadOfCrossing) {
    // The second box's bottom face lies in the first's top face and their faces y = 0 are
    // coplanar too, so the edges along y = 0, z = 2 run together.
    const auto s = stacked({1, 0, 2}, {3, 2, 4});
    // The first box's edge covers x from 0 to 2 and the second's from 1 to 3, so they share the
    // stretch from 1 to 2. The edges along y = 2 run together in the same way.
    PavingSteps b = paired(s.model, s.bodies);
    ASSERT_TRUE(b.find_crossings());
    const EdgeInfo& x = edge_between(b, 0, {0, 0, 2}, {2, 0, 2});
    const EdgeInfo& y = edge_between(b, 1, {1, 0, 2}, {3, 0, 2});
    EXPECT_TRUE(b.meetings.overlapping_edges.contains({x.edge, y.edge}));
    for (const EdgeEdgeHit& c : b.meetings.crossings) EXPECT_FALSE(c.edge_a == x.edge && c.edge_b == y.edge);
    // Entries are ordered pairs, the first operand's edge before the second's; a lookup with the
    // two swapped would miss.
    for (const auto& [p, q] : b.meetings.overlapping_edges) {
        EXPECT_EQ(b.paired.edge_operands.at(p), 0u);
        EXPECT_EQ(b.paired.edge_operands.at(q), 1u);
    }
}

TEST(PaveCrossings, TheRadiusIsTheLargerEdgeTolerance) {
    // (An edge tolerance that is not a number leaves the edge no parameter range to meet in.)
    const auto s = stacked({1, 1, 2}, {3, 3, 4});
    struct Case {
        const char* name;
        double first, second, want;
    };
    const Case cases[] = {
        {"the first's larger", 5e-7, 3e-7, 5e-7},
        {"the second's larger", 2e-7, 3e-7, 3e-7},
    };
    for (const Case& c : cases) {
        PavingSteps b = paired(s.model, s.bodies);
        // The tolerances are replaced after pairing and before the search, which reads them from
        // these records.
        for (EdgeInfo& e : b.paired.edges[0]) e.tolerance = c.first;
        for (EdgeInfo& e : b.paired.edges[1]) e.tolerance = c.second;
        ASSERT_TRUE(b.find_crossings()) << c.name;
        ASSERT_EQ(b.meetings.crossings.size(), 2u) << c.name;
        for (const double r : b.meetings.crossing_radii) EXPECT_EQ(r, c.want) << c.name;
    }
}

TEST(PaveCrossings, AStopMidwayLeavesTheOverlappingEdgesAsTheyWere) {
    const auto s = stacked({1, 0, 2}, {3, 2, 4});
    const auto [whole, cut] = ops::testing::stopped_at_last_step(s.model, s.bodies, &PavingSteps::find_crossings);
    // The uninterrupted run has to find both kinds of result, or the empty lists after the stop
    // would prove nothing.
    ASSERT_FALSE(whole.meetings.overlapping_edges.empty());
    ASSERT_FALSE(whole.meetings.crossings.empty());
    EXPECT_TRUE(cut.meetings.overlapping_edges.empty());
    EXPECT_TRUE(cut.meetings.crossings.empty());
    EXPECT_TRUE(cut.meetings.crossing_radii.empty());
}

TEST(PaveCrossings, NamesTheTwoEdgesOfAPairWithoutAClosedForm) {
    const auto s = stacked({1, 1, 2}, {3, 3, 4});
    PavingSteps b = paired(s.model, s.bodies);
    // edge_between gives a read-only record inside the edge list; its offset from the start of
    // that list gives the same record in a form that can be changed.
    const auto record = [&b](std::size_t operand, Vec3 p, Vec3 q) -> EdgeInfo& {
        return b.paired.edges[operand][std::size_t(&edge_between(b, operand, p, q) - b.paired.edges[operand].data())];
    };
    // Two crossing edges of the coincident faces on splines along their lines: two NURBS curves
    // have no closed form.
    EdgeInfo& x = record(0, {0, 2, 2}, {2, 2, 2});
    EdgeInfo& y = record(1, {1, 1, 2}, {1, 3, 2});
    // Degree 1 with knots 0, 0, 1, 1 and two poles is the straight segment between the edge's
    // ends, so the geometry stays put and just the kind of curve changes. The record keeps a
    // pointer to the spline, which must therefore live until the search is over.
    const geom::Curve x_spline = *geom::nurbs::NurbsCurve::make(1, {0, 0, 1, 1}, {x.start.point, x.end.point}, {1, 1});
    const geom::Curve y_spline = *geom::nurbs::NurbsCurve::make(1, {0, 0, 1, 1}, {y.start.point, y.end.point}, {1, 1});
    x.curve = &x_spline;
    y.curve = &y_spline;
    const auto found = b.find_crossings();
    ASSERT_FALSE(found);
    // The message names the first operand's edge before the second's, each with the kind of its
    // curve.
    EXPECT_EQ(found.error().message(), "no closed form for " + forward(x.edge).text() + " (NURBS curve) against " +
                                           forward(y.edge).text() + " (NURBS curve)");
    EXPECT_TRUE(b.meetings.crossings.empty());
}

}  // namespace
}  // namespace norve::ops::boolean::pave
