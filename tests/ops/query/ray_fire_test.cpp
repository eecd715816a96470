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

#include "check/classify/domain/face_domain.h"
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
    // Only the id of the given face is read; its orientation is replaced by the one the body's
    // face uses hold for it. Callers may therefore pass any orientation, and at() throws if the
    // face is not one of the body's. The replacement matters where whole shapes are compared,
    // since a hit's entity carries the orientation as well as the id.
    return {face.id, face_uses(model, body).value().at(face.id)};
}

// The ray starts one unit below the box with a direction of length 2, so a distance can be told
// from a multiple of the direction: it enters at z = 0 with t = 1 and leaves at z = 2 with t = 3,
// where multiples would be 0.5 and 1.5. The normals point out of the body at both ends, against
// the ray on entry and along it on exit.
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

    // With the last argument false the result is the nearest hit alone, equal in every compared
    // field to the first of the full list.
    const auto first = ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 2}, false).value();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], hits[0]);
    // Any length of direction gives the same hits.
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 0.25}, true).value(), hits);
    // Even one whose squared length overflows.
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 1e200}, true).value(), hits);
    // Divided by the largest component, 1e-300 becomes 1e-600, which is 0 in a double, so the
    // direction is exactly the z axis and the hits can be compared with == rather than within a
    // tolerance.
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {1e-300, 1e-300, 1e300}, true).value(), hits);
    // And one whose squared length underflows, to a subnormal or to 0.
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 1e-160}, true).value(), hits);
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 1e-200}, true).value(), hits);
    // 5e-324 is the smallest positive double. Its reciprocal overflows to infinity, so multiplying
    // by one over the length would not give a unit direction here.
    EXPECT_EQ(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, 5e-324}, true).value(), hits);
    // A ray that misses, and one pointing away, meet nothing.
    EXPECT_TRUE(ray_fire(model, box.body, {2, 1.5, -1}, {1, 0, 0}, true)->empty());
    // The ray's line does cross both faces, but at z = 0 and z = 2, behind an origin at z = -1
    // that looks down.
    EXPECT_TRUE(ray_fire(model, box.body, {2, 1.5, -1}, {0, 0, -1}, true)->empty());
    // From inside, only the way out.
    const auto out = ray_fire(model, box.body, {2, 1.5, 1}, {0, 0, -1}, true).value();
    // The origin is at z = 1, midway between the faces: the bottom is 1 ahead, and the top, 1
    // behind, is dropped.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].entity, topo::Shape(bottom));
    EXPECT_NEAR(out[0].t, 1, 1e-12);
}

// The origin lies 5e-8 above the bottom face, so the crossing is at -5e-8 along the ray. That is
// close enough to count as a hit, and its distance is raised to 0 so that no negative t is
// returned.
TEST(RayFire, AHitJustBehindTheOriginIsAtDistanceZero) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const auto hits = ray_fire(model, box.body, {2, 1.5, 5e-8}, {0, 0, 1}, true).value();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].t, 0.0);
    // -0.0 == 0.0 holds, so the equality above would accept a negative zero; only the sign bit
    // tells the two apart.
    EXPECT_FALSE(std::signbit(hits[0].t));
    EXPECT_EQ(hits[0].entity.id, topo::EntityId(box_face(box, Coord::Z, Side::Min).id));
    // Only the hit behind the origin is moved. The far one is still measured from the true origin,
    // 2 - 5e-8 and not 2.
    EXPECT_NEAR(hits[1].t, 2 - 5e-8, 1e-12);
}

// Three faces meet at the corner (0, 0, 0), and each is crossed at the same distance, √3 from (-1,
// -1, -1). They come back as one hit whose entity is the vertex, while the normal and (u, v) are
// those of the face with the lowest id among the three.
TEST(RayFire, ACornerHitIsTheVertexWithTheLowestFacesValues) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {4, 3, 2});
    const topo::Vertex corner = testing::box_vertex(box, Side::Min, Side::Min, Side::Min);
    topo::FaceId lowest = box_face(box, Coord::X, Side::Min).id;
    for (const Coord c : {Coord::Y, Coord::Z}) lowest = std::min(lowest, box_face(box, c, Side::Min).id);
    // Forward is a placeholder, as used() puts in the body's own orientation. The z axis of the
    // resulting frame is the normal expected of the hit.
    const math::Frame lowest_frame = face_frame(model, used(model, box.body, {lowest, Orientation::Forward})).value();

    const auto hits = ray_fire(model, box.body, {-1, -1, -1}, {1, 1, 1}, true).value();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].entity.id, topo::EntityId(corner.id));
    EXPECT_NEAR(hits[0].t, std::sqrt(3.0), 1e-12);
    expect_near(hits[0].normal, lowest_frame.z(), 1e-15);
    // (u, v) are the plane's own parameters whichever way the face is used.
    const math::Frame plane =
        std::get<geom::Plane>(**model.surface((*model.face(lowest))->surface)).frame;
    // The corner is the model's origin, so its local x and y in the plane's frame are the expected
    // u and v.
    const Vec3 plane_local = plane.to_local({0, 0, 0});
    expect_near(hits[0].uv, {plane_local.x, plane_local.y}, 1e-12);
    EXPECT_EQ(hits[1].entity.id, topo::EntityId(box_face(box, Coord::Z, Side::Max).id));
    // The way out is at (2, 2, 2): z reaches the top while x = 2 and y = 2 are still inside 4 and
    // 3. That is 3 along each axis from the start, hence 3√3.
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
    // Two faces hold this edge, but the refusal names one of them. Either is accepted below, so
    // which is met first is not fixed here.
    ASSERT_EQ(named.size(), 1u);
    const topo::Face y_min = used(model, box.body, box_face(box, Coord::Y, Side::Min));
    const topo::Face z_min = used(model, box.body, box_face(box, Coord::Z, Side::Min));
    EXPECT_TRUE(named[0] == topo::Shape(y_min) || named[0] == topo::Shape(z_min));

    // Across the top face, in its plane.
    const auto across = ray_fire(model, box.body, {-1, 1.5, 2}, {1, 0, 0}, false);
    // Asking for the nearest hit alone does not avoid the refusal here: the ray reaches the top
    // face at its edge x = 0, at distance 1, and nothing is nearer.
    ASSERT_FALSE(across);
    EXPECT_EQ(across.error().message(), "degenerate result: the ray lies in the face (" +
                                            topo::Shape(used(model, box.body, box_face(box, Coord::Z, Side::Max))).text() +
                                            ")");

    // In the plane of a cylinder's cap, crossing the cap's box but not the disc.
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    // The ray follows x + y = 1.5 in the plane z = 0. It cuts the corner of the square around the
    // disc between (1, 0.5) and (0.5, 1), but passes the axis at 1.5 / √2 ≈ 1.06, outside the
    // radius of 1. Lying in the face's plane is thus not enough for a refusal; the ray has to meet
    // the face itself.
    EXPECT_TRUE(ray_fire(model, cylinder.body, {1.5, 0, 0}, {-1, 1, 0}, true)->empty());
}

TEST(RayFire, MeetsACylinderAcrossAndTouchesItsSide) {
    topo::Model model;
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    const topo::Face wall = used(model, cylinder.body, testing::cylinder_face(cylinder, topo::CylinderPart::Wall));
    // At y = 0.6 on a radius of 1 the wall is at x = ±0.8, so from x = -5 the distances are 4.2
    // and 5.8, and the outward normals are the points' own (x, y).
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

    // At y = 1 the two crossings fall together at x = 0, giving one hit flagged tangent rather
    // than two equal ones.
    const auto touch = ray_fire(model, cylinder.body, {-5, 1, 1}, {1, 0, 0}, true).value();
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_TRUE(touch[0].tangent);
    // The tolerance is wider than for a plain crossing because touching magnifies rounding: an
    // offset of e in y moves the crossing by about √(2e), so 1e-14 becomes 1.4e-7.
    EXPECT_NEAR(touch[0].t, 5, 1e-6);
    expect_near(touch[0].normal, {0, 1, 0}, 1e-6);
}

// Several cases are wrong in more than one way, which fixes the order of the checks: origin
// finite, then direction finite, then direction of non-zero length. A negative zero counts as
// zero. The refusal names the body, as no face is at fault.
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
    // Both the origin and the direction are bad here too, yet the error is Unresolved, so the
    // body's id is looked up before the ray is examined.
    EXPECT_NE(ray_fire(model, stale, {NAN, 0, 0}, {0, 0, 0}, true).error().get_if<OpError::Unresolved>(), nullptr);
}

// u is stored as uv.x and serves as a label: after a merge it shows which face's values were kept.
// The normal and the tangent flag are the same for each candidate, so they cannot tell results
// apart.
Candidate candidate(topo::Shape entity, double t, topo::FaceId face, double u) {
    return {RayHit{entity, t, {u, 0}, {t, 0, 0}, {0, 0, 1}, false}, face};
}

TEST(RayFireMerge, FoldsVertexAndEdgeHitsWithinTheToleranceIntoTheLowestFace) {
    const topo::Shape vertex(topo::EntityId(topo::VertexId{3, 0}), Orientation::Forward);
    const topo::Shape edge(topo::EntityId(topo::EdgeId{1, 0}), Orientation::Forward);
    const topo::Shape face(topo::EntityId(topo::FaceId{0, 0}), Orientation::Reversed);
    const topo::FaceId f1{1, 0}, f2{2, 0}, f5{5, 0};
    // Eight candidates become five. In order of t they are the two edge hits at 0.5, which fold
    // into one, the two face hits at 0.75, which stay apart, the three vertex hits around 1, which
    // fold into one, and the vertex at 1.5, which is farther than 1e-7 from the others.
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
    // Both edge candidates have t = 0.5, so the face id decides: f1 comes before f2.
    EXPECT_EQ(merged[0].uv.x, 1);
    EXPECT_EQ(merged[1].entity, face);
    EXPECT_EQ(merged[2].entity, face);
    EXPECT_EQ(merged[3].entity, vertex);
    EXPECT_EQ(merged[3].uv.x, 1);
    // The distance comes from the lowest face along with the other values, so the merged t is f1's
    // 1 + 1e-8, not the smallest of the three nor their mean.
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
    // Both y and z grow by 1 per step, so the edge is met after √2 at (2, 0, 0) and the top after
    // 3√2 at (2, 2, 2), where y = 2 is still short of the far side at 3.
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
    // The new body lists the shells the two boxes already have, so the face ids found through
    // near_box remain valid in it. Orientations are looked up through the combined body.
    const topo::Body both{model.push_body({topo::record::BodyKind::Solid, shells, {}, {}}), Orientation::Forward};

    const auto every = ray_fire(model, both, {-1, 0.5, 0.5}, {1, 0, 0}, true);
    ASSERT_FALSE(every);
    EXPECT_EQ(reason_of(every.error()), "the ray lies in the face");
    // The first box is met at x = 0, at distance 1, while the face that causes the refusal begins
    // at x = 5, at distance 6. The nearest hit is settled before that face matters, so the same
    // ray succeeds with false and fails with true.
    const auto first = ray_fire(model, both, {-1, 0.5, 0.5}, {1, 0, 0}, false).value();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(first[0].t, 1, 1e-12);
    EXPECT_EQ(first[0].entity, topo::Shape(used(model, both, box_face(near_box, Coord::X, Side::Min))));
}

// Each ray lies in the plane z = 2 of the top face, so the answer depends only on whether the part
// ahead of the origin overlaps the face's domain, x from 0 to 4 and y from 0 to 3. Running along
// the boundary counts as overlapping.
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
        // The origin and direction are passed beside the line because the ray is only half of it.
        // In the last case the line y = 1.5 does cross the face, but from x = 0 to 4, behind an
        // origin at x = -1 that looks towards smaller x.
        EXPECT_EQ(lies_in_face(model, record, domain, ray, record.tolerance, angular, c.origin, c.direction).value(),
                  c.through)
            << c.name;
    }
}

// The triangle has one side on the y axis, so a full turn gives a cone with its base of radius 1
// at y = 0 and its apex at (0, 2, 0). The ray comes down the axis and meets the apex at distance
// 3. With no normal to report there, the whole call is refused instead of returning a hit with a
// made-up one.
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
    // The refusal names the face whose surface is singular, not a vertex at the apex.
    EXPECT_EQ(named[0].id.kind(), topo::EntityKind::Face);
}

}  // namespace
}  // namespace norve::ops::query
