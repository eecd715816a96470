// tests/ops/query/ray_fire_test.cpp
#include "ops/query/ray_fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <expected>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <stdexcept>
#include <vector>

#include "check/classify/face_domain.h"
#include "math/axis.h"
#include "math/periodic.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/transform.h"
#include "ops/sweep/extrude.h"
#include "topo/walk.h"
#include "ops/query/face_frame.h"
#include "ops/sweep/revolve.h"
#include "support/expect_near.h"
#include "support/ops/profile_fixture.h"
#include "support/ops/query_fixture.h"

namespace norve::ops::query {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::expect_near;
using platform::Vec3;
using testing::box_face;
using testing::reason_of;
using topo::Coord;
using topo::Orientation;
using topo::Side;

// The face as the body uses it.
topo::Face used(const topo::Model& model, topo::Body body, topo::Face face) {
    return {face.id, face_uses(model, body).value().at(face.id)};
}

TEST(RayFire, MeetsABoxOnTheWayInAndOut) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const topo::Face bottom = used(model, box.body, box_face(box, Coord::Z, Side::Min));
    const topo::Face top = used(model, box.body, box_face(box, Coord::Z, Side::Max));

    const auto hits = ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 2}, true).value();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].entity, topo::Shape(bottom));
    EXPECT_NEAR(hits[0].t, 1, 1e-12);
    expect_near(hits[0].point, {2, 1.5, 0}, 1e-12);
    expect_near(hits[0].normal, {0, 0, -1}, 1e-15);
    EXPECT_FALSE(hits[0].tangent);
    EXPECT_EQ(hits[1].entity, topo::Shape(top));
    EXPECT_NEAR(hits[1].t, 3, 1e-12);
    expect_near(hits[1].normal, {0, 0, 1}, 1e-15);

    const auto first = ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 2}, false).value();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], hits[0]);
    // Any length of direction gives the same hits.
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 0.25}, true).value(), hits);
    // Even one whose squared length overflows.
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 1e200}, true).value(), hits);
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {1e-300, 1e-300, 1e300}, true).value(), hits);
    // And one whose squared length underflows, to a subnormal or to 0.
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 1e-160}, true).value(), hits);
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 1e-200}, true).value(), hits);
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 5e-324}, true).value(), hits);
    // A ray that misses, and one pointing away, meet nothing.
    EXPECT_TRUE(ray_fire(model, box.body, {2, 1.5, -1}, {1, 0, 0}, true)->empty());
    EXPECT_TRUE(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, -1}, true)->empty());
    // From inside, only the way out.
    const auto out = ray_fire(model, box.body, {2, 1.5, 1}, {0, 0, -1}, true).value();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].entity, topo::Shape(bottom));
    EXPECT_NEAR(out[0].t, 1, 1e-12);
}

TEST(RayFire, AHitJustBehindTheOriginIsAtDistanceZero) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const auto hits = ray_fire(model, box.body, {2, 1.5, 5e-8}, {0, 0, 1}, true).value();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].t, 0.0);
    EXPECT_FALSE(std::signbit(hits[0].t));
    EXPECT_EQ(hits[0].entity.id, topo::EntityId(box_face(box, Coord::Z, Side::Min).id));
    EXPECT_NEAR(hits[1].t, 2 - 5e-8, 1e-12);
}

TEST(RayFire, ACornerHitIsTheVertexWithTheLowestFacesValues) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const topo::Vertex corner = testing::box_vertex(box, Side::Min, Side::Min, Side::Min);
    topo::FaceId lowest = box_face(box, Coord::X, Side::Min).id;
    for (const Coord c : {Coord::Y, Coord::Z}) lowest = std::min(lowest, box_face(box, c, Side::Min).id);
    const math::Frame lowest_frame = face_frame(model, used(model, box.body, {lowest, Orientation::Forward})).value();

    const auto hits = ray_fire(model, box.body, {-1, -1, -1}, {1, 1, 1}, true).value();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].entity.id, topo::EntityId(corner.id));
    EXPECT_NEAR(hits[0].t, std::sqrt(3.0), 1e-12);
    expect_near(hits[0].normal, lowest_frame.z(), 1e-15);
    // (u, v) are the plane's own parameters whichever way the face is used.
    const math::Frame plane =
        std::get<geom::Plane>(**model.surface((*model.face(lowest))->surface)).frame;
    const Vec3 plane_local = plane.to_local({0, 0, 0});
    expect_near(hits[0].uv, {plane_local.x, plane_local.y}, 1e-12);
    EXPECT_EQ(hits[1].entity.id, topo::EntityId(box_face(box, Coord::Z, Side::Max).id));
    EXPECT_NEAR(hits[1].t, 3 * std::sqrt(3.0), 1e-12);

    const auto first = ray_fire(model, box.body, {-1, -1, -1}, {1, 1, 1}, false).value();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], hits[0]);
}

TEST(RayFire, ARayRunningThroughAFaceIsRefusedAndOneMissingItIsNot) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    // Along an edge, in two faces.
    const auto along_edge = ray_fire(model, box.body, {-1, 0, 0}, {1, 0, 0}, true);
    ASSERT_FALSE(along_edge);
    EXPECT_EQ(reason_of(along_edge.error()), "the ray lies in the face");
    const auto& named = std::get<OpError::Degenerate>(along_edge.error().variant()).entities;
    ASSERT_EQ(named.size(), 1u);
    const topo::Face y_min = used(model, box.body, box_face(box, Coord::Y, Side::Min));
    const topo::Face z_min = used(model, box.body, box_face(box, Coord::Z, Side::Min));
    EXPECT_TRUE(named[0] == topo::Shape(y_min) || named[0] == topo::Shape(z_min));

    // Across the top face, in its plane.
    const auto across = ray_fire(model, box.body, {-1, 1.5, 2}, {1, 0, 0}, false);
    ASSERT_FALSE(across);
    EXPECT_EQ(across.error().message(), "degenerate result: the ray lies in the face (" +
                                            topo::Shape(used(model, box.body, box_face(box, Coord::Z, Side::Max))).text() +
                                            ")");

    // In the plane of a cylinder's cap, crossing the cap's box but not the disc.
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    EXPECT_TRUE(ray_fire(model, cylinder.body, {1.5, 0, 0}, {-1, 1, 0}, true)->empty());
}

TEST(RayFire, MeetsACylinderAcrossAndTouchesItsSide) {
    topo::Model model;
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    const topo::Face wall = used(model, cylinder.body, testing::cylinder_face(cylinder, topo::CylinderPart::Wall));
    const auto across = ray_fire(model, cylinder.body, {-5, 0.6, 1}, {1, 0, 0}, true).value();
    ASSERT_EQ(across.size(), 2u);
    EXPECT_NEAR(across[0].t, 4.2, 1e-12);
    EXPECT_NEAR(across[1].t, 5.8, 1e-12);
    expect_near(across[0].normal, {-0.8, 0.6, 0}, 1e-12);
    expect_near(across[1].normal, {0.8, 0.6, 0}, 1e-12);
    for (const RayHit& hit : across) {
        EXPECT_EQ(hit.entity, topo::Shape(wall));
        EXPECT_FALSE(hit.tangent);
    }

    const auto touch = ray_fire(model, cylinder.body, {-5, 1, 1}, {1, 0, 0}, true).value();
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_TRUE(touch[0].tangent);
    EXPECT_NEAR(touch[0].t, 5, 1e-6);
    expect_near(touch[0].normal, {0, 1, 0}, 1e-6);
}

TEST(RayFire, RefusesBadRaysInOrderNamingTheBody) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Vec3 origin, direction;
        const char* reason;
    };
    const Case cases[] = {
        {{NAN, 0, 0}, {0, 0, 0}, "the ray's origin is not finite"},
        {{0, 0, inf}, {NAN, 0, 0}, "the ray's origin is not finite"},
        {{0, 0, 0}, {0, -inf, 0}, "the ray's direction is not finite"},
        {{0, 0, 0}, {0, 0, 0}, "the ray's direction has no length"},
        {{0, 0, 0}, {-0.0, 0, -0.0}, "the ray's direction has no length"},
    };
    for (const Case& c : cases) {
        const auto refused = ray_fire(model, box.body, c.origin, c.direction, true);
        ASSERT_FALSE(refused) << c.reason;
        EXPECT_EQ(reason_of(refused.error()), c.reason);
        EXPECT_EQ(std::get<OpError::Degenerate>(refused.error().variant()).entities,
                  std::vector<topo::Shape>{topo::Shape(box.body)});
    }
    // The body is resolved first.
    const topo::Body stale{topo::BodyId{box.body.id.index + 1, 0}, Orientation::Forward};
    EXPECT_NE(ray_fire(model, stale, {NAN, 0, 0}, {0, 0, 0}, true).error().get_if<OpError::Unresolved>(), nullptr);
}

Candidate candidate(topo::Shape entity, double t, topo::FaceId face, double u) {
    return {RayHit{entity, t, {u, 0}, {t, 0, 0}, {0, 0, 1}, false}, face};
}

TEST(RayFireMerge, FoldsVertexAndEdgeHitsWithinTheToleranceIntoTheLowestFace) {
    const topo::Shape vertex(topo::EntityId(topo::VertexId{3, 0}), Orientation::Forward);
    const topo::Shape edge(topo::EntityId(topo::EdgeId{1, 0}), Orientation::Forward);
    const topo::Shape face(topo::EntityId(topo::FaceId{0, 0}), Orientation::Reversed);
    const topo::FaceId f1{1, 0}, f2{2, 0}, f5{5, 0};
    const std::vector<RayHit> merged = merge(
        {
            candidate(vertex, 1.0, f5, 5),
            candidate(vertex, 1.0 + 1e-8, f1, 1),   // within τ of the first: absorbed, its values kept
            candidate(vertex, 1.0 - 1e-8, f2, 2),   // sorted first: the entry the others join
            candidate(vertex, 1.5, f1, 1),          // the same vertex farther along: its own hit
            candidate(edge, 0.5, f2, 2),
            candidate(edge, 0.5, f1, 1),
            candidate(face, 0.75, f1, 1),
            candidate(face, 0.75, f1, 1),           // faces never merge
        },
        1e-7);
    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[0].entity, edge);
    EXPECT_EQ(merged[0].uv.x, 1);
    EXPECT_EQ(merged[1].entity, face);
    EXPECT_EQ(merged[2].entity, face);
    EXPECT_EQ(merged[3].entity, vertex);
    EXPECT_EQ(merged[3].uv.x, 1);
    EXPECT_EQ(merged[3].t, 1.0 + 1e-8);
    EXPECT_EQ(merged[4].entity, vertex);
    EXPECT_EQ(merged[4].t, 1.5);
    EXPECT_TRUE(merge({}, 0).empty());
}

TEST(RayFire, AHitOnAnEdgeOfABoxIsTheEdgeWithTheLowestFacesValues) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    // Through the middle of the edge where y = 0 meets z = 0, then out through the top.
    const auto hits = ray_fire(model, box.body, {2, -1, -1}, {0, 1, 1}, true).value();
    ASSERT_EQ(hits.size(), 2u);
    ASSERT_EQ(hits[0].entity.id.kind(), topo::EntityKind::Edge);
    EXPECT_NEAR(hits[0].t, std::sqrt(2.0), 1e-12);
    expect_near(hits[0].point, {2, 0, 0}, 1e-12);
    const topo::FaceId y_min = box_face(box, Coord::Y, Side::Min).id, z_min = box_face(box, Coord::Z, Side::Min).id;
    const topo::FaceId lowest = std::min(y_min, z_min);
    expect_near(hits[0].normal, face_frame(model, used(model, box.body, {lowest, Orientation::Forward}))->z(), 1e-15);
    EXPECT_EQ(hits[1].entity, topo::Shape(used(model, box.body, box_face(box, Coord::Z, Side::Max))));
    EXPECT_NEAR(hits[1].t, 3 * std::sqrt(2.0), 1e-12);
    EXPECT_EQ(ray_fire(model, box.body, {2, -1, -1}, {0, 1, 1}, false).value(), std::vector<RayHit>{hits[0]});
}

TEST(RayFire, TheNearestHitStopsTheWalkBeforeFartherFaces) {
    // One solid of two boxes: the ray crosses the first and then runs along the second's bottom
    // face, which refuses it when every hit is wanted.
    topo::Model model;
    const Made near_box = testing::made_box(model, {0, 0, 0}, {1, 1, 1});
    const Made far_box = testing::made_box(model, {5, 0, 0.5}, {6, 1, 1.5});
    std::vector<topo::Shell> shells((*model.body(near_box.body.id))->shells);
    for (const topo::Shell& s : (*model.body(far_box.body.id))->shells) shells.push_back(s);
    const topo::Body both{model.push_body({topo::record::BodyKind::Solid, shells, {}, {}}), Orientation::Forward};

    const auto every = ray_fire(model, both, {-1, 0.5, 0.5}, {1, 0, 0}, true);
    ASSERT_FALSE(every);
    EXPECT_EQ(reason_of(every.error()), "the ray lies in the face");
    const auto first = ray_fire(model, both, {-1, 0.5, 0.5}, {1, 0, 0}, false).value();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(first[0].t, 1, 1e-12);
    EXPECT_EQ(first[0].entity, topo::Shape(used(model, both, box_face(near_box, Coord::X, Side::Min))));
}

TEST(LiesInFace, ARayAlongAnEdgeOverlapsItAndOneBesideTheFaceMissesIt) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const topo::Face top = box_face(box, Coord::Z, Side::Max);
    const topo::record::Face& record = **model.face(top.id);
    const check::FaceDomain domain = check::FaceDomain::of(model, top.id, record.tolerance).value();
    const double angular = model.precision().angular_tolerance;
    struct Case {
        const char* name;
        Vec3 origin, direction;
        bool through;
    };
    const Case cases[] = {
        {"along the edge at y = 0", {-1, 0, 2}, {1, 0, 0}, true},
        {"across the face", {-1, 1.5, 2}, {1, 0, 0}, true},
        {"from inside, out across an edge", {2, 1.5, 2}, {0, 1, 0}, true},
        {"beside the face", {-1, 5, 2}, {1, 0, 0}, false},
        {"pointing away from the face", {-1, 1.5, 2}, {-1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const geom::Curve ray = geom::Line{c.origin, c.direction};
        EXPECT_EQ(lies_in_face(model, record, domain, ray, record.tolerance, angular, c.origin, c.direction).value(),
                  c.through)
            << c.name;
    }
}

TEST(RayFire, AHitAtAConesApexHasNoNormal) {
    topo::Model model;
    math::Meter meter;
    const geom::region::Profile triangle = norve::testing::profile(norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}}));
    const auto cone = sweep::revolve(model, triangle, *math::Axis::make({0, 0, 0}, {0, 1, 0}), math::kTwoPi, meter);
    ASSERT_TRUE(cone) << cone.error().message();
    const auto refused = ray_fire(model, cone->body, {0, 5, 0}, {0, -1, 0}, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(reason_of(refused.error()), "the surface's parametrisation is singular there: it has no normal");
    const auto& named = std::get<OpError::Degenerate>(refused.error().variant()).entities;
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].id.kind(), topo::EntityKind::Face);
}

TEST(FaceOutline, AnEnclosingBoundHoldsTheOutlinesBox) {
    // Planes with round and elliptic holes, cylinder walls, a cone, a sphere and a torus.
    topo::Model model;
    math::Meter meter;
    std::vector<topo::Body> bodies{testing::made_box(model, {0, 0, 0}, {4, 3, 2}).body,
                                   testing::made_cylinder(model, {1, 2, 3}, 2, 5).body, testing::holed_plate(model).body};
    using norve::testing::profile;
    const geom::region::ProfileLoop ellipse{geom::region::ProfileLoop::Ellipse{{1, 1}, {0.6, 0.3}, 0.2}};
    for (const auto& made : {sweep::extrude(model, norve::testing::disc_with_four_holes(), {0, 0, 1}, 2, meter),
                             sweep::extrude(model, profile(norve::testing::rectangle(3, 2), {ellipse}), {0, 0, 1}, 1, meter)}) {
        ASSERT_TRUE(made) << made.error().message();
        bodies.push_back(made->body);
    }
    const auto y_axis = *math::Axis::make({0, 0, 0}, {0, 1, 0});
    const geom::region::ProfileLoop half_disc{geom::region::ProfileLoop::Path{
        {0, -1}, {{geom::region::ProfileSegment::ArcTo{{0, 1}, {1, 0}}}, {geom::region::ProfileSegment::LineTo{{0, -1}}}}}};
    for (const auto& loop : {norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}}), half_disc, norve::testing::circle({3, 0}, 1)}) {
        auto made = sweep::revolve(model, profile(loop), y_axis, math::kTwoPi, meter);
        ASSERT_TRUE(made) << made.error().message();
        bodies.push_back(made->body);
    }
    // Cylinder walls of part of a turn (a ring revolved by a third and by half a turn), and a
    // whole wall whose axis leans across all three coordinates.
    for (const double angle : {math::kTwoPi / 3, math::kTwoPi / 2}) {
        auto made = sweep::revolve(model, profile(norve::testing::polygon({{1, 0}, {2, 0}, {2, 3}, {1, 3}})), y_axis,
                                   angle, meter);
        ASSERT_TRUE(made) << made.error().message();
        bodies.push_back(made->body);
    }
    const double half = 0.6;  // half the turn about the axis (1, 2, 2) / 3
    const platform::Quat lean{std::sin(half) / 3, 2 * std::sin(half) / 3, 2 * std::sin(half) / 3, std::cos(half)};
    auto leaning = transform(model, testing::made_cylinder(model, {1, -2, 0.5}, 1.5, 4).body,
                             math::Isometry::from_rotation(lean), meter);
    ASSERT_TRUE(leaning) << leaning.error().message();
    bodies.push_back(leaning->body);
    const double tolerance = model.precision().parametric_tolerance;
    std::size_t bounded = 0, faces = 0;
    for (const topo::Body body : bodies) {
        const topo::Closure closure = topo::closure(model, body).value();
        for (const topo::FaceId face : closure.faces) {
            ++faces;
            const auto built = check::FaceOutline::of(model, face, tolerance);
            ASSERT_TRUE(built) << "face " << face.index;
            const check::FaceOutline& outline = *built;
            const std::optional<math::Aabb> around = check::FaceOutline::enclosing_bounds(model, face, tolerance);
            if (!around) continue;
            ++bounded;
            ASSERT_TRUE(outline.bounds().has_value());
            const math::Aabb& b = *outline.bounds();
            EXPECT_TRUE(around->min.x <= b.min.x && around->min.y <= b.min.y && around->min.z <= b.min.z &&
                        b.max.x <= around->max.x && b.max.y <= around->max.y && b.max.z <= around->max.z)
                << "face " << face.index;
            // Not much larger than the outline's box: the walls and planes it stands for.
            EXPECT_LE((around->max - around->min).norm(), 2.0 * (b.max - b.min).norm() + 1e-6) << "face " << face.index;
        }
    }
    EXPECT_EQ(bounded, faces);
}

TEST(RayFire, RaysThroughAPlateWithHolesMeetEveryWallInOrder) {
    topo::Model model;
    const Made plate = testing::holed_plate(model);
    struct Case {
        const char* name;
        Vec3 origin, direction;
        std::vector<double> t;  // every hit's distance, in order
    };
    // A row of holes crossed 0.2 off their axes meets each wall w from the axis.
    const double w = std::sqrt(0.25 - 0.04);
    const Case cases[] = {
        {"along a row of holes", {-1, 3.2, 1}, {1, 0, 0}, {1, 2 - w, 2 + w, 4 - w, 4 + w, 6 - w, 6 + w, 7}},
        {"along the plate between the rows", {-1, 2, 1}, {1, 0, 0}, {1, 7}},
        {"down through the solid", {2, 2, 5}, {0, 0, -1}, {3, 5}},
        {"down a hole", {3, 3, 5}, {0, 0, -1}, {}},
        {"up through a hole's wall", {3.5 - 1e-3, 3, -1}, {0, 0, 1}, {}},
        {"missing the plate", {-1, 3, 3}, {1, 0, 0}, {}},
        {"back along another row", {7, 0.8, 1}, {-1, 0, 0}, {1, 2 - w, 2 + w, 4 - w, 4 + w, 6 - w, 6 + w, 7}},
    };
    for (const Case& c : cases) {
        const auto hits = ray_fire(model, plate.body, c.origin, c.direction, true);
        ASSERT_TRUE(hits) << c.name << ": " << hits.error().message();
        ASSERT_EQ(hits->size(), c.t.size()) << c.name;
        for (std::size_t k = 0; k < c.t.size(); ++k) {
            EXPECT_NEAR((*hits)[k].t, c.t[k], 1e-9) << c.name << " hit " << k;
            expect_near((*hits)[k].point, c.origin + c.t[k] * c.direction, 1e-9);
            // Every hit lies on a face alone, its normal facing against the ray when it enters.
            EXPECT_EQ((*hits)[k].entity.id.kind(), topo::EntityKind::Face) << c.name << " hit " << k;
            EXPECT_EQ((*hits)[k].normal.dot(c.direction) < 0, k % 2 == 0) << c.name << " hit " << k;
        }
        const auto nearest = ray_fire(model, plate.body, c.origin, c.direction, false).value();
        ASSERT_EQ(nearest.size(), std::min<std::size_t>(1, c.t.size())) << c.name;
        if (!nearest.empty()) {
            EXPECT_EQ(nearest[0], hits->front()) << c.name;
        }
    }
}

// What a ray fire keeps of a body between rays goes with the next write: a box built in an edit
// that is rolled back leaves its ids to the cylinder built next, which the rays then meet, with
// its own three faces rather than the box's six.
TEST(RayFire, WhatARayKeepsOfABodyGoesWithTheNextWrite) {
    topo::Model model;
    const Vec3 origin{-5, 0.5, 1}, along{1, 0, 0};
    std::optional<topo::Body> box;
    const auto undone = model.transaction([&]() -> std::expected<void, OpError> {
        box = testing::made_box(model, {0, 0, 0}, {4, 3, 2}).body;
        const auto hits = ray_fire(model, *box, origin, along, true).value();
        EXPECT_EQ(hits.size(), 2u);
        EXPECT_EQ(ray_fire(model, *box, origin, along, true).value(), hits);
        return std::unexpected(ray_fire(model, *box, origin, {0, 0, 0}, true).error());
    });
    ASSERT_FALSE(undone);
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    ASSERT_EQ(cylinder.body.id, box->id);
    const auto hits = ray_fire(model, cylinder.body, origin, along, true);
    ASSERT_TRUE(hits) << hits.error().message();
    ASSERT_EQ(hits->size(), 2u);
    const double w = std::sqrt(1 - 0.25);
    EXPECT_NEAR((*hits)[0].t, 5 - w, 1e-12);
    EXPECT_NEAR((*hits)[1].t, 5 + w, 1e-12);
    EXPECT_EQ(*hits, ray_fire_outlined(model, cylinder.body, origin, along, true).value());
}

// Rays at a body from a ring of origins around its box, each aimed at a point of a grid inside
// it, and rays along the axes through the box's corners, where hits fall on edges and vertices:
// each finds what the walk over every face's outline finds, nearest hit and every hit.
TEST(RayFire, FindsWhatTheWalkOverEveryOutlineFinds) {
    topo::Model model;
    math::Meter meter;
    struct Body {
        const char* name;
        topo::Body body;
    };
    std::vector<Body> bodies{{"box", testing::made_box(model, {0, 0, 0}, {4, 3, 2}).body},
                             {"cylinder", testing::made_cylinder(model, {1, 2, 3}, 2, 5).body},
                             {"plate with holes", testing::holed_plate(model).body}};
    using norve::testing::profile;
    const geom::region::ProfileLoop ellipse{geom::region::ProfileLoop::Ellipse{{1, 1}, {0.6, 0.3}, 0.2}};
    const auto slab = sweep::extrude(model, profile(norve::testing::rectangle(3, 2), {ellipse}), {0, 0, 1}, 1, meter);
    ASSERT_TRUE(slab) << slab.error().message();
    bodies.push_back({"slab with an elliptic hole", slab->body});
    const auto y_axis = *math::Axis::make({0, 0, 0}, {0, 1, 0});
    const geom::region::ProfileLoop half_disc{geom::region::ProfileLoop::Path{
        {0, -1}, {{geom::region::ProfileSegment::ArcTo{{0, 1}, {1, 0}}}, {geom::region::ProfileSegment::LineTo{{0, -1}}}}}};
    const struct {
        const char* name;
        geom::region::ProfileLoop loop;
    } turned[] = {{"cone", norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}})},
                  {"ball", half_disc},
                  {"torus", norve::testing::circle({3, 0}, 1)}};
    for (const auto& t : turned) {
        auto made = sweep::revolve(model, profile(t.loop), y_axis, math::kTwoPi, meter);
        ASSERT_TRUE(made) << made.error().message();
        bodies.push_back({t.name, made->body});
    }
    std::size_t hits = 0;
    for (const Body& b : bodies) {
        std::optional<math::Aabb> box;
        const topo::Closure closure = topo::closure(model, b.body).value();
        for (const topo::FaceId face : closure.faces) {
            const auto outline = check::FaceOutline::of(model, face, model.precision().parametric_tolerance);
            ASSERT_TRUE(outline && outline->bounds()) << b.name;
            box = box ? box->united(*outline->bounds()) : *outline->bounds();
        }
        ASSERT_TRUE(box) << b.name;
        const Vec3 lo = box->min, hi = box->max, mid = (lo + hi) / 2, size = hi - lo;
        std::vector<std::pair<Vec3, Vec3>> rays;
        for (int k = 0; k < 8; ++k) {
            const double a = 2 * std::numbers::pi * k / 8;
            const Vec3 origin = mid + Vec3{std::cos(a), std::sin(a), 0.3 * (k % 3 - 1)} * (2 * size.norm());
            const Vec3 target = lo + Vec3{size.x * ((k % 4) + 0.5) / 4, size.y * ((k % 3) + 0.5) / 3, size.z * 0.37};
            rays.emplace_back(origin, target - origin);
        }
        for (int axis = 0; axis < 3; ++axis)
            for (const double f : {0.0, 1.0}) {
                // A corner of the box, one unit before it along the axis.
                const Vec3 along{axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};
                const Vec3 at = lo + Vec3{size.x * f, size.y * (1 - f), size.z * f};
                rays.emplace_back(at - along * (at.dot(along) - lo.dot(along) + 1), along);
            }
        for (const auto& [origin, direction] : rays)
            for (const bool all : {true, false}) {
                const auto found = ray_fire(model, b.body, origin, direction, all);
                const auto outlined = ray_fire_outlined(model, b.body, origin, direction, all);
                ASSERT_EQ(found.has_value(), outlined.has_value()) << b.name;
                if (!found) {
                    EXPECT_EQ(found.error().message(), outlined.error().message()) << b.name;
                    continue;
                }
                EXPECT_EQ(*found, *outlined) << b.name << " from " << origin.x << ", " << origin.y << ", " << origin.z;
                hits += found->size();
            }
    }
    EXPECT_GT(hits, 100u);
}

}  // namespace
}  // namespace norve::ops::query
