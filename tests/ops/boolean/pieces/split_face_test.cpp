// tests/ops/boolean/pieces/split_face_test.cpp
#include "ops/boolean/pieces/split_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/region/discretise.h"
#include "ops/boolean/pieces/arrangement.h"
#include "ops/construct/primitive_box.h"
#include "platform/fault.h"
#include "platform/try.h"
#include "support/ops/expect_ok.h"
#include "support/ops/face_sketch.h"
#include "support/ops/split_face_fixture.h"
#include "topo/walk.h"

namespace norve::ops::boolean::pieces {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::Drawn;
using ops::testing::FaceSketch;
using ops::testing::kForward;
using ops::testing::kReversed;
using ops::testing::ok;
using ops::testing::Rectangle;
using ops::testing::SquareWithHole;
using ops::testing::strictly_inside;
using ops::testing::use;
using platform::Vec2;

TEST(SplitFace, AFaceWithoutSectionsIsOnePieceRepeatingItsBoundary) {
    Rectangle r;
    const SplitFace split = ok(r.split());
    EXPECT_TRUE(split.intact);
    ASSERT_EQ(split.pieces.size(), 1u);
    const FacePiece& piece = split.pieces[0];
    // One sub-edge per edge, unaliased: each use names sub-edge 0 with the coedge's own pcurve
    // and orientation.
    const std::vector<std::vector<PieceUse>> want = {
        {use(r.e0, 0, false), use(r.e1, 0, false), use(r.e2, 0, true), use(r.e3, 0, true)}};
    EXPECT_EQ(piece.loops, want);
    EXPECT_TRUE(strictly_inside(piece.uv, {0, 0}, {2, 1})) << piece.uv.x << ", " << piece.uv.y;
    EXPECT_EQ(piece.point, (platform::Vec3{piece.uv.x, piece.uv.y, 0.0}));
}

TEST(SplitFace, IntactOnlyWithNothingOnTheFaceAndNoTouchedEdge) {
    struct Case {
        const char* name;
        bool touch_e2;
        bool touch_other;
        bool section;
        bool want;
    };
    const Case cases[] = {
        {"untouched, nothing on it", false, false, false, true},
        {"a touched edge of another face", false, true, false, true},
        {"one of its edges touched", true, false, false, false},
        {"an edge lies on it", false, false, true, false},
    };
    for (const Case& c : cases) {
        Rectangle r;
        if (c.touch_e2) r.sketch.touched.insert(r.e2.edge);
        if (c.touch_other) r.sketch.touched.insert(topo::EdgeId{500, 0});
        std::vector<EdgeOnFace> on_face;
        if (c.section) {
            r.sketch.split(r.e0, 1.0, VRef::paving(0));
            r.sketch.split(r.e2, 1.0, VRef::paving(1));
            on_face.push_back(r.sketch.section(0, VRef::paving(0), VRef::paving(1), {1, 0}, {1, 1}));
        }
        EXPECT_EQ(ok(r.split(on_face)).intact, c.want) << c.name;
    }
}

TEST(SplitFace, ASectionLineAcrossCutsTheFaceInTwo) {
    Rectangle r;
    r.sketch.split(r.e0, 1.0, VRef::paving(0));
    r.sketch.split(r.e2, 1.0, VRef::paving(1));
    const EdgeOnFace across = r.sketch.section(0, VRef::paving(0), VRef::paving(1), {1, 0}, {1, 1});
    const SplitFace split = ok(r.split(std::span(&across, 1)));
    EXPECT_FALSE(split.intact);
    ASSERT_EQ(split.pieces.size(), 2u);
    const PieceUse up{ERef::paving(0), across.pcurve, false};
    const PieceUse down{ERef::paving(0), across.pcurve, true};
    // The walk starts at the first boundary half (a to the cut), so the left piece comes first.
    const std::vector<std::vector<PieceUse>> left = {{use(r.e0, 0, false), up, use(r.e2, 0, true), use(r.e3, 0, true)}};
    const std::vector<std::vector<PieceUse>> right = {
        {use(r.e0, 1, false), use(r.e1, 0, false), use(r.e2, 1, true), down}};
    EXPECT_EQ(split.pieces[0].loops, left);
    EXPECT_EQ(split.pieces[1].loops, right);
    EXPECT_TRUE(strictly_inside(split.pieces[0].uv, {0, 0}, {1, 1}));
    EXPECT_TRUE(strictly_inside(split.pieces[1].uv, {1, 0}, {2, 1}));
}

TEST(SplitFace, AnAliasStandsForTheMergedSubEdge) {
    Rectangle r;
    // e1 was merged into an edge of another operand drawn from c down to b over [5, 6]: seen
    // from this face, that edge's sub-edge runs against e1, so the use is reversed on its own
    // pcurve and starts at the standing edge's end, b.
    const auto vb = (*r.sketch.model.edge(r.e1.edge))->start, vc = (*r.sketch.model.edge(r.e1.edge))->end;
    const Drawn standing = r.sketch.edge(vc, vb, geom::Curve2(*geom::Line2::make({2, 6}, {0, -1})), 5.0, 6.0);
    const ERef merged = ERef::operand(r.e1.edge, 0);
    r.sketch.aliases.emplace(std::pair(merged, r.e1.pcurve), Alias{ERef::operand(standing.edge, 0), VRef::operand(vc),
                                                                   VRef::operand(vb), 5.0, 6.0, standing.pcurve, true});
    const SplitFace whole = ok(r.split());
    ASSERT_EQ(whole.pieces.size(), 1u);
    const std::vector<std::vector<PieceUse>> want = {
        {use(r.e0, 0, false), use(standing, 0, true), use(r.e2, 0, true), use(r.e3, 0, true)}};
    EXPECT_EQ(whole.pieces[0].loops, want);

    // A diagonal from d ending at b snaps to the node the alias starts at.
    const auto vd = (*r.sketch.model.edge(r.e2.edge))->start;
    const EdgeOnFace diagonal = r.sketch.section(0, VRef::operand(vd), VRef::operand(vb), {0, 1}, {2, 0});
    const SplitFace split = ok(r.split(std::span(&diagonal, 1)));
    ASSERT_EQ(split.pieces.size(), 2u);
    const PieceUse down{ERef::paving(0), diagonal.pcurve, false};
    const PieceUse up{ERef::paving(0), diagonal.pcurve, true};
    const std::vector<std::vector<PieceUse>> below = {{use(r.e0, 0, false), up, use(r.e3, 0, true)}};
    const std::vector<std::vector<PieceUse>> above = {{use(standing, 0, true), use(r.e2, 0, true), down}};
    EXPECT_EQ(split.pieces[0].loops, below);
    EXPECT_EQ(split.pieces[1].loops, above);
}

TEST(SplitFace, AHoleGoesToTheRegionAroundIt) {
    const SquareWithHole s;
    const SplitFace split = ok(s.split());
    ASSERT_EQ(split.pieces.size(), 1u);
    const FacePiece& piece = split.pieces[0];
    ASSERT_EQ(piece.loops.size(), 2u);
    EXPECT_EQ(piece.loops[1], (std::vector<PieceUse>{use(s.hole, 0, true)}));
    EXPECT_TRUE(strictly_inside(piece.uv, {0, 0}, {4, 4}));
    EXPECT_GT((piece.uv - Vec2{2, 2}).norm(), 1.0);
}

TEST(SplitFace, AHoleInsideNestedRegionsGoesToTheSmallerOne) {
    // A closed section circle of radius 3 about the centre of a 10 × 10 square surrounds the
    // hole of radius 1: the hole goes to the disc, the section's clockwise side to the square.
    SquareWithHole s(10.0, {5, 5}, 1.0);
    const EdgeOnFace ring =
        s.sketch.section(0, VRef::paving(0), VRef::paving(0), FaceSketch::circle2({5, 5}, 3.0), 0.0, math::kTwoPi);
    const SplitFace split = ok(s.split(std::span(&ring, 1)));
    ASSERT_EQ(split.pieces.size(), 2u);
    const std::vector<PieceUse> square = {use(s.sides[0], 0, false), use(s.sides[1], 0, false),
                                          use(s.sides[2], 0, false), use(s.sides[3], 0, false)};
    const PieceUse ring_ccw{ERef::paving(0), ring.pcurve, false};
    const PieceUse ring_cw{ERef::paving(0), ring.pcurve, true};
    EXPECT_EQ(split.pieces[0].loops, (std::vector<std::vector<PieceUse>>{square, {ring_cw}}));
    EXPECT_EQ(split.pieces[1].loops, (std::vector<std::vector<PieceUse>>{{ring_ccw}, {use(s.hole, 0, true)}}));
    const double r0 = (split.pieces[0].uv - Vec2{5, 5}).norm(), r1 = (split.pieces[1].uv - Vec2{5, 5}).norm();
    EXPECT_GT(r0, 3.0);
    EXPECT_GT(r1, 1.0);
    EXPECT_LT(r1, 3.0);
}

TEST(SplitFace, ADiscBoundedByOneClosedSubEdgeIsOnePiece) {
    FaceSketch sketch;
    const Drawn rim = sketch.circle(sketch.vertex(Vec2{1, 0}), {0, 0}, 1.0);
    const topo::FaceId face = sketch.face({{{rim, kForward}}});
    const SplitFace split = ok(split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), {}));
    ASSERT_EQ(split.pieces.size(), 1u);
    EXPECT_EQ(split.pieces[0].loops, (std::vector<std::vector<PieceUse>>{{use(rim, 0, false)}}));
    EXPECT_LT(split.pieces[0].uv.norm(), 1.0);
}

TEST(SplitFace, TwoTangentCirclesMeetAtACuspAndStillTurnOnce) {
    // A disc of radius 2 with a section circle of radius 1 inside it, tangent at (2, 0): the
    // crescent between them passes the tangent point twice as a cusp.
    FaceSketch sketch;
    const auto v = sketch.vertex(Vec2{2, 0});
    const Drawn rim = sketch.circle(v, {0, 0}, 2.0);
    const topo::FaceId face = sketch.face({{{rim, kForward}}});
    const EdgeOnFace inner = sketch.section(0, VRef::operand(v), VRef::operand(v), FaceSketch::circle2({1, 0}, 1.0),
                                            0.0, math::kTwoPi);
    const SplitFace split =
        ok(split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), std::span(&inner, 1)));
    ASSERT_EQ(split.pieces.size(), 2u);
    const PieceUse inner_cw{ERef::paving(0), inner.pcurve, true};
    const PieceUse inner_ccw{ERef::paving(0), inner.pcurve, false};
    EXPECT_EQ(split.pieces[0].loops, (std::vector<std::vector<PieceUse>>{{use(rim, 0, false), inner_cw}}));
    EXPECT_EQ(split.pieces[1].loops, (std::vector<std::vector<PieceUse>>{{inner_ccw}}));
    // The crescent's loop leaves the tangent point twice, which no face holds: it names the face,
    // the rim's edge and the face the section comes from; the disc's loop leaves it once.
    std::vector<topo::Shape> pinched{topo::Shape(topo::Face{face, topo::Orientation::Forward}),
                                     topo::Shape(topo::Edge{rim.edge, topo::Orientation::Forward}),
                                     topo::Shape(topo::Face{inner.other, topo::Orientation::Forward})};
    std::sort(pinched.begin(), pinched.end());
    pinched.erase(std::unique(pinched.begin(), pinched.end()), pinched.end());
    EXPECT_EQ(split.pieces[0].pinched, pinched);
    EXPECT_TRUE(split.pieces[1].pinched.empty());
    EXPECT_LT(split.pieces[0].uv.norm(), 2.0);
    EXPECT_GT((split.pieces[0].uv - Vec2{1, 0}).norm(), 1.0);
    EXPECT_LT((split.pieces[1].uv - Vec2{1, 0}).norm(), 1.0);
}

TEST(SplitFace, ASectionLeavingACornerAlongTheSideByItsDirectionRunsInsideTheFace) {
    // A half circle of radius 0.5 from the rectangle's corner a up and over to its bottom side,
    // centred a hair above the bottom: at a it leaves 10⁻⁶ outside the side d a by its direction,
    // as a section traced near a tangency leaves its end, though it lies inside the face a little
    // way along. The walk down the side then doubles back up along it: a cusp it turns left at.
    const double tilt = 1e-6;
    for (const bool unseen : {false, true}) {
        Rectangle r;
        r.unseen = unseen;
        const double foot = std::cos(tilt);  // where the half circle meets the bottom side
        r.sketch.split(r.e0, foot, VRef::paving(0));
        const auto a = VRef::operand((*r.sketch.model.edge(r.e0.edge))->start);
        const EdgeOnFace arc = r.sketch.section(
            0, VRef::paving(0), a, FaceSketch::circle2({0.5 * std::cos(tilt), 0.5 * std::sin(tilt)}, 0.5), -tilt,
            std::numbers::pi + tilt);
        const SplitFace split = ok(r.split(std::span(&arc, 1)));
        ASSERT_EQ(split.pieces.size(), 2u) << unseen;
        EXPECT_EQ(split.pieces[0].loops,
                  (std::vector<std::vector<PieceUse>>{{use(r.e0, 0, false), {ERef::paving(0), arc.pcurve, false}}}))
            << unseen;
        EXPECT_EQ(split.pieces[1].loops,
                  (std::vector<std::vector<PieceUse>>{{use(r.e0, 1, false), use(r.e1, 0, false), use(r.e2, 0, true),
                                                       use(r.e3, 0, true), {ERef::paving(0), arc.pcurve, true}}}))
            << unseen;
    }
}

TEST(SplitFace, LoopsOfAPieceThatMeetWithoutANodeAreNamed) {
    // A disc of radius 2 and a section circle whose vertex is no node of the rim's, as where a
    // section touches a face's edge within the tolerance and no vertex was made there: a circle
    // reaching past the rim by a hair, one crossing it, one well inside. The ring's hole in the
    // disc's piece meets the rim's loop in the first two, which no face holds.
    struct Case {
        const char* name;
        Vec2 centre;
        double radius;
        bool meets;
    };
    const Case cases[] = {
        {"reaching past the rim by 1e-9", {1 + 1e-9, 0}, 1.0, true},
        {"crossing the rim", {1.5, 0}, 1.0, true},
        {"well inside", {0.5, 0}, 1.0, false},
    };
    for (const Case& c : cases) {
        FaceSketch sketch;
        const auto v = sketch.vertex(Vec2{2, 0});
        const Drawn rim = sketch.circle(v, {0, 0}, 2.0);
        const topo::FaceId face = sketch.face({{{rim, kForward}}});
        const EdgeOnFace ring = sketch.section(0, VRef::paving(0), VRef::paving(0),
                                               FaceSketch::circle2(c.centre, c.radius), std::numbers::pi,
                                               3.0 * std::numbers::pi);
        const SplitFace split =
            ok(split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), std::span(&ring, 1)));
        ASSERT_EQ(split.pieces.size(), 2u) << c.name;
        const FacePiece& holed = split.pieces[0].loops.size() == 2 ? split.pieces[0] : split.pieces[1];
        ASSERT_EQ(holed.loops.size(), 2u) << c.name;
        std::vector<topo::Shape> named;
        if (c.meets) {
            named = {topo::Shape(topo::Face{face, topo::Orientation::Forward}),
                     topo::Shape(topo::Edge{rim.edge, topo::Orientation::Forward}),
                     topo::Shape(topo::Face{ring.other, topo::Orientation::Forward})};
            std::sort(named.begin(), named.end());
            named.erase(std::unique(named.begin(), named.end()), named.end());
        }
        EXPECT_EQ(holed.pinched, named) << c.name;
        for (const FacePiece& piece : split.pieces) {
            if (&piece != &holed) {
                EXPECT_TRUE(piece.pinched.empty()) << c.name;
            }
        }
    }
}

TEST(SplitFace, ACylinderFaceIsCutAcrossItsSeam) {
    // The side of a cylinder of radius 1 and height 2: bottom circle, the seam up at u = 2π,
    // the top circle back, the seam down at u = 0. A section circle at half height starts and
    // ends at the seam's vertex there, which has one node on each side of the seam.
    const double h = 2.0, tau = math::kTwoPi;
    FaceSketch sketch{geom::Surface(geom::Cylinder{math::Frame::world(), 1.0})};
    const auto vb = sketch.vertex(platform::Vec3{1, 0, 0}), vt = sketch.vertex(platform::Vec3{1, 0, h});
    const Drawn bottom = sketch.segment(vb, vb, {0, 0}, {tau, 0});
    const Drawn top = sketch.segment(vt, vt, {0, h}, {tau, h});
    const Drawn seam_high = sketch.segment(vb, vt, {tau, 0}, {tau, h});
    Drawn seam_low = seam_high;
    seam_low.pcurve = sketch.model.add_curve2(geom::Curve2(*geom::Line2::make({0, 0}, {0, 1})));
    const topo::FaceId face =
        sketch.face({{{bottom, kForward}, {seam_high, kForward}, {top, kReversed}, {seam_low, kReversed}}});
    sketch.split(seam_high, 1.0, VRef::paving(0));
    const EdgeOnFace around = sketch.section(0, VRef::paving(0), VRef::paving(0), {0, 1}, {tau, 1});
    const SplitFace split =
        ok(split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), std::span(&around, 1)));
    ASSERT_EQ(split.pieces.size(), 2u);
    const auto seam_use = [&](const Drawn& d, std::size_t sub, bool reversed) {
        return PieceUse{ERef::operand(seam_high.edge, sub), d.pcurve, reversed};
    };
    EXPECT_EQ(split.pieces[0].loops,
              (std::vector<std::vector<PieceUse>>{{use(bottom, 0, false), seam_use(seam_high, 0, false),
                                                   {ERef::paving(0), around.pcurve, true},
                                                   seam_use(seam_low, 0, true)}}));
    EXPECT_EQ(split.pieces[1].loops,
              (std::vector<std::vector<PieceUse>>{{seam_use(seam_high, 1, false), use(top, 0, true),
                                                   seam_use(seam_low, 1, true),
                                                   {ERef::paving(0), around.pcurve, false}}}));
    EXPECT_TRUE(strictly_inside(split.pieces[0].uv, {0, 0}, {tau, 1}));
    EXPECT_TRUE(strictly_inside(split.pieces[1].uv, {0, 1}, {tau, h}));
    const platform::Vec3 p = split.pieces[1].point;
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(p.z, split.pieces[1].uv.y);
}

// Each way a face fails to split, with the error's full message.
TEST(SplitFace, RefusesAFaceThatIsNotASubdivision) {
    struct Case {
        const char* name;
        std::function<std::expected<SplitFace, OpError>(Rectangle&)> run;
        std::function<std::string(const Rectangle&)> want;
    };
    // "the face arrangement is not a subdivision" around the fault text naming the face.
    const auto fault = [](std::string before, std::string after) {
        return [=](const Rectangle& r) {
            return "kernel bug: the face arrangement is not a subdivision: " + before + r.face.text() + after;
        };
    };
    const Case cases[] = {
        {"a section edge ending inside the face",
         [](Rectangle& r) {
             r.sketch.split(r.e0, 1.0, VRef::paving(0));
             const EdgeOnFace spur = r.sketch.section(0, VRef::paving(0), VRef::paving(1), {1, 0}, {1, 0.5});
             return r.split(std::span(&spur, 1));
         },
         fault("a section edge of ", " ends at a node nothing else reaches")},
        {"a loop running clockwise is a hole in no region",
         [](Rectangle& r) {
             const topo::FaceId cw = r.sketch.face({{{r.e3, kForward}, {r.e2, kForward}, {r.e1, kReversed},
                                                     {r.e0, kReversed}}});
             r.face = cw;
             return r.split();
         },
         fault("a hole of ", " lies inside no region")},
        {"a boundary pcurve without a tangent",
         [](Rectangle& r) {
             const auto v = (*r.sketch.model.edge(r.e0.edge))->start;
             const Drawn point = r.sketch.circle(v, {0, 0}, 0.0);
             r.face = r.sketch.face({{{point, kForward}}});
             return r.split();
         },
         fault("a cycle of ", "'s arrangement does not turn once")},
        {"a loop winding twice",
         [](Rectangle& r) {
             const auto v = r.sketch.vertex(Vec2{1, 0});
             const Drawn twice = r.sketch.edge(v, v, FaceSketch::circle2({0, 0}, 1.0), 0.0, 2 * math::kTwoPi);
             r.face = r.sketch.face({{{twice, kForward}}});
             return r.split();
         },
         fault("a cycle of ", "'s arrangement does not turn once")},
        {"two section edges along one line",
         [](Rectangle& r) {
             r.sketch.split(r.e0, 1.0, VRef::paving(0));
             r.sketch.split(r.e2, 1.0, VRef::paving(1));
             const EdgeOnFace twice[] = {
                 r.sketch.section(0, VRef::paving(0), VRef::paving(1), {1, 0}, {1, 1}, topo::FaceId{70, 0}),
                 r.sketch.section(1, VRef::paving(0), VRef::paving(1), {1, 0}, {1, 1}, topo::FaceId{71, 0})};
             return r.split(twice);
         },
         [](const Rectangle& r) {
             return "degenerate result: the faces touch along a curve interior to both result faces (+" +
                    r.face.text() + ", +f70, +f71)";
         }},
        {"a boundary edge without sub-edges",
         [](Rectangle& r) {
             r.sketch.sub_edges.erase(r.e1.edge);
             return r.split();
         },
         [](const Rectangle&) { return std::string("kernel bug: an edge's sub-edges was not found"); }},
        {"a face that does not resolve",
         [](Rectangle& r) {
             r.face = topo::FaceId{40, 0};
             return r.split();
         },
         [](const Rectangle&) { return std::string("f40 does not resolve in this model"); }},
        {"a section pcurve that does not resolve",
         [](Rectangle& r) {
             r.sketch.split(r.e0, 1.0, VRef::paving(0));
             r.sketch.split(r.e2, 1.0, VRef::paving(1));
             EdgeOnFace lost = r.sketch.section(0, VRef::paving(0), VRef::paving(1), {1, 0}, {1, 1});
             lost.pcurve = topo::Curve2Id{900, 0};
             return r.split(std::span(&lost, 1));
         },
         [](const Rectangle&) { return std::string("p900 does not resolve in this model"); }},
    };
    // A face split unseen fails alike: its walks and turning are taken all the same.
    for (const bool unseen : {false, true})
        for (const Case& c : cases) {
            Rectangle r;
            r.unseen = unseen;
            const auto split = c.run(r);
            ASSERT_FALSE(split) << c.name << (unseen ? " (unseen)" : "");
            EXPECT_EQ(split.error().message(), c.want(r)) << c.name << (unseen ? " (unseen)" : "");
        }
}

TEST(SplitFace, EveryFaceOfABoxSplitsAcrossItsMiddle) {
    // Each face of a made box, its edges one sub-edge each, the first and third coedge of its loop
    // cut at their middles by two result vertices that a section line joins.
    topo::Model model;
    math::Meter meter;
    const topo::Body box = ok(primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter)).body;
    const std::vector<topo::Face> faces = *topo::faces(model, box);
    for (const topo::Face& use : faces) {
        const topo::record::Face& record = **model.face(use.id);
        ASSERT_EQ(record.loops.size(), 1u);
        const auto& coedges = record.loops[0].coedges;
        ASSERT_EQ(coedges.size(), 4u);
        std::map<topo::EdgeId, std::vector<SubEdge>> sub_edges;
        for (const auto& c : coedges) {
            const topo::record::Edge& edge = **model.edge(c.edge);
            const math::Interval range = edge.geometry.range();
            sub_edges[c.edge] = {SubEdge{VRef::operand(edge.start), VRef::operand(edge.end), range.lo(), range.hi()}};
        }
        Vec2 ends[2];
        for (std::size_t k = 0; k < 2; ++k) {
            const auto& c = coedges[2 * k];
            SubEdge& whole = sub_edges[c.edge].front();
            const double mid = 0.5 * (whole.t0 + whole.t1);
            ends[k] = (*model.curve2(c.pcurve))->point(mid);
            const SubEdge first{whole.start, VRef::paving(k), whole.t0, mid};
            const SubEdge second{VRef::paving(k), whole.end, mid, whole.t1};
            sub_edges[c.edge] = {first, second};
        }
        const topo::Curve2Id line = model.add_curve2(geom::Curve2(*geom::Line2::make(ends[0], ends[1] - ends[0])));
        const EdgeOnFace across{ERef::paving(0), VRef::paving(0), VRef::paving(1), 0.0,
                                (ends[1] - ends[0]).norm(), line, topo::FaceId{99, 0}};
        const std::set<topo::EdgeId> touched;
        const std::map<std::pair<ERef, topo::Curve2Id>, Alias> aliases;
        const SplitFace split =
            ok(split_face(model, model.precision(), use.id, {sub_edges, touched, aliases}, std::span(&across, 1)));
        ASSERT_EQ(split.pieces.size(), 2u) << use.id.text();
        const geom::Surface& surface = **model.surface(record.surface);
        for (const FacePiece& piece : split.pieces) {
            ASSERT_EQ(piece.loops.size(), 1u);
            EXPECT_EQ(piece.loops[0].size(), 4u);
            EXPECT_EQ(piece.point, surface.point(piece.uv.x, piece.uv.y));
            for (const double x : {piece.point.x, piece.point.y, piece.point.z}) EXPECT_TRUE(x >= 0.0 && x <= 3.0);
        }
        // The section is used once each way, and the two interior points lie on its two sides.
        EXPECT_NE(std::ranges::find(split.pieces[0].loops[0], PieceUse{ERef::paving(0), line, false}),
                  split.pieces[0].loops[0].end());
        EXPECT_NE(std::ranges::find(split.pieces[1].loops[0], PieceUse{ERef::paving(0), line, true}),
                  split.pieces[1].loops[0].end());
        const Vec2 d = ends[1] - ends[0];
        const auto side = [&](Vec2 p) { return d.x * (p.y - ends[0].y) - d.y * (p.x - ends[0].x); };
        EXPECT_GT(side(split.pieces[0].uv), 0.0) << use.id.text();
        EXPECT_LT(side(split.pieces[1].uv), 0.0) << use.id.text();
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pieces
