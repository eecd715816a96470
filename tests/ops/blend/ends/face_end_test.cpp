// tests/ops/blend/ends/face_end_test.cpp
#include "ops/blend/ends/face_end.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ops/sweep/extrude.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"
#include "support/ops/profile_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using topo::EdgeId;

// The stripe along the edge from `from` to `to` of `body` and its ends.
struct Ended {
    BlendOn on;
    EdgeId edge;
    Stripe stripe;

    Ended(const topo::Model& model, topo::Body body, Vec3 from, Vec3 to, double value, BlendKind kind)
        : on(model, body, value, kind), edge(edge_between(model, body, from, to)), stripe(ok(blend::stripe(on.ctx, edge))) {}

    std::expected<End, OpError> at(bool at_start) { return face_end(on.ctx, *on.meter, stripe, at_start); }
};

// Every piece lies on its face across and on the blend surface along its range, its pcurves
// follow it there, and it runs between the end points (or crossings) in its sense.
void expect_pieces_follow(const topo::Model& model, const Stripe& stripe, const End& end) {
    for (const Piece& piece : end.pieces) {
        const geom::Surface& face = **model.surface((*model.face(piece.face))->surface);
        for (const double f : {0.0, 0.3, 0.5, 1.0}) {
            const double t = (1 - f) * piece.range[0] + f * piece.range[1];
            const Vec3 p = piece.curve.point(t);
            const platform::Vec2 uv = piece.on_face.point(t), ub = piece.on_blend.point(t);
            EXPECT_LT((face.point(uv.x, uv.y) - p).norm(), 1e-7) << f;
            EXPECT_LT((stripe.surface.point(ub.x, ub.y) - p).norm(), 1e-7) << f;
            EXPECT_TRUE(ub.x > -1e-7 && ub.x < stripe.span + 1e-7) << ub.x;
        }
    }
    const Piece& first = end.pieces.front();
    const Piece& last = end.pieces.back();
    EXPECT_LT((first.curve.point(first.forward ? first.range[0] : first.range[1]) - end.points[0]).norm(), 1e-7);
    EXPECT_LT((last.curve.point(last.forward ? last.range[1] : last.range[0]) - end.points[1]).norm(), 1e-7);
    for (std::size_t k = 0; k < 2; ++k) {
        const geom::Line& line = std::get<geom::Line>(stripe.contact_lines[k]);
        EXPECT_LT((line.origin + end.params[k] * line.direction - end.points[k]).norm(), 1e-12);
        const auto* side = *model.edge(end.trims[k].edge);
        EXPECT_LT(((*model.curve(*side->geometry.curve()))->point(end.trims[k].t) - end.points[k]).norm(), 1e-7);
        EXPECT_GE(end.tolerances[k], stripe.tolerance);
    }
}

TEST(FaceEnd, ABoxEdgeEndsSquareAcrossPlanes) {
    // At each end the face across is square to the spine: a fillet's section is the quarter of
    // the blend cylinder's circle from u = 0, a chamfer's the chord between the end points.
    struct Case {
        const char* name;
        BlendKind kind;
    };
    for (const Case c : {Case{"fillet", BlendKind::Fillet}, Case{"chamfer", BlendKind::Chamfer}}) {
        topo::Model model;
        const topo::Body box = testing::unit_box(model);
        Ended e(model, box, {0, 0, 1}, {1, 0, 1}, 0.25, c.kind);
        for (const bool at_start : {true, false}) {
            const End end = ok(e.at(at_start));
            const Vec3 v = (*model.vertex(end.vertex))->point;
            EXPECT_EQ(end.vertex, e.stripe.vertices[at_start ? 0 : 1]) << c.name;
            ASSERT_EQ(end.pieces.size(), 1u) << c.name;
            EXPECT_TRUE(end.crossings.empty());
            EXPECT_TRUE(end.staying.empty());
            const Piece& piece = end.pieces[0];
            EXPECT_TRUE(piece.forward) << c.name;
            EXPECT_EQ(piece.tolerance, e.stripe.tolerance);
            // The face across is the box's side through the vertex, square to the edge.
            const geom::Surface& across = **model.surface((*model.face(piece.face))->surface);
            EXPECT_NEAR(std::abs(geom::get<geom::Plane>(across).frame.z().dot(e.stripe.direction)), 1.0, 1e-15);
            EXPECT_LT(across.project(v)->distance, 1e-12);
            if (c.kind == BlendKind::Fillet) {
                EXPECT_TRUE(geom::holds<geom::Circle>(piece.curve)) << c.name;
                EXPECT_EQ(piece.range, (std::array<double, 2>{0.0, e.stripe.span}));
            } else {
                EXPECT_EQ(piece.curve, ok(chord(end.points[0], end.points[1], 1e-7)).first);
            }
            for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR((end.points[k] - v).dot(e.stripe.direction), 0.0, 1e-15);
            expect_pieces_follow(model, e.stripe, end);
        }
        EXPECT_EQ(e.on.meter->count(), 2u);
    }
}

// A prism over half the unit disc, y >= 0: the top's straight edge ends at (±1, 0, 1), where the
// round side lies across.
topo::Body half_disc(topo::Model& model) {
    math::Meter meter;
    const ProfileLoop half{ProfileLoop::Path{{-1, 0}, {{ProfileSegment::LineTo{{1, 0}}}, {ProfileSegment::ArcTo{{-1, 0}, {0, 1}}}}}};
    return ok(sweep::extrude(model, norve::testing::profile(half), {0, 0, 1}, 1, meter)).body;
}

TEST(FaceEnd, AFilletEndsAcrossACylinder) {
    topo::Model model;
    const topo::Body body = half_disc(model);
    Ended e(model, body, {-1, 0, 1}, {1, 0, 1}, 0.2, BlendKind::Fillet);
    const geom::Surface round = geom::Cylinder{math::Frame::world(), 1};
    for (const bool at_start : {true, false}) {
        const End end = ok(e.at(at_start));
        ASSERT_EQ(end.pieces.size(), 1u);
        const Piece& piece = end.pieces[0];
        EXPECT_TRUE(geom::holds<geom::Cylinder>(**model.surface((*model.face(piece.face))->surface)));
        // The end points are the contact lines' roots on the cylinder nearest the vertex.
        const Vec3 v = (*model.vertex(end.vertex))->point;
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(std::hypot(end.points[k].x, end.points[k].y), 1.0, 1e-12) << k;
            EXPECT_LT((end.points[k] - v).norm(), 0.3) << k;
        }
        const Vec3 middle = piece.curve.point(piece.range[0] / 2 + piece.range[1] / 2);
        EXPECT_LT(round.project(middle)->distance, 1e-6);
        expect_pieces_follow(model, e.stripe, end);
    }
}

TEST(FaceEnd, AFanEndCrossesTheEdgeBetweenItsFaces) {
    // The unit box with a roof over the diagonal from (0, 0, 1) to (1, 1, 1): the vertical edge
    // at the origin ends below the ridge, two faces across.
    topo::Model model;
    const topo::Body body = testing::polyhedron(
        model, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0.8}, {1, 1, 1}, {0, 1, 0.8}},
        {{0, 3, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
    Ended e(model, body, {0, 0, 0}, {0, 0, 1}, 0.2, BlendKind::Fillet);
    const bool top_is_end = (*model.vertex(e.stripe.vertices[1]))->point.z == 1;
    const End end = ok(e.at(!top_is_end));
    ASSERT_EQ(end.pieces.size(), 2u);
    ASSERT_EQ(end.crossings.size(), 1u);
    EXPECT_TRUE(end.staying.empty());
    const EdgeId ridge = edge_between(model, body, {0, 0, 1}, Vec3{1, 1, 1});
    const Crossing& crossing = end.crossings[0];
    EXPECT_EQ(crossing.trim.edge, ridge);
    // The crossing lies on the ridge and on the blend, where the two pieces meet.
    EXPECT_LT(std::abs(crossing.point.x - crossing.point.y), 1e-9);
    EXPECT_LT(e.stripe.surface.project(crossing.point)->distance, 1e-7);
    const Piece& a = end.pieces[0];
    const Piece& b = end.pieces[1];
    EXPECT_LT((a.curve.point(a.forward ? a.range[1] : a.range[0]) - crossing.point).norm(), 1e-7);
    EXPECT_LT((b.curve.point(b.forward ? b.range[0] : b.range[1]) - crossing.point).norm(), 1e-7);
    EXPECT_NE(a.face, b.face);
    EXPECT_GE(crossing.tolerance, std::max({a.tolerance, b.tolerance, (*model.edge(ridge))->tolerance}));
    expect_pieces_follow(model, e.stripe, end);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
