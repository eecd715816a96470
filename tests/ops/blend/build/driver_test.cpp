// tests/ops/blend/build/driver_test.cpp
#include "ops/blend/build/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ops/blend/blend.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/offset_fixture.h"
#include "topo/walk.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::edge_between;

// The prism of height 1 over the half disc of radius 1 above the x axis: its top's straight edge
// meets its top arc at a right angle at (±1, 0, 1).
topo::Body half_disc_prism(topo::Model& model) {
    math::Meter meter;
    const geom::region::ProfileLoop loop{geom::region::ProfileLoop::Path{
        {-1, 0}, {testing::line_to({1, 0}), testing::arc_to({-1, 0}, {0, 1})}}};
    return testing::made_or_throw(sweep::extrude(model, norve::testing::profile(loop), {0, 0, 1}, 1, meter));
}

std::string named(const std::vector<topo::EdgeId>& edges, topo::VertexId vertex) {
    std::string out;
    for (topo::EdgeId e : edges) out += "+" + e.text() + ", ";
    return out + "+" + vertex.text();
}

// The edges of `body` among `edges`, in the body's edge order.
std::vector<topo::EdgeId> in_body_order(const topo::Model& model, topo::Body body, std::vector<topo::EdgeId> edges) {
    std::vector<topo::EdgeId> out;
    const std::vector<topo::Edge> listed = testing::ok(topo::edges(model, body));
    for (const topo::Edge& e : listed)
        if (std::find(edges.begin(), edges.end(), e.id) != edges.end()) out.push_back(e.id);
    return out;
}

topo::VertexId vertex_of(const topo::Model& model, topo::Body body, Vec3 point) {
    return testing::vertex_at(model, testing::ok(edit::BodyView::of(model, body)), point);
}

// Vertices the blend's closed forms do not cover, refused before any blend piece is made, with the
// model left as it was.
TEST(BlendBuild, RefusesTheVerticesItCannotJoin) {
    struct Case {
        std::string name;
        std::function<topo::Body(topo::Model&)> make;
        // The blended edges, and the expected message given them.
        std::function<std::vector<topo::EdgeId>(const topo::Model&, topo::Body)> edges;
        std::function<std::string(const topo::Model&, topo::Body, const std::vector<topo::EdgeId>&)> message;
    };
    const std::string not_covered =
        "degenerate result: the corner at the edge's end is one the blend's closed forms do not cover (";
    const Case cases[] = {
        {"four edges at a pyramid's apex", testing::pyramid,
         [](const topo::Model& m, topo::Body b) {
             std::vector<topo::EdgeId> out;
             for (Vec3 base : {Vec3{-1, -1, 0}, Vec3{1, -1, 0}, Vec3{1, 1, 0}, Vec3{-1, 1, 0}})
                 out.push_back(edge_between(m, b, {0, 0, 1}, base));
             return out;
         },
         [&](const topo::Model& m, topo::Body b, const std::vector<topo::EdgeId>& edges) {
             return not_covered + named(in_body_order(m, b, edges), vertex_of(m, b, {0, 0, 1})) + ")";
         }},
        {"an arc meeting a straight edge at a right angle", half_disc_prism,
         [](const topo::Model& m, topo::Body b) {
             const topo::EdgeId line = edge_between(m, b, {-1, 0, 1}, Vec3{1, 0, 1});
             const edit::BodyView view = testing::ok(edit::BodyView::of(m, b));
             const auto arcs = testing::edges_between(view, testing::face_at(m, view, {0, 0, 1}, {0, 0, 1}),
                                                      testing::face_at(m, view, {0, 1, 0.5}, {0, 1, 0}));
             return std::vector<topo::EdgeId>{arcs.at(0), line};
         },
         [&](const topo::Model& m, topo::Body b, const std::vector<topo::EdgeId>& edges) {
             // The open edge first, then the arc, at the lower of the two vertices.
             const topo::VertexId v = std::min(vertex_of(m, b, {-1, 0, 1}), vertex_of(m, b, {1, 0, 1}));
             return not_covered + named({edges[1], edges[0]}, v) + ")";
         }},
        {"a cusp between a straight and a round edge", testing::cusp_prism,
         [](const topo::Model& m, topo::Body b) {
             const double c = std::sqrt(0.5);
             const topo::EdgeId straight = edge_between(m, b, {0, 0, 1}, Vec3{1, 0, 1});
             const edit::BodyView view = testing::ok(edit::BodyView::of(m, b));
             const auto round = testing::edges_between(view, testing::face_at(m, view, {0, 0, 1}, {0, 0, 1}),
                                                       testing::face_at(m, view, {c, 1 - c, 0.5}, {-c, c, 0}));
             return std::vector<topo::EdgeId>{round.at(0), straight};
         },
         [](const topo::Model& m, topo::Body b, const std::vector<topo::EdgeId>& edges) {
             const topo::EdgeId smooth = edge_between(m, b, {0, 0, 0}, Vec3{0, 0, 1});
             return "degenerate result: the edge's faces meet at a tangent dihedral, which has no corner to blend (" +
                    named({edges[1], smooth}, vertex_of(m, b, {0, 0, 1})) + ")";
         }},
    };
    for (const Case& c : cases)
        for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
            topo::Model model;
            const topo::Body body = c.make(model);
            const std::vector<topo::EdgeId> ids = c.edges(model, body);
            std::vector<topo::Edge> edges;
            for (topo::EdgeId e : ids) edges.push_back({e, topo::Orientation::Forward});
            const auto lengths = model.lengths();
            math::Meter meter;
            const auto r = blend::blend(model, body, edges, kind, 0.1, meter);
            ASSERT_FALSE(r.has_value()) << c.name;
            EXPECT_EQ(r.error().message(), c.message(model, body, ids)) << c.name;
            EXPECT_EQ(model.lengths(), lengths) << c.name;
        }
}

// A budget below the number of open edges stops the build, wherever the meter runs out, and leaves
// the model as it was.
TEST(BlendBuild, StopsOnTheBudgetAndChangesNothing) {
    topo::Model model;
    const topo::Body body = testing::box(model, {2, 2, 2});
    std::vector<topo::Edge> edges = *topo::edges(model, body);
    for (std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{edges.size() - 1}}) {
        const auto lengths = model.lengths();
        math::Meter meter(budget);
        const auto r = fillet(model, body, edges, 0.2, meter);
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().is<OpError::Interrupted>()) << r.error().message();
        EXPECT_EQ(model.lengths(), lengths);
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
