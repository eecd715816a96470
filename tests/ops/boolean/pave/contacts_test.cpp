// tests/ops/boolean/pave/contacts_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ops/boolean/pave/sections/sections.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kHalfPi;
using norve::testing::numbers::kPi;
using ops::testing::edge_between;
using ops::testing::flat_face_at;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::PavingSteps;
using platform::Vec3;

// The box [0, 2]³ and the box [1, 3]² × [2, 4] on it, whose one face pair is the first's top
// face and the second's bottom face, overlapping on [1, 2]² in the plane z = 2, touching along a
// given tangent curve.
struct Touching : ops::testing::Boxes {
    Touching() : Boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 2}, {3, 3, 4}}} {}

    PavingSteps with_tangent(geom::Curve curve) const {
        PavingSteps b = ops::testing::gathered(model, bodies);
        const FaceInfo& top = flat_face_at(b, 0, 2, 2.0);
        const FaceInfo& bottom = flat_face_at(b, 1, 2, 2.0);
        b.paired.pairs.push_back(
            {geom::SurfaceIntersection::Curves{{{std::move(curve), geom::MeetKind::Tangent}}, {}}, {top.face, bottom.face}, {0, 1}});
        b.paired.pair_faces.push_back({std::size_t(&top - b.paired.faces[0].data()), std::size_t(&bottom - b.paired.faces[1].data())});
        return b;
    }
};

// A hit of the edge of `operand` between p and q on the face of the other operand at z = 2.
void hit(PavingSteps& b, std::size_t operand, Vec3 p, Vec3 q, Vec3 at, double radius = 1e-7) {
    const EdgeInfo& e = edge_between(b, operand, p, q);
    const FaceInfo& face = flat_face_at(b, 1 - operand, 2, 2.0);
    b.meetings.hits.push_back({std::nullopt, std::nullopt, e.edge, face.face, 0.0, {}, at, std::nullopt, false});
    b.meetings.hit_radii.push_back(radius);
}

TEST(PaveContacts, APieceOfATangentLineBetweenHitsInsideBothFacesIsAContact) {
    const Touching s;
    const geom::Curve line = *geom::Line::make({0, 1.5, 2}, {1, 0, 0});
    PavingSteps b = s.with_tangent(line);
    // The second box's bottom edge x = 1 on the first's top, the first's top edge x = 2 on the
    // second's bottom; a hit too far from the line, and one of an edge bounding neither face.
    hit(b, 1, {1, 1, 2}, {1, 3, 2}, {1, 1.5, 2});
    hit(b, 0, {2, 0, 2}, {2, 2, 2}, {2, 1.5, 2});
    hit(b, 0, {0, 0, 2}, {0, 2, 2}, {1.2, 1.7, 2}, 0.1);
    hit(b, 1, {1, 1, 2}, {1, 1, 4}, {1.5, 1.5, 2});
    b.find_contacts();
    ASSERT_EQ(b.contacts.size(), 1u);
    const Contact& c = b.contacts[0];
    EXPECT_EQ(c.range, (std::array<double, 2>{1.0, 2.0}));
    EXPECT_EQ(c.pair, 0u);
    EXPECT_EQ(c.curve, 0u);
    EXPECT_TRUE(near(c.point, {1.5, 1.5, 2}));
    const auto [top, bottom] = b.paired.pair_infos(0);
    EXPECT_TRUE(near(top.surface->point(c.uvs[0].x, c.uvs[0].y), c.point));
    EXPECT_TRUE(near(bottom.surface->point(c.uvs[1].x, c.uvs[1].y), c.point));

    // One cut gives no piece of an open curve; a piece whose middle is off a face gives nothing.
    PavingSteps one = s.with_tangent(line);
    hit(one, 1, {1, 1, 2}, {1, 3, 2}, {1, 1.5, 2});
    one.find_contacts();
    EXPECT_TRUE(one.contacts.empty());
    PavingSteps outside = s.with_tangent(line);
    hit(outside, 0, {0, 0, 2}, {0, 2, 2}, {0.5, 1.5, 2});
    hit(outside, 1, {1, 1, 2}, {1, 3, 2}, {1, 1.5, 2});
    outside.find_contacts();
    EXPECT_TRUE(outside.contacts.empty());
}

TEST(PaveContacts, AClosedTangentCurveIsCutIntoPiecesRoundItsPeriod) {
    const Touching s;
    const geom::Curve circle = geom::Circle{*math::Frame::from_z({1.5, 1.5, 2}, {0, 0, 1}), 0.25};
    const double d0 = circle.domain().lo;
    PavingSteps whole = s.with_tangent(circle);
    whole.find_contacts();
    ASSERT_EQ(whole.contacts.size(), 1u);
    EXPECT_EQ(whole.contacts[0].range[0], d0);
    EXPECT_LE(whole.contacts[0].range[1] - d0, 2 * kPi);
    EXPECT_NEAR(whole.contacts[0].range[1], d0 + 2 * kPi, 1e-15);
    EXPECT_TRUE(near(whole.contacts[0].point, circle.point(d0 + kPi))) << "its midpoint at d0 + π";

    // Cuts at a quarter and at a half turn, the later hit first: two pieces, the second round
    // through the start of the domain.
    PavingSteps cut = s.with_tangent(circle);
    const Vec3 half = circle.point(kPi), quarter = circle.point(kHalfPi);
    cut.meetings.hits.push_back({std::nullopt, std::nullopt, edge_between(cut, 1, {1, 1, 2}, {1, 3, 2}).edge,
                        flat_face_at(cut, 0, 2, 2.0).face, 0.0, {}, half, std::nullopt, false});
    cut.meetings.hit_radii.push_back(1e-7);
    cut.meetings.hits.push_back({std::nullopt, std::nullopt, edge_between(cut, 0, {2, 0, 2}, {2, 2, 2}).edge,
                        flat_face_at(cut, 1, 2, 2.0).face, 0.0, {}, quarter, std::nullopt, false});
    cut.meetings.hit_radii.push_back(1e-7);
    cut.find_contacts();
    ASSERT_EQ(cut.contacts.size(), 2u);
    EXPECT_NEAR(cut.contacts[0].range[0], kHalfPi, 1e-12);
    EXPECT_NEAR(cut.contacts[0].range[1], kPi, 1e-12);
    EXPECT_NEAR(cut.contacts[1].range[0], kPi, 1e-12);
    EXPECT_NEAR(cut.contacts[1].range[1], kHalfPi + 2 * kPi, 1e-12);
}

TEST(PaveContacts, CrossingCurvesAreNoContacts) {
    const Touching s;
    PavingSteps b = ops::testing::gathered(s.model, s.bodies);
    ASSERT_TRUE(b.intersect_pairs());
    b.find_contacts();
    EXPECT_TRUE(b.contacts.empty());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
