// tests/ops/offset/chain_test.cpp
#include "ops/offset/chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::offset {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::edges_between;
using testing::face_at;
using testing::ok;
using testing::Solid;
using testing::solid;

// Checks three steps of a face offset on small solids whose geometry is known in closed form.
// chain starts from the chosen faces and gives the faces that move, those among them that were
// dragged along, and the smooth edges of the body. carried takes that result with the same
// distance and tolerances and gives new curves for the smooth edges between moving faces, so its
// tests run chain first. constraints_of is tried on its own: it turns a curve into two surfaces
// that meet along it.
constexpr double kLinear = 1e-7, kAngular = 1e-12;

// Wraps testing::box to fix the extents, which gives it the same function type as
// testing::cylinder; the braced list in a range loop below needs one common type.
topo::Body box(topo::Model& model) { return testing::box(model, {1, 2, 3}); }

// The fillet has radius 2 about x = y = 2, so it touches side at x = 4, y = 2 and back at x = 2, y
// = 4. Starting from side, the chain crosses one line to the fillet and the other to back, so it
// has to keep growing from faces it has just added.
TEST(OffsetChain, GrowsTheChosenFacesAcrossSmoothEdgesOnly) {
    Solid block = solid(testing::filleted_block);
    const topo::FaceId side = face_at(block.model, block.view, {4, 1, 1}, {1, 0, 0});
    const topo::FaceId back = face_at(block.model, block.view, {1, 4, 1}, {0, 1, 0});
    const topo::FaceId bottom = face_at(block.model, block.view, {1, 1, 0}, {0, 0, -1});
    // s is the cosine of 45 degrees, which puts the probe point in the middle of the fillet: 2 + 2
    // * 0.7071 = 3.4142 in both x and y, with the normal along the diagonal.
    const double s = std::sqrt(0.5);
    const topo::FaceId fillet = face_at(block.model, block.view, {2 + 2 * s, 2 + 2 * s, 1}, {s, s, 0});
    const std::set<topo::EdgeId> lines{edges_between(block.view, side, fillet)[0],
                                       edges_between(block.view, back, fillet)[0]};
    struct Case {
        std::string name;
        topo::FaceId chosen;
        std::set<topo::FaceId> moving;
    };
    const Case cases[] = {
        {"a face tangent to the fillet", side, {side, fillet, back}},
        {"the fillet", fillet, {side, fillet, back}},
        {"a face with sharp edges only", bottom, {bottom}},
    };
    for (const Case& c : cases) {
        const Chains chains = ok(chain(block.model, block.view, {c.chosen}, 0.5, kLinear, kAngular));
        EXPECT_EQ(chains.moving, c.moving) << c.name;
        // A dragged face moves without having been chosen: choosing side leaves {fillet, back},
        // and choosing bottom leaves the empty set.
        std::set<topo::FaceId> dragged = c.moving;
        dragged.erase(c.chosen);
        EXPECT_EQ(chains.dragged, dragged) << c.name;
        // The expected smooth edges do not depend on the choice. Even for bottom, which moves
        // alone, both lines are listed, so smooth must not be read as the edges the chain crossed.
        EXPECT_EQ(chains.smooth, lines) << c.name;
    }
}

TEST(OffsetChain, ABoxOrACylinderSideMovesAlone) {
    for (auto make : {box, testing::cylinder}) {
        Solid s = solid(make);
        const topo::FaceId chosen = s.view.faces.back();
        const Chains chains = ok(chain(s.model, s.view, {chosen}, 0.5, kLinear, kAngular));
        EXPECT_EQ(chains.moving, std::set<topo::FaceId>{chosen});
        EXPECT_TRUE(chains.dragged.empty());
        EXPECT_TRUE(chains.smooth.empty());
        // With no smooth edges there is nothing to carry, and carried answers with an empty map
        // rather than an error.
        EXPECT_TRUE(ok(carried(s.model, s.view, chains, 0.5, kLinear, kAngular)).empty());
    }
}

// Only side is chosen, yet both tangent lines move, since the fillet and back are dragged with it.
// The fillet keeps its axis and changes its radius, which keeps it tangent to both planes.
TEST(Carried, LinesMoveAlongTheirFacesNormal) {
    Solid block = solid(testing::filleted_block);
    const topo::FaceId side = face_at(block.model, block.view, {4, 1, 1}, {1, 0, 0});
    const topo::FaceId bottom = face_at(block.model, block.view, {1, 1, 0}, {0, 0, -1});
    for (const double d : {0.5, -0.25}) {
        const Chains chains = ok(chain(block.model, block.view, {side}, d, kLinear, kAngular));
        const CarriedEdges moved = ok(carried(block.model, block.view, chains, d, kLinear, kAngular));
        ASSERT_EQ(moved.size(), 2u);
        for (const auto& [edge, curve] : moved) {
            const geom::Line old = geom::get<geom::Line>(*ok(block.model.curve(*(*block.model.edge(edge))->geometry.curve())));
            const geom::Line& line = geom::get<geom::Line>(curve);
            // The old line lies on x = 4 or on y = 4; it moves out of that face by d.
            const Vec3 normal = std::fabs(old.origin.x - 4) < 1e-12 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
            // For d = 0.5 the line at (4, 2) goes to (4.5, 2) and the one at (2, 4) to (2, 4.5);
            // for d = -0.25 they go to (3.75, 2) and (2, 3.75).
            EXPECT_NEAR((line.origin - (old.origin + d * normal)).norm(), 0.0, 1e-12) << d;
            EXPECT_EQ(line.direction, old.direction);
        }
    }
    // Smooth edges between faces that stay are not carried.
    const Chains still = ok(chain(block.model, block.view, {bottom}, 0.5, kLinear, kAngular));
    EXPECT_EQ(still.smooth.size(), 2u);
    EXPECT_TRUE(ok(carried(block.model, block.view, still, 0.5, kLinear, kAngular)).empty());
}

// The wall is a cylinder of radius 1 about the y axis and its cap a half sphere about (0, 2, 0).
// They are tangent along a circle, so choosing the wall moves both faces and carries that one
// edge.
TEST(Carried, ACircleBetweenACylinderAndItsCapGrowsWithTheMoveOrVanishes) {
    Solid capsule = solid([](topo::Model& m) { return testing::capsule(m); });
    const topo::FaceId wall = face_at(capsule.model, capsule.view, {1, 1, 0}, {1, 0, 0});
    struct Case {
        double d;
        std::string refusal;  // empty: carried with radius 1 + d about the same centre
    };
    // The radii come out as 1.25, 0.5 and 0. The last has no circle left, so it must be refused
    // rather than carried with radius zero.
    const Case cases[] = {
        {0.25, ""},
        {-0.5, ""},
        {-1.0, "degenerate result: the offset would make the edge or face vanish or turn inside out (+e"},
    };
    for (const Case& c : cases) {
        const Chains chains = ok(chain(capsule.model, capsule.view, {wall}, c.d, kLinear, kAngular));
        ASSERT_EQ(chains.moving.size(), 2u);
        const auto moved = carried(capsule.model, capsule.view, chains, c.d, kLinear, kAngular);
        if (!c.refusal.empty()) {
            ASSERT_FALSE(moved.has_value()) << c.d;
            // The expected text stops at "(+e", before the number of the edge, so only that much
            // of the message is compared; the edge itself is identified through the error's
            // entities.
            EXPECT_EQ(moved.error().message().substr(0, c.refusal.size()), c.refusal);
            const auto& named = moved.error().get_if<OpError::Degenerate>()->entities;
            ASSERT_EQ(named.size(), 1u);
            const topo::EdgeId* edge = named[0].id.get_if<topo::EdgeId>();
            ASSERT_NE(edge, nullptr);
            EXPECT_TRUE(chains.smooth.contains(*edge));
            continue;
        }
        ASSERT_TRUE(moved.has_value()) << moved.error().message();
        ASSERT_EQ(moved->size(), 1u) << c.d;
        const geom::Circle& circle = geom::get<geom::Circle>(moved->begin()->second);
        EXPECT_NEAR(circle.radius, 1 + c.d, 1e-12);
        EXPECT_NEAR((circle.frame.origin() - Vec3{0, 2, 0}).norm(), 0.0, 1e-12);
    }
}

// Both surfaces carry the face passed in, so a later failure on either one can be traced to that
// face. A line and a circle have such a pair; an ellipse gives none.
TEST(ConstraintsOf, GiveTwoSurfacesMeetingAlongTheCurve) {
    const topo::FaceId face{3, 0};
    const math::Frame tilted = *math::Frame::make({1, 2, 3}, {1, 1, 0}, {0, 0, 1});
    // The line's direction has unit length, since 1 + 4 + 4 = 9 and the vector is divided by 3.
    // The tilted frame keeps the circle off the coordinate planes.
    const geom::Curve curves[] = {geom::Line{{1, 2, 3}, Vec3{1, 2, 2} / 3}, geom::Circle{tilted, 1.5}};
    for (const geom::Curve& curve : curves) {
        const auto pair = constraints_of(curve, face);
        ASSERT_TRUE(pair.has_value());
        for (const Constraint& c : *pair) {
            EXPECT_EQ(c.face, face);
            for (double t : {0.0, 1.0, 2.5}) {
                const auto d = distance_at(c.surface, curve.point(t));
                ASSERT_TRUE(d.has_value());
                EXPECT_NEAR(d->value, 0.0, 1e-12);
            }
        }
        // The two surfaces cross at a right angle along the curve.
        const Vec3 p = curve.point(1.0);
        // The gradients are the surface normals at p, so a zero dot product means a right angle.
        // Surfaces that were nearly parallel would fix the curve poorly.
        EXPECT_NEAR(distance_at((*pair)[0].surface, p)->gradient.dot(distance_at((*pair)[1].surface, p)->gradient), 0.0,
                    1e-12);
    }
    EXPECT_FALSE(constraints_of(geom::Ellipse{tilted, 2, 1}, face).has_value());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::offset
