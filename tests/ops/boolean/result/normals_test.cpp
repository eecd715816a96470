// tests/ops/boolean/result/normals_test.cpp
#include "ops/boolean/result/contacts/normals.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/ops/expect_ok.h"
#include "support/ops/result_build.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::face_through;
using ops::testing::ok;
using ops::testing::ResultBuild;
using platform::Vec3;

// The box [0, 2]³, a cylinder of radius 1 along x lying on its top face (touching along the line
// y = 1, z = 2), one inside it touching its top face from below, and a box standing on its top
// face.
struct Resting {
    topo::Model model;
    topo::Body box, on_top, inside, stacked;
    // Stays empty in these tests; it is there because result_build takes a paving along with the
    // model.
    Interferences paving;
    Resting() {
        math::Meter meter;
        box = ok(primitive_box(model, {0, 0, 0}, {2, 2, 2}, meter)).body;
        // The axis runs at height 3 and the radius is 1, so the lowest line of the cylinder is at
        // z = 3 - 1 = 2, in the plane of the box's top.
        on_top = ok(primitive_cylinder(model, *math::Axis::make({0, 1, 3}, {1, 0, 0}), 1.0, 2.0, meter)).body;
        // Here the axis is at height 1, so the highest line is at z = 1 + 1 = 2 and the material
        // of both solids lies below the contact.
        inside = ok(primitive_cylinder(model, *math::Axis::make({0, 1, 1}, {1, 0, 0}), 1.0, 2.0, meter)).body;
        stacked = ok(primitive_box(model, {0, 0, 2}, {2, 2, 4}, meter)).body;
    }
    // The point (1, 1, 2) is the middle of the top face, well away from its edges, and it also
    // lies on the contact line y = 1.
    topo::Face top() const { return face_through(model, box, {1, 1, 2}); }
};

void expect_near(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

// The cylinder's side gives opposite normals at its bottom and top, so the point has to choose the
// place on the face. The last point, at z = 4.5, is half a unit above the surface, whose top is at
// z = 4: a point off the face still gets the normal of the part nearest to it.
TEST(OutwardNormal, PointsOutOfTheSolidAndTurnsWithTheHandle) {
    const Resting r;
    const topo::Face top = r.top();
    expect_near(ok(outward_normal(r.model, top, std::nullopt, {1, 1, 2})), {0, 0, 1});
    expect_near(ok(outward_normal(r.model, top.reversed(), std::nullopt, {1, 1, 2})), {0, 0, -1});
    const topo::Face side = face_through(r.model, r.on_top, {1, 1, 2});
    expect_near(ok(outward_normal(r.model, side, std::nullopt, {1, 1, 2})), {0, 0, -1});
    expect_near(ok(outward_normal(r.model, side, std::nullopt, {1, 1, 4.5})), {0, 0, 1});
}

// The hint and the point disagree on purpose. The hint is the parameter pair of the cylinder's top
// line at z = 4, while the point given is on its bottom line, where the test above gets (0, 0, -1)
// without a hint. The answer (0, 0, 1) can therefore come only from the hint.
TEST(OutwardNormal, TakesTheHintBeforeThePoint) {
    const Resting r;
    const topo::Face side = face_through(r.model, r.on_top, {1, 1, 2});
    const geom::Surface& surface = **r.model.surface((*r.model.face(side.id))->surface);
    const auto foot = surface.project({1, 1, 4});
    ASSERT_TRUE(foot.has_value());
    const platform::Vec2 top_uv = foot->uv;
    expect_near(ok(outward_normal(r.model, side, top_uv, {1, 1, 2})), {0, 0, 1});
}

TEST(OutwardNormal, RefusesAFaceThatDoesNotResolve) {
    const Resting r;
    const auto n = outward_normal(r.model, {topo::FaceId{999, 0}, topo::Orientation::Forward}, std::nullopt, {0, 0, 0});
    ASSERT_FALSE(n.has_value());
    EXPECT_NE(n.error().get_if<OpError::Unresolved>(), nullptr) << n.error().message();
}

// The contact runs along x, so the curvatures that matter are those along y. At a small step d
// from y = 1 the resting cylinder is at about z = 2 + d²/2, above the box, and the one within at
// about z = 2 - d²/2, inside it. Swapping face and partner does not simply negate the answer: the
// box's plane is outside both cylinders.
TEST(TangentSide, ComparesTheCurvaturesAcrossTheContact) {
    Resting r;
    const ResultBuild b = testing::result_build(r.model, r.paving, Selection::Fuse);
    const topo::Face top = r.top();
    const topo::Face resting = face_through(r.model, r.on_top, {1, 1, 2});
    const topo::Face within = face_through(r.model, r.inside, {1, 1, 2});
    const topo::Face bottom = face_through(r.model, r.stacked, {1, 1, 2});
    struct Case {
        std::string name;
        topo::FaceId face;
        topo::Face partner;
        // No value means the curvatures do not decide a side, as for two planes, which both have
        // curvature zero.
        std::optional<bool> inside;
    };
    const Case cases[] = {
        {"a cylinder on the box runs outside it", resting.id, top, false},
        {"the box runs outside the cylinder on it", top.id, resting, false},
        {"a cylinder in the box runs inside it", within.id, top, true},
        {"the box runs outside the cylinder in it", top.id, within, false},
        {"two planes bend alike", bottom.id, top, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto side = tangent_side(b.setup.model, b.setup.precision, c.face, {1, 1, 2}, c.partner, {1, 0, 0});
        // Two layers are unwrapped here: the outer one says whether the call succeeded, and the
        // inner optional, compared on the next line, is the answer itself.
        ASSERT_TRUE(side.has_value()) << c.name << ": " << side.error().message();
        EXPECT_EQ(*side, c.inside) << c.name;
    }
}

// Distances from the origin are 0, 2, 1 and 1 in list order. The first is a crossing and does not
// count, so the minimum is 1, and the third curve wins over the fourth by coming first, which its
// direction (0, 1, 0) shows.
TEST(ContactTangent, TakesTheNearestTangentCurveTheEarlierOnATie) {
    const auto line = [](Vec3 origin, Vec3 direction) { return geom::Curve(*geom::Line::make(origin, direction)); };
    const std::vector<geom::MeetCurve> curves{
        {line({0, 0, 0}, {1, 0, 0}), geom::MeetKind::Crossing},  // through the point, but crossing
        {line({0, 2, 0}, {1, 0, 0}), geom::MeetKind::Tangent},
        {line({0, 0, 1}, {0, 1, 0}), geom::MeetKind::Tangent},
        {line({0, 1, 0}, {0, 0, 1}), geom::MeetKind::Tangent},  // as near as the one before
    };
    const std::optional<ContactTangent> t = contact_tangent(curves, {0, 0, 0});
    ASSERT_TRUE(t.has_value());
    EXPECT_DOUBLE_EQ(t->distance, 1.0);
    expect_near(t->derivative, {0, 1, 0});
    // With the crossing curve alone there is no tangent contact to report, although that curve
    // passes through the point itself.
    EXPECT_FALSE(contact_tangent(std::span(curves).first(1), {0, 0, 0}).has_value());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
