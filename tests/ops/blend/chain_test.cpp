// tests/ops/blend/chain_test.cpp
#include "ops/blend/chain.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "math/axis.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/extrude.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/profile_fixture.h"
#include "support/ops/sheet_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using testing::unit_box;
using topo::EdgeId;

// A cylinder of radius 1 and height 2 on the z axis.
topo::Body cylinder(topo::Model& model) {
    math::Meter meter;
    return ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1, 2, meter)).body;
}

// A slot: two straight sides from x = 0 to 2 joined by half circles, extruded by 1 along z. The
// rims cross the smooth edges between the flat and the round side faces.
topo::Body slot(topo::Model& model) {
    ProfileLoop::Path path{{0, 0},
                           {{ProfileSegment::LineTo{{2, 0}}},
                            {ProfileSegment::ArcTo{{2, 2}, {3, 1}}},
                            {ProfileSegment::LineTo{{0, 2}}},
                            {ProfileSegment::ArcTo{{0, 0}, {-1, 1}}}}};
    math::Meter meter;
    return ok(sweep::extrude(model, norve::testing::profile(ProfileLoop{path}), {0, 0, 1}, 1, meter)).body;
}

std::set<EdgeId> grown(const BlendOn& on, std::vector<EdgeId> edges) { return ok(chain(on.ctx, edges)); }

TEST(Chain, SharpVerticesStopTheChain) {
    topo::Model model;
    const topo::Body box = unit_box(model);
    const BlendOn on(model, box, 0.1);
    const EdgeId edge = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
    EXPECT_EQ(grown(on, {edge}), std::set<EdgeId>{edge});
    const auto* record = *model.edge(edge);
    for (topo::VertexId v : {record->start, record->end}) {
        EXPECT_EQ(ok(tangent_vertex(on.ctx, edge, v)), std::nullopt);
        EXPECT_EQ(ok(cusp_at(on.ctx, edge, v)), std::nullopt);
    }
    EXPECT_EQ(on.meter->count(), 1u);
}

TEST(Chain, ASplitEdgeIsOneChain) {
    // Split at the edge's middle, and across a cylinder's seam, where the rim halves meet with the
    // seam of their round face.
    struct Case {
        const char* name;
        bool round;
    };
    for (const Case c : {Case{"box edge", false}, Case{"cylinder rim", true}}) {
        topo::Model model;
        const topo::Body body = c.round ? cylinder(model) : unit_box(model);
        const EdgeId edge = c.round ? edge_between(model, body, {1, 0, 2}) : edge_between(model, body, {0, 0, 1}, Vec3{1, 0, 1});
        const auto& range = (*model.edge(edge))->geometry.range();
        const testing::Split split = testing::split_edge(model, body, edge, range.lo() / 2 + range.hi() / 2);
        const BlendOn on(model, split.body, 0.1);
        const std::set<EdgeId> both{split.low, split.high};
        EXPECT_EQ(grown(on, {split.low}), both) << c.name;
        EXPECT_EQ(grown(on, {split.high}), both) << c.name;
        EXPECT_EQ(ok(tangent_vertex(on.ctx, split.low, split.middle)), split.high) << c.name;
        EXPECT_EQ(ok(tangent_vertex(on.ctx, split.high, split.middle)), split.low) << c.name;
        EXPECT_EQ(ok(cusp_at(on.ctx, split.low, split.middle)), std::nullopt) << c.name;
        // Two steps: each half is taken once.
        EXPECT_EQ(on.meter->count(), 4u) << c.name;
        if (!c.round) continue;
        // The seam is smooth and of the other convexity: never a continuation, nor continued.
        const topo::VertexId seam_vertex = (*model.edge(split.low))->start;
        EXPECT_EQ(ok(tangent_vertex(on.ctx, split.low, seam_vertex)), split.high);
        EXPECT_EQ(ok(tangent_vertex(on.ctx, split.high, seam_vertex)), split.low);
        const EdgeId seam = edge_between(model, split.body, {1, 0, 0}, Vec3{1, 0, 2});
        EXPECT_EQ(ok(tangent_vertex(on.ctx, seam, seam_vertex)), std::nullopt);
        EXPECT_EQ(grown(on, {seam}), std::set<EdgeId>{seam});
    }
}

TEST(Chain, CreaseCrossesSmoothEdgesOfTangentFaces) {
    topo::Model model;
    const topo::Body body = slot(model);
    const BlendOn on(model, body, 0.1);
    const EdgeId top = edge_between(model, body, {0, 0, 1}, Vec3{2, 0, 1});
    const std::set<EdgeId> rim = grown(on, {top});
    ASSERT_EQ(rim.size(), 4u);
    for (EdgeId e : rim) {
        const auto* record = *model.edge(e);
        EXPECT_NEAR((*model.vertex(record->start))->point.z, 1.0, 1e-12);
        EXPECT_NEAR((*model.vertex(record->end))->point.z, 1.0, 1e-12);
    }
    // The smooth edge itself does not continue into the rims: it shares one face with each and
    // its faces are tangent.
    const EdgeId smooth = edge_between(model, body, {2, 0, 0}, Vec3{2, 0, 1});
    EXPECT_EQ(grown(on, {smooth}), std::set<EdgeId>{smooth});
}

TEST(Chain, CreasePassesWhereTwoSmoothEdgesCross) {
    // Two half boxes fused side by side keep their coplanar faces apart: at the middle of the
    // front top crease the seams of the top and of the front cross it.
    topo::Model model;
    math::Meter meter;
    const topo::Body a = ok(primitive_box(model, {0, 0, 0}, {0.5, 1, 1}, meter)).body;
    const topo::Body b = ok(primitive_box(model, {0.5, 0, 0}, {1, 1, 1}, meter)).body;
    const topo::Body both = ok(boolean::fuse(model, a, b, meter)).body;
    const BlendOn on(model, both, 0.1);
    const EdgeId left = edge_between(model, both, {0, 0, 1}, Vec3{0.5, 0, 1});
    const EdgeId right = edge_between(model, both, {0.5, 0, 1}, Vec3{1, 0, 1});
    const auto* record = *model.edge(left);
    const topo::VertexId middle = (*model.vertex(record->end))->point.x == 0.5 ? record->end : record->start;
    ASSERT_EQ(on.view->edges_at.at(middle).size(), 4u);
    EXPECT_EQ(ok(tangent_vertex(on.ctx, left, middle)), right);
    EXPECT_EQ(grown(on, {right}), (std::set<EdgeId>{left, right}));
    // The smooth edge between the two tops shares a face with each crease: it continues into none.
    const EdgeId seam = edge_between(model, both, {0.5, 0, 1}, Vec3{0.5, 1, 1});
    EXPECT_EQ(grown(on, {seam}), std::set<EdgeId>{seam});
}

TEST(Chain, CuspPairsTheSharpEdgeBesideWithTheSmoothOne) {
    // At the top corner of the cusp prism the top's straight and round edges leave side by side
    // with the top between them, and the vertical edge below is smooth: each crease makes a cusp
    // with the other, and neither continues the other.
    topo::Model model;
    const topo::Body body = testing::cusp_prism(model);
    const BlendOn on(model, body, 0.1);
    const EdgeId straight = edge_between(model, body, {0, 0, 1}, Vec3{1, 0, 1});
    const EdgeId smooth = edge_between(model, body, {0, 0, 0}, Vec3{0, 0, 1});
    const auto* record = *model.edge(straight);
    const topo::VertexId corner = (*model.vertex(record->start))->point.x == 0 ? record->start : record->end;
    EdgeId round{};
    for (EdgeId e : on.view->edges_at.at(corner))
        if (e != straight && e != smooth) round = e;
    EXPECT_EQ(ok(cusp_at(on.ctx, straight, corner)), std::pair(round, smooth));
    EXPECT_EQ(ok(cusp_at(on.ctx, round, corner)), std::pair(straight, smooth));
    EXPECT_EQ(ok(cusp_at(on.ctx, smooth, corner)), std::nullopt);
    EXPECT_EQ(ok(tangent_vertex(on.ctx, straight, corner)), std::nullopt);
    EXPECT_EQ(grown(on, {straight}), std::set<EdgeId>{straight});
}

TEST(Chain, AClosedEdgeStaysAndIsNotGrown) {
    topo::Model model;
    const topo::Body body = cylinder(model);
    const BlendOn on(model, body, 0.1);
    const EdgeId rim = edge_between(model, body, {1, 0, 2});
    EXPECT_EQ(grown(on, {rim}), std::set<EdgeId>{rim});
    EXPECT_EQ(on.meter->count(), 1u);
}

TEST(Chain, StopsOnTheMeterAndOnAnUnresolvedEdge) {
    topo::Model model;
    const topo::Body box = unit_box(model);
    math::Meter spent(0);
    const edit::BodyView view = ok(edit::BodyView::of(model, box));
    const BlendCtx ctx = BlendCtx::make(model, view, BlendKind::Fillet, 0.1, spent);
    const EdgeId edge = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
    const auto stopped = chain(ctx, std::vector<EdgeId>{edge});
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().is<OpError::Interrupted>());
    const BlendOn on(model, box, 0.1);
    const EdgeId stale{9999, 0};
    EXPECT_TRUE(chain(on.ctx, std::vector<EdgeId>{stale}).error().is<OpError::Unresolved>());
    EXPECT_TRUE(leaving_vertex(model, stale, {}, 1e-7).error().is<OpError::Unresolved>());
    EXPECT_TRUE(parameter_at(model, stale, {}).error().is<OpError::Unresolved>());
}

TEST(Chain, ReadsAnEdgeAtEitherVertex) {
    topo::Model model;
    const topo::Body box = unit_box(model);
    const EdgeId edge = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
    const auto* record = *model.edge(edge);
    const auto& range = record->geometry.range();
    const Vec3 along = (*model.vertex(record->end))->point - (*model.vertex(record->start))->point;
    struct Case {
        topo::VertexId vertex;
        double t;
        Vec3 leaving;
    };
    for (const Case c : {Case{record->start, range.lo(), along}, Case{record->end, range.hi(), -along}}) {
        EXPECT_EQ(ok(parameter_at(model, edge, c.vertex)), c.t);
        EXPECT_EQ(ok(leaving_vertex(model, edge, c.vertex, 0.999)), c.leaving);
        // A unit derivative is not longer than a tolerance of 1: the test is strict.
        EXPECT_EQ(ok(leaving_vertex(model, edge, c.vertex, 1.0)), std::nullopt);
    }
    // A degenerate edge has neither.
    const EdgeId degenerate = model.push_edge(
        {topo::record::EdgeGeometry::Degenerate{*math::Interval::make(0, 1)}, record->start, record->start, 1e-7});
    EXPECT_EQ(ok(parameter_at(model, degenerate, record->start)), std::nullopt);
    EXPECT_EQ(ok(leaving_vertex(model, degenerate, record->start, 1e-7)), std::nullopt);
}

TEST(Chain, CuspNeedsAVertexOfThreeEdges) {
    // The middle of a split edge has two edges, the middle of a sheet of four squares four, a
    // vertex outside the view none.
    {
        topo::Model model;
        const topo::Body sheet = testing::quads_sheet(
            model, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 0}},
            {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}});
        const BlendOn on(model, sheet, 0.1);
        const EdgeId inner = edge_between(model, sheet, {1, 0, 0}, Vec3{1, 1, 0});
        const auto* record = *model.edge(inner);
        const topo::VertexId centre = (*model.vertex(record->end))->point == Vec3{1, 1, 0} ? record->end : record->start;
        ASSERT_EQ(on.view->edges_at.at(centre).size(), 4u);
        EXPECT_EQ(ok(cusp_at(on.ctx, inner, centre)), std::nullopt);
    }
    topo::Model model;
    const topo::Body box = unit_box(model);
    const EdgeId edge = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
    const testing::Split split = testing::split_edge(model, box, edge, 0.5);
    const BlendOn on(model, split.body, 0.1);
    EXPECT_EQ(ok(cusp_at(on.ctx, split.low, split.middle)), std::nullopt);
    EXPECT_EQ(ok(cusp_at(on.ctx, split.low, topo::VertexId{9999, 0})), std::nullopt);
    EXPECT_EQ(ok(tangent_vertex(on.ctx, split.low, topo::VertexId{9999, 0})), std::nullopt);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
