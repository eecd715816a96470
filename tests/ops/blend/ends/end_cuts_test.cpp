// tests/ops/blend/ends/end_cuts_test.cpp
#include "ops/blend/ends/end_cuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "math/periodic.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::edge_between;
using testing::ok;
using topo::EdgeId;

// Checks where a blend's end cuts what surrounds it, in three steps: a line is pierced with a
// cylinder or cone, a side edge is trimmed at a point, and the side edge's pcurve is read on a
// face at the trim parameter. The surfaces here serve the piercing cases, which need no model. The
// other two tests each build their own box corner, so an edge pushed into one model does not reach
// the other. Results are compared with points on the curve itself, and failures by their message.
const geom::Surface kCylinder{geom::Cylinder{math::Frame::world(), 2}};
// Radius 1 at z = 0, widening by 1 per unit of z: its apex is at z = −1.
const geom::Surface kCone{geom::Cone{math::Frame::world(), 1, math::kPi / 4}};

TEST(Pierce, TakesTheRootNearerTheHint) {
    const Vec3 x{1, 0, 0};
    // Nearly along the axis: the quadratic term vanishes beside the others and the root is −c/b.
    const Vec3 steep = Vec3{1e-9, 0, 1} / Vec3{1e-9, 0, 1}.norm();
    // The start lies 3 from the axis of a cylinder of radius 2, so c = 9 − 4 = 5 and b =
    // 2·3·steep.x, which puts the value near −8.3e8.
    const double linear_root = -(9.0 - 4.0) / (2 * 3 * steep.x);
    struct Case {
        const char* name;
        Vec3 origin, direction;
        const geom::Surface* surface;
        // The hint is a parameter along the line, in the same units as the root.
        double near;
        std::optional<double> s;
    };
    // From x = −5 the line meets the cylinder at x = −2 and x = 2, so the roots are 3 and 7; a
    // hint of 5 is 2 away from both, and 7 is expected. Touching at y = 2 counts as no root. On
    // the cone the radius is 1 at z = 0, giving 4, while z = −3 lies below the apex and must give
    // none although the squared equation has roots there.
    const Case cases[] = {
        {"through the axis, nearer the first wall", {-5, 0, 1}, x, &kCylinder, 0, 3},
        {"through the axis, nearer the second wall", {-5, 0, 1}, x, &kCylinder, 6.5, 7},
        {"a tie takes the first root", {-5, 0, 1}, x, &kCylinder, 5, 7},
        {"along the axis outside", {3, 0, 0}, {0, 0, 1}, &kCylinder, 0, std::nullopt},
        {"along the axis inside", {0.5, 0, 0}, {0, 0, 1}, &kCylinder, 0, std::nullopt},
        {"tangent", {-5, 2, 0}, x, &kCylinder, 0, std::nullopt},
        {"missing", {-5, 2.5, 0}, x, &kCylinder, 0, std::nullopt},
        {"nearly along the axis", {3, 0, 0}, steep, &kCylinder, 0, linear_root},
        {"a cone's own nappe", {-5, 0, 0}, x, &kCone, 0, 4},
        {"a cone's mirrored nappe", {-5, 0, -3}, x, &kCone, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> s = pierce(c.origin, c.direction, *c.surface, c.near, 1e-9);
        ASSERT_EQ(s.has_value(), c.s.has_value()) << c.name;
        if (s) {
            // The bound grows with the root, because 1e-12 absolute is finer than a double can
            // resolve near 8e8.
            EXPECT_NEAR(*s, *c.s, 1e-12 * std::max(1.0, std::abs(*c.s))) << c.name;
        }
    }
    EXPECT_EQ(pierce({-5, 0, 1}, x, geom::Surface(geom::Plane{}), 0, 1e-9), std::nullopt);
}

// The unit box's vertical edge at the origin blended, ending at its top vertex, where the top
// edge along x is cut.
struct BoxCorner {
    topo::Model model;
    topo::Body box = testing::unit_box(model);
    EdgeId edge = edge_between(model, box, {0, 0, 0}, Vec3{0, 0, 1});
    EdgeId side = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
    const topo::record::Edge* side_record = *model.edge(side);
    // The side edge may run either way, so the vertex is picked by x = 0, not by being the start.
    // Members initialise in declaration order, and this one needs the record above.
    topo::VertexId vertex = (*model.vertex(side_record->start))->point.x == 0 ? side_record->start : side_record->end;
};

TEST(CutCorner, CutsTheSideEdgeBetweenTheVertexAndItsFarEnd) {
    BoxCorner k;
    const auto& curve = **k.model.curve(*k.side_record->geometry.curve());
    for (const double x : {0.0, 0.3, 0.999}) {
        const Trim trim = ok(cut_corner(k.model, k.edge, k.side, k.vertex, {x, 0, 1}));
        EXPECT_EQ(trim.edge, k.side);
        // The flag says which end of the side edge is cut off, so it depends on the edge's own
        // direction.
        EXPECT_EQ(trim.at_start, k.side_record->start == k.vertex);
        EXPECT_NEAR((curve.point(trim.t) - Vec3{x, 0, 1}).norm(), 0.0, 1e-15) << x;
    }
    const std::string leaves = "degenerate result: the blend leaves its face through an edge that is not the corner's "
                               "own (" + topo::Shape(k.edge, topo::Orientation::Forward).text() + ", " +
                               topo::Shape(k.side, topo::Orientation::Forward).text() + ")";
    struct Case {
        const char* name;
        Vec3 point;
        std::string message;
    };
    // The first four points are on the edge's line but not between its ends, which is a refusal
    // that names both edges; 1 − 1e-8 already counts as the far vertex, while 0.999 above does
    // not. A point 1e-3 off the line is a fault instead.
    const Case cases[] = {
        {"at the far vertex", {1, 0, 1}, leaves},
        {"within the far vertex's tolerance", {1 - 1e-8, 0, 1}, leaves},
        {"beyond the far vertex", {1.2, 0, 1}, leaves},
        {"beyond the vertex", {-0.2, 0, 1}, leaves},
        {"off the edge", {0.3, 1e-3, 1}, "kernel bug: the corner edge through the trim point was not found"},
    };
    for (const Case& c : cases) {
        const auto refused = cut_corner(k.model, k.edge, k.side, k.vertex, c.point);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error().message(), c.message) << c.name;
    }
    // This edge has a range but no curve, and both its ends are the same vertex, so there is
    // nothing to cut.
    const EdgeId degenerate = k.model.push_edge(
        {topo::record::EdgeGeometry::Degenerate{*math::Interval::make(0, 1)}, k.vertex, k.vertex, 1e-7});
    const auto cut = cut_corner(k.model, k.edge, degenerate, k.vertex, {0, 0, 1});
    ASSERT_FALSE(cut);
    const auto* refused = cut.error().get_if<OpError::Degenerate>();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->reason.text(), "the corner at the edge's end is one the blend's closed forms do not cover");
    // The refusal names the blended edge and the vertex, not the degenerate side edge.
    EXPECT_EQ(refused->entities, (std::vector<topo::Shape>{{k.edge, topo::Orientation::Forward},
                                                           {k.vertex, topo::Orientation::Forward}}));
}

TEST(AtCutCorner, ReadsTheSideEdgesPcurveOnTheFaceAcross) {
    BoxCorner k;
    const edit::BodyView view = ok(edit::BodyView::of(k.model, k.box));
    const auto& curve = **k.model.curve(*k.side_record->geometry.curve());
    // Curve and pcurve share one parameter, so 0.4 must give the same point in space through
    // either face.
    for (const edit::UseAt& use : view.uses.at(k.side)) {
        const geom::Surface& surface = **k.model.surface((*k.model.face(use.face))->surface);
        const platform::Vec2 uv = ok(at_cut_corner(k.model, view, use.face, k.side, 0.4));
        EXPECT_NEAR((surface.point(uv.x, uv.y) - curve.point(0.4)).norm(), 0.0, 1e-15);
    }
    // The vertical edge's face on the far side has no use of the top edge.
    const topo::FaceId elsewhere = view.uses.at(edge_between(k.model, k.box, {1, 1, 0}, Vec3{1, 1, 1}))[0].face;
    EXPECT_EQ(at_cut_corner(k.model, view, elsewhere, k.side, 0.4).error().message(),
              "kernel bug: the corner edge on the face across was not found");
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
