// tests/ops/blend/build/driver_test.cpp
#include "ops/blend/build/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "check/check.h"
#include "ops/blend/blend.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/measure/mass_properties.h"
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

// The blended body through fillet and chamfer: every result passes the full checker and its
// volume is held to its closed form.

// The volume the blend removes (a negative figure where it adds material) and the body it made.
struct Blended {
    topo::Body body;
    double volume = 0.0;
};

Blended blended(topo::Model& model, topo::Body body, const std::vector<topo::EdgeId>& ids, BlendKind kind, double value) {
    std::vector<topo::Edge> edges;
    for (topo::EdgeId e : ids) edges.push_back({e, topo::Orientation::Forward});
    math::Meter meter;
    const double before = testing::ok(measure::mass_properties(model, body, meter)).volume;
    const ops::Made made = testing::ok(blend::blend(model, body, edges, kind, value, meter));
    const check::Report report = check::check(model, made.body, check::Level::Full);
    EXPECT_TRUE(report.violations.empty()) << report.text();
    return {made.body, before - testing::ok(measure::mass_properties(model, made.body, meter)).volume};
}

// Edges of the 2-cube: one, two meeting at a corner whose third edge stays (a miter), the three at
// one corner, all twelve; r = 0.2.
TEST(BlendBuild, BlendsBoxEdgesToTheClosedFormVolume) {
    const double r = 0.2, L = 2.0, pi = M_PI;
    const double fillet_edge = (1 - pi / 4) * r * r, chamfer_edge = 0.5 * r * r;
    struct Case {
        std::string name;
        std::vector<std::pair<Vec3, Vec3>> edges;
        double fillet, chamfer;  // the volume removed
    };
    const Vec3 o{0, 0, 0}, x{2, 0, 0}, y{0, 2, 0}, z{0, 0, 2};
    const Case cases[] = {
        {"one edge", {{o, x}}, fillet_edge * L, chamfer_edge * L},
        {"two edges in a miter", {{o, x}, {o, y}}, 2 * fillet_edge * L - (5.0 / 3 - pi / 2) * r * r * r,
         2 * chamfer_edge * L - r * r * r / 3},
        {"three edges in a corner", {{o, x}, {o, y}, {o, z}},
         3 * fillet_edge * (L - r) + r * r * r * (1 - pi / 6), 3 * chamfer_edge * (L - r) + 5 * r * r * r / 6},
        // Every edge: the cube rounded by a ball about its inner cube of side L - 2r, or cut back
        // along every edge and corner.
        {"all twelve edges", {},
         L * L * L - (std::pow(L - 2 * r, 3) + 6 * r * std::pow(L - 2 * r, 2) + 3 * pi * r * r * (L - 2 * r) +
                      4 * pi * r * r * r / 3),
         6 * L * r * r - 16 * r * r * r / 3},
    };
    for (const Case& c : cases)
        for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
            topo::Model model;
            const topo::Body body = testing::box(model, {2, 2, 2});
            std::vector<topo::EdgeId> ids;
            for (const auto& [a, b] : c.edges) ids.push_back(edge_between(model, body, a, b));
            if (c.edges.empty())
                for (const topo::Edge& e : testing::ok(topo::edges(model, body))) ids.push_back(e.id);
            const Blended made = blended(model, body, ids, kind, r);
            EXPECT_NEAR(made.volume, kind == BlendKind::Fillet ? c.fillet : c.chamfer, 1e-9) << c.name;
        }
}

// The spandrel a fillet of radius r removes from (or adds to) a right-angled edge, and the distance
// of its centroid from the edge along either face: the fillet's (1 - pi/4) r^2 at
// r (10 - 3 pi) / (12 - 3 pi), the chamfer's r^2 / 2 at r / 3.
std::pair<double, double> section_of(BlendKind kind, double r) {
    if (kind == BlendKind::Chamfer) return {0.5 * r * r, r / 3};
    return {(1 - M_PI / 4) * r * r, r * (10 - 3 * M_PI) / (12 - 3 * M_PI)};
}

// Edges of boolean and sweep results, convex and concave: the rim of a hole through a plate (a
// ring that removes material about the hole's axis at the hole's radius plus the centroid's
// distance), the inner edge of an L made by a fuse (a straight edge that adds material), the base
// of a boss fused on a plate (a ring that adds material outside the boss).
TEST(BlendBuild, BlendsEdgesOfBooleanResultsToTheClosedFormVolume) {
    const double r = 0.2;
    struct Case {
        std::string name;
        std::function<topo::Body(topo::Model&)> make;
        std::function<topo::EdgeId(const topo::Model&, topo::Body)> edge;
        std::function<double(BlendKind)> removed;
    };
    using boolean::Selection;
    const auto boolean = [](topo::Model& model, Selection how, topo::Body a, topo::Body b) {
        math::Meter meter;
        const topo::Body both[] = {a, b};
        return testing::ok(boolean::many(model, both, how, meter)).body;
    };
    // The upright cylinder of radius `radius` and height `height` on `base`.
    const auto post = [](topo::Model& model, Vec3 base, double radius, double height) {
        math::Meter meter;
        return testing::ok(primitive_cylinder(model, *math::Axis::make(base, {0, 0, 1}), radius, height, meter)).body;
    };
    const Case cases[] = {
        {"the rim of a hole through a plate",
         [&](topo::Model& m) { return boolean(m, Selection::Cut, testing::box(m, {4, 4, 1}), post(m, {2, 2, -1}, 1, 3)); },
         [](const topo::Model& m, topo::Body b) { return edge_between(m, b, {3, 2, 1}); },
         [&](BlendKind kind) {
             const auto [area, offset] = section_of(kind, r);
             return 2 * M_PI * (1 + offset) * area;
         }},
        {"the inner edge of an L cut from a block",
         [&](topo::Model& m) {
             math::Meter meter;
             const topo::Body notch = testing::ok(primitive_box(m, {1, 1, -1}, {5, 5, 3}, meter)).body;
             return boolean(m, Selection::Cut, testing::box(m, {4, 4, 2}), notch);
         },
         [](const topo::Model& m, topo::Body b) { return edge_between(m, b, {1, 1, 0}, Vec3{1, 1, 2}); },
         [&](BlendKind kind) { return -section_of(kind, r).first * 2; }},
        {"the base of a boss",
         [&](topo::Model& m) { return boolean(m, Selection::Fuse, testing::box(m, {4, 4, 1}), post(m, {2, 2, 0.5}, 1, 2)); },
         [](const topo::Model& m, topo::Body b) { return edge_between(m, b, {3, 2, 1}); },
         [&](BlendKind kind) {
             const auto [area, offset] = section_of(kind, r);
             return -2 * M_PI * (1 + offset) * area;
         }},
    };
    for (const Case& c : cases)
        for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
            topo::Model model;
            const topo::Body body = c.make(model);
            const Blended made = blended(model, body, {c.edge(model, body)}, kind, r);
            EXPECT_NEAR(made.volume, c.removed(kind), 1e-9) << c.name;
        }
}

// A fuse keeps each operand's faces, so the L of two fused bars has two coplanar end faces and a
// fourth edge at each end of its inner edge: a corner the face ends do not cover, refused with the
// model left as it was.
TEST(BlendBuild, RefusesTheInnerEdgeOfAnLWhoseEndsMeetAFourthEdge) {
    topo::Model model;
    math::Meter meter;
    const topo::Body bars[] = {testing::box(model, {4, 1, 2}), testing::box(model, {1, 4, 2})};
    const topo::Body body = testing::ok(boolean::many(model, bars, boolean::Selection::Fuse, meter)).body;
    const topo::Edge edge{edge_between(model, body, {1, 1, 0}, Vec3{1, 1, 2}), topo::Orientation::Forward};
    const auto lengths = model.lengths();
    for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        const auto r = blend::blend(model, body, std::span<const topo::Edge>(&edge, 1), kind, 0.2, meter);
        ASSERT_FALSE(r.has_value());
        EXPECT_NE(r.error().message().find("the corner at the edge's end is one the blend's closed forms do not cover"),
                  std::string::npos)
            << r.error().message();
        EXPECT_EQ(model.lengths(), lengths);
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
