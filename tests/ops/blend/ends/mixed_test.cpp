// tests/ops/blend/ends/mixed_test.cpp
#include "ops/blend/ends/mixed.h"

#include <gtest/gtest.h>

#include "ops/blend/ends/corner.h"
#include "ops/blend/stripe.h"
#include "ops/sweep/extrude.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/profile_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using topo::EdgeId;

// An L: the unit square's neighbours along x and y, extruded by 1, so the vertical edge at (1, 1)
// is concave.
topo::Body ell(topo::Model& model) {
    math::Meter meter;
    const auto loop = norve::testing::polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    return ok(sweep::extrude(model, norve::testing::profile(loop), {0, 0, 1}, 1, meter)).body;
}

// The stripe along the edge from `from` to `to` ending at `at`, its corner there and the points
// where its contact lines cross the plane through `at` square to the edge.
struct Ending {
    BlendOn on;
    EdgeId edge;
    topo::VertexId vertex;
    Stripe stripe;
    CornerAt corner;
    std::array<Vec3, 2> points;

    Ending(const topo::Model& model, topo::Body body, Vec3 from, Vec3 to, bool at_end)
        : on(model, body, 0.2),
          edge(edge_between(model, body, from, to)),
          vertex(at_end == ((*model.vertex((*model.edge(edge))->end))->point == to) ? (*model.edge(edge))->end
                                                                                     : (*model.edge(edge))->start),
          stripe(ok(blend::stripe(on.ctx, edge))),
          corner(ok(corner_of(on.ctx, edge, stripe.uses, vertex, (*model.edge(edge))->start == vertex))) {
        const Vec3 v = (*model.vertex(vertex))->point;
        for (std::size_t k = 0; k < 2; ++k) {
            const auto& line = std::get<geom::Line>(stripe.contact_lines[k]);
            points[k] = line.origin + (v - line.origin).dot(line.direction) * line.direction;
        }
    }

    std::expected<CornerTrims, OpError> trims() {
        return corner_trims(on.ctx, *on.meter, {stripe.faces, corner.sides, edge, vertex}, points, stripe.convex);
    }
};

TEST(CornerTrims, AConvexCornerCutsBothSideEdges) {
    topo::Model model;
    const topo::Body box = testing::unit_box(model);
    Ending e(model, box, {0, 0, 0}, {0, 0, 1}, true);
    const CornerTrims trims = ok(e.trims());
    EXPECT_EQ(trims.extended, std::nullopt);
    EXPECT_FALSE(trims.mixed);
    for (std::size_t k = 0; k < 2; ++k) {
        const Trim cut = ok(cut_corner(model, e.edge, e.corner.sides[k], e.vertex, e.points[k]));
        EXPECT_EQ(trims.trims[k].edge, cut.edge);
        EXPECT_EQ(trims.trims[k].t, cut.t);
        EXPECT_EQ(trims.trims[k].at_start, cut.at_start);
    }
    const CornerTrims cusp = ok(cusp_trims(model, e.edge, e.corner.sides, e.vertex, e.points));
    EXPECT_EQ(cusp.extended, std::nullopt);
    EXPECT_FALSE(cusp.mixed);
}

TEST(CornerTrims, AMixedCornerCutsTheSideEdgesExtension) {
    // The top edge along the L's inner side ends at the inner corner, where the top's side edge is
    // convex and the vertical one concave: the top's contact line meets its side edge's line
    // beyond the corner, inside the top.
    topo::Model model;
    const topo::Body body = ell(model);
    Ending e(model, body, {2, 1, 1}, {1, 1, 1}, true);
    const CornerTrims trims = ok(e.trims());
    EXPECT_TRUE(trims.mixed);
    ASSERT_TRUE(trims.extended);
    const std::size_t k = *trims.extended;
    const EdgeId side = e.corner.sides[k];
    EXPECT_EQ(side, edge_between(model, body, {1, 1, 1}, Vec3{1, 2, 1}));
    const auto* record = *model.edge(side);
    const Trim& trim = trims.trims[k];
    EXPECT_EQ(trim.at_start, record->start == e.vertex);
    const auto& range = record->geometry.range();
    EXPECT_TRUE(trim.at_start ? trim.t < range.lo() : trim.t > range.hi()) << trim.t;
    EXPECT_NEAR(((*model.curve(*record->geometry.curve()))->point(trim.t) - e.points[k]).norm(), 0.0, 1e-12);
    // The other side is cut on its edge.
    const Trim other = ok(cut_corner(model, e.edge, e.corner.sides[1 - k], e.vertex, e.points[1 - k]));
    EXPECT_EQ(trims.trims[1 - k].t, other.t);
}

TEST(CornerTrims, RefusesAPointBeyondTheVertexWithoutMixedConvexity) {
    // The box corner with the top's side edge's line reached beyond the vertex: both side edges
    // share the edge's convexity, so the blend would leave through another edge.
    topo::Model model;
    const topo::Body box = testing::unit_box(model);
    Ending e(model, box, {0, 0, 0}, {0, 0, 1}, true);
    const auto* side = *model.edge(e.corner.sides[0]);
    const Vec3 far = (*model.vertex(side->start == e.vertex ? side->end : side->start))->point;
    const Vec3 v = (*model.vertex(e.vertex))->point;
    e.points[0] = v + 0.1 * (v - far);
    const auto refused = e.trims();
    ASSERT_FALSE(refused);
    const auto* d = refused.error().get_if<OpError::Degenerate>();
    ASSERT_NE(d, nullptr) << refused.error().message();
    EXPECT_EQ(d->reason.text(), "the blend leaves its face through an edge that is not the corner's own");
    EXPECT_EQ(d->entities, (std::vector<topo::Shape>{{e.edge, topo::Orientation::Forward},
                                                     {e.corner.sides[0], topo::Orientation::Forward}}));
    // A point off the side edge's line is a fault.
    e.points[0] = v + Vec3{0.05, 0.05, 0.05};
    EXPECT_EQ(e.trims().error().message(), "kernel bug: the corner edge's curve through the trim point was not found");
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
