// tests/ops/boolean/plane_box_test.cpp
#include "ops/boolean/plane_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "check/check.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "ops/measure/mass_properties.h"
#include "support/ops/expect_ok.h"
#include "topo/walk.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;
using platform::Vec3;

struct Placed {
    const char* name;
    math::Frame plane;
    Vec3 low, high;
};

// Planes of every sense and tilt, with boxes on them and lifted off them.
std::vector<Placed> placements() {
    // The second argument of Frame::make is the normal and the third steers the x axis. Neither
    // needs to be tidy: the tilted plane's two directions have dot product 0.48 - 0.15 = 0.33, and
    // {1, 1, 1} is not of unit length. Four entries have low.z exactly 0, which decides how
    // strictly the first face's frame is compared below.
    return {
        {"the world frame", math::Frame::world(), {0, 0, 0}, {10, 6, 4}},
        {"a tilted plane", *math::Frame::make({0.3, -1.1, 2.7}, {0.48, -0.6, 0.64}, {1, 0.25, 0}), {-3, -2, 0},
         {5, 7, 12}},
        {"a plane facing down", *math::Frame::make({1, 2, 3}, {0, 0, -1}, {0, 1, 0}), {-1, -1, 0}, {1, 1, 1}},
        {"a plane facing along x", *math::Frame::make({5, 0, 0}, {1, 0, 0}, {0, 0, 1}), {0, 0, 0}, {2, 3, 0.5}},
        {"a box lifted off a tilted plane", *math::Frame::make({-4, 1, 0}, {1, 1, 1}, {1, -1, 0}),
         {-2, -1, 1.5}, {1, 1, 2}},
        {"a box reaching below its plane", *math::Frame::make({0, 0, 7}, {0, 1, 0}, {1, 0, 0}), {0, 0, -3},
         {1, 1, 1}},
    };
}

// Looks up the face's record, then its surface, and returns the plane by value. The lookups are
// dereferenced unchecked, so the id must belong to this model; std::get throws if the surface is
// not a plane.
geom::Plane plane_of(const topo::Model& model, topo::FaceId face) {
    return std::get<geom::Plane>(**model.surface((*model.face(face))->surface));
}

// A frame moves the box rigidly, so volume, area and centroid follow from the corners alone,
// whatever the tilt. For the world frame the extents 10, 6 and 4 give volume 240 and area 2 * (60
// + 24 + 40) = 248.
TEST(PlaneBox, MakesAValidSolidOfTheBoxsVolumeOnThePlane) {
    for (const Placed& p : placements()) {
        topo::Model model;
        const topo::Body body = ok(plane_box(model, p.plane, p.low, p.high));
        const auto closure = *topo::closure(model, body);
        EXPECT_EQ(closure.vertices.size(), 8u) << p.name;
        EXPECT_EQ(closure.edges.size(), 12u) << p.name;
        EXPECT_EQ(closure.faces.size(), 6u) << p.name;
        EXPECT_EQ(closure.shells.size(), 1u) << p.name;
        EXPECT_EQ((*model.body(body.id))->kind, topo::record::BodyKind::Solid) << p.name;
        // An empty report text means the full check has nothing to say about the body.
        EXPECT_EQ(check::check(model, body, check::Level::Full).text(), "") << p.name;

        const Vec3 size = p.high - p.low;
        math::Meter meter;
        const measure::MassProperties m = ok(measure::mass_properties(model, body, meter));
        const double scale = size.x * size.y * size.z;
        EXPECT_NEAR(m.volume, scale, 1e-12 * scale) << p.name;
        EXPECT_NEAR(m.area, 2 * (size.x * size.y + size.y * size.z + size.z * size.x), 1e-12 * scale) << p.name;
        const Vec3 centre = p.plane.to_world(0.5 * (p.low + p.high));
        // Adding 1 to the norm keeps the bound usable for a centroid near the world origin, where
        // a purely relative tolerance would shrink to nothing.
        EXPECT_LT((m.centroid - centre).norm(), 1e-12 * (1 + centre.norm())) << p.name;
    }
}

TEST(PlaneBox, OnlyTheFirstFacesNormalPointsIntoTheBoxAndItCarriesThePlanesFrame) {
    for (const Placed& p : placements()) {
        topo::Model model;
        const topo::Body body = ok(plane_box(model, p.plane, p.low, p.high));
        const Vec3 centre = p.plane.to_world(0.5 * (p.low + p.high));
        const auto uses = *topo::faces(model, body);
        ASSERT_EQ(uses.size(), 6u) << p.name;
        for (std::size_t i = 0; i < uses.size(); ++i) {
            // Binding a reference to a member of the returned temporary keeps the whole plane
            // alive until the end of the scope, so the frame does not dangle.
            const math::Frame& frame = plane_of(model, uses[i].id).frame;
            // The centre lies on the inner side of every face, so the sign tells which way a
            // normal points. In the world-frame box the centre is (5, 3, 2): against the base at z
            // = 0 the product is 2, against a top at z = 4 with normal +z it is -2.
            const bool inward = (centre - frame.origin()).dot(frame.z()) > 0;
            EXPECT_EQ(inward, i == 0) << p.name << ", face " << i;
            // The first face keeps the plane's normal, which points into the box, so its use is
            // Reversed to make it face outward; the other five already face out and are used
            // Forward.
            EXPECT_EQ(uses[i].orientation, i == 0 ? topo::Orientation::Reversed : topo::Orientation::Forward)
                << p.name << ", face " << i;
        }
        const math::Frame& first = plane_of(model, uses[0].id).frame;
        EXPECT_EQ(first.x(), p.plane.x()) << p.name;
        EXPECT_EQ(first.y(), p.plane.y()) << p.name;
        EXPECT_EQ(first.z(), p.plane.z()) << p.name;
        // With a base at height 0 nothing has to be shifted, so the frame must match bit for bit,
        // origin included. For the lifted and lowered boxes only the axes are compared here, as
        // the origin moves along the normal.
        if (p.low.z == 0.0) {
            EXPECT_EQ(first, p.plane) << p.name << ": the plane's own frame, unchanged";
        }
        // A point at plane coordinates (u, v, z0) has parameters (u, v) on the first face.
        const geom::Surface& surface = **model.surface((*model.face(uses[0].id))->surface);
        // Two sample points: the base's low corner and the middle of its side at high x. For the
        // lifted box these are (-2, -1) and (1, 0).
        for (const auto& [u, v] : {std::pair{p.low.x, p.low.y}, std::pair{p.high.x, 0.5 * (p.low.y + p.high.y)}}) {
            const Vec3 at = p.plane.to_world({u, v, p.low.z});
            const geom::SurfaceProjection foot = *surface.project(at);
            EXPECT_NEAR(foot.uv.x, u, 1e-12 * (1 + std::abs(u))) << p.name;
            EXPECT_NEAR(foot.uv.y, v, 1e-12 * (1 + std::abs(v))) << p.name;
            EXPECT_LT((surface.point(u, v) - at).norm(), 1e-12 * (1 + at.norm())) << p.name;
        }
    }
}

// The loop never looks at a coedge's direction: the two pcurves of an edge both run from the
// edge's start vertex to its end, even though the two faces go round it in opposite senses.
TEST(PlaneBox, EveryPcurveIsAUnitSpeedLineAlongItsEdgeFromTheStart) {
    for (const Placed& p : placements()) {
        topo::Model model;
        const topo::Body body = ok(plane_box(model, p.plane, p.low, p.high));
        std::size_t coedges = 0;
        const auto uses = *topo::faces(model, body);
        for (const topo::Face& use : uses) {
            const auto* face = *model.face(use.id);
            const math::Frame& frame = plane_of(model, use.id).frame;
            for (const auto& loop : face->loops)
                for (const auto& coedge : loop.coedges) {
                    ++coedges;
                    const auto* edge = *model.edge(coedge.edge);
                    // Must hold before the next line, which dereferences the curve id.
                    ASSERT_NE(edge->geometry.curve(), nullptr);
                    const topo::record::EdgeGeometry::Curve g{*edge->geometry.curve(), edge->geometry.range()};
                    const geom::Curve& curve = **model.curve(g.curve);
                    const auto line = std::get<geom::Line2>(**model.curve2(coedge.pcurve));
                    EXPECT_NEAR(line.direction.norm(), 1.0, 1e-15) << p.name;
                    const Vec3 start = (*model.vertex(edge->start))->point;
                    const Vec3 end = (*model.vertex(edge->end))->point;
                    const double length = (end - start).norm();
                    // The range runs from 0 to the edge's length, so one parameter t measures
                    // distance from the start on the curve and on the pcurve alike.
                    EXPECT_EQ(g.range.lo(), 0.0);
                    EXPECT_NEAR(g.range.hi(), length, 1e-12 * length);
                    for (const double t : {0.0, 0.25 * length, length}) {
                        // Lifts the pcurve's point from the face's plane into space; the third
                        // coordinate is 0 because a point on the face has no height above its own
                        // frame.
                        const Vec3 on_face = frame.to_world({line.origin.x + t * line.direction.x,
                                                             line.origin.y + t * line.direction.y, 0});
                        // The reference point comes from the vertices alone, so the pcurve and the
                        // edge's curve are each tested against something independent of both.
                        const Vec3 along = start + (t / length) * (end - start);
                        EXPECT_LT((on_face - along).norm(), 1e-12 * (1 + along.norm())) << p.name << " t " << t;
                        EXPECT_LT((curve.point(t) - along).norm(), 1e-12 * (1 + along.norm())) << p.name;
                    }
                }
        }
        // Six faces with four sides each, or twelve edges used twice.
        EXPECT_EQ(coedges, 24u) << p.name;
    }
}

TEST(PlaneBox, BuildsInsideTheCallersTransactionAndAddsOnlyTheBox) {
    topo::Model model;
    const auto before = model.lengths();
    const auto made = model.transaction([&]() -> std::expected<topo::Body, OpError> {
        return plane_box(model, math::Frame::world(), {0, 0, 0}, {1, 1, 1});
    });
    ASSERT_TRUE(made);
    EXPECT_NE(model.lengths(), before);
    // Six planes, twelve lines, twenty-four pcurves and nothing else of geometry.
    EXPECT_TRUE(model.contains(topo::SurfaceId{5, 0}));
    // Indices count from 0, so holding index 5 but not 6 means exactly six surfaces. The curves
    // and pcurves are counted the same way.
    EXPECT_FALSE(model.contains(topo::SurfaceId{6, 0}));
    EXPECT_TRUE(model.contains(topo::CurveId{11, 0}));
    EXPECT_FALSE(model.contains(topo::CurveId{12, 0}));
    EXPECT_TRUE(model.contains(topo::Curve2Id{23, 0}));
    EXPECT_FALSE(model.contains(topo::Curve2Id{24, 0}));
}

TEST(PlaneBox, TheOtherFivePlanesStandAtTheirCornersFacingOut) {
    // The box (1, 2, 3)-(4, 7, 8) on the world plane lifted to z = 5: each side face's frame has
    // its corner as origin, its outward axis as z and the edge from that corner as x.
    const math::Frame plane = *math::Frame::make({0, 0, 5}, {0, 0, 1}, {1, 0, 0});
    topo::Model model;
    const topo::Body body = ok(plane_box(model, plane, {1, 2, 3}, {4, 7, 8}));
    const auto uses = *topo::faces(model, body);
    ASSERT_EQ(uses.size(), 6u);
    struct Expected {
        Vec3 origin, z, x;
    };
    // The side faces go round the base corners in the order (1, 2), (4, 2), (4, 7), (1, 7), all at
    // world height 3 + 5 = 8, while the top stands at 8 + 5 = 13. In each side row z cross x is
    // (0, 0, 1), the plane's normal.
    const Expected expected[] = {
        {{1, 2, 13}, {0, 0, 1}, {1, 0, 0}},  // Q0, the top
        {{1, 2, 8}, {0, -1, 0}, {1, 0, 0}},  // P0, y = y0
        {{4, 2, 8}, {1, 0, 0}, {0, 1, 0}},   // P1, x = x1
        {{4, 7, 8}, {0, 1, 0}, {-1, 0, 0}},  // P2, y = y1
        {{1, 7, 8}, {-1, 0, 0}, {0, -1, 0}}, // P3, x = x0
    };
    for (std::size_t i = 0; i < 5; ++i) {
        // The offset of one skips the first face, the one lying on the plane, which has its own
        // test above.
        const math::Frame& frame = plane_of(model, uses[i + 1].id).frame;
        const Expected& e = expected[i];
        EXPECT_LT((frame.origin() - e.origin).norm(), 1e-12) << "face " << i + 1;
        EXPECT_LT((frame.z() - e.z).norm(), 1e-15) << "face " << i + 1;
        EXPECT_LT((frame.x() - e.x).norm(), 1e-15) << "face " << i + 1;
    }
}

TEST(PlaneBox, RefusesCornersThatDoNotSpanABoxAndLeavesTheModel) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Vec3 low, high;
        std::string message;
    };
    // The messages also pin the order of the checks: a NaN or infinite corner is reported as such,
    // not as a bad extent. In the last case both corners are finite, but 1e308 - (-1e308)
    // overflows, so the extent needs a check of its own.
    const Case cases[] = {
        {{0, 0, 0}, {1, 1, 0}, "degenerate result: z extent must be positive, not 0"},
        {{0, 2, 0}, {1, 1, 1}, "degenerate result: y extent must be positive, not -1"},
        {{1, 0, 0}, {1, 1, 1}, "degenerate result: x extent must be positive, not 0"},
        {{NAN, 0, 0}, {1, 1, 1}, "degenerate result: the low corner is not finite"},
        {{0, 0, 0}, {1, inf, 1}, "degenerate result: the high corner is not finite"},
        {{-1e308, 0, 0}, {1e308, 1, 1}, "degenerate result: x extent is not finite"},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const auto before = model.lengths();
        const auto made = plane_box(model, math::Frame::world(), c.low, c.high);
        ASSERT_FALSE(made) << c.message;
        EXPECT_EQ(made.error().message(), c.message);
        // Equal lengths before and after show that a refusal adds nothing to the model.
        EXPECT_EQ(model.lengths(), before) << c.message;
    }
}

TEST(PlaneBox, AFailureAfterTheChecksRollsBackItsOwnAdditions) {
    // Corners whose edges overflow their squared length pass the checks; the edge's line refuses
    // them once the planes are in, and the box takes its planes back out.
    topo::Model model;
    const auto before = model.lengths();
    // The extent 1e200 is finite and positive, but its square, 1e400, exceeds the largest double,
    // about 1.8e308. No transaction is opened here, so the undoing has to come from plane_box
    // itself.
    const auto made = plane_box(model, math::Frame::world(), {0, 0, 0}, {1e200, 1, 1});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), "degenerate result: edge length is not finite");
    EXPECT_EQ(model.lengths(), before);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean
