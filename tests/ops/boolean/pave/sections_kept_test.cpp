// tests/ops/boolean/pave/sections_kept_test.cpp: which segments of a section become edges: shared
// sections and their tolerance, segments dropped off or along a face's boundary, curves repeated by
// a third operand, closed curves and arcs cut at a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "math/axis.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/extrude.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"
#include "support/ops/profile_fixture.h"
#include "support/ops/section_edges.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using ops::testing::Boxes;
using ops::testing::edges_on_line;
using ops::testing::expect_well_formed;
using ops::testing::flat_face_at;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::OneLine;
using ops::testing::paired;
using ops::testing::paved_edges;
using ops::testing::PavingSteps;
using platform::Vec2;
using platform::Vec3;

TEST(PaveSections, ASharedSectionAboveTheMaximumToleranceNamesTheFurtherFace) {
    const Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 0.5}, {3, 3, 1.5}}, {{1.5, 1, 0.5}, {3.5, 3, 1.5}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    const topo::FaceId x2 = flat_face_at(b, 0, 0, 2.0).face, third = flat_face_at(b, 2, 1, 1.0).face;
    const std::size_t later = b.paired.pair_of.at({x2, third});
    std::optional<OpError> failed;
    for (std::size_t p = 0; p < b.paired.pairs.size() && !failed; ++p) {
        if (p == later) b.paired.precision.max_tolerance = 1e-9;
        for (const auto& [k, meet] : meet_curves(b.paired.pairs[p].intersection, geom::MeetKind::Crossing))
            if (auto r = b.section_curve(p, k, meet.curve); !r) {
                failed = r.error();
                break;
            }
    }
    ASSERT_TRUE(failed) << "the shared section needs the pair tolerance";
    const auto* tolerance = failed->get_if<OpError::Tolerance>();
    ASSERT_NE(tolerance, nullptr) << failed->message();
    EXPECT_EQ(tolerance->entity, forward(third));
}

TEST(PaveSections, ASegmentWhoseMiddleLeavesEitherFaceIsDropped) {
    // Stops at z = 0.5 (below the second box) and 1 and 2: only [1, 2] lies in both faces.
    OneLine s;
    s.vertex_at({2, 1, 0.5});
    const std::size_t low = s.vertex_at({2, 1, 1});
    const std::size_t high = s.vertex_at({2, 1, 2});
    ASSERT_TRUE(s.b.section_curve(s.pair, 0, s.line));
    ASSERT_EQ(s.b.sections.edges.size(), 1u);
    EXPECT_EQ(s.b.sections.edges[0].vertices, (std::array<std::size_t, 2>{low, high}));
}

TEST(PaveSections, TooLargeAToleranceFailsNamingThePairsFirstFace) {
    OneLine s;
    s.vertex_at({2, 1, 1});
    s.vertex_at({2, 1, 2});
    s.b.paired.precision.max_tolerance = 1e-9;
    const auto made = s.b.section_curve(s.pair, 0, s.line);
    ASSERT_FALSE(made);
    const auto* tolerance = made.error().get_if<OpError::Tolerance>();
    ASSERT_NE(tolerance, nullptr);
    EXPECT_EQ(tolerance->entity, forward(s.b.paired.pair_infos(s.pair).first.face));
    EXPECT_EQ(tolerance->wanted, 1e-7);
    EXPECT_EQ(made.error().message(), tolerance->entity.text() + " would need tolerance 0.0000001, above the model's maximum");
    EXPECT_TRUE(s.b.sections.curves.empty()) << "the curve is not appended";
}

TEST(PaveSections, ASegmentAlongABoundaryEdgeOfEitherFaceIsDropped) {
    // The second box [1, 3] × [0, 2] × [1, 3] shares the plane y = 0 with the first: the section
    // of the first's face y = 0 with the second's face z = 1 runs along the latter's edge.
    const Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 0, 1}, {3, 2, 3}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.cut_sections());
    EXPECT_TRUE(edges_on_line(b, {0, 0, 1}, {1, 0, 0}).empty());
    EXPECT_FALSE(b.sections.edges.empty());
    expect_well_formed(b);
}

TEST(PaveSections, ACurveRepeatedByAThirdOperandIsSharedNotDoubled) {
    // The second and third boxes both have a face on y = 1 that the first box's face x = 2 cuts
    // along the same line between the same two vertices.
    const Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 0.5}, {3, 3, 1.5}}, {{1.5, 1, 0.5}, {3.5, 3, 1.5}}};
    PavingSteps b = paved_edges(boxes.model, boxes.bodies);
    ASSERT_TRUE(b.cut_sections());
    const auto on_line = edges_on_line(b, {2, 1, 0}, {0, 0, 1});
    ASSERT_EQ(on_line.size(), 1u);
    const SectionEdge& e = *on_line[0];
    const FacePair& own = b.paired.pairs[b.sections.curves[e.curve].pair];
    EXPECT_EQ(own.operands, (std::array<std::size_t, 2>{0, 1}));
    ASSERT_EQ(e.shared.size(), 1u);
    const SharedSection& shared = e.shared[0];
    EXPECT_EQ(b.paired.pairs[shared.pair].operands, (std::array<std::size_t, 2>{0, 2}));
    EXPECT_EQ(shared.face, flat_face_at(b, 2, 1, 1.0).face);
    const FaceInfo& third = flat_face_at(b, 2, 1, 1.0);
    for (const double t : {e.range[0], e.range[1]}) {
        const Vec2 uv = shared.pcurve.point(t);
        EXPECT_TRUE(near(third.surface->point(uv.x, uv.y), b.sections.curves[e.curve].curve.point(t)));
    }
    expect_well_formed(b);
}

// A cylinder of radius 0.5 on the z axis from z = -1 to 2 through the box [-2, 2]² × [0, 1].
struct Through {
    topo::Model model;
    std::vector<topo::Body> bodies;
    Through(double box_half = 2.0) {
        math::Meter meter;
        bodies.push_back(ok(primitive_cylinder(model, *math::Axis::make({0, 0, -1}, {0, 0, 1}), 0.5, 3.0, meter)).body);
        bodies.push_back(ops::testing::paving_box(model, {-box_half, -box_half, 0}, {box_half, box_half, 1}));
    }
};

const FaceInfo& wall_of(const PavingSteps& b) {
    const auto it = std::find_if(b.paired.faces[0].begin(), b.paired.faces[0].end(),
                                 [](const FaceInfo& f) { return geom::holds<geom::Cylinder>(*f.surface); });
    if (it == b.paired.faces[0].end()) throw std::runtime_error("no wall");
    return *it;
}

TEST(PaveSections, AClosedCurveMeetingNoVertexGetsOneOfItsOwnInsideBothFaces) {
    const Through t;
    PavingSteps b = paired(t.model, t.bodies);
    const std::size_t p = b.paired.pair_of.at({wall_of(b).face, flat_face_at(b, 1, 2, 1.0).face});
    const auto circles = meet_curves(b.paired.pairs[p].intersection, geom::MeetKind::Crossing);
    ASSERT_EQ(circles.size(), 1u);
    const geom::Curve& circle = circles[0].second.curve;
    ASSERT_TRUE(b.section_curve(p, circles[0].first, circle));
    ASSERT_EQ(b.vertices.size(), 1u);
    const VertexBuild& v = b.vertices[0];
    EXPECT_EQ(v.origin, (VertexOrigin{VertexOrigin::ClosedSection{p, circles[0].first}}));
    const auto [fa, fb] = b.paired.pair_infos(p);
    EXPECT_EQ(v.margin, platform::larger(fa.tolerance, fb.tolerance));
    EXPECT_TRUE(near(v.points.at(0), circle.point(circle.domain().lo)));
    ASSERT_EQ(b.sections.edges.size(), 1u);
    const SectionEdge& e = b.sections.edges[0];
    EXPECT_EQ(e.vertices, (std::array<std::size_t, 2>{0, 0}));
    EXPECT_EQ(e.range[0], circle.domain().lo);
    EXPECT_LE(e.range[1] - e.range[0], 2 * kPi);
    EXPECT_GT(e.range[1], std::nextafter(circle.domain().lo + 2 * kPi, 0.0) - 1e-15);
    EXPECT_EQ(b.sections.curves.at(0).paves, (std::vector<Pave>{{circle.domain().lo, 0}}));
    expect_well_formed(b);

    // A box too small for the circle: its top face lies inside the circle, which meets nothing.
    const Through small(0.25);
    PavingSteps outside = paired(small.model, small.bodies);
    const std::size_t q = outside.paired.pair_of.at({wall_of(outside).face, flat_face_at(outside, 1, 2, 1.0).face});
    const auto curves = meet_curves(outside.paired.pairs[q].intersection, geom::MeetKind::Crossing);
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_TRUE(outside.section_curve(q, curves[0].first, curves[0].second.curve));
    EXPECT_TRUE(outside.vertices.empty());
    EXPECT_TRUE(outside.sections.edges.empty());
    ASSERT_EQ(outside.sections.curves.size(), 1u);
    EXPECT_TRUE(outside.sections.curves[0].paves.empty());
}

TEST(PaveSections, ArcsCutAtTheCylinderSeamStayInTheWallsDomain) {
    // A box from x = 0.5 cuts the cylinder of radius 1 in two lines and two arcs across its seam at
    // x = 1; the seam's hits on the box cut each arc in two.
    topo::Model model;
    math::Meter meter;
    const topo::Body bodies[] = {
        ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter)).body,
        ops::testing::paving_box(model, {0.5, -3, 0.5}, {3, 3, 1.5})};
    PavingSteps b = paved_edges(model, bodies);
    ASSERT_TRUE(b.cut_sections());
    EXPECT_EQ(b.sections.edges.size(), 6u);
    expect_well_formed(b);
    const FaceInfo& wall = wall_of(b);
    for (const SectionEdge& e : b.sections.edges) {
        const SectionCurve& c = b.sections.curves[e.curve];
        ASSERT_EQ(b.paired.pair_infos(c.pair).first.face, wall.face);
        for (const double t : b.paired.sample_params(e.range[0], e.range[1])) {
            const double u = e.pcurves[0].point(t).x;
            EXPECT_GE(u, wall.uv_min.x - 1e-9);
            EXPECT_LE(u, wall.uv_max.x + 1e-9);
        }
    }
}

TEST(PaveSections, AnArcTurningACornerJustPastTheToleranceIsKeptThoughEverySampleLiesInTheBand) {
    // A cylinder of radius 1 along y, its wall lowered by d into the box's edge at x = 3, z = 0.5:
    // across each end face it cuts an arc from the side edge, d below the corner, to the top edge.
    // Every sample of the arc lies within the tolerance of one edge or the other; only where it
    // turns the corner does it pass inside the face, by less than a rounding at the smallest d.
    for (const double d : {1.000001e-7, 1.00001e-7, 1.001e-7, 1.002e-7}) {
        topo::Model model;
        math::Meter meter;
        const topo::Body bodies[] = {
            ops::testing::paving_box(model, {2, 1, 0}, {3, 3.5, 0.5}),
            ok(primitive_cylinder(model, *math::Axis::make({3, -1, 1.5 - d}, {0, 1, 0}), 1.0, 5.0, meter)).body};
        PavingSteps b = paved_edges(model, bodies);
        ASSERT_TRUE(b.cut_sections()) << d;
        const auto wall = std::find_if(b.paired.faces[1].begin(), b.paired.faces[1].end(),
                                       [](const FaceInfo& f) { return geom::holds<geom::Cylinder>(*f.surface); });
        ASSERT_NE(wall, b.paired.faces[1].end());
        for (const double y : {1.0, 3.5}) {
            const std::size_t p = b.paired.pair_of.at({flat_face_at(b, 0, 1, y).face, wall->face});
            std::vector<const SectionEdge*> arcs;
            for (const SectionEdge& e : b.sections.edges)
                if (b.sections.curves[e.curve].pair == p) arcs.push_back(&e);
            ASSERT_EQ(arcs.size(), 1u) << "d " << d << ", the end at y = " << y;
            const geom::Curve& arc = b.sections.curves[arcs[0]->curve].curve;
            const Vec3 ends[] = {arc.point(arcs[0]->range[0]), arc.point(arcs[0]->range[1])};
            const Vec3 side{3, y, 0.5 - d}, top{3 - std::sqrt(2 * d - d * d), y, 0.5};
            EXPECT_TRUE((near(ends[0], side) && near(ends[1], top)) || (near(ends[0], top) && near(ends[1], side)))
                << "d " << d << ", the end at y = " << y;
        }
        expect_well_formed(b);
    }
}

TEST(PaveSections, AnArcCuttingACornerWithinTheBandOfBothEdgesButBeyondTheCornerVertexIsKept) {
    // The wall of a cylinder along y passes the box's edge at x = 3, z = 0.5 by d inside, its
    // centre at an angle round the edge: across each end face it cuts an arc from the side edge to
    // the top edge that lies within the tolerance of one or the other all the way, and passes the
    // corner vertex farther than the tolerance.
    struct Case {
        double angle, d;
    };
    for (const Case c : {Case{40, 1.2e-7}, Case{30, 1.05e-7}, Case{60, 1.3e-7}}) {
        const double s = std::sin(c.angle * kPi / 180), k = std::cos(c.angle * kPi / 180);
        const Vec3 centre{3 + (1 - c.d) * s, -1, 0.5 + (1 - c.d) * k};
        topo::Model model;
        math::Meter meter;
        const topo::Body bodies[] = {
            ops::testing::paving_box(model, {2, 1, 0}, {3, 3.5, 0.5}),
            ok(primitive_cylinder(model, *math::Axis::make(centre, {0, 1, 0}), 1.0, 5.0, meter)).body};
        PavingSteps b = paved_edges(model, bodies);
        ASSERT_TRUE(b.cut_sections()) << c.angle;
        const auto wall = std::find_if(b.paired.faces[1].begin(), b.paired.faces[1].end(),
                                       [](const FaceInfo& f) { return geom::holds<geom::Cylinder>(*f.surface); });
        ASSERT_NE(wall, b.paired.faces[1].end());
        const double below = centre.z - std::sqrt(1 - (centre.x - 3) * (centre.x - 3));
        const double inward = centre.x - std::sqrt(1 - (centre.z - 0.5) * (centre.z - 0.5));
        for (const double y : {1.0, 3.5}) {
            const std::size_t p = b.paired.pair_of.at({flat_face_at(b, 0, 1, y).face, wall->face});
            std::vector<const SectionEdge*> arcs;
            for (const SectionEdge& e : b.sections.edges)
                if (b.sections.curves[e.curve].pair == p) arcs.push_back(&e);
            ASSERT_EQ(arcs.size(), 1u) << c.angle << " degrees, the end at y = " << y;
            const geom::Curve& arc = b.sections.curves[arcs[0]->curve].curve;
            const Vec3 ends[] = {arc.point(arcs[0]->range[0]), arc.point(arcs[0]->range[1])};
            const Vec3 side{3, y, below}, top{inward, y, 0.5};
            EXPECT_TRUE((near(ends[0], side) && near(ends[1], top)) || (near(ends[0], top) && near(ends[1], side)))
                << c.angle << " degrees, the end at y = " << y;
        }
        expect_well_formed(b);
    }
}

TEST(PaveSections, AnArcPassingOutsideAReflexCornerWithinTheBandOfBothEdgesIsDropped) {
    // An L-shaped prism along z, its reflex edge at x = 3, y = 0.5, and a cylinder along z in the
    // notch whose wall passes that edge d outside the prism: across each end face the wall's circle
    // crosses the two edges at the reflex corner just beyond its vertex and runs between them
    // outside the face, within the tolerance of both. That arc bounds nothing; the others stay.
    for (const double d : {1.05e-7, 1.2e-7, 1.35e-7}) {
        const Vec3 centre{3 + (1 + d) * std::sqrt(0.5), 0.5 + (1 + d) * std::sqrt(0.5), -1};
        topo::Model model;
        math::Meter meter;
        const auto outline = norve::testing::polygon({{2, 0}, {5, 0}, {5, 0.5}, {3, 0.5}, {3, 2.5}, {2, 2.5}});
        const topo::Body bodies[] = {
            ok(sweep::extrude(model, norve::testing::profile(outline), {0, 0, 1}, 2.5, meter)).body,
            ok(primitive_cylinder(model, *math::Axis::make(centre, {0, 0, 1}), 1.0, 5.0, meter)).body};
        PavingSteps b = paved_edges(model, bodies);
        ASSERT_TRUE(b.cut_sections()) << d;
        const auto wall = std::find_if(b.paired.faces[1].begin(), b.paired.faces[1].end(),
                                       [](const FaceInfo& f) { return geom::holds<geom::Cylinder>(*f.surface); });
        ASSERT_NE(wall, b.paired.faces[1].end());
        for (const double z : {0.0, 2.5}) {
            const std::size_t p = b.paired.pair_of.at({flat_face_at(b, 0, 2, z).face, wall->face});
            std::size_t arcs = 0;
            for (const SectionEdge& e : b.sections.edges) {
                if (b.sections.curves[e.curve].pair != p) continue;
                ++arcs;
                const geom::Curve& arc = b.sections.curves[e.curve].curve;
                const Vec3 middle = arc.point(0.5 * e.range[0] + 0.5 * e.range[1]);
                EXPECT_GT((middle - Vec3{3, 0.5, z}).norm(), 1e-3) << d << ", the end at z = " << z;
            }
            EXPECT_EQ(arcs, 2u) << d << ", the end at z = " << z;
        }
        expect_well_formed(b);
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
