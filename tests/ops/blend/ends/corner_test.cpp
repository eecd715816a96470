// tests/ops/blend/ends/corner_test.cpp
#include "ops/blend/ends/corner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ops/blend/chain.h"
#include "ops/blend/stripe.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"
#include "support/ops/sheet_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using topo::EdgeId;
using topo::FaceId;
using topo::VertexId;

// The vertex of `body` at `point`.
VertexId vertex_at(const topo::Model& model, topo::Body body, Vec3 point) {
    for (VertexId v : ok(topo::closure(model, body)).vertices)
        if (((*model.vertex(v))->point - point).norm() < 1e-9) return v;
    throw std::runtime_error("no such vertex");
}

// The face of `body` whose surface passes through all `points`.
FaceId face_through(const topo::Model& model, topo::Body body, std::initializer_list<Vec3> points) {
    for (FaceId f : ok(topo::closure(model, body)).faces) {
        const geom::Surface& s = **model.surface((*model.face(f))->surface);
        if (std::ranges::all_of(points, [&](Vec3 p) { return s.project(p)->distance < 1e-9; })) return f;
    }
    throw std::runtime_error("no such face");
}

// The corner at `vertex` of the stripe along the edge from `from` to `to`.
struct Cornered {
    BlendOn on;
    EdgeId edge;
    VertexId vertex;
    Stripe stripe;
    std::expected<CornerAt, OpError> corner;

    Cornered(const topo::Model& model, topo::Body body, Vec3 from, Vec3 to, Vec3 at)
        : on(model, body, 0.1),
          edge(edge_between(model, body, from, to)),
          vertex(vertex_at(model, body, at)),
          stripe(ok(blend::stripe(on.ctx, edge))),
          corner(corner_of(on.ctx, edge, stripe.uses, vertex, (*model.edge(edge))->start == vertex)) {}

    // Whether the side edge lies in the blended edge's face on its side.
    bool in_face(std::size_t side) const {
        for (const edit::UseAt& use : on.view->uses.at(ok(corner).sides[side]))
            if (use.face == stripe.faces[side]) return true;
        return false;
    }
};

// A unit box whose top is a roof of two triangles over the diagonal from (0, 0, h) to (1, 1, h),
// the other two top corners at `low`: a ridge below h, a valley above it.
topo::Body roof(topo::Model& model, double low) {
    const double h = 1;
    return testing::polyhedron(model,
                               {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, h}, {1, 0, low}, {1, 1, h}, {0, 1, low}},
                               {{0, 3, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}

TEST(CornerOf, ABoxCornerHasOneFaceAcross) {
    topo::Model model;
    const topo::Body box = testing::unit_box(model);
    // Both ends of a vertical edge: the top and the bottom lie across.
    struct Case {
        Vec3 at;
        double across_z;
    };
    for (const Case c : {Case{{0, 0, 1}, 1.0}, Case{{0, 0, 0}, 0.0}}) {
        Cornered k(model, box, {0, 0, 0}, {0, 0, 1}, c.at);
        const CornerAt& corner = ok(k.corner);
        const FaceId across = face_through(model, box, {{0.3, 0.2, c.across_z}, {0.7, 0.9, c.across_z}});
        EXPECT_EQ(corner.faces, std::vector<FaceId>{across}) << c.at.z;
        EXPECT_EQ(corner.tangent, std::nullopt);
        EXPECT_TRUE(corner.fan_edges.empty());
        EXPECT_TRUE(corner.extras.empty());
        for (std::size_t side = 0; side < 2; ++side) {
            EXPECT_TRUE(k.in_face(side)) << side;
            const auto* record = *model.edge(corner.sides[side]);
            EXPECT_TRUE(record->start == k.vertex || record->end == k.vertex);
        }
        const LoneCorner lone = ok(CornerAt(corner).lone(k.edge, k.vertex));
        EXPECT_EQ(lone.sides, corner.sides);
        EXPECT_EQ(lone.face, across);
        EXPECT_EQ(lone.tangent, std::nullopt);
    }
}

TEST(CornerOf, WalksAFanAcrossARidge) {
    topo::Model model;
    const topo::Body body = roof(model, 0.8);
    Cornered k(model, body, {0, 0, 0}, {0, 0, 1}, {0, 0, 1});
    const CornerAt& corner = ok(k.corner);
    const FaceId by_x = face_through(model, body, {{0, 0, 1}, {1, 0, 0.8}, {1, 1, 1}});
    const FaceId by_y = face_through(model, body, {{0, 0, 1}, {0, 1, 0.8}, {1, 1, 1}});
    const EdgeId ridge = edge_between(model, body, {0, 0, 1}, Vec3{1, 1, 1});
    // G_0 lies across A, which is in F0.
    const auto a_uses = k.on.view->uses.at(corner.sides[0]);
    const bool a_by_x = a_uses[0].face == by_x || a_uses[1].face == by_x;
    EXPECT_EQ(corner.faces, (a_by_x ? std::vector<FaceId>{by_x, by_y} : std::vector<FaceId>{by_y, by_x}));
    EXPECT_EQ(corner.fan_edges, std::vector<EdgeId>{ridge});
    EXPECT_TRUE(corner.extras.empty());
    EXPECT_EQ(corner.tangent, std::nullopt);
    const auto lone = CornerAt(corner).lone(k.edge, k.vertex);
    ASSERT_FALSE(lone);
    EXPECT_EQ(lone.error().message(), "degenerate result: the corner at the edge's end is one the blend's closed forms "
                                      "do not cover (" + topo::Shape(k.edge, topo::Orientation::Forward).text() + ", " +
                                          topo::Shape(k.vertex, topo::Orientation::Forward).text() + ")");
}

TEST(CornerOf, RefusesCornersNoConstructionCovers) {
    // A valley instead of the ridge: its edge is of the other convexity, so neither a fan nor a
    // twice corner.
    topo::Model model;
    const topo::Body body = roof(model, 1.2);
    Cornered k(model, body, {0, 0, 0}, {0, 0, 1}, {0, 0, 1});
    ASSERT_FALSE(k.corner);
    const auto* refused = k.corner.error().get_if<OpError::Degenerate>();
    ASSERT_NE(refused, nullptr) << k.corner.error().message();
    EXPECT_EQ(refused->reason.text(), "the corner at the edge's end is one the blend's closed forms do not cover");
    EXPECT_EQ(refused->entities, (std::vector<topo::Shape>{{k.edge, topo::Orientation::Forward},
                                                           {k.vertex, topo::Orientation::Forward}}));
    // On a sheet the side edges have one use each: their tangency cannot be told.
    topo::Model sheet_model;
    const topo::Body sheet = testing::quads_sheet(
        sheet_model, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}}, {{0, 1, 2, 3}, {1, 0, 4, 5}});
    Cornered s(sheet_model, sheet, {0, 0, 0}, {1, 0, 0}, {1, 0, 0});
    ASSERT_FALSE(s.corner);
    EXPECT_EQ(s.corner.error().message(), "kernel bug: two uses of the corner edge was not found");
}

TEST(CornerOf, ACuspKeepsItsTangentSide) {
    topo::Model model;
    const topo::Body body = testing::cusp_prism(model);
    Cornered k(model, body, {0, 0, 1}, {1, 0, 1}, {0, 0, 1});
    const CornerAt& corner = ok(k.corner);
    const EdgeId smooth = edge_between(model, body, {0, 0, 0}, Vec3{0, 0, 1});
    ASSERT_TRUE(corner.tangent);
    EXPECT_EQ(corner.sides[*corner.tangent], smooth);
    const FaceId round = face_through(model, body, {{1, 1, 0.5}, {0, 0, 0.5}, {std::sqrt(0.5), 1 - std::sqrt(0.5), 0}});
    EXPECT_EQ(corner.faces, std::vector<FaceId>{round});
    EXPECT_EQ(ok(CornerAt(corner).lone(k.edge, k.vertex)).tangent, corner.tangent);
}

TEST(BesideAt, FollowsTheEdgeAroundTheVertexInTheFace) {
    topo::Model model;
    const topo::Body box = testing::unit_box(model);
    const FaceId top = face_through(model, box, {{0.2, 0.3, 1}, {0.8, 0.1, 1}});
    const EdgeId along_x = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
    const EdgeId along_y = edge_between(model, box, {0, 0, 1}, Vec3{0, 1, 1});
    const EdgeId far_x = edge_between(model, box, {1, 0, 1}, Vec3{1, 1, 1});
    EXPECT_EQ(ok(beside_at(model, top, along_x, vertex_at(model, box, {0, 0, 1}))), along_y);
    EXPECT_EQ(ok(beside_at(model, top, along_x, vertex_at(model, box, {1, 0, 1}))), far_x);
    // A vertex the edge does not reach, and an edge the face does not hold.
    EXPECT_EQ(ok(beside_at(model, top, along_x, vertex_at(model, box, {1, 1, 0}))), std::nullopt);
    const EdgeId bottom = edge_between(model, box, {0, 0, 0}, Vec3{1, 0, 0});
    EXPECT_EQ(ok(beside_at(model, top, bottom, vertex_at(model, box, {0, 0, 0}))), std::nullopt);
    EXPECT_TRUE(beside_at(model, FaceId{9999, 0}, along_x, {}).error().is<OpError::Unresolved>());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
