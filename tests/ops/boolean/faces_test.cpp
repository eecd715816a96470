// tests/ops/boolean/faces_test.cpp
#include "ops/boolean/faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/revolve.h"
#include "support/ops/expect_ok.h"
#include "support/ops/profile_fixture.h"
#include "topo/walk.h"
#include "support/numbers.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;
using platform::Vec3;

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;

// Checks the per-face and per-edge records that booleans read from a body: FaceInfo with its
// surface, parameter box, bounds, boundary uses and singular points, and EdgeInfo with its curve,
// range, ends and box. Most tests build a body, collect its records with `of_body` and compare
// them with what the model and the topology walk give directly. Others push bare records by hand
// to reach the fallbacks for faces without a domain, edges without a curve box and ids that do not
// resolve. A table of parameters covers `EdgeInfo::in_range`, including its slack and its shift by
// a period.
std::size_t count_of(const std::vector<BoundaryUse>& boundary, topo::EdgeId edge) {
    return static_cast<std::size_t>(
        std::count_if(boundary.begin(), boundary.end(), [&](const BoundaryUse& b) { return b.edge == edge; }));
}

// The id must resolve in `model`, since the lookup is dereferenced without a check.
bool degenerate(const topo::Model& model, topo::EdgeId edge) { return (*model.edge(edge))->geometry.is_degenerate(); }

TEST(FaceInfo, ReadsEveryFaceOfABoxInWalkOrder) {
    topo::Model model;
    math::Meter meter;
    const Made box = ok(primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter));
    const auto infos = *FaceInfo::of_body(model, box.body);
    const auto walked = *topo::faces(model, box.body);
    // The loop pairs records and walked faces by index, so equal sizes are asserted before it
    // starts.
    ASSERT_EQ(infos.size(), walked.size());
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const FaceInfo& info = infos[i];
        const topo::record::Face& face = **model.face(walked[i].id);
        EXPECT_EQ(info.face, walked[i].id);
        // The surface is compared without a second dereference, so the record must refer to the
        // model's own surface; the pcurve further down is compared by value.
        EXPECT_EQ(info.surface, *model.surface(face.surface));
        EXPECT_EQ(info.tolerance, face.tolerance);
        EXPECT_EQ(info.bounds, *info.domain.bounds());
        EXPECT_EQ(info.uv_min, (platform::Vec2{info.domain.uv_box()->u.lo, info.domain.uv_box()->v.lo}));
        EXPECT_EQ(info.uv_max, (platform::Vec2{info.domain.uv_box()->u.hi, info.domain.uv_box()->v.hi}));
        EXPECT_TRUE(info.singular.empty());
        // Each box face has one loop of four coedges, and the boundary must keep their order
        // because entry k is matched with coedge k.
        ASSERT_EQ(info.boundary.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(info.boundary[k].edge, face.loops[0].coedges[k].edge);
            EXPECT_EQ(info.boundary[k].pcurve, **model.curve2(face.loops[0].coedges[k].pcurve));
        }
    }
}

// The wall of a cylinder closes on itself, so its loop runs along the seam twice, with a circle
// between the two passes. Both uses must stay, as each has its own pcurve in the parameter plane.
TEST(FaceInfo, ListsACylinderSeamOncePerCoedge) {
    topo::Model model;
    math::Meter meter;
    const Made cylinder = ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter));
    const auto infos = *FaceInfo::of_body(model, cylinder.body);
    const auto wall = std::find_if(infos.begin(), infos.end(), [](const FaceInfo& f) {
        return geom::holds<geom::Cylinder>(*f.surface);
    });
    ASSERT_NE(wall, infos.end());
    ASSERT_EQ(wall->boundary.size(), 4u);
    std::size_t seams = 0;
    // Each use of an edge found twice adds one, so a single seam contributes 2, while the two
    // circles, found once each, add nothing.
    for (const BoundaryUse& use : wall->boundary) seams += count_of(wall->boundary, use.edge) == 2 ? 1 : 0;
    EXPECT_EQ(seams, 2u);
}

TEST(FaceInfo, KeepsAConeApexOutOfTheBoundaryAndTheEdgeRecords) {
    topo::Model model;
    math::Meter meter;
    // Turned about the y axis, the corner (0, 2) stays in place and becomes the apex, the side
    // through (1, 0) sweeps the cone, and the side on the axis sweeps no area.
    const auto triangle = norve::testing::profile(norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}}));
    const Made cone = ok(sweep::revolve(model, triangle, *math::Axis::make({0, 0, 0}, {0, 1, 0}), 2 * kPi, meter));
    const auto infos = *FaceInfo::of_body(model, cone.body);
    KeptCurves curves;
    const auto edges = *EdgeInfo::of_body(model, cone.body, curves);
    std::size_t singular = 0;
    for (const FaceInfo& info : infos) {
        for (const BoundaryUse& use : info.boundary) EXPECT_FALSE(degenerate(model, use.edge));
        // An apex is an edge without length: it has a parameter range on the surface but no curve
        // in space. The record therefore carries a point, a tolerance and a range instead of a
        // boundary use.
        for (const Singular& s : info.singular) {
            ++singular;
            const topo::record::Edge& edge = **model.edge(s.edge);
            EXPECT_TRUE(edge.geometry.is_degenerate());
            EXPECT_EQ(s.vertex, edge.start);
            EXPECT_EQ(s.point, (*model.vertex(edge.start))->point);
            EXPECT_EQ(s.tolerance, (*model.vertex(edge.start))->tolerance);
            EXPECT_EQ(s.range.lo, edge.geometry.range().lo());
            EXPECT_EQ(s.range.hi, edge.geometry.range().hi());
            EXPECT_NEAR(s.point.y, 2.0, 1e-12);
        }
    }
    EXPECT_EQ(singular, 1u);
    for (const EdgeInfo& e : edges) EXPECT_FALSE(degenerate(model, e.edge));
    const auto walked = *topo::edges(model, cone.body);
    // The walk still visits the degenerate edge at the apex, so the edge records are exactly one
    // fewer.
    EXPECT_EQ(edges.size(), walked.size() - 1);
}

TEST(FaceInfo, BoxesAFaceWithoutADomainAroundItsSurfacePointAtTheOrigin) {
    topo::Model model;
    const auto frame = *math::Frame::from_z({1, 2, 3}, {0, 0, 1});
    const topo::SurfaceId plane = model.add_surface(geom::Plane{frame});
    // The face has no loops, so there is no domain to take a parameter box from. The box collapses
    // to (0, 0), where this plane evaluates to its origin (1, 2, 3), and the tolerance then grows
    // that point by 1e-3 each way.
    const topo::FaceId face = model.push_face({plane, {}, 1e-3});
    const FaceInfo info = *FaceInfo::of(model, face);
    EXPECT_EQ(info.uv_min, (platform::Vec2{0, 0}));
    EXPECT_EQ(info.uv_max, (platform::Vec2{0, 0}));
    EXPECT_EQ(info.bounds, (math::Aabb{{1 - 1e-3, 2 - 1e-3, 3 - 1e-3}, {1 + 1e-3, 2 + 1e-3, 3 + 1e-3}}));
}

TEST(FaceInfo, BoxesAFaceWithoutADomainFromItsPointEvenAtHugeCoordinates) {
    // Below the largest double, about 1.8e308, but adding two such coordinates would overflow to
    // infinity. A tolerance of 1e-3 vanishes in rounding at this size, so the expected x and y
    // have no width while z still grows.
    const double huge = 1.5e308;
    struct Case {
        const char* name;
        Vec3 origin;
        double tolerance;
        math::Aabb want;
    };
    // In the second case the point must stay ungrown: a bound that is not a number would compare
    // unequal even to itself.
    const Case cases[] = {
        {"huge coordinates", {huge, -huge, 0}, 1e-3, {{huge, -huge, -1e-3}, {huge, -huge, 1e-3}}},
        {"a tolerance that is not a number", {1, 2, 3}, kNaN, {{1, 2, 3}, {1, 2, 3}}},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::SurfaceId plane = model.add_surface(geom::Plane{*math::Frame::from_z(c.origin, {0, 0, 1})});
        const FaceInfo info = *FaceInfo::of(model, model.push_face({plane, {}, c.tolerance}));
        EXPECT_EQ(info.bounds, c.want) << c.name;
    }
}

TEST(FaceInfo, FailsWithTheFirstIdThatDoesNotResolve) {
    topo::Model model;
    const topo::SurfaceId plane = model.add_surface(geom::Plane{});
    const topo::EdgeId lost{7, 0};
    // The face and its plane exist, but its only coedge names an edge never pushed, so the error
    // must carry the edge's id and not that of the face that was asked for.
    const topo::FaceId face = model.push_face({plane, {{{{lost, topo::Orientation::Forward, {}}}}}, 1e-7});
    const auto info = FaceInfo::of(model, face);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().id, topo::AnyId(lost));
    EXPECT_EQ(FaceInfo::of(model, topo::FaceId{3, 0}).error().id, topo::AnyId(topo::FaceId{3, 0}));
}

// An edge record on `curve` over [lo, hi], its ends left at the origin.
EdgeInfo edge_on(const geom::Curve& curve, double lo, double hi, double tolerance) {
    // The record keeps the address of `curve`, so the curve must be a variable that outlives it,
    // never a temporary.
    return {&curve, {}, {lo, hi}, tolerance, {}, {}, {}};
}

// A parameter slightly outside the range is moved to the nearer end, and on a closed curve it may
// first be shifted by a whole turn. No value comes back when neither brings it into range.
TEST(EdgeInfo, InRangeAcceptsTheSlackAndOnePeriodEitherWay) {
    const geom::Curve circle = geom::Circle{math::Frame::world(), 2.0};
    const geom::Curve line = *geom::Line::make({0, 0, 0}, {1, 0, 0});
    // The slack is the tolerance divided by the curve's speed: 1e-3 / 2 = 5e-4. So -4e-4 is moved
    // to 0, while -6e-4 is refused.
    const EdgeInfo arc = edge_on(circle, 0.0, kPi / 2, 1e-3);  // slack 5e-4 at radius 2
    const EdgeInfo segment = edge_on(line, 0.0, kPi / 2, 1e-3);
    const geom::Curve ellipse = geom::Ellipse{math::Frame::world(), 2.0, 1.0};
    // The speed of an ellipse varies along it. At t = 0 it equals the second radius, 1, so 2 pi -
    // 5e-4 shifts to -5e-4, within the slack, and is moved to 0.
    const EdgeInfo oval = edge_on(ellipse, 0.0, kPi / 2, 1e-3);  // speed 1 at t = 0, slack 1e-3
    struct Case {
        const char* name;
        const EdgeInfo* edge;
        double t;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"inside", &arc, 1.0, 1.0},
        {"a whole period up", &arc, 2 * kPi, 0.0},
        {"just below the start, within the slack", &arc, -4e-4, 0.0},
        {"just past the end, within the slack", &arc, kPi / 2 + 4e-4, kPi / 2},
        {"past the slack", &arc, -6e-4, std::nullopt},
        {"half a turn away", &arc, kPi, std::nullopt},
        {"a period below, shifted up", &arc, 1.0 - 2 * kPi, 1.0},
        {"a period above, shifted down", &arc, 1.0 + 2 * kPi, 1.0},
        {"not a number", &arc, kNaN, std::nullopt},
        {"a line is never shifted", &segment, 2 * kPi, std::nullopt},
        {"a line takes its slack", &segment, -9e-4, 0.0},
        {"an ellipse is shifted by a whole turn", &oval, 2 * kPi - 5e-4, 0.0},
        {"an ellipse, half a turn away", &oval, kPi, std::nullopt},
    };
    // The comparison is exact. 1 - 2 pi and 1 + 2 pi have magnitudes between 4 and 8, as 2 pi
    // does, so neither is rounded and shifting back gives precisely 1.0.
    for (const Case& c : cases) EXPECT_EQ(c.edge->in_range(c.t), c.want) << c.name;
}

TEST(EdgeInfo, RecordsEdgesWithTheirEndsAndGrownBoxes) {
    topo::Model model;
    math::Meter meter;
    const Made box = ok(primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter));
    // The records point at curves held in here, so it has to outlive them.
    KeptCurves curves;
    const auto infos = *EdgeInfo::of_body(model, box.body, curves);
    const auto walked = *topo::edges(model, box.body);
    ASSERT_EQ(infos.size(), walked.size());
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const EdgeInfo& info = infos[i];
        const topo::record::Edge& edge = **model.edge(walked[i].id);
        EXPECT_EQ(info.edge, walked[i].id);
        EXPECT_EQ(info.start.vertex, edge.start);
        EXPECT_EQ(info.end.point, (*model.vertex(edge.end))->point);
        EXPECT_EQ(info.tolerance, edge.tolerance);
        // The record borrows the keeper's copy of the edge's own curve.
        EXPECT_EQ(info.curve, curves.find(*edge.geometry.curve()));
        EXPECT_EQ(*info.curve, **model.curve(*edge.geometry.curve()));
        const auto curve_box = info.curve->bounds(info.range.lo, info.range.hi);
        // The edge's own tolerance grows the box, so it covers every point that counts as lying on
        // the edge.
        EXPECT_EQ(info.bounds, curve_box->inflated(edge.tolerance));
    }
}

TEST(EdgeInfo, BoxesAnEdgeWithoutCurveBoundsByItsVertices) {
    // An unbounded range gives no curve box.
    topo::Model model;
    const auto inf = std::numeric_limits<double>::infinity();
    const topo::CurveId line = model.add_curve(*geom::Line::make({0, 0, 0}, {1, 0, 0}));
    const topo::VertexId a = model.push_vertex({{0, 0, 0}, 1e-3});
    const topo::VertexId b = model.push_vertex({{1, 2, 0}, 1e-3});
    const topo::EdgeId e =
        model.push_edge({topo::record::EdgeGeometry::Curve{line, *math::Interval::make(-inf, inf)}, a, b, 0.5});
    const topo::BodyId body =
        model.push_body({topo::record::BodyKind::Wire, {}, {topo::Edge{e, topo::Orientation::Forward}}, {}});
    KeptCurves curves;
    const auto infos = *EdgeInfo::of_body(model, topo::Body{body, topo::Orientation::Forward}, curves);
    ASSERT_EQ(infos.size(), 1u);
    // The vertices span (0, 0, 0) to (1, 2, 0), and the edge's tolerance of 0.5 grows that box on
    // all sides, not the vertices' 1e-3. In x this gives -0.5 to 1.5, and z, flat at 0, becomes
    // -0.5 to 0.5.
    EXPECT_EQ(infos[0].bounds, (math::Aabb{{-0.5, -0.5, -0.5}, {1.5, 2.5, 0.5}}));
}

}  // namespace
}  // namespace norve::ops::boolean
