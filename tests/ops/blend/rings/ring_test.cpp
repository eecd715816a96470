// tests/ops/blend/rings/ring_test.cpp
#include "ops/blend/rings/ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "math/axis.h"
#include "math/periodic.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "math/isometry.h"
#include "ops/sweep/revolve.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/profile_fixture.h"
#include "topo/held.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using math::kPi;
using math::kTwoPi;
using platform::Vec2;
using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using topo::Shape;

constexpr double kRadius = 2.0, kHeight = 3.0;  // the cylinder's
constexpr double kBoss = 1.0, kPlate = 1.0;     // the boss's radius, the plate's thickness

// A cylinder of radius 2 and height 3 standing on the xy plane.
topo::Body cylinder(topo::Model& model) {
    math::Meter meter;
    return ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), kRadius, kHeight, meter)).body;
}

// The profile in the xy plane turned about the y axis by `angle`.
topo::Body revolved(topo::Model& model, const ProfileLoop& loop, double angle = kTwoPi) {
    math::Meter meter;
    return ok(sweep::revolve(model, norve::testing::profile(loop), *math::Axis::make({0, 0, 0}, {0, 1, 0}), angle,
                             meter))
        .body;
}

// A plate of radius 3 and thickness 1 with a boss of radius 1 up to height 3 on its top, about
// the y axis: the circle where the boss stands on the plate is concave.
ProfileLoop boss() { return norve::testing::polygon({{0, 0}, {3, 0}, {3, kPlate}, {kBoss, kPlate}, {kBoss, 3}, {0, 3}}); }

// A cylinder of radius 1 from y = 0 to 2 capped by a hemisphere, about the y axis.
ProfileLoop capped() {
    const double c = std::sqrt(0.5);
    return {ProfileLoop::Path{{0, 0},
                              {{ProfileSegment::LineTo{{1, 0}}},
                               {ProfileSegment::LineTo{{1, 2}}},
                               {ProfileSegment::ArcTo{{0, 3}, {c, 2 + c}}},
                               {ProfileSegment::LineTo{{0, 0}}}}}};
}

// Two cones of the same half angle meeting at the circle of radius 1 at y = 1.
ProfileLoop double_cone() { return norve::testing::polygon({{0, 0}, {1, 1}, {0, 2}}); }

Shape fwd(topo::EntityId id) { return Shape{id, topo::Orientation::Forward}; }

// The face among the edge's two whose surface is of the kind.
topo::FaceId face_of_kind(const topo::Model& model, const BlendOn& on, topo::EdgeId edge, geom::SurfaceKind kind) {
    for (const edit::UseAt& use : on.view->uses.at(edge))
        if ((*model.surface((*model.face(use.face))->surface))->kind() == kind) return use.face;
    throw std::runtime_error("no face of that kind");
}

// Every contact lies on its face and on the blend surface along its range, its pcurves follow it
// there and sit in the face's own window, and its points are its ends.
void expect_contacts_follow(const topo::Model& model, const BlendOn& on, const Ring& ring) {
    for (std::size_t k = 0; k < 2; ++k) {
        const RingContact& c = ring.contacts[k];
        const geom::Surface& face = **model.surface((*model.face(c.face))->surface);
        for (const double f : {0.0, 0.3, 0.5, 1.0}) {
            const double t = (1 - f) * c.range[0] + f * c.range[1];
            const Vec3 p = c.curve.point(t);
            const Vec2 uv = c.on_face.point(t), ub = c.on_blend.point(t);
            EXPECT_LT((face.point(uv.x, uv.y) - p).norm(), 1e-9) << k << " at " << f;
            EXPECT_LT((ring.surface.point(ub.x, ub.y) - p).norm(), 1e-9) << k << " at " << f;
        }
        EXPECT_LT((c.points[0] - c.curve.point(c.range[0])).norm(), 1e-12);
        EXPECT_LT((c.points[1] - c.curve.point(c.range[1])).norm(), 1e-12);
        // The blend surface's u is the angle from E's start, so the blend pcurve is at u = 0 or 2π
        // there, and runs one way or the other from it.
        const double moved = c.range[0] - ring.range[0];
        EXPECT_NEAR(c.on_blend.point(c.range[0]).x, c.forward ? moved : kTwoPi - moved, 1e-9) << k;
        // The face pcurve starts next to the face's own pcurve of the blended edge.
        for (const edit::UseAt& use : on.view->uses.at(ring.edge))
            if (use.face == c.face && !geom::holds<geom::Plane>(face)) {
                const Vec2 own = (*model.curve2(use.pcurve))->point(ring.range[0]);
                EXPECT_LT(std::abs(c.on_face.point(c.range[0]).x - own.x), kPi) << k;
            }
    }
}

struct Fillet {
    const char* name;
    std::function<topo::Body(topo::Model&)> body;
    Vec3 at;  // a point of the closed edge
    double r;
    bool convex;
    Vec3 centre;  // of the torus
    double major;
    std::array<double, 2> v_range;
    std::array<double, 2> radii, heights;  // of the contacts in ring order, along the world axis
    std::array<geom::SurfaceKind, 2> faces;
    bool reversed;
};

TEST(Ring, FilletsAClosedCircularEdgeWithATorusBand) {
    const double r = 0.5;
    using K = geom::SurfaceKind;
    const Fillet cases[] = {
        // The cap's rim: ball centre (R − r, −r) below the cap; contact 0 on the side (v = 0).
        {"a cylinder's cap rim", cylinder, {kRadius, 0, kHeight}, r, true, {0, 0, kHeight - r}, kRadius - r,
         {0, kPi / 2}, {kRadius, kRadius - r}, {kHeight - r, kHeight}, {K::Cylinder, K::Plane}, false},
        // The boss's foot: ball centre (R + r, r) above the plate; contact 0 on the boss (v = π).
        {"a boss's foot on a plate", [](topo::Model& m) { return revolved(m, boss()); }, {kBoss, kPlate, 0}, r, false,
         {0, kPlate + r, 0}, kBoss + r, {kPi, 3 * kPi / 2}, {kBoss, kBoss + r}, {kPlate + r, kPlate},
         {K::Cylinder, K::Plane}, true},
    };
    for (const Fillet& c : cases) {
        topo::Model model;
        const topo::Body body = c.body(model);
        const topo::EdgeId edge = edge_between(model, body, c.at);
        BlendOn on(model, body, c.r);
        const Ring made = ok(ring(on.ctx, *on.meter, edge, {}));
        EXPECT_EQ(made.convex, c.convex) << c.name;
        EXPECT_EQ(made.reversed, c.reversed) << c.name;
        EXPECT_EQ(made.edge, edge);
        const auto* torus = geom::get_if<geom::Torus>(&made.surface);
        ASSERT_NE(torus, nullptr) << c.name;
        EXPECT_LT((torus->frame.origin() - c.centre).norm(), 1e-12) << c.name;
        EXPECT_NEAR(torus->major_radius, c.major, 1e-12) << c.name;
        EXPECT_EQ(torus->minor_radius, c.r) << c.name;
        const auto* spine = made.spine ? geom::get_if<geom::Circle>(&*made.spine) : nullptr;
        ASSERT_NE(spine, nullptr) << c.name;
        EXPECT_NEAR(spine->radius, c.major, 1e-12);
        EXPECT_LT((spine->frame.origin() - c.centre).norm(), 1e-12) << c.name;
        const Vec3 up = c.centre.z != 0.0 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
        for (std::size_t k = 0; k < 2; ++k) {
            const RingContact& contact = made.contacts[k];
            const auto& circle = geom::get<geom::Circle>(contact.curve);
            EXPECT_NEAR(circle.radius, c.radii[k], 1e-12) << c.name << " contact " << k;
            EXPECT_NEAR(circle.frame.origin().dot(up), c.heights[k], 1e-12) << c.name << " contact " << k;
            EXPECT_EQ((*model.surface((*model.face(contact.face))->surface))->kind(), c.faces[k]) << c.name;
            EXPECT_NEAR(contact.on_blend.point(contact.range[0]).y, c.v_range[k], 1e-9) << c.name << " contact " << k;
            EXPECT_EQ(contact.range, made.range) << c.name;
        }
        EXPECT_EQ(made.tolerance, ok(edit::faces_tolerance(model, made.contacts[0].face, made.contacts[1].face)));
        expect_contacts_follow(model, on, made);
    }
}

TEST(Ring, ChamfersAClosedCircularEdgeWithAConeBand) {
    // Set back by d on both faces, the chord is at 45° to the axis; the cone starts at the inner
    // contact (on the cap of the cylinder, on the boss at the plate) and widens along its v.
    const double d = 0.5;
    struct Case {
        const char* name;
        std::function<topo::Body(topo::Model&)> body;
        Vec3 at;
        Vec3 origin;  // of the cone: the inner contact circle's centre
        double radius;  // the inner contact's
        double wide;    // the outer contact's
    };
    const Case cases[] = {
        {"a cylinder's cap rim", cylinder, {kRadius, 0, kHeight}, {0, 0, kHeight}, kRadius - d, kRadius},
        {"a boss's foot on a plate", [](topo::Model& m) { return revolved(m, boss()); }, {kBoss, kPlate, 0},
         {0, kPlate + d, 0}, kBoss, kBoss + d},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.body(model);
        const topo::EdgeId edge = edge_between(model, body, c.at);
        BlendOn on(model, body, d, BlendKind::Chamfer);
        const Ring made = ok(ring(on.ctx, *on.meter, edge, {}));
        const auto* cone = geom::get_if<geom::Cone>(&made.surface);
        ASSERT_NE(cone, nullptr) << c.name;
        EXPECT_NEAR(cone->half_angle, kPi / 4, 1e-12) << c.name;
        EXPECT_NEAR(cone->radius, c.radius, 1e-12) << c.name;
        EXPECT_LT((cone->frame.origin() - c.origin).norm(), 1e-12) << c.name;
        EXPECT_FALSE(made.spine) << c.name;
        // Contact 0 is the inner one, at v = 0; contact 1 at the chord's length.
        const std::array<double, 2> radii{geom::get<geom::Circle>(made.contacts[0].curve).radius,
                                          geom::get<geom::Circle>(made.contacts[1].curve).radius};
        EXPECT_NEAR(radii[0], c.radius, 1e-12) << c.name;
        EXPECT_NEAR(radii[1], c.wide, 1e-12) << c.name;
        EXPECT_NEAR(made.contacts[1].on_blend.point(made.range[0]).y, d * std::sqrt(2.0), 1e-9) << c.name;
        expect_contacts_follow(model, on, made);
    }
}

TEST(Ring, ClosesAtTheSeamVertexAndCutsTheCurvedFacesSeams) {
    // Each curved face has one seam edge through V, cut where its contact circle starts; the
    // section lies in the half-plane through V: a quarter of the tube or the chord.
    struct Case {
        const char* name;
        std::function<topo::Body(topo::Model&)> body;
        Vec3 at;
        BlendKind kind;
        double height;  // of the cut, along the world axis
    };
    const double r = 0.5;
    const Case cases[] = {
        {"a cylinder's cap rim, filleted", cylinder, {kRadius, 0, kHeight}, BlendKind::Fillet, kHeight - r},
        {"a cylinder's cap rim, chamfered", cylinder, {kRadius, 0, kHeight}, BlendKind::Chamfer, kHeight - r},
        {"a boss's foot, filleted", [](topo::Model& m) { return revolved(m, boss()); }, {kBoss, kPlate, 0},
         BlendKind::Fillet, kPlate + r},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.body(model);
        const topo::EdgeId edge = edge_between(model, body, c.at);
        BlendOn on(model, body, r, c.kind);
        const Ring made = ok(ring(on.ctx, *on.meter, edge, {}));
        const auto* seam = std::get_if<RingEnds::Seam>(&made.ends.value);
        ASSERT_NE(seam, nullptr) << c.name;
        const RingSeam& s = **seam;
        const topo::VertexId v = (*model.edge(edge))->start;
        ASSERT_EQ(s.cuts.size(), 1u) << c.name;
        const SeamCut& cut = s.cuts[0];
        const auto* seam_edge = *model.edge(cut.edge);
        EXPECT_EQ(cut.at_start, seam_edge->start == v) << c.name;
        const RingContact& contact = made.contacts[cut.contact];
        EXPECT_EQ((*model.surface((*model.face(contact.face))->surface))->kind(), geom::SurfaceKind::Cylinder);
        const Vec3 p = (*model.curve(*seam_edge->geometry.curve()))->point(cut.t);
        EXPECT_LT((p - contact.points[0]).norm(), 1e-9) << c.name;
        EXPECT_NEAR(p.dot(c.at.z != 0.0 ? Vec3{0, 0, 1} : Vec3{0, 1, 0}), c.height, 1e-9) << c.name;
        EXPECT_GE(s.tolerance, made.tolerance);
        // The section runs from contact 0's start to contact 1's, and its two pcurves lie one turn
        // apart on the blend surface.
        const Vec3 from = s.curve.point(s.range[0]), to = s.curve.point(s.range[1]);
        EXPECT_LT((from - made.contacts[0].points[0]).norm(), 1e-9) << c.name;
        EXPECT_LT((to - made.contacts[1].points[0]).norm(), 1e-9) << c.name;
        EXPECT_EQ(geom::holds<geom::Circle>(s.curve), c.kind == BlendKind::Fillet) << c.name;
        for (const double f : {0.0, 0.5, 1.0}) {
            const double t = (1 - f) * s.range[0] + f * s.range[1];
            for (std::size_t u = 0; u < 2; ++u) {
                const Vec2 uv = s.on_blend[u].point(t);
                EXPECT_LT((made.surface.point(uv.x, uv.y) - s.curve.point(t)).norm(), 1e-9) << c.name;
                EXPECT_NEAR(uv.x, u == 0 ? 0.0 : kTwoPi, 1e-9) << c.name;
            }
        }
    }
}

TEST(Ring, CutsEachCurvedFacesSeamAtItsOwnContact) {
    // The groove where a cone meets a cylinder: one seam edge per face through V, each cut where
    // the contact on that face starts.
    for (const BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        topo::Model model;
        const topo::Body body =
            revolved(model, norve::testing::polygon({{0, 0}, {3, 0}, {3, 1}, {1, 2}, {1, 4}, {0, 4}}));
        const topo::EdgeId edge = edge_between(model, body, {1, 2, 0});
        BlendOn on(model, body, 0.3, kind);
        const Ring made = ok(ring(on.ctx, *on.meter, edge, {}));
        EXPECT_FALSE(made.convex);
        expect_contacts_follow(model, on, made);
        const RingSeam& s = **std::get_if<RingEnds::Seam>(&made.ends.value);
        ASSERT_EQ(s.cuts.size(), 2u);
        EXPECT_LT(s.cuts[0].edge, s.cuts[1].edge);
        EXPECT_NE(s.cuts[0].contact, s.cuts[1].contact);
        for (const SeamCut& cut : s.cuts) {
            const RingContact& contact = made.contacts[cut.contact];
            EXPECT_EQ(on.view->uses.at(cut.edge).at(0).face, contact.face);
            const auto* seam_edge = *model.edge(cut.edge);
            EXPECT_LT(((*model.curve(*seam_edge->geometry.curve()))->point(cut.t) - contact.points[0]).norm(), 1e-9);
        }
    }
}

TEST(Ring, EndsAnArcBetweenTangentVerticesInJunctions) {
    topo::Model model;
    const topo::Body body = cylinder(model);
    const topo::EdgeId rim = edge_between(model, body, {kRadius, 0, kHeight});
    const testing::Split split = testing::split_edge(model, body, rim, kPi);
    const topo::VertexId seam_vertex = (*model.edge(split.low))->start;
    BlendOn on(model, split.body, 0.5);
    const Ring made = ok(ring(on.ctx, *on.meter, split.low, {seam_vertex, split.middle}));
    const auto* ends = std::get_if<RingEnds::Ends>(&made.ends.value);
    ASSERT_NE(ends, nullptr);
    const std::array<topo::VertexId, 2> at{seam_vertex, split.middle};
    for (std::size_t e = 0; e < 2; ++e) {
        const auto* junction = std::get_if<RingEnd::Junction>(&(**ends)[e].value);
        ASSERT_NE(junction, nullptr) << e;
        EXPECT_EQ(junction->vertex, at[e]);
    }
    for (const RingContact& contact : made.contacts) EXPECT_EQ(contact.range, (std::array<double, 2>{0.0, kPi}));
    expect_contacts_follow(model, on, made);
}

TEST(Ring, EndsAHalfRingOnPlanesThroughTheAxis) {
    // The rim of a half-turned boss ends on the two caps of the turn: the end section is the
    // blend's own section there (a quarter of the tube, or the chord), and the contacts keep E's
    // range.
    for (const BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        topo::Model model;
        const topo::Body body = revolved(model, boss(), kPi);
        const topo::EdgeId edge = edge_between(model, body, {kBoss, kPlate, 0}, Vec3{-kBoss, kPlate, 0});
        BlendOn on(model, body, 0.25, kind);
        const Ring made = ok(ring(on.ctx, *on.meter, edge, {}));
        const auto* ends = std::get_if<RingEnds::Ends>(&made.ends.value);
        ASSERT_NE(ends, nullptr);
        for (const RingContact& contact : made.contacts) EXPECT_EQ(contact.range, made.range);
        expect_contacts_follow(model, on, made);
        for (std::size_t e = 0; e < 2; ++e) {
            const auto* face = std::get_if<RingEnd::Face>(&(**ends)[e].value);
            ASSERT_NE(face, nullptr) << e;
            const ArcEnd& arc = **face;
            EXPECT_TRUE(arc.forward);
            const topo::VertexId v = e == 0 ? (*model.edge(edge))->start : (*model.edge(edge))->end;
            EXPECT_EQ(arc.vertex, v);
            EXPECT_LT((arc.curve.point(arc.range[0]) - made.contacts[0].points[e]).norm(), 1e-9) << e;
            EXPECT_LT((arc.curve.point(arc.range[1]) - made.contacts[1].points[e]).norm(), 1e-9) << e;
            const geom::Surface& across = **model.surface((*model.face(arc.face))->surface);
            EXPECT_TRUE(geom::holds<geom::Plane>(across));
            for (const double f : {0.0, 0.5, 1.0}) {
                const double t = (1 - f) * arc.range[0] + f * arc.range[1];
                const Vec2 uv = arc.on_face.point(t), ub = arc.on_blend.point(t);
                EXPECT_LT((across.point(uv.x, uv.y) - arc.curve.point(t)).norm(), 1e-9) << e;
                EXPECT_LT((made.surface.point(ub.x, ub.y) - arc.curve.point(t)).norm(), 1e-9) << e;
            }
            // The blend pcurve of the end meets contact 0's at its stop.
            const Vec2 stop = made.contacts[0].on_blend.point(made.contacts[0].range[e]);
            EXPECT_LT((arc.on_blend.point(arc.range[0]) - stop).norm(), 1e-9) << e;
            for (std::size_t k = 0; k < 2; ++k) {
                const auto* side = *model.edge(arc.trims[k].edge);
                const Vec3 p = (*model.curve(*side->geometry.curve()))->point(arc.trims[k].t);
                EXPECT_LT((p - made.contacts[k].points[e]).norm(), 1e-9) << e << " side " << k;
                EXPECT_GE(arc.tolerances[k], made.tolerance);
            }
        }
    }
}

TEST(Ring, StopsTheContactsOnAFlatBesideTheAxisAndTracesTheEnd) {
    // A cylinder cut by the plane x = 1: its top rim is an arc ending on that flat, parallel to
    // the axis but off it. Each contact circle stops where it crosses the flat, on its vertex's
    // side, and the end section is the traced meeting of the torus with the flat.
    topo::Model model;
    math::Meter meter;
    const topo::Body whole = cylinder(model);
    const topo::Body box = ok(primitive_box(model, {1, -3, -1}, {4, 3, 4}, meter)).body;
    const topo::Body body = ok(boolean::cut(model, whole, box, meter)).body;
    const double y = std::sqrt(kRadius * kRadius - 1);
    const topo::EdgeId edge = edge_between(model, body, {1, y, kHeight}, Vec3{1, -y, kHeight});
    BlendOn on(model, body, 0.3);
    const Ring made = ok(ring(on.ctx, *on.meter, edge, {}));
    expect_contacts_follow(model, on, made);
    const auto& ends = **std::get_if<RingEnds::Ends>(&made.ends.value);
    for (std::size_t k = 0; k < 2; ++k) {
        const double radius = geom::get<geom::Circle>(made.contacts[k].curve).radius;
        const double stop = std::acos(1 / radius);
        EXPECT_NEAR(made.contacts[k].range[0], stop, 1e-9) << k;
        EXPECT_NEAR(made.contacts[k].range[1], kTwoPi - stop, 1e-9) << k;
    }
    for (std::size_t e = 0; e < 2; ++e) {
        const ArcEnd& arc = *std::get<RingEnd::Face>(ends[e].value);
        const geom::Surface& across = **model.surface((*model.face(arc.face))->surface);
        ASSERT_TRUE(geom::holds<geom::Plane>(across)) << e;
        const std::array<double, 2> from_to = arc.forward ? arc.range : std::array{arc.range[1], arc.range[0]};
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(made.contacts[k].points[e].x, 1.0, 1e-9) << e;
            EXPECT_LT((arc.curve.point(from_to[k]) - made.contacts[k].points[e]).norm(), arc.tolerances[k]) << e;
            const auto* side = *model.edge(arc.trims[k].edge);
            const Vec3 p = (*model.curve(*side->geometry.curve()))->point(arc.trims[k].t);
            EXPECT_LT((p - made.contacts[k].points[e]).norm(), 1e-9) << e << " side " << k;
        }
        for (const double f : {0.0, 0.5, 1.0}) {
            const double t = (1 - f) * arc.range[0] + f * arc.range[1];
            const Vec3 p = arc.curve.point(t);
            const Vec2 uv = arc.on_face.point(t), ub = arc.on_blend.point(t);
            EXPECT_NEAR(p.x, 1.0, 1e-7) << e;
            EXPECT_LT((across.point(uv.x, uv.y) - p).norm(), 1e-7) << e;
            EXPECT_LT((made.surface.point(ub.x, ub.y) - p).norm(), 1e-7) << e;
        }
    }
}

TEST(Ring, RefusesAnArcEndingOnAFaceWithoutAClosedForm) {
    // A cylinder cut by a slab tilted 20° about the y axis: the rim's arc ends on a plane oblique
    // to the axis, which the ring's ends have no closed form for.
    topo::Model model;
    math::Meter meter;
    const topo::Body whole = cylinder(model);
    const topo::Body slab = ok(primitive_box(model, {1, -3, -5}, {6, 3, 8}, meter)).body;
    const double half = -10 * kPi / 180;
    const math::Isometry tilt = math::Isometry::from_rotation({0, std::sin(half), 0, std::cos(half)});
    const topo::Body tool = ok(transform(model, slab, tilt, meter)).body;
    const topo::Body body = ok(boolean::cut(model, whole, tool, meter)).body;
    // The rim's arc: the edge of the cap through its point at (−2, 0).
    BlendOn on(model, body, 0.3);
    std::optional<topo::EdgeId> rim;
    for (const auto& [edge, uses] : on.view->uses) {
        const auto* record = *model.edge(edge);
        const topo::CurveId* curve = record->geometry.curve();
        if (!curve) continue;
        const topo::Held<geom::Curve> held = *model.curve(*curve);
        const auto* circle = geom::get_if<geom::Circle>(&*held);
        if (circle && std::abs(circle->frame.origin().z - kHeight) < 1e-9 && record->start != record->end) rim = edge;
    }
    ASSERT_TRUE(rim);
    const auto made = ring(on.ctx, *on.meter, *rim, {});
    ASSERT_FALSE(made);
    const auto* refused = made.error().get_if<OpError::Unsupported>();
    ASSERT_NE(refused, nullptr) << made.error().message();
    EXPECT_EQ(refused->a, fwd(*rim));
    EXPECT_EQ(refused->a_kind, geom::GeomKind::surface(geom::SurfaceKind::Torus));
    EXPECT_EQ(refused->b_kind, geom::GeomKind::surface(geom::SurfaceKind::Plane));
}

TEST(Ring, RefusesEdgesWithoutAClosedForm) {
    struct Case {
        const char* name;
        std::function<topo::Body(topo::Model&)> body;
        Vec3 at;
        BlendKind kind;
        double value;
        std::string message;
        // The entities after the edge, by the kinds of the edge's faces.
        std::vector<geom::SurfaceKind> named;
    };
    using K = geom::SurfaceKind;
    const std::string tangent = "degenerate result: the edge's faces meet at a tangent dihedral, which has no corner "
                                "to blend";
    const std::string leaves = "degenerate result: the blend leaves its face through an edge that is not the "
                               "corner's own";
    const Case cases[] = {
        {"a hemisphere capping a cylinder", [](topo::Model& m) { return revolved(m, capped()); }, {1, 2, 0},
         BlendKind::Fillet, 0.2, tangent, {}},
        {"a fillet as wide as the cap", cylinder, {kRadius, 0, kHeight}, BlendKind::Fillet, kRadius, leaves,
         {K::Plane}},
        {"a chamfer as wide as the cap", cylinder, {kRadius, 0, kHeight}, BlendKind::Chamfer, kRadius, leaves,
         {K::Plane}},
        {"coaxial cones chamfered symmetrically", [](topo::Model& m) { return revolved(m, double_cone()); },
         {1, 1, 0}, BlendKind::Chamfer, 0.3, "kernel bug: a chamfer's chord oblique to the axis was not found", {}},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.body(model);
        const topo::EdgeId edge = edge_between(model, body, c.at);
        BlendOn on(model, body, c.value, c.kind);
        const auto made = ring(on.ctx, *on.meter, edge, {});
        ASSERT_FALSE(made) << c.name;
        EXPECT_EQ(made.error().message().substr(0, c.message.size()), c.message) << c.name;
        if (const auto* refused = made.error().get_if<OpError::Degenerate>()) {
            std::vector<Shape> named{fwd(edge)};
            if (c.named.empty())
                for (const edit::UseAt& use : on.view->uses.at(edge)) named.push_back(fwd(use.face));
            for (const K kind : c.named) named.push_back(fwd(face_of_kind(model, on, edge, kind)));
            EXPECT_EQ(refused->entities, named) << c.name;
        }
    }
}

TEST(Ring, TicksTheMeterOnceAndStopsOnIt) {
    topo::Model model;
    const topo::Body body = cylinder(model);
    const topo::EdgeId edge = edge_between(model, body, {kRadius, 0, kHeight});
    BlendOn on(model, body, 0.5);
    math::Meter counted;
    ASSERT_TRUE(ring(on.ctx, counted, edge, {}));
    EXPECT_EQ(counted.count(), 1u);
    math::Meter spent(0);
    EXPECT_TRUE(ring(on.ctx, spent, edge, {}).error().is<OpError::Interrupted>());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
