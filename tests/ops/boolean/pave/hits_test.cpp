// tests/ops/boolean/pave/hits_test.cpp
#include "ops/boolean/pave/meetings/hits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/nurbs/curve.h"
#include "math/axis.h"
#include "math/periodic.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/construct/primitive_cylinder.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using ops::testing::edge_between;
using ops::testing::flat_face_at;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::paired;
using ops::testing::PavingSteps;
using platform::Vec2;
using platform::Vec3;

// The box [0, 2]³ and a second box.
ops::testing::Boxes two(Vec3 min, Vec3 max) { return {{{0, 0, 0}, {2, 2, 2}}, {min, max}}; }

// Gives the first hit near the point, or null. Several hits can share a point, so a caller that
// needs one certain edge and face must search by those instead. The pointer is into the list and
// ends with any change to it.
const EdgeFaceHit* hit_at(const std::vector<EdgeFaceHit>& hits, Vec3 point) {
    const auto it = std::find_if(hits.begin(), hits.end(), [&](const EdgeFaceHit& h) { return near(h.point, point); });
    return it == hits.end() ? nullptr : &*it;
}

// The boxes overlap in [1, 2]³. The three edges that end at the first box's corner (2, 2, 2)
// pierce the second, and the three from the second's corner (1, 1, 1) pierce the first, which
// makes six hits.
TEST(PaveHits, EveryEdgeCrossingAFaceOfTheOtherBoxGivesOneHitInOrder) {
    const auto boxes = two({1, 1, 1}, {3, 3, 3});
    PavingSteps b = paired(boxes.model, boxes.bodies);
    const std::uint64_t before = b.meter.count();
    ASSERT_TRUE(b.find_hits());
    // The first three points are on edges of the first box, the last three on edges of the second.
    const Vec3 want[] = {{2, 2, 1}, {2, 1, 2}, {1, 2, 2}, {1, 1, 2}, {1, 2, 1}, {2, 1, 1}};
    ASSERT_EQ(b.meetings.hits.size(), std::size(want));
    ASSERT_EQ(b.meetings.hit_radii.size(), b.meetings.hits.size());
    for (const Vec3& p : want) {
        const EdgeFaceHit* h = hit_at(b.meetings.hits, p);
        ASSERT_NE(h, nullptr) << p.x << " " << p.y << " " << p.z;
        const std::size_t edge_operand = b.paired.edge_operands.at(h->edge);
        // An edge is tested against faces of the other operand, so the two owners must differ.
        EXPECT_NE(edge_operand, b.paired.face_operands.at(h->face));
        const auto& edges = b.paired.edges[edge_operand];
        const auto e = std::find_if(edges.begin(), edges.end(), [&](const EdgeInfo& r) { return r.edge == h->edge; });
        EXPECT_TRUE(near(e->curve->point(h->t), p));
        EXPECT_GE(h->t, e->range.lo);
        EXPECT_LE(h->t, e->range.hi);
        EXPECT_FALSE(h->boundary) << "the hit lies inside the face";
        EXPECT_FALSE(h->end);
        EXPECT_FALSE(h->touch);
        EXPECT_FALSE(h->vertex);
    }
    for (std::size_t k = 1; k < b.meetings.hits.size(); ++k) {
        const EdgeFaceHit &p = b.meetings.hits[k - 1], &q = b.meetings.hits[k];
        // Equal parameters are allowed, as ties on one edge are settled later by the face.
        // total_less is used because it orders any two doubles, even NaN.
        EXPECT_TRUE(p.edge < q.edge || (p.edge == q.edge && !platform::total_less(q.t, p.t))) << "hit " << k;
    }
    for (std::size_t k = 0; k < b.meetings.hits.size(); ++k) {
        const auto& faces = b.paired.faces[b.paired.face_operands.at(b.meetings.hits[k].face)];
        const auto f = std::find_if(faces.begin(), faces.end(), [&](const FaceInfo& r) { return r.face == b.meetings.hits[k].face; });
        const auto& edges = b.paired.edges[b.paired.edge_operands.at(b.meetings.hits[k].edge)];
        const auto e = std::find_if(edges.begin(), edges.end(), [&](const EdgeInfo& r) { return r.edge == b.meetings.hits[k].edge; });
        // hit_radii is matched to hits by position, so the sort has to move both lists in step.
        EXPECT_EQ(b.meetings.hit_radii[k], platform::larger(f->tolerance, e->tolerance));
    }
    EXPECT_TRUE(b.meetings.edges_on_faces.empty());
    EXPECT_EQ(b.meter.count(), before + ops::testing::meeting_edge_face_pairs(b))
        << "one step per edge-face pair whose boxes meet";
}

TEST(PaveHits, AnEdgeInAFaceOfTheOtherOperandIsNotedInsteadOfHit) {
    // The second box stands on the first's top face: the top edges lie in its bottom face.
    const auto boxes = two({1, 1, 2}, {3, 3, 4});
    PavingSteps b = paired(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.find_hits());
    const FaceInfo& top = flat_face_at(b, 0, 2, 2.0);
    const FaceInfo& bottom = flat_face_at(b, 1, 2, 2.0);
    const EdgeInfo& a_y2 = edge_between(b, 0, {0, 2, 2}, {2, 2, 2});
    const EdgeInfo& a_x2 = edge_between(b, 0, {2, 0, 2}, {2, 2, 2});
    const EdgeInfo& b_x1 = edge_between(b, 1, {1, 1, 2}, {1, 3, 2});
    const EdgeInfo& b_y1 = edge_between(b, 1, {1, 1, 2}, {3, 1, 2});
    // These are the edges whose stretch lies over the overlap [1, 2]²: x = 2 and y = 2 of the
    // first box, x = 1 and y = 1 of the second. The first box's top edges at x = 0 and y = 0 stay
    // clear of the bottom face, which starts at 1.
    const std::pair<topo::EdgeId, topo::FaceId> lying[] = {
        {a_y2.edge, bottom.face}, {a_x2.edge, bottom.face}, {b_x1.edge, top.face}, {b_y1.edge, top.face}};
    for (const auto& entry : lying) {
        EXPECT_NE(std::find(b.meetings.edges_on_faces.begin(), b.meetings.edges_on_faces.end(), entry), b.meetings.edges_on_faces.end());
        // A pair of edge and face is either noted as lying in or given a hit, not both.
        for (const EdgeFaceHit& h : b.meetings.hits) EXPECT_FALSE(h.edge == entry.first && h.face == entry.second);
    }

    // A vertical edge of each box ends in the other's face: the hit names that end vertex.
    const EdgeInfo& a_up = edge_between(b, 0, {2, 2, 0}, {2, 2, 2});
    const EdgeFaceHit* at_a = hit_at(b.meetings.hits, {2, 2, 2});
    ASSERT_NE(at_a, nullptr);
    EXPECT_EQ(at_a->edge, a_up.edge);
    EXPECT_EQ(at_a->face, bottom.face);
    // Which way the edge runs is not fixed by the test, so its end at (2, 2, 2) is picked by
    // position.
    EXPECT_EQ(at_a->end, near(a_up.start.point, {2, 2, 2}) ? a_up.start.vertex : a_up.end.vertex);
    // The point (2, 2) is strictly inside the bottom face, which spans [1, 3]²; the hit is at an
    // end of the edge but not on the face's boundary.
    EXPECT_FALSE(at_a->boundary);

    // A top edge of the first box meets the second's side face x = 1 on that face's bottom edge.
    const FaceInfo& side = flat_face_at(b, 1, 0, 1.0);
    // Searched by edge and face, because the point alone is not enough: the second box's edge x =
    // 1 also meets the first's face y = 2 at (1, 2, 2).
    const auto on_side = std::find_if(b.meetings.hits.begin(), b.meetings.hits.end(), [&](const EdgeFaceHit& h) {
        return h.edge == a_y2.edge && h.face == side.face;
    });
    ASSERT_NE(on_side, b.meetings.hits.end());
    EXPECT_TRUE(near(on_side->point, {1, 2, 2}));
    EXPECT_EQ(on_side->boundary, topo::EntityId(b_x1.edge));
}

TEST(PaveHits, HitsFoundOutOfOrderAreSortedWithTheirRadii) {
    // With the second box listed first its edges, made later and so of higher ids, are met
    // first: the sort alone puts the first box's hits in front.
    const auto boxes = two({1, 1, 1}, {3, 3, 3});
    // The same two bodies of the same model in the other order, so ids agree between the runs and
    // the sorted results can be compared directly.
    const topo::Body reversed[] = {boxes.bodies[1], boxes.bodies[0]};
    // A tolerance of its own for every face, so that each radius tells which face it came with.
    const auto face_tolerance = [](topo::FaceId face) { return 1e-7 * (2.0 + face.index); };
    // The factor starts at 2, so even face 0 gets 2e-7, more than the edges' 1e-7. The radius is
    // therefore the face's tolerance, and a radius that strayed from its hit in the sort would
    // show. Face 3, for example, gives 5e-7.
    const auto spread = [&](PavingSteps& b) {
        for (std::vector<FaceInfo>& faces : b.paired.faces)
            for (FaceInfo& f : faces) f.tolerance = face_tolerance(f.face);
    };
    PavingSteps in_order = paired(boxes.model, boxes.bodies);
    PavingSteps backward = paired(boxes.model, reversed);
    spread(in_order);
    spread(backward);
    ASSERT_TRUE(in_order.find_hits());
    ASSERT_TRUE(backward.find_hits());
    ASSERT_EQ(backward.meetings.hits.size(), 6u);
    // The front hit belongs to the box listed second, so the list cannot be in the order of
    // discovery.
    EXPECT_EQ(backward.paired.edge_operands.at(backward.meetings.hits.front().edge), 1u) << "an edge met last comes first";
    EXPECT_TRUE(std::is_sorted(backward.meetings.hits.begin(), backward.meetings.hits.end(), hit_before));
    EXPECT_EQ(backward.meetings.hits, in_order.meetings.hits) << "the operands' order changes what is found first, not the result";
    EXPECT_EQ(backward.meetings.hit_radii, in_order.meetings.hit_radii);
    ASSERT_EQ(backward.meetings.hit_radii.size(), backward.meetings.hits.size());
    for (std::size_t k = 0; k < backward.meetings.hits.size(); ++k)
        EXPECT_EQ(backward.meetings.hit_radii[k], face_tolerance(backward.meetings.hits[k].face)) << "hit " << k;
}

TEST(PaveHits, TheRadiusIsTheLargerToleranceOrTheEdgesBesideAFaceToleranceThatIsNotANumber) {
    const auto boxes = two({1, 1, 1}, {3, 3, 3});
    struct Case {
        const char* name;
        double face, edge, want;
    };
    // A tolerance that is not a number must not spread into the radius: with NaN for the face and
    // 3e-7 for the edge, the radius is 3e-7.
    const Case cases[] = {
        {"the face's larger", 5e-7, 3e-7, 5e-7},
        {"the edge's larger", 2e-7, 3e-7, 3e-7},
        {"the face's not a number", kNaN, 3e-7, 3e-7},
    };
    for (const Case& c : cases) {
        PavingSteps b = paired(boxes.model, boxes.bodies);
        for (std::vector<FaceInfo>& faces : b.paired.faces)
            for (FaceInfo& f : faces) f.tolerance = c.face;
        for (std::vector<EdgeInfo>& edges : b.paired.edges)
            for (EdgeInfo& e : edges) e.tolerance = c.edge;
        ASSERT_TRUE(b.find_hits()) << c.name;
        ASSERT_EQ(b.meetings.hits.size(), 6u) << c.name;
        // Each radius is one of the two values given, so it is compared exactly.
        for (const double r : b.meetings.hit_radii) EXPECT_EQ(r, c.want) << c.name;
    }
}

TEST(PaveHits, AStopMidwayLeavesEveryListOfTheBuildAsItWas) {
    // The second box stands on the first: edges lying in faces are noted before the last pair.
    const auto boxes = two({1, 1, 2}, {3, 3, 4});
    const auto [whole, cut] = ops::testing::stopped_at_last_step(boxes.model, boxes.bodies, &PavingSteps::find_hits);
    // The full run must fill these lists for the empty ones after the stop to mean anything: hits
    // gathered before the stop are dropped with the rest.
    ASSERT_FALSE(whole.meetings.edges_on_faces.empty());
    ASSERT_FALSE(whole.meetings.hits.empty());
    EXPECT_TRUE(cut.meetings.edges_on_faces.empty());
    EXPECT_TRUE(cut.meetings.hits.empty());
    EXPECT_TRUE(cut.meetings.hit_radii.empty());
}

// land decides from what it is given: the parameter against the edge's range, the (u, v) and the
// point against the face. It does not ask whether the point is on the edge at that parameter,
// which lets the cases vary one without the other.
TEST(BuildLand, KeepsAMeetingInsideTheEdgeRangeAndOnTheFace) {
    const ops::testing::Boxes boxes{{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}};
    const PavingSteps b = paired(boxes.model, boxes.bodies);
    const EdgeInfo& edge = edge_between(b, 0, {0, 0, 0}, {1, 0, 0});
    // The second box's floor spans x from 1 to 2 and y from 0 to 1 at z = 0, so the edge just
    // touches it at the corner (1, 0, 0).
    const FaceInfo& floor = flat_face_at(b, 1, 2, 0.0);
    const EdgeInfo& floor_edge = edge_between(b, 1, {1, 0, 0}, {1, 1, 0});
    // The edge may run either way, so the vertex at (1, 0, 0) is found by position. The floor has
    // a vertex of its own there, with a different id, as the boxes share no topology.
    const topo::VertexId corner = near(edge.end.point, {1, 0, 0}) ? edge.end.vertex : edge.start.vertex;
    const topo::VertexId floor_corner =
        near(floor_edge.start.point, {1, 0, 0}) ? floor_edge.start.vertex : floor_edge.end.vertex;
    // A parameter safely within the range, for the cases that are about the face.
    const double mid = 0.5 * edge.range.lo + 0.5 * edge.range.hi;
    struct Case {
        const char* name;
        Vec3 point;
        double t;
        bool kept;
        std::optional<topo::EntityId> boundary;
        std::optional<topo::VertexId> end;
    };
    // At the corner two floor edges meet, and the boundary named is the vertex rather than either
    // edge. The end is recognised by the point: it is reported although the parameter is
    // mid-range. A NaN parameter is refused like one out of range.
    const Case cases[] = {
        {"inside", {1.5, 0.5, 0}, mid, true, {}, {}},
        {"on a boundary edge", {1, 0.5, 0}, mid, true, topo::EntityId(floor_edge.edge), {}},
        {"at a corner that is the edge's end", {1, 0, 0}, mid, true, topo::EntityId(floor_corner), corner},
        {"outside the face", {2.5, 0.5, 0}, mid, false, {}, {}},
        {"beyond the edge's range", {1.5, 0.5, 0}, edge.range.hi + 1.0, false, {}, {}},
        {"a parameter that is not a number", {1.5, 0.5, 0}, kNaN, false, {}, {}},
    };
    for (const Case& c : cases) {
        const Vec2 uv = floor.surface->project(c.point)->uv;
        // Both values are tried, since touch is carried into the hit and has no say in whether it
        // is kept.
        for (const bool touch : {false, true}) {
            const auto hit = ok(land(b.paired, edge, floor, uv, c.point, c.t, touch));
            ASSERT_EQ(hit.has_value(), c.kept) << c.name;
            if (!hit) continue;
            EXPECT_EQ(hit->boundary, c.boundary) << c.name;
            EXPECT_EQ(hit->end, c.end) << c.name;
            EXPECT_EQ(hit->edge, edge.edge);
            EXPECT_EQ(hit->face, floor.face);
            EXPECT_EQ(hit->t, c.t);
            EXPECT_EQ(hit->uv, uv) << "a plane has no period to shift by";
            EXPECT_EQ(hit->point, c.point);
            EXPECT_EQ(hit->touch, touch);
            EXPECT_FALSE(hit->vertex);
        }
    }
}

TEST(BuildLand, MovesTheParametersByTheWholePeriodsTheSideTestAdds) {
    topo::Model model;
    math::Meter meter;
    const topo::Body cylinder =
        ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter)).body;
    const topo::Body box = ops::testing::paving_box(model, {2, 2, 0}, {3, 3, 1});
    const topo::Body operands[] = {box, cylinder};
    // The steps are gathered but not paired: the box stands clear of the cylinder, and land needs
    // just the records.
    const PavingSteps b = ops::testing::gathered(model, operands);
    const auto wall = std::find_if(b.paired.faces[1].begin(), b.paired.faces[1].end(), [](const FaceInfo& f) {
        return f.surface->kind() == geom::SurfaceKind::Cylinder;
    });
    ASSERT_NE(wall, b.paired.faces[1].end());
    // Any edge will do, as long as the parameter passed is within its range.
    const EdgeInfo& edge = b.paired.edges[0].front();
    const double mid = 0.5 * edge.range.lo + 0.5 * edge.range.hi;
    // A point at an angle of 2.5 and half the height of the wall, far from the seam and both rims,
    // so rounding cannot move it onto a boundary.
    const Vec3 point{std::cos(2.5), std::sin(2.5), 1.0};
    const Vec2 uv = wall->surface->project(point)->uv;
    // The projected (u, v) is inside without any shift. Whatever shift is needed below therefore
    // comes from the periods added by the loop.
    ASSERT_EQ(wall->domain.side(uv), (check::ShiftedSide{check::DomainSide::Inside, {0, 0}}));
    for (const double periods : {0.0, -1.0, 1.0}) {
        // With periods = 1 a u of 2.5 is passed as 2.5 + 2π, about 8.78, and must come back as
        // 2.5; with -1 it starts near -3.78.
        const Vec2 given{uv.x + periods * math::kTwoPi, uv.y};
        const auto hit = ok(land(b.paired, edge, *wall, given, point, mid, false));
        ASSERT_TRUE(hit) << periods;
        // Exact here, as the expected value is the same subtraction from the value passed in. The
        // next check, against the original u, has to allow for what adding and taking away 2π
        // loses to rounding.
        EXPECT_EQ(hit->uv, (Vec2{given.x - periods * math::kTwoPi, given.y})) << periods;
        EXPECT_NEAR(hit->uv.x, uv.x, 1e-12) << periods;
        EXPECT_FALSE(hit->boundary);
    }
}

TEST(BuildLand, APointOnTheBandButOnNoBoundaryEntityCountsWhenTheLoopsWindAroundIt) {
    const ops::testing::Boxes boxes{{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}};
    PavingSteps b = paired(boxes.model, boxes.bodies);
    const EdgeInfo& edge = edge_between(b, 0, {0, 0, 0}, {1, 0, 0});
    // flat_face_at gives a read-only record; its offset in the face list leads to the same record
    // in a form that can be changed.
    FaceInfo& floor = b.paired.faces[1][std::size_t(&flat_face_at(b, 1, 2, 0.0) - b.paired.faces[1].data())];
    const EdgeInfo& floor_edge = edge_between(b, 1, {1, 0, 0}, {1, 1, 0});
    // A band of 1e-3 about the floor's loop, far wider than its edges' own tolerances of 1e-7.
    auto wide = check::FaceDomain::of(boxes.model, floor.face, 1e-3);
    // Checked before it is moved into the face, since there is no domain to take from a failed
    // result.
    ASSERT_TRUE(wide);
    floor.domain = std::move(*wide);
    const double mid = 0.5 * edge.range.lo + 0.5 * edge.range.hi;
    struct Case {
        const char* name;
        Vec3 point;
        bool kept;
        std::optional<topo::EntityId> boundary;
    };
    // The floor begins at x = 1 and the band covers 1e-3 on each side. At 5e-4 from the edge no
    // edge or vertex is within its tolerance, so the winding of the loops decides: 1.0005 is
    // inside and kept without a boundary, 0.9995 is outside and dropped. At 5e-8 the edge itself
    // is within 1e-7 and is named.
    const Case cases[] = {
        {"on the band inside the loop", {1 + 5e-4, 0.5, 0}, true, {}},
        {"on the band outside the loop", {1 - 5e-4, 0.5, 0}, false, {}},
        {"on the band and on an edge", {1 + 5e-8, 0.5, 0}, true, topo::EntityId(floor_edge.edge)},
    };
    for (const Case& c : cases) {
        const Vec2 uv = floor.surface->project(c.point)->uv;
        // Each point must really be on the band, or the case would pass through the plain inside
        // or outside answer and test nothing new.
        ASSERT_EQ(floor.domain.side(uv).side, check::DomainSide::On) << c.name;
        const auto hit = ok(land(b.paired, edge, floor, uv, c.point, mid, false));
        ASSERT_EQ(hit.has_value(), c.kept) << c.name;
        if (hit) {
            EXPECT_EQ(hit->boundary, c.boundary) << c.name;
        }
    }
}

TEST(PaveHits, NamesTheEdgeAndTheFaceOfAPairWithoutAClosedForm) {
    topo::Model model;
    math::Meter meter;
    const topo::Body cylinder =
        ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 1.0, meter)).body;
    // A solid of one face without loops on a NURBS sheet: its box is the sheet's point at (0, 0),
    // the centre of the cylinder's lower rim.
    const topo::SurfaceId sheet = model.add_surface(geom::testing::nurbs_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    // The empty list means no loops, and the last value is the face's tolerance.
    const topo::FaceId face = model.push_face({sheet, {}, 1e-7});
    const topo::ShellId shell = model.push_shell({{topo::Face{face, topo::Orientation::Forward}}});
    const topo::Body body{
        model.push_body({topo::record::BodyKind::Solid, {topo::Shell{shell, topo::Orientation::Forward}}, {}, {}}),
        topo::Orientation::Forward};
    const topo::Body operands[] = {cylinder, body};
    PavingSteps b = ops::testing::gathered(model, operands);
    // Two circles bound the cylinder. The lower one's box contains the origin, while the upper one
    // lies at z = 1 and is passed over.
    const auto rim = std::find_if(b.paired.edges[0].begin(), b.paired.edges[0].end(), [](const EdgeInfo& e) {
        return e.curve->kind() == geom::CurveKind::Circle && e.bounds.intersects({{0, 0, 0}, {0, 0, 0}});
    });
    ASSERT_NE(rim, b.paired.edges[0].end());
    const auto found = b.find_hits();
    ASSERT_FALSE(found);
    // The message gives the edge first and then the face, each with the kind of its geometry.
    EXPECT_EQ(found.error().message(), "no closed form for " + forward(rim->edge).text() + " (circle curve) against " +
                                           forward(face).text() + " (NURBS surface)");
}

TEST(PaveHits, AMeetingThatIsNotFiniteIsAGeometryFaultNamingThePair) {
    // These ids belong to no model: check_finite uses the shapes for the wording of the error and
    // does not look them up.
    const topo::Shape edge = forward(topo::EdgeId{3, 0});
    const topo::Shape face = forward(topo::FaceId{5, 1});
    const std::string want = "kernel bug: a geometry query failed: degenerate line curve: the meeting of " +
                             edge.text() + " and " + face.text() + " is not finite";
    struct Case {
        const char* name;
        std::initializer_list<double> params;
        Vec3 point;
    };
    // The parameters are a list of any length, so the second case checks that the search goes past
    // a good first value. The last two put the bad value in different coordinates of the point.
    const Case failing[] = {
        {"a parameter that is not a number", {kNaN}, {0, 0, 0}},
        {"the second parameter infinite", {0.5, platform::kInf}, {0, 0, 0}},
        {"an infinite coordinate", {0.5}, {0, -platform::kInf, 0}},
        {"a coordinate that is not a number", {0.5}, {0, 0, kNaN}},
    };
    for (const Case& c : failing) {
        const auto checked = check_finite(c.params, c.point, geom::CurveKind::Line, edge, face);
        ASSERT_FALSE(checked) << c.name;
        EXPECT_EQ(checked.error().message(), want) << c.name;
        EXPECT_NE(checked.error().get_if<OpError::Internal>(), nullptr) << c.name;
    }
    // Large values and a negative zero pass: the test is for finiteness and sets no limit on size.
    EXPECT_TRUE(check_finite({0.5, -1e300}, {1e300, 0, -0.0}, geom::CurveKind::Line, edge, face));

    // An edge-face meeting: its parameter, its (u, v) on the face's surface and its point.
    const geom::CurveSurfaceHit finite{0.5, {0.25, -3.0}, {1, 2, 3}, geom::MeetKind::Crossing};
    // Each case copies the good meeting and spoils one field, so a failure can be put down to that
    // field alone.
    const auto with = [&finite](auto change) {
        geom::CurveSurfaceHit h = finite;
        change(h);
        return h;
    };
    const std::pair<const char*, geom::CurveSurfaceHit> meetings[] = {
        {"a parameter that is not a number", with([](auto& h) { h.t = kNaN; })},
        {"a u that is not a number", with([](auto& h) { h.uv.x = kNaN; })},
        {"an infinite v", with([](auto& h) { h.uv.y = -platform::kInf; })},
        {"an infinite coordinate", with([](auto& h) { h.point.y = platform::kInf; })},
    };
    // The overload for a whole meeting must give the same message as the one for separate values.
    for (const auto& [name, h] : meetings) {
        const auto checked = check_finite(h, geom::CurveKind::Line, edge, face);
        ASSERT_FALSE(checked) << name;
        EXPECT_EQ(checked.error().message(), want) << name;
    }
    // The unspoiled meeting passes, which shows that the failures above come from the changed
    // fields.
    EXPECT_TRUE(check_finite(finite, geom::CurveKind::Line, edge, face));
}

TEST(Wrapped, BringsAParameterIntoItsCurvesPeriod) {
    const geom::Curve circle = geom::Circle{math::Frame::world(), 1.0};
    const geom::Curve ellipse = geom::Ellipse{math::Frame::world(), 2.0, 1.0};
    const geom::Curve line = *geom::Line::make({0, 0, 0}, {1, 0, 0});
    const double two_pi = math::kTwoPi;
    struct Case {
        const char* name;
        const geom::Curve& curve;
        double t, want;
    };
    // The result lies in [0, 2π), with the end left out. For -1e-20, adding 2π rounds to exactly
    // 2π, which would be outside, so 0 is wanted. Lines have no period and an infinite parameter
    // has no place in one; both come back unchanged.
    const Case cases[] = {
        {"just below the start", circle, -1e-3, std::fmod(-1e-3, two_pi) + two_pi},
        {"rounding up to a whole period", circle, -1e-20, 0.0},
        {"a whole period", circle, two_pi, 0.0},
        {"two periods and a bit", ellipse, 2 * two_pi + 0.25, std::fmod(2 * two_pi + 0.25, two_pi)},
        {"inside", circle, 1.0, 1.0},
        {"a line is left alone", line, -5.0, -5.0},
        {"an infinite parameter", circle, platform::kInf, platform::kInf},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapped(c.curve, c.t), c.want) << c.name;
    EXPECT_LT(wrapped(circle, -1e-3), two_pi);
    EXPECT_GT(wrapped(circle, -1e-3), two_pi - 2e-3);
    // Tested apart from the table, since NaN is not equal to itself and EXPECT_EQ would fail.
    EXPECT_TRUE(std::isnan(wrapped(circle, kNaN)));
}

TEST(Wrapped, TakesANurbsCurvesStoredPeriodFromItsDomainStart) {
    // A closed degree-1 spline over a triangle: domain [1, 4], period 3.
    const geom::Curve triangle =
        *geom::nurbs::NurbsCurve::make(1, {0, 1, 2, 3, 4, 5}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {1, 1, 1, 1});
    // The first and last poles coincide, which closes the curve, and the domain 1 to 4 gives the
    // period of 3.
    ASSERT_EQ(std::get<geom::nurbs::NurbsCurve>(triangle).period(), 3.0);
    ASSERT_EQ(triangle.domain().lo, 1.0);
    // The poles at the two ends differ, so this curve is open and has no period to wrap by.
    const geom::Curve open = *geom::nurbs::NurbsCurve::make(1, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}}, {1, 1});
    struct Case {
        const char* name;
        const geom::Curve& curve;
        double t, want;
    };
    // The offset is taken from the domain's start, not from 0. For 8.5 that is 7.5, which leaves
    // 1.5 after two periods and gives 1 + 1.5 = 2.5; for 0.25 it is -0.75, which becomes 2.25 and
    // gives 3.25. The end, 4, counts as the start, 1.
    const Case cases[] = {
        {"below the domain start", triangle, 0.25, 3.25},
        {"at the domain end", triangle, 4.0, 1.0},
        {"past one period", triangle, 8.5, 2.5},
        {"inside", triangle, 2.0, 2.0},
        {"no period", open, -0.5, -0.5},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapped(c.curve, c.t), c.want) << c.name;
}

TEST(SortHits, OrdersByEdgeThenTotalOrderParameterThenFaceStablyWithRadii) {
    const topo::EdgeId e1{1, 0}, e1g{1, 1}, e2{2, 0};
    const topo::FaceId f1{1, 0}, f2{2, 0};
    const auto hit = [](topo::EdgeId e, double t, topo::FaceId f, double x) {
        return EdgeFaceHit{std::nullopt, std::nullopt, e, f, t, {}, {x, 0, 0}, std::nullopt, false};
    };
    // The last argument numbers each hit by its place here and is stored as the point's x, so the
    // order after sorting can be read off the points.
    std::vector<EdgeFaceHit> hits = {hit(e2, 0.0, f1, 0), hit(e1g, 0.0, f1, 1), hit(e1, 0.0, f2, 2),
                                     hit(e1, -0.0, f2, 3), hit(e1, kNaN, f1, 4), hit(e1, 0.0, f1, 5),
                                     hit(e1, 0.0, f2, 6), hit(e1, -platform::kInf, f2, 7)};
    // Each radius repeats its hit's number, so one expected list checks both the order and that
    // the radii moved along.
    std::vector<double> radii = {0, 1, 2, 3, 4, 5, 6, 7};
    sort_hits(hits, radii);
    // Negative infinity leads, then -0.0 before 0.0, and NaN comes last on its edge. Hit 3 (-0.0,
    // face 2) is ahead of 5 (0.0, face 1), so the parameter counts before the face. Hits 2 and 6
    // are equal and keep their order. Hit 1 follows the rest of index 1, as its edge has a later
    // generation.
    const std::vector<double> want = {7, 3, 5, 2, 6, 4, 1, 0};
    ASSERT_EQ(radii, want);
    for (std::size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(hits[k].point.x, want[k]) << "position " << k;
}

TEST(SortCrossings, OrdersByBothEdgesAndParametersStablyWithRadii) {
    const topo::EdgeId a1{1, 0}, a2{2, 0}, b1{1, 0}, b2{2, 0};
    const auto crossing = [](topo::EdgeId ea, double ta, topo::EdgeId eb, double tb, double x) {
        return EdgeEdgeHit{std::nullopt, 0, ea, ta, eb, tb, {x, 0, 0}, false};
    };
    // The numbering works as for the hits: the last argument is the crossing's place in this list,
    // and its radius is the same number.
    std::vector<EdgeEdgeHit> crossings = {crossing(a2, 0, b1, 0, 0),  crossing(a1, 1, b1, 0, 1),
                                          crossing(a1, 0, b2, 0, 2),  crossing(a1, 0, b1, 0.0, 3),
                                          crossing(a1, 0, b1, -0.0, 4), crossing(a1, 0, b1, 0.0, 5),
                                          crossing(a1, -0.0, b2, 0, 6)};
    std::vector<double> radii = {0, 1, 2, 3, 4, 5, 6};
    sort_crossings(crossings, radii);
    // The keys are the first edge, its parameter, the second edge, its parameter. Crossing 6 leads
    // although its second edge is the higher one, because its first parameter is -0.0; 4 is ahead
    // of 3 by the second parameter alone; 3 and 5 are equal and stay in order.
    const std::vector<double> want = {6, 4, 3, 5, 2, 1, 0};
    ASSERT_EQ(radii, want);
    for (std::size_t k = 0; k < crossings.size(); ++k) EXPECT_EQ(crossings[k].point.x, want[k]) << "position " << k;
}

TEST(SortSectionPoints, OrderSectionCrossingsAndTriplePointsStablyWithRadii) {
    // The second parameter is the same -1.0 throughout, so the order rests on the pair, the two
    // curves and the first parameter.
    const auto crossing = [](std::size_t pair, std::size_t c0, std::size_t c1, double t0, double x) {
        return SectionCrossing{std::nullopt, pair, {c0, c1}, {t0, -1.0}, {x, 0, 0}, false};
    };
    std::vector<SectionCrossing> crossings = {crossing(1, 0, 1, 0, 0), crossing(0, 1, 2, 0, 1),
                                              crossing(0, 0, 2, 0.5, 2), crossing(0, 0, 2, -0.0, 3),
                                              crossing(0, 0, 1, 9, 4), crossing(0, 0, 2, -0.0, 5)};
    std::vector<double> radii = {0, 1, 2, 3, 4, 5};
    sort_section_crossings(crossings, radii);
    // Crossing 4 comes first in spite of its parameter of 9, as its curves 0 and 1 precede 0 and
    // 2. Next are 3 and 5, equal at -0.0 and in their old order, then 2 at 0.5. Crossing 0 is last
    // because it belongs to pair 1.
    const std::vector<double> want = {4, 3, 5, 2, 1, 0};
    ASSERT_EQ(radii, want);
    for (std::size_t k = 0; k < crossings.size(); ++k) EXPECT_EQ(crossings[k].point.x, want[k]) << "position " << k;

    const auto triple = [](std::size_t pair, std::size_t curve, topo::FaceId face, double t, double x) {
        return TriplePoint{std::nullopt, pair, curve, face, t, {x, 0, 0}};
    };
    const topo::FaceId f1{1, 0}, f1g{1, 1}, f2{2, 0};
    std::vector<TriplePoint> points = {triple(0, 1, f1, 0, 0), triple(0, 0, f2, 0, 1), triple(0, 0, f1g, 0, 2),
                                       triple(0, 0, f1, 0.0, 3), triple(0, 0, f1, -0.0, 4),
                                       triple(0, 0, f1, platform::kInf, 5)};
    std::vector<double> point_radii = {0, 1, 2, 3, 4, 5};
    sort_triple_points(points, point_radii);
    // Here the face counts before the parameter, the other way round from sort_hits: point 5, at
    // infinity on face 1, still comes ahead of point 2, at 0 on the later generation of that face.
    // Point 0 is last by its curve.
    const std::vector<double> want_points = {4, 3, 5, 2, 1, 0};
    ASSERT_EQ(point_radii, want_points);
    for (std::size_t k = 0; k < points.size(); ++k) EXPECT_EQ(points[k].point.x, want_points[k]) << "position " << k;
}

TEST(SortHits, ARadiusListOfAnotherLengthIsABrokenInvariant) {
    std::vector<EdgeFaceHit> hits(2);
    std::vector<double> radii = {1.0};
    // With two hits and one radius there is no way to pair them by position, so the sort must
    // throw rather than reorder one list alone.
    EXPECT_THROW(sort_hits(hits, radii), InternalFault);
}

}  // namespace
}  // namespace norve::ops::boolean::pave
