// tests/ops/query/face_frame_test.cpp
#include "ops/query/face_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "geom/surface.h"
#include "math/axis.h"
#include "math/periodic.h"
#include "ops/sweep/revolve.h"
#include "support/ops/profile_fixture.h"
#include "support/expect_near.h"
#include "support/ops/query_fixture.h"

namespace norve::ops::query {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::expect_near;
using platform::Vec2;
using platform::Vec3;
using testing::box_face;
using testing::reason_of;
using topo::Coord;
using topo::Orientation;
using topo::Side;

// Checks how a face, or a point on one, becomes an oriented frame, and which way round a body uses
// its faces. Planar tests compare with `plane_frame`, which reads the stored plane and ignores the
// handle's orientation, so any turn seen comes from the code under test. `plane_uv` turns model
// points into the parameters that `frame_at` takes. The cylinder, cone and body tests first ask
// `face_uses` for orientations, because the sign of a normal depends on them.
math::Frame plane_frame(const topo::Model& model, topo::Face face) {
    return std::get<geom::Plane>(**model.surface((*model.face(face.id))->surface)).frame;
}

// The (u, v) of a point of a planar face.
Vec2 plane_uv(const topo::Model& model, topo::Face face, Vec3 p) {
    // The local z is dropped, so a point off the plane gives the parameters of its projection
    // rather than a failure.
    const Vec3 local = plane_frame(model, face).to_local(p);
    return {local.x, local.y};
}

// Reversing negates x and z but keeps y. Two axes have to flip together: (-x) × y = -z keeps the
// frame right-handed, while negating z alone would make it left-handed.
TEST(FaceFrame, GivesThePlaneFrameForwardAndTurnsItOverReversed) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const topo::Face top = box_face(box, Coord::Z, Side::Max);
    const math::Frame plane = plane_frame(model, top);

    EXPECT_EQ(*face_frame(model, top), plane);
    const math::Frame back = face_frame(model, top.reversed()).value();
    EXPECT_EQ(back.origin(), plane.origin());
    EXPECT_EQ(back.x(), -plane.x());
    EXPECT_EQ(back.y(), plane.y());
    EXPECT_EQ(back.z(), -plane.z());
    EXPECT_EQ(back.z(), (Vec3{0, 0, -1}));
}

// Two different refusals: a face that exists but is curved is degenerate and named in the message,
// while an id that finds no face is unresolved.
TEST(FaceFrame, RefusesACurvedFaceAndAFaceThatDoesNotResolve) {
    topo::Model model;
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    const topo::Face wall = testing::cylinder_face(cylinder, topo::CylinderPart::Wall);
    const auto refused = face_frame(model, wall);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "degenerate result: the face's surface is not a plane (+" + wall.id.text() + ")");

    // An index 100 past the wall's lies beyond the few faces of a model holding one cylinder, so
    // the look-up itself fails before any surface can be judged.
    const topo::Face stale{topo::FaceId{wall.id.index + 100, 0}, Orientation::Forward};
    ASSERT_FALSE(face_frame(model, stale));
    EXPECT_NE(face_frame(model, stale).error().get_if<OpError::Unresolved>(), nullptr);
    EXPECT_NE(frame_at(model, stale, {0, 0}).error().get_if<OpError::Unresolved>(), nullptr);
}

TEST(FrameAt, OnAPlaneAgreesWithTheFaceFrameInBothOrientations) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    for (const Coord coord : {Coord::X, Coord::Y, Coord::Z})
        for (const Side side : {Side::Min, Side::Max}) {
            const topo::Face face = box_face(box, coord, side);
            // The box's centre dropped onto the face's plane.
            const math::Frame& plane = plane_frame(model, face);
            const Vec3 centre{0.5, 1, 1.5};
            // The normal appears twice in the product, so its sign cancels and Min and Max faces
            // need no separate case. For the top face the offset is 1.5 - 3 = -1.5 along +z, which
            // moves the centre to (0.5, 1, 3).
            const Vec3 on_face = centre - (centre - plane.origin()).dot(plane.z()) * plane.z();
            const Vec2 uv = plane_uv(model, face, on_face);
            for (const topo::Face use : {face, face.reversed()}) {
                const math::Frame at = frame_at(model, use, uv).value();
                // The normal must follow the use's orientation, but the origin is the queried
                // point both times, not the plane's own origin.
                expect_near(at.z(), face_frame(model, use)->z(), 1e-15, face.id.text());
                expect_near(at.origin(), on_face, 1e-12, face.id.text());
            }
        }
}

// The domain is closed: edges and corners count as inside, and points 1e-4 or 1e-3 beyond an edge
// are already refused.
TEST(FrameAt, AcceptsTheBoundaryAndRefusesJustOutside) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const topo::Face top = box_face(box, Coord::Z, Side::Max);
    struct Case {
        Vec3 point;
        bool inside;
    };
    const Case cases[] = {
        {{0.5, 0, 3}, true},     // on an edge
        {{1, 2, 3}, true},       // on a corner
        {{0.5, -1e-4, 3}, false},
        {{1.001, 1, 3}, false},
        {{0.5, 1, 3}, true},
    };
    for (const Case& c : cases) {
        // Each point has z = 3, the height of the top face, so going through `plane_uv` loses
        // nothing.
        const auto at = frame_at(model, top, plane_uv(model, top, c.point));
        EXPECT_EQ(at.has_value(), c.inside) << c.point.x << " " << c.point.y;
        // The expectation above does not end the test, so `at` is tested again: reading the error
        // of a result that holds a value is undefined.
        if (!c.inside && !at) {
            EXPECT_EQ(reason_of(at.error()), "the point is outside the face's own domain");
            EXPECT_EQ(std::get<OpError::Degenerate>(at.error().variant()).entities,
                      std::vector<topo::Shape>{topo::Shape(top)});
        }
    }
}

TEST(FrameAt, OnACylinderPointsOutwardWithXAlongU) {
    topo::Model model;
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 2, 5);
    const topo::Face wall = testing::cylinder_face(cylinder, topo::CylinderPart::Wall);
    const geom::Surface& surface = **model.surface((*model.face(wall.id))->surface);
    const Vec2 uv{0.7, 1.0};
    const geom::SurfaceEval e = surface.eval(uv.x, uv.y);
    // The axis is z and the radius 2, so dropping z and halving x and y gives the outward unit
    // vector without asking the surface for its normal.
    const Vec3 radial{e.point.x / 2, e.point.y / 2, 0};
    // The wall's use orientation decides which way its frame faces; outward is what the body sees.
    const auto uses = face_uses(model, cylinder.body).value();
    const topo::Face used{wall.id, uses.at(wall.id)};
    const math::Frame at = frame_at(model, used, uv).value();
    expect_near(at.origin(), e.point, 1e-15);
    expect_near(at.z(), radial, 1e-12);
    // x is the unit u-derivative with its part along z taken out, one Gram-Schmidt step; y then
    // follows as z × x.
    expect_near(at.x(), e.du / e.du.norm() - (e.du / e.du.norm()).dot(at.z()) * at.z(), 1e-12);
    expect_near(at.y(), at.z().cross(at.x()), 1e-15);
    expect_near(frame_at(model, used.reversed(), uv)->z(), -radial, 1e-12);
}

TEST(FaceUses, ComposesTheBodyShellAndFaceOrientations) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const FaceUses forward = face_uses(model, box.body).value();
    const FaceUses reversed = face_uses(model, box.body.reversed()).value();
    ASSERT_EQ(forward.size(), 6u);
    ASSERT_EQ(reversed.size(), 6u);
    // Turning the body over must flip each face exactly once, whatever its orientation was.
    for (const auto& [id, orientation] : forward) EXPECT_EQ(reversed.at(id), topo::reversed(orientation));

    // A face used twice keeps its first use; a reversed shell use turns its faces over.
    const topo::Face top = box_face(box, Coord::Z, Side::Max);
    const topo::Face bottom = box_face(box, Coord::Z, Side::Min);
    // The top is listed twice in this shell, Reversed first, and once more in the second shell;
    // only the first of the three may count.
    const topo::ShellId first = model.push_shell({{topo::Face{top.id, Orientation::Reversed}, top}});
    const topo::ShellId second = model.push_shell({{bottom, top}});
    const topo::BodyId body = model.push_body(
        {topo::record::BodyKind::Solid,
         {topo::Shell{first, Orientation::Forward}, topo::Shell{second, Orientation::Reversed}},
         {},
         {}});
    // The top comes from the forward shell and stays Reversed. The bottom occurs only in the
    // reversed shell, so its own orientation is flipped once.
    const FaceUses twice = face_uses(model, topo::Body{body, Orientation::Forward}).value();
    EXPECT_EQ(twice, (FaceUses{{top.id, Orientation::Reversed}, {bottom.id, topo::reversed(bottom.orientation)}}));

    // A body without shells is a valid question with an empty answer, whereas a shell id that
    // finds nothing is an error.
    const topo::BodyId empty = model.push_body({topo::record::BodyKind::Solid, {}, {}, {}});
    EXPECT_TRUE(face_uses(model, topo::Body{empty, Orientation::Forward})->empty());
    const topo::BodyId dead_shell = model.push_body(
        {topo::record::BodyKind::Solid, {topo::Shell{topo::ShellId{999, 0}, Orientation::Forward}}, {}, {}});
    EXPECT_NE(face_uses(model, topo::Body{dead_shell, Orientation::Forward}).error().get_if<OpError::Unresolved>(),
              nullptr);
}

// Revolving the triangle (0, 0), (1, 0), (0, 2) about the y axis gives a cone with base radius 1
// and its apex at (0, 2, 0).
TEST(FrameAt, AtAConesApexHasNoNormal) {
    topo::Model model;
    math::Meter meter;
    const auto cone = sweep::revolve(model, norve::testing::profile(norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}})),
                                     *math::Axis::make({0, 0, 0}, {0, 1, 0}), math::kTwoPi, meter);
    ASSERT_TRUE(cone) << cone.error().message();
    const auto uses = face_uses(model, cone->body).value();
    bool tried = false;
    for (const auto& [id, orientation] : uses) {
        const geom::Surface& surface = **model.surface((*model.face(id))->surface);
        const auto* cone_surface = geom::get_if<geom::Cone>(&surface);
        // The flat base is among the faces too and has no apex to test.
        if (!cone_surface) continue;
        // ρ = r + v·sin h vanishes at the apex, whatever u.
        const Vec2 apex{1.0, -cone_surface->radius / std::sin(cone_surface->half_angle)};
        // Confirms that the computed parameters really land on the apex, so the refusal below is
        // about that point and not a stray one.
        expect_near(surface.point(apex.x, apex.y), {0, 2, 0}, 1e-12);
        const topo::Face face{id, orientation};
        const auto at = frame_at(model, face, apex);
        ASSERT_FALSE(at);
        EXPECT_EQ(at.error().message(), "degenerate result: the surface's parametrisation is singular there: it has no "
                                        "normal (" + topo::Shape(face).text() + ")");
        // A little way down the side the frame exists.
        EXPECT_TRUE(frame_at(model, face, {apex.x, apex.y / 2}));
        tried = true;
    }
    // Without this, a body with no conical face would skip the whole loop and pass with nothing
    // checked.
    EXPECT_TRUE(tried);
}

}  // namespace
}  // namespace norve::ops::query
