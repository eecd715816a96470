// tests/ops/boolean/pave/singular_candidates_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geom/nurbs/curve.h"
#include "math/axis.h"
#include "math/periodic.h"
#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/merge/merge.h"
#include "ops/sweep/revolve.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"
#include "support/ops/profile_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::near;
using ops::testing::ok;
using ops::testing::paired;
using ops::testing::PavingSteps;
using platform::Vec3;

// A cone made by turning the triangle (0, 0), (1, 0), (0, 2) about the y axis: its apex at
// (0, 2, 0) and its base a disc of radius 1 in the plane y = 0; and a box beside it.
struct ConeAndBox {
    topo::Model model;
    std::vector<topo::Body> bodies;
    ConeAndBox(Vec3 min, Vec3 max) {
        math::Meter meter;
        const auto triangle = norve::testing::profile(norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}}));
        bodies.push_back(ok(sweep::revolve(model, triangle, *math::Axis::make({0, 0, 0}, {0, 1, 0}),
                                           math::kTwoPi, meter))
                             .body);
        bodies.push_back(ops::testing::paving_box(model, min, max));
    }
};

// The pair of the cone's side (the face with the apex) with the box's face x = ε.
std::size_t apex_pair(const PavingSteps& b) {
    for (std::size_t k = 0; k < b.paired.pairs.size(); ++k)
        if (!b.paired.pair_infos(k).first.singular.empty()) return k;
    throw std::runtime_error("no pair holds the apex");
}

TEST(PaveSingular, AnApexASectionRunsThroughIsACandidateAndOnePassedNearIsRefused) {
    // The box [ε − 2, ε] × [−1, y] × [−2, 2]: its face x = ε cuts the cone along two generators
    // for ε = 0, and passes the apex at about 2.2ε otherwise.
    struct Case {
        const char* name;
        double eps, top;
        bool across;  // the apex pair's section replaced by a line through the apex across the axis
        bool hit;     // a hit of the two faces 1e-5 from the apex added
        enum { Candidate, None, Refused } want;
    };
    const Case cases[] = {
        {"two generators through the apex", 0.0, 3.0, false, false, Case::Candidate},
        {"a plane within w of the apex", 1e-9, 3.0, false, false, Case::Candidate},
        {"a plane passing the apex between w and m", 1e-5, 3.0, false, false, Case::Refused},
        {"the same with the apex's foot off the plane face", 1e-5, 1.5, false, false, Case::None},
        {"a section through the apex across the generators", 0.0, 3.0, true, false, Case::Refused},
        {"a hit of the two faces near the apex but beyond its tolerance", 0.0, 3.0, false, true, Case::Refused},
    };
    for (const Case& c : cases) {
        ConeAndBox cb({c.eps - 2, -1, -2}, {c.eps, c.top, 2});
        PavingSteps b = paired(cb.model, cb.bodies);
        const std::size_t k = apex_pair(b);
        const auto [side, plane] = b.paired.pair_infos(k);
        const Singular& apex = side.singular.front();
        ASSERT_TRUE(near(apex.point, {0, 2, 0})) << c.name;
        const auto* curves = b.paired.pairs[k].intersection.get_if<geom::SurfaceIntersection::Curves>();
        ASSERT_NE(curves, nullptr) << c.name;
        ASSERT_EQ(curves->curves.size(), 2u) << c.name;
        if (c.across)
            b.paired.pairs[k].intersection = geom::SurfaceIntersection::Curves{
                {{*geom::Line::make(apex.point, {0, 0, 1}), geom::MeetKind::Crossing}}, {}};
        if (c.hit) {
            const BoundaryUse& own = side.boundary.front();
            b.meetings.hits.push_back(
                {std::nullopt, std::nullopt, own.edge, plane.face, 0.0, {}, apex.point + Vec3{0, -1e-5, 0}, std::nullopt, false});
            b.meetings.hit_radii.push_back(1e-7);
        }
        const std::uint64_t before = b.meter.count();
        const auto found = singular_candidates(b.paired, b.meetings);
        EXPECT_EQ(b.meter.count(), before) << c.name << ": nothing is charged";
        switch (c.want) {
            case Case::Candidate: {
                ASSERT_TRUE(found) << c.name << ": " << found.error().message();
                ASSERT_EQ(found->size(), 1u) << c.name;
                const auto& [member, candidate] = found->front();
                EXPECT_TRUE(std::holds_alternative<Member::SingularVertex>(member.value)) << c.name;
                EXPECT_EQ(candidate.vertices, std::vector<topo::VertexId>{apex.vertex}) << c.name;
                EXPECT_EQ(candidate.point, apex.point) << c.name;
                EXPECT_EQ(candidate.radius, apex.tolerance) << c.name;
                break;
            }
            case Case::None:
                ASSERT_TRUE(found) << c.name << ": " << found.error().message();
                EXPECT_TRUE(found->empty()) << c.name;
                break;
            case Case::Refused: {
                ASSERT_FALSE(found) << c.name;
                const auto* degenerate = found.error().get_if<OpError::Degenerate>();
                ASSERT_NE(degenerate, nullptr) << c.name;
                const std::vector<topo::Shape> named = {forward(side.face), forward(plane.face), b.paired.named(apex.vertex)};
                EXPECT_EQ(degenerate->entities, named) << c.name;
                EXPECT_EQ(found.error().message(),
                          "degenerate result: a section passes a face's apex or pole without running through it, nearer "
                          "than the face's (u, v) resolves (" +
                              named[0].text() + ", " + named[1].text() + ", " + named[2].text() + ")")
                    << c.name;
                break;
            }
        }
    }
}

TEST(PaveSingular, APoleASectionRunsThroughIsACandidateForEachPole) {
    // A unit ball turned from a half disc about the y axis, its poles at (0, ±1, 0), and a box
    // whose face x = 0 cuts it along a great circle through both poles.
    topo::Model model;
    math::Meter meter;
    const norve::testing::ProfileLoop half{norve::testing::ProfileLoop::Path{
        {0, -1},
        {{norve::testing::ProfileSegment::ArcTo{{0, 1}, {1, 0}}}, {norve::testing::ProfileSegment::LineTo{{0, -1}}}}}};
    const topo::Body ball =
        ok(sweep::revolve(model, norve::testing::profile(half), *math::Axis::make({0, 0, 0}, {0, 1, 0}), math::kTwoPi,
                          meter))
            .body;
    const topo::Body box = ops::testing::paving_box(model, {-2, -2, -2}, {0, 2, 2});
    const topo::Body operands[] = {ball, box};
    const PavingSteps b = paired(model, operands);
    std::vector<Vec3> poles;
    for (const FaceInfo& f : b.paired.faces[0])
        for (const Singular& s : f.singular) poles.push_back(s.point);
    ASSERT_EQ(poles.size(), 2u);
    const auto found = singular_candidates(b.paired, b.meetings);
    ASSERT_TRUE(found) << found.error().message();
    ASSERT_EQ(found->size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& [member, candidate] = (*found)[k];
        EXPECT_TRUE(std::holds_alternative<Member::SingularVertex>(member.value));
        EXPECT_EQ(candidate.point, poles[k]) << "in the order of the face's singular records";
        EXPECT_NEAR(std::fabs(candidate.point.y), 1.0, 1e-12);
    }
}

TEST(PaveSingular, TheApexJoinsTheResultVertexOfTheEdgeEndingThere) {
    ConeAndBox cb({-2, -1, -2}, {0, 3, 2});
    math::Meter meter;
    const Interferences paved = ok(build(cb.model, cb.bodies, meter));
    PavingSteps b = paired(cb.model, cb.bodies);
    const Singular& apex = b.paired.pair_infos(apex_pair(b)).first.singular.front();
    const auto holding = std::count_if(paved.vertices.begin(), paved.vertices.end(), [&](const SectionVertex& v) {
        return std::find(v.vertices.begin(), v.vertices.end(), apex.vertex) != v.vertices.end();
    });
    EXPECT_EQ(holding, 1) << "the apex candidate and the hit standing on the apex make one vertex";
    for (const SectionVertex& v : paved.vertices)
        if (std::find(v.vertices.begin(), v.vertices.end(), apex.vertex) != v.vertices.end()) {
            EXPECT_EQ(v.point, apex.point);
        }
}

// The boxes [0, 2]³ and [1, 3]³ with their pairs intersected: the first box's edge x = y = 2
// crosses the second's bottom face z = 1 at (2, 2, 1), where the sections of that face with the
// edge's two faces x = 2 and y = 2 cross it too.
struct Touching {
    ops::testing::Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}};
    PavingSteps b = paired(boxes.model, boxes.bodies);
    const EdgeInfo& edge = ops::testing::edge_between(b, 0, {2, 2, 0}, {2, 2, 2});
    const FaceInfo& bottom = ops::testing::flat_face_at(b, 1, 2, 1.0);

    std::size_t hit(Vec3 point, bool touch, double radius) {
        b.meetings.hits.push_back({std::nullopt, std::nullopt, edge.edge, bottom.face, edge.curve->project(point)->t, {}, point,
                          std::nullopt, touch});
        b.meetings.hit_radii.push_back(radius);
        return b.meetings.hits.size() - 1;
    }
};

TEST(PaveResolveTouch, ALoneTouchIsFoundAgainAsTheCrossingsOfItsEdgeWithTheSectionsOfItsFaces) {
    Touching t;
    const std::size_t touch = t.hit({2, 2, 1.5}, true, 3e-7);
    const std::uint64_t before = t.b.meter.count();
    const std::vector<EdgeFaceHit> found = ok(resolve_touch(t.b.paired, t.b.meetings, touch, t.b.meter));
    EXPECT_EQ(t.b.meter.count(), before + 2) << "one step per section curve met: those of the faces x = 2 and y = 2";
    ASSERT_EQ(found.size(), 1u) << "the second section's crossing is the first's";
    const EdgeFaceHit& h = found.front();
    EXPECT_EQ(h.edge, t.edge.edge);
    EXPECT_EQ(h.face, t.bottom.face);
    EXPECT_TRUE(near(h.point, {2, 2, 1}));
    EXPECT_TRUE(near(t.edge.curve->point(h.t), {2, 2, 1}));
    EXPECT_FALSE(h.touch);
    EXPECT_FALSE(h.boundary) << "inside the bottom face";
    EXPECT_FALSE(h.end);
    EXPECT_FALSE(h.vertex);

    // A crossing hit already there: the touch adds nothing.
    Touching again;
    again.hit({2, 2, 1}, false, 1e-7);
    EXPECT_TRUE(ok(resolve_touch(again.b.paired, again.b.meetings, again.hit({2, 2, 1.5}, true, 3e-7), again.b.meter)).empty());

    // An edge that is no operand's, or a face that is no other operand's, yields nothing.
    Touching foreign;
    const std::size_t stray = foreign.hit({2, 2, 1.5}, true, 3e-7);
    foreign.b.meetings.hits[stray].face = ops::testing::flat_face_at(foreign.b, 0, 2, 0.0).face;
    EXPECT_TRUE(ok(resolve_touch(foreign.b.paired, foreign.b.meetings, stray, foreign.b.meter)).empty()) << "the touched face is the edge's own operand's";
    foreign.b.meetings.hits[stray].edge = topo::EdgeId{999, 0};
    EXPECT_TRUE(ok(resolve_touch(foreign.b.paired, foreign.b.meetings, stray, foreign.b.meter)).empty());
}

TEST(PaveResolveTouch, NamesTheEdgeAndTheTouchedFaceOfCurvesWithoutAClosedForm) {
    Touching t;
    // The edge and the sections of its faces on splines along their lines: two NURBS curves
    // have no closed form.
    const geom::Curve spline = *geom::nurbs::NurbsCurve::make(1, {0, 0, 1, 1}, {{2, 2, 0}, {2, 2, 2}}, {1, 1});
    t.b.paired.edges[0][std::size_t(&t.edge - t.b.paired.edges[0].data())].curve = &spline;
    for (FacePair& pair : t.b.paired.pairs) {
        const auto* curves = pair.intersection.get_if<geom::SurfaceIntersection::Curves>();
        if (!curves) continue;
        geom::SurfaceIntersection::Curves splines = *curves;
        for (geom::MeetCurve& c : splines.curves)
            if (const auto* line = std::get_if<geom::Line>(&c.curve))
                c.curve = *geom::nurbs::NurbsCurve::make(1, {0, 0, 1, 1}, {line->origin, line->origin + line->direction},
                                                         {1, 1});
        pair.intersection = std::move(splines);
    }
    const auto found = resolve_touch(t.b.paired, t.b.meetings, t.hit({2, 2, 1.5}, true, 3e-7), t.b.meter);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message(), "no closed form for " + forward(t.edge.edge).text() + " (NURBS curve) against " +
                                           forward(t.bottom.face).text() + " (NURBS curve)");

    Touching stopped;
    stopped.b.meter = math::Meter(0);
    const auto interrupted = resolve_touch(stopped.b.paired, stopped.b.meetings, stopped.hit({2, 2, 1.5}, true, 3e-7), stopped.b.meter);
    ASSERT_FALSE(interrupted);
    EXPECT_NE(interrupted.error().get_if<OpError::Interrupted>(), nullptr);
}

TEST(PaveResolveTouch, TheMergeAppendsTheCrossingsOfALoneTouchAndSortsTheHitsAgain) {
    Touching t;
    t.hit({2, 2, 1.5}, true, 3e-7);
    ASSERT_TRUE(t.b.merge());
    ASSERT_EQ(t.b.meetings.hits.size(), 2u);
    ASSERT_EQ(t.b.meetings.hit_radii.size(), 2u);
    // The crossing at z = 1 lies before the touch at z = 1.5 along the edge (or after it, were
    // the edge to run down): the hits are back in edge order.
    EXPECT_TRUE(std::is_sorted(t.b.meetings.hits.begin(), t.b.meetings.hits.end(), hit_before));
    const auto crossing = std::find_if(t.b.meetings.hits.begin(), t.b.meetings.hits.end(), [](const EdgeFaceHit& h) { return !h.touch; });
    ASSERT_NE(crossing, t.b.meetings.hits.end());
    const std::size_t at = std::size_t(crossing - t.b.meetings.hits.begin());
    EXPECT_TRUE(near(crossing->point, {2, 2, 1}));
    EXPECT_EQ(t.b.meetings.hit_radii[at], 3e-7) << "the lone touch's radius";
    ASSERT_EQ(t.b.vertices.size(), 1u);
    EXPECT_EQ(crossing->vertex, 0u);
    EXPECT_EQ(t.b.vertices[0].hits, std::vector<std::size_t>{at});
    EXPECT_FALSE(t.b.meetings.hits[1 - at].vertex) << "the touch itself keeps no result vertex";
    EXPECT_TRUE(t.b.meetings.hits[1 - at].touch);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
