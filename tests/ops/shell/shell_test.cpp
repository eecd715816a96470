// tests/ops/shell/shell_test.cpp
#include "ops/shell/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "check/check.h"
#include "math/axis.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/edit/body_view.h"
#include "ops/measure/mass_properties.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"
#include "topo/walk.h"

namespace norve::ops::shell {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::face_at;
using testing::ok;

// Hollows cubes, a cylinder and a filleted block, and compares the results with closed-form
// volumes, entity counts, provenance records and refusal messages. Most tests start from a cube
// that holds its own model, find the faces to open by a point and a normal, and pass them on as
// forward faces. Successful results also go through the full body check. Refused calls must leave
// the model's lengths as they were, which is why those are read just before the call.
topo::Face forward_face(topo::FaceId id) { return {id, topo::Orientation::Forward}; }

// The order of the members matters, since each initializer uses the ones above it: the box needs
// the model, the view needs the box, and the two faces are looked up in the view.
struct Cube {
    topo::Model model;
    topo::Body body = testing::box(model, {10, 10, 10});
    edit::BodyView view = ok(edit::BodyView::of(model, body));
    topo::FaceId top = face_at(model, view, {5, 5, 10}, {0, 0, 1});
    topo::FaceId front = face_at(model, view, {5, 0, 5}, {0, -1, 0});

    // Walls are 1 thick in every call. A refusal is not expected here, so the result is unwrapped
    // at once, and the full check runs before the caller sees the body.
    Made hollowed(const std::vector<topo::FaceId>& openings, bool outward) {
        std::vector<topo::Face> faces;
        for (topo::FaceId f : openings) faces.push_back(forward_face(f));
        math::Meter meter;
        const Made made = ok(shell(model, body, faces, 1.0, outward, meter));
        EXPECT_TRUE(check::check(model, made.body, check::Level::Full).violations.empty());
        return made;
    }
    double volume(topo::Body b) {
        math::Meter meter;
        return ok(measure::mass_properties(model, b, meter)).volume;
    }
};

// Cavity sizes follow from walls of thickness 1. An inward cup loses 1 on each of four sides and
// at the bottom but nothing at the open top, so its cavity is 8 x 8 x 9. Outward, the cube itself
// becomes the cavity inside a 12 x 12 x 11 block.
TEST(Shell, HollowsTheCubeToTheClosedFormVolume) {
    struct Case {
        std::string name;
        bool top, front, outward;
        double volume;
        std::size_t faces, shells;
    };
    // A closed void has 6 outer and 6 inner faces in two separate shells. Opening the top leaves 5
    // walls on each side plus one rim, 11 faces, and the rim joins inside and outside into one
    // shell. Opening two faces gives 4 + 4 walls and 2 rims, 10 faces.
    const Case cases[] = {
        {"a cup, inward", true, false, false, 1000 - 8 * 8 * 9, 11, 1},
        {"a cup, outward", true, false, true, 12 * 12 * 11 - 1000, 11, 1},
        {"a closed void, inward", false, false, false, 1000 - 8 * 8 * 8, 12, 2},
        {"a closed void, outward", false, false, true, 12 * 12 * 12 - 1000, 12, 2},
        {"open at two faces meeting along an edge", true, true, false, 1000 - 8 * 9 * 9, 10, 1},
    };
    for (const Case& c : cases) {
        // Shelling adds to the model, so each case gets a cube of its own.
        Cube cube;
        std::vector<topo::FaceId> openings;
        if (c.top) openings.push_back(cube.top);
        if (c.front) openings.push_back(cube.front);
        const Made made = cube.hollowed(openings, c.outward);
        EXPECT_NEAR(cube.volume(made.body), c.volume, 1e-9) << c.name;
        const auto walk = *topo::walk(cube.model, made.body);
        EXPECT_EQ(walk.faces.size(), c.faces) << c.name;
        EXPECT_EQ(walk.shells.size(), c.shells) << c.name;
    }
}

// Radius 5 and height 10 with a wall of 1 and an open cap leave a cavity of radius 4 and height 9,
// so the volume is 250 pi - 144 pi = 106 pi.
TEST(Shell, HollowsACylinderOpenAtOneCap) {
    topo::Model model;
    math::Meter meter;
    const topo::Body body = ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 5, 10, meter)).body;
    const edit::BodyView view = ok(edit::BodyView::of(model, body));
    const topo::FaceId top = face_at(model, view, {1, 1, 10}, {0, 0, 1});
    const Made made = ok(shell(model, body, {{forward_face(top)}}, 1.0, false, meter));
    EXPECT_TRUE(check::check(model, made.body, check::Level::Full).violations.empty());
    EXPECT_NEAR(ok(measure::mass_properties(model, made.body, meter)).volume, M_PI * (25 * 10 - 16 * 9), 1e-6);
}

// A hollow without openings has two shells with different origins: the one made of the body's own
// faces counts as modified from the input shell, the new one as generated from the body.
TEST(Shell, RecordsWhereEveryFaceAndShellComesFrom) {
    for (const bool outward : {false, true}) {
        Cube cube;
        const Made made = cube.hollowed({}, outward);
        const topo::Provenance& record = made.provenance;
        const auto shells = *topo::shells(cube.model, made.body);
        ASSERT_EQ(shells.size(), 2u);
        // The input body is still readable in the model after the call, so its shell can be looked
        // up here.
        const topo::ShellId input = (*cube.model.body(cube.body.id))->shells[0].id;
        // Inward the body's own faces are the first shell; outward the skin is.
        const std::size_t kept = outward ? 1 : 0;
        EXPECT_EQ(record.modified_from(topo::Shell{input}).size(), 1u);
        EXPECT_EQ(record.modified_from(topo::Shell{input})[0], topo::Shape(topo::Shell{shells[kept].id}));
        EXPECT_EQ(record.generated_from(topo::Body{cube.body.id}).size(), 1u);
        EXPECT_EQ(record.generated_from(topo::Body{cube.body.id})[0], topo::Shape(topo::Shell{shells[1 - kept].id}));
        // Each wall leaves two traces, the face itself as modified and its offset copy as
        // generated.
        for (topo::FaceId wall : cube.view.faces) {
            EXPECT_EQ(record.modified_from(topo::Face{wall}).size(), 1u);
            EXPECT_EQ(record.generated_from(topo::Face{wall}).size(), 1u);
        }
    }
    // An opening has no offset copy: it survives only as the one face it was cut down to, and
    // nothing is generated from it.
    Cube cup;
    const Made made = cup.hollowed({cup.top}, false);
    ASSERT_EQ(made.provenance.modified_from(topo::Face{cup.top}).size(), 1u);
    EXPECT_TRUE(made.provenance.generated_from(topo::Face{cup.top}).empty());
}

TEST(Shell, TwoOpeningsMeetingAlongAnEdgeShareItsCornerPieces) {
    Cube cube;
    const auto shared = testing::edges_between(cube.view, cube.top, cube.front);
    // The cube's top and front meet in exactly one edge, 10 long.
    ASSERT_EQ(shared.size(), 1u);
    const Made made = cube.hollowed({cube.top, cube.front}, false);
    // The edge is cut to its two pieces between the body's corners and the skin's, each made once;
    // the skin's copy of the edge between them bounds nothing and is not built.
    const auto pieces = made.provenance.modified_from(topo::Edge{shared[0]});
    ASSERT_EQ(pieces.size(), 2u);
    const auto edges = *topo::walk(cube.model, made.body);
    double length = 0;
    for (const topo::Shape& piece : pieces) {
        const topo::EdgeId* id = piece.id.get_if<topo::EdgeId>();
        ASSERT_NE(id, nullptr);
        EXPECT_TRUE(std::any_of(edges.edges.begin(), edges.edges.end(), [&](const topo::Edge& e) { return e.id == *id; }));
        // The skin's corners lie 1 in from each end of the edge, so each piece has a parameter
        // length of 1 and the two sum to 2.
        const auto& range = (*cube.model.edge(*id))->geometry.range();
        length += range.hi() - range.lo();
    }
    EXPECT_NEAR(length, 2.0, 1e-12);
    EXPECT_TRUE(made.provenance.generated_from(topo::Edge{shared[0]}).empty());
}

// Some cases break more than one rule, and the expected message then shows which check comes
// first.
TEST(Shell, RefusesItsArgumentsInOrderAndChangesNothing) {
    Cube cube;
    const topo::Body other = testing::box(cube.model, {1, 1, 1});
    // This face lives in the same model but belongs to another body, so its id resolves and only
    // membership can fail. Listed twice below, it must be refused as foreign, not as a duplicate.
    const topo::FaceId g = ok(edit::BodyView::of(cube.model, other)).faces[0];
    const std::string b = topo::text(cube.body);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<topo::FaceId> openings;
        double thickness;
        std::string message;
    };
    const Case cases[] = {
        {{}, nan, "degenerate result: thickness is not finite (" + b + ")"},
        {{}, -inf, "degenerate result: thickness is not finite (" + b + ")"},
        {{}, 0.0, "degenerate result: thickness must be positive, not 0 (" + b + ")"},
        {{}, -0.0, "degenerate result: thickness must be positive, not -0 (" + b + ")"},
        {{cube.top, cube.top}, 1, "degenerate result: an opening is listed twice (+" + cube.top.text() + ")"},
        {{g, g}, 1, "degenerate result: the opening is not a face of the body (+" + g.text() + ", " + b + ")"},
        {cube.view.faces, 1, "degenerate result: every face is an opening, so no wall is left (" + b + ")"},
        // Walls thicker than half the cube leave no cavity.
        {{cube.top}, 6, "degenerate result: the offset would make the edge or face vanish or turn inside out"},
    };
    for (const Case& c : cases) {
        std::vector<topo::Face> faces;
        for (topo::FaceId f : c.openings) faces.push_back(forward_face(f));
        // Taken anew for each case, after both boxes exist, so that only what the refused call
        // adds could show.
        const auto lengths = cube.model.lengths();
        math::Meter meter;
        const auto r = shell(cube.model, cube.body, faces, c.thickness, false, meter);
        ASSERT_FALSE(r.has_value()) << c.message;
        // Only the start is compared, because a message may go on to name the entity concerned.
        EXPECT_EQ(r.error().message().substr(0, c.message.size()), c.message);
        EXPECT_EQ(cube.model.lengths(), lengths);
    }
}

TEST(Shell, AnOpeningTangentToAWallIsDragged) {
    topo::Model model;
    const topo::Body body = testing::filleted_block(model);
    const edit::BodyView view = ok(edit::BodyView::of(model, body));
    const double s = std::sqrt(0.5);
    // With s = sqrt(1/2), the point lies 2 away from the line x = y = 2 along the diagonal (s, s),
    // about (3.414, 3.414), and the normal points the same way.
    const topo::FaceId fillet = face_at(model, view, {2 + 2 * s, 2 + 2 * s, 1}, {s, s, 0});
    math::Meter meter;
    const auto r = shell(model, body, {{forward_face(fillet)}}, 0.25, false, meter);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "degenerate result: the opening is tangent to a wall whose offset would drag it (+" + fillet.text() + ")");
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::shell
