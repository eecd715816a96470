// tests/ops/offset/vertices_test.cpp
#include "ops/offset/vertices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::offset {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::face_at;
using testing::ok;
using testing::Solid;
using testing::solid;
using testing::vertex_at;

// Checks where the vertices of a solid land when some of its faces are offset by a signed
// distance. A test builds a solid, finds its faces by a point and an outward normal, turns them
// into offset surfaces with moves, and solves for the new points through vertices_after. When a
// tangent neighbour is dragged along, chain and then carried have to run first, because the
// circles they produce are an input to the solve. Expected points are derived from the old ones by
// hand, and the failing cases check the kind of error, its text or the entity it names.
constexpr double kLinear = 1e-7, kAngular = 1e-12;

// The moves of these faces by d, the surfaces offset along their outward normals.
Moves moves(const Solid& s, const std::vector<topo::FaceId>& faces, double d,
            const std::vector<topo::FaceId>& dragged = {}) {
    // The distance is kept here as given; only the surfaces below get the sign of their face's
    // orientation.
    Moves m{{}, {dragged.begin(), dragged.end()}, d};
    for (topo::FaceId f : faces) {
        const geom::Surface own = *ok(s.model.surface((*s.model.face(f))->surface));
        // The normal of the surface itself points into the solid when the face is not Forward, so
        // the distance is negated: moving such a face outward by 0.5 offsets its surface by -0.5.
        const double signed_d = s.view.orientation.at(f) == topo::Orientation::Forward ? d : -d;
        m.surfaces.emplace(f, *own.offset(signed_d));
    }
    return m;
}

// Each call gets its own meter with no budget set, so a test that counts or limits steps has to
// call moved_vertices itself. The carried edges stay empty unless a face is dragged.
std::expected<MovedVertices, OpError> vertices_after(const Solid& s, const Moves& m, const CarriedEdges& carried = {}) {
    math::Meter meter;
    return moved_vertices(s.model, s.view, m, carried, meter, kLinear, kAngular);
}

// The points x with n · x = d, where n has unit length in the cases below: plane({0, 0, -1}, 0) is
// z = 0 facing down.
PlaneEq plane(Vec3 n, double d) { return {n, d}; }

TEST(NearestOn, KeepsTheFirstIndependentPlanes) {
    struct Case {
        std::string name;
        std::vector<PlaneEq> planes;
        std::optional<Vec3> point;
    };
    const Vec3 p{1, 1, 1};
    const double s = std::sqrt(0.5);
    // Planes count in list order, and one whose normal adds no new direction is skipped even if it
    // contradicts an earlier one, as z = 0 does after z = 4. Directions left free keep the
    // coordinates of p: x = 2 and x + y = 0 meet in the line (2, -2, z), and the nearest point to
    // (1, 1, 1) has z = 1.
    const Case cases[] = {
        {"three planes", {plane({1, 0, 0}, 2), plane({0, 1, 0}, 3), plane({0, 0, 1}, 4)}, Vec3{2, 3, 4}},
        {"two planes: the nearest point of their line", {plane({1, 0, 0}, 2), plane({s, s, 0}, 0)}, Vec3{2, -2, 1}},
        {"one plane: the foot", {plane({0, 0, 1}, 4)}, Vec3{1, 1, 4}},
        {"a parallel plane is dropped", {plane({0, 0, 1}, 4), plane({0, 0, -1}, 0)}, Vec3{1, 1, 4}},
        {"a fourth plane is not used", {plane({1, 0, 0}, 2), plane({0, 1, 0}, 3), plane({0, 0, 1}, 4), plane({0, 0, 1}, 9)},
         Vec3{2, 3, 4}},
        {"no plane", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto x = nearest_on(p, c.planes, kAngular);
        // Presence has to agree before the distance is taken, since the check below dereferences
        // both points.
        ASSERT_EQ(x.has_value(), c.point.has_value()) << c.name;
        if (x) {
            EXPECT_NEAR((*x - *c.point).norm(), 0.0, 1e-14) << c.name;
        }
    }
}

TEST(MovedVertices, ABoxTopMovesItsCornersExactlyUp) {
    Solid s = solid([](topo::Model& m) { return testing::box(m, {1, 2, 3}); });
    const topo::FaceId top = face_at(s.model, s.view, {0.5, 1, 3}, {0, 0, 1});
    // The box is 3 high, so the inward move leaves the top at z = 1.75, still above the bottom.
    for (const double d : {0.5, -1.25}) {
        const MovedVertices moved = ok(vertices_after(s, moves(s, {top}, d)));
        // The result holds just the corners of the moved face; the four at the bottom are absent.
        ASSERT_EQ(moved.size(), 4u);
        for (const auto& [vertex, point] : moved) {
            const Vec3 old = (*s.model.vertex(vertex))->point;
            // Compared without a tolerance: the side planes stay, so x and y must come back
            // unchanged and z must equal the plain sum.
            EXPECT_EQ(point, (Vec3{old.x, old.y, old.z + d})) << vertex.text();
        }
    }
}

TEST(MovedVertices, APyramidApexMeetsItsFourMovedPlanesOrSplits) {
    Solid s = solid(testing::pyramid);
    const double r = std::sqrt(0.5);
    const topo::FaceId sides[] = {face_at(s.model, s.view, {0, -0.5, 0.5}, {0, -r, r}),
                                  face_at(s.model, s.view, {0.5, 0, 0.5}, {r, 0, r}),
                                  face_at(s.model, s.view, {0, 0.5, 0.5}, {0, r, r}),
                                  face_at(s.model, s.view, {-0.5, 0, 0.5}, {-r, 0, r})};
    const topo::VertexId apex = vertex_at(s.model, s.view, {0, 0, 1});
    const double d = 0.25;
    const MovedVertices all = ok(vertices_after(s, moves(s, {sides[0], sides[1], sides[2], sides[3]}, d)));
    // A side plane such as r·x + r·z = r becomes r·x + r·z = r + d. On the axis this gives z = 1 +
    // d / r = 1 + √2·d, about 1.354, and by symmetry all four planes pass through that point.
    EXPECT_NEAR((all.at(apex) - Vec3{0, 0, 1 + std::sqrt(2.0) * d}).norm(), 0.0, 1e-14);
    // With one side moved, the other three still fix the apex at (0, 0, 1), which the fourth plane
    // now misses by 0.25.
    const auto one = vertices_after(s, moves(s, {sides[1]}, d));
    ASSERT_FALSE(one.has_value());
    EXPECT_EQ(one.error().message(), "degenerate result: the faces around the vertex no longer meet in one point once "
                                     "moved (+" + apex.text() + ")");
}

TEST(MovedVertices, TheLowestFailingVertexIsReported) {
    // One face of an octahedron moves: each of its three corners has three faces that stay.
    Solid s = solid(testing::octahedron);
    const double t = 1 / std::sqrt(3.0);
    // The face lies in x + y + z = 1; the point is its centroid and t scales (1, 1, 1) to unit
    // length.
    const topo::FaceId face = face_at(s.model, s.view, {1.0 / 3, 1.0 / 3, 1.0 / 3}, {t, t, t});
    const topo::VertexId corners[] = {vertex_at(s.model, s.view, {1, 0, 0}), vertex_at(s.model, s.view, {0, 1, 0}),
                                      vertex_at(s.model, s.view, {0, 0, 1})};
    const auto r = vertices_after(s, moves(s, {face}, 0.1));
    ASSERT_FALSE(r.has_value());
    const auto* refusal = r.error().get_if<OpError::Degenerate>();
    ASSERT_NE(refusal, nullptr) << r.error().message();
    // All three corners fail alike, so the smallest id is computed from them and the test does not
    // depend on how the fixture numbers its vertices.
    EXPECT_EQ(refusal->entities, (std::vector<topo::Shape>{topo::Vertex{*std::min_element(std::begin(corners), std::end(corners)),
                                                                         topo::Orientation::Forward}}));
}

TEST(MovedVertices, ASeamVertexStaysOnTheSeamOfTheMovedCylinder) {
    Solid s = solid(testing::cylinder);
    const topo::FaceId side = face_at(s.model, s.view, {1, 0, 1}, {1, 0, 0});
    for (const double d : {0.5, -0.25}) {
        const MovedVertices moved = ok(vertices_after(s, moves(s, {side}, d)));
        ASSERT_EQ(moved.size(), 2u);
        for (const auto& [vertex, point] : moved) {
            const Vec3 old = (*s.model.vertex(vertex))->point;
            // Unit direction from the axis to the old vertex. The expected point keeps the old
            // angle, so a vertex that slid around the rim fails even at the right radius.
            const Vec3 radial = Vec3{old.x, old.y, 0} / std::hypot(old.x, old.y);
            EXPECT_NEAR((point - (old + d * radial)).norm(), 0.0, 1e-9) << d;
        }
    }
}

TEST(MovedVertices, ACylinderWithItsDraggedCapMeetsAlongTheCarriedCircle) {
    Solid s = solid([](topo::Model& m) { return testing::capsule(m); });
    const topo::FaceId wall = face_at(s.model, s.view, {1, 1, 0}, {1, 0, 0});
    const double h = std::sqrt(0.5);
    // A point at 45 degrees on the cap, a sphere of radius 1 centred at (0, 2, 0).
    const topo::FaceId cap = face_at(s.model, s.view, {h, 2 + h, 0}, {h, h, 0});
    const double d = -0.25;
    const Chains chains = ok(chain(s.model, s.view, {wall}, d, kLinear, kAngular));
    // Wall and cap are tangent where they meet, so their normals are parallel there and the two
    // surfaces alone do not pin down a point across the circle; the carried edges supply it.
    const CarriedEdges circles = ok(carried(s.model, s.view, chains, d, kLinear, kAngular));
    const MovedVertices moved = ok(vertices_after(s, moves(s, {wall, cap}, d, {cap}), circles));
    for (const auto& [vertex, point] : moved) {
        const Vec3 old = (*s.model.vertex(vertex))->point;
        // Every vertex of the wall and the cap lies on the axis or at radius 1 from it; each moves
        // radially by d, a pole along the axis.
        const double radius = std::hypot(old.x, old.z);
        // With d = -0.25 a pole at (0, 3, 0) drops to (0, 2.75, 0), while (1, 2, 0) goes to (0.75,
        // 2, 0). The axis case also keeps the division by radius away from zero.
        const Vec3 expected = radius < 1e-9 ? old + Vec3{0, old.y > 2 ? d : 0.0, 0}
                                            : old + d * Vec3{old.x / radius, 0, old.z / radius};
        EXPECT_NEAR((point - expected).norm(), 0.0, 1e-9) << vertex.text();
    }
}

TEST(MovedVertices, ADraggedCapPulledOffTheFlatTopThatStaysIsAGap) {
    // The cap, cut flat at 0.95 above its centre, shrinks to radius 0.9 and misses the flat top.
    Solid s = solid([](topo::Model& m) { return testing::capsule(m, 0.95); });
    const topo::FaceId wall = face_at(s.model, s.view, {1, 1, 0}, {1, 0, 0});
    const double d = -0.1;
    const Chains chains = ok(chain(s.model, s.view, {wall}, d, kLinear, kAngular));
    ASSERT_EQ(chains.dragged.size(), 1u);
    // The cap is taken from the chain rather than looked up, which the size check above makes
    // unambiguous.
    const topo::FaceId cap = *chains.dragged.begin();
    const topo::FaceId top = face_at(s.model, s.view, {0, 2.95, 0}, {0, 1, 0});
    const CarriedEdges circles = ok(carried(s.model, s.view, chains, d, kLinear, kAngular));
    // The shrunken cap reaches up to y = 2.9 only, while the flat top stays at y = 2.95.
    const auto r = vertices_after(s, moves(s, {wall, cap}, d, {cap}), circles);
    ASSERT_FALSE(r.has_value());
    const auto* refusal = r.error().get_if<OpError::Degenerate>();
    ASSERT_NE(refusal, nullptr) << r.error().message();
    EXPECT_EQ(refusal->reason.text(), "a face dragged by a tangent neighbour no longer meets the face beside it that stays");
    ASSERT_EQ(refusal->entities.size(), 1u);
    // The refusal names the edge between the dragged face and the one that stays, not a vertex on
    // it.
    EXPECT_EQ(refusal->entities[0],
              topo::Shape(topo::Edge{testing::edges_between(s.view, cap, top).at(0), topo::Orientation::Forward}));
}

TEST(MovedVertices, AFaceWithoutAClosedFormAtAVertexIsNamedWithTheAnchor) {
    Solid s = solid(testing::elliptic_prism);
    const topo::FaceId top = face_at(s.model, s.view, {0, 0, 1}, {0, 0, 1});
    const topo::FaceId side = face_at(s.model, s.view, {2, 0, 0.5}, {1, 0, 0});
    // Just the top moves, yet its vertices also lie on the elliptic side, so the side that stays
    // is the surface refused and is named first.
    const auto r = vertices_after(s, moves(s, {top}, 0.5));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "no closed form for +" + side.text() + " (elliptic cylinder surface) against +" +
                                       top.text() + " (plane surface)");
}

TEST(MovedVertices, TicksOncePerVertexAndStopsOnTheBudget) {
    Solid s = solid(testing::pyramid);
    const topo::FaceId bottom = face_at(s.model, s.view, {0, 0, 0}, {0, 0, -1});
    math::Meter counting;
    ASSERT_TRUE(moved_vertices(s.model, s.view, moves(s, {bottom}, 0.5), {}, counting, kLinear, kAngular).has_value());
    // One tick for each of the four base corners; the apex is not on the moved face and costs
    // nothing.
    EXPECT_EQ(counting.count(), 4u);
    // Enough for two of the four corners, so the call must end as interrupted instead of returning
    // half of the points.
    math::Meter budget(2);
    const auto r = moved_vertices(s.model, s.view, moves(s, {bottom}, 0.5), {}, budget, kLinear, kAngular);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().is<OpError::Interrupted>());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::offset
