// tests/ops/offset/offset_test.cpp
#include "ops/offset/offset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "check/check.h"
#include "ops/edit/body_view.h"
#include "ops/measure/mass_properties.h"
#include "ops/sweep/extrude.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::offset {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::face_at;
using testing::ok;

using testing::box;

// Runs the whole face offset on real bodies and compares results with volumes worked out by hand.
// Accepted moves go through offset_volume, which offsets, runs the full checker and measures the
// new body. Refused moves are compared by message, and most of them also by the model's lengths,
// taken just before the call and again after it, to show that nothing was left behind.
// checked_full, which turns checker findings into errors, is also tested directly on bodies built
// to fail.
topo::Face forward_face(topo::FaceId id) { return {id, topo::Orientation::Forward}; }

// The offset, which must pass the full checker, and its volume.
double offset_volume(topo::Model& model, topo::Body body, const std::vector<topo::Face>& faces, double d) {
    // One meter serves both the offset and the measurement. A checker violation is recorded
    // without stopping the test, so the volume is still reported beside it.
    math::Meter meter;
    const Made made = ok(offset_faces(model, body, faces, d, meter));
    EXPECT_TRUE(check::check(model, made.body, check::Level::Full).violations.empty());
    return ok(measure::mass_properties(model, made.body, meter)).volume;
}

// Several cases break more than one rule, and the message shows which is tested first: the
// distance, then an empty list, then the faces.
TEST(OffsetFaces, RefusesItsArgumentsInOrderAndChangesNothing) {
    topo::Model model;
    const topo::Body body = box(model, {2, 2, 2});
    const topo::Body other = box(model, {1, 1, 1});
    const edit::BodyView view = ok(edit::BodyView::of(model, body));
    const edit::BodyView other_view = ok(edit::BodyView::of(model, other));
    // g belongs to another body of the same model, so its id resolves and the refusal has to come
    // from membership in the body.
    const topo::Face f = forward_face(view.faces[0]), g = forward_face(other_view.faces[2]);
    const std::string b = topo::text(body);
    struct Case {
        std::vector<topo::Face> faces;
        double distance;
        std::string message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // An empty list with a NaN distance reports the distance. Negative zero compares equal to zero
    // and is printed as 0. Listing g twice reports that it is foreign, not that it is repeated, so
    // membership is tested before repetition.
    const Case cases[] = {
        {{}, nan, "degenerate result: distance is not finite (" + b + ")"},
        {{f}, -inf, "degenerate result: distance is not finite (" + b + ")"},
        {{f}, 0.0, "degenerate result: |distance| must be positive, not 0 (" + b + ")"},
        {{f}, -0.0, "degenerate result: |distance| must be positive, not 0 (" + b + ")"},
        {{}, 0.5, "degenerate result: no faces were given to offset (" + b + ")"},
        {{f, f}, 0.5, "degenerate result: a face is listed twice (+" + f.id.text() + ")"},
        {{g, g}, 0.5, "degenerate result: the face is not a face of the body (+" + g.id.text() + ", " + b + ")"},
        // A reversed handle names the face forward.
        {{f, f.reversed()}, 0.5, "degenerate result: a face is listed twice (+" + f.id.text() + ")"},
        {{f, forward_face(topo::FaceId{999, 0})}, 0.5, "f999 does not resolve in this model"},
    };
    for (const Case& c : cases) {
        // The lengths are read again for each case, so a record left behind by one refusal is
        // pinned to that case.
        const auto lengths = model.lengths();
        math::Meter meter;
        const auto r = offset_faces(model, body, c.faces, c.distance, meter);
        ASSERT_FALSE(r.has_value()) << c.message;
        EXPECT_EQ(r.error().message(), c.message);
        EXPECT_EQ(model.lengths(), lengths);
    }
}

// Moving a face out by d adds d to the extent along its normal, whichever of the two opposite
// sides it is on, and a negative d takes it away.
TEST(OffsetFaces, MovesBoxFacesToTheClosedFormVolume) {
    struct Case {
        std::vector<Vec3> faces;  // outward normals of the moved faces
        double d;
    };
    const Vec3 a{2, 3, 4};
    // Examples: the top by 0.5 gives 2 * 3 * 4.5 = 27. Top and right by 0.75 give 2.75 * 3 * 4.75
    // = 39.1875, so two moved faces that share an edge must meet at their new corner. With top,
    // bottom and front by -0.25, z shrinks twice: 2 * 2.75 * 3.5 = 19.25.
    const Case cases[] = {
        {{{0, 0, 1}}, 0.5}, {{{0, 0, 1}}, -0.5}, {{{-1, 0, 0}}, 1.25}, {{{0, 1, 0}}, -2.5},
        {{{0, 0, 1}, {1, 0, 0}}, 0.75}, {{{0, 0, 1}, {0, 0, -1}, {0, -1, 0}}, -0.25},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = box(model, a);
        const edit::BodyView view = ok(edit::BodyView::of(model, body));
        std::vector<topo::Face> faces;
        Vec3 extent = a;
        for (const Vec3 n : c.faces) {
            // The box has a corner at the origin, so the face centre is the box centre plus half
            // the extent along the normal. For (-1, 0, 0) this is (1, 1.5, 2) - (1, 0, 0) = (0,
            // 1.5, 2).
            const Vec3 centre = Vec3{a.x / 2, a.y / 2, a.z / 2} + Vec3{n.x * a.x / 2, n.y * a.y / 2, n.z * a.z / 2};
            faces.push_back(forward_face(face_at(model, view, centre, n)));
            // The absolute value makes a face on the low side count the same way: without it,
            // moving the left face out would appear to shrink the box.
            extent = extent + c.d * Vec3{std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
        }
        EXPECT_NEAR(offset_volume(model, body, faces, c.d), extent.x * extent.y * extent.z, 1e-9) << c.d;
    }
}

TEST(OffsetFaces, TheTopOfTheTwoCubeGivesTenOrSix) {
    // The base is 2 by 2 and the height becomes 2.5 or 1.5, which gives 10 or 6.
    for (const auto& [d, volume] : {std::pair{0.5, 10.0}, std::pair{-0.5, 6.0}}) {
        topo::Model model;
        const topo::Body body = box(model, {2, 2, 2});
        const edit::BodyView view = ok(edit::BodyView::of(model, body));
        const topo::Face top = forward_face(face_at(model, view, {1, 1, 2}, {0, 0, 1}));
        EXPECT_NEAR(offset_volume(model, body, {top}, d), volume, 1e-12);
    }
}

// The cylinder has radius 1 and height 2, and the flat ends stay in place, so only the radius
// changes: 1.5 gives 4.5 pi and 0.75 gives 1.125 pi. The rim circles have to be rebuilt on the
// same end planes.
TEST(OffsetFaces, ACylinderSideGrowsOrShrinksToTheClosedFormVolume) {
    for (const double d : {0.5, -0.25}) {
        topo::Model model;
        const topo::Body body = testing::cylinder(model);
        const edit::BodyView view = ok(edit::BodyView::of(model, body));
        const topo::Face side = forward_face(face_at(model, view, {1, 0, 1}, {1, 0, 0}));
        EXPECT_NEAR(offset_volume(model, body, {side}, d), M_PI * (1 + d) * (1 + d) * 2, 1e-6) << d;
    }
}

TEST(OffsetFaces, AConeSideMovesToTheClosedFormVolume) {
    for (const double d : {0.25, -0.5}) {
        topo::Model model;
        const topo::Body body = testing::frustum(model);
        const edit::BodyView view = ok(edit::BodyView::of(model, body));
        // The radius falls from 2 to 1 over a height of 2. The outward normal is therefore (2, 1)
        // over sqrt(5) in the plane of the axis, and the probe is halfway up, where the radius is
        // 1.5.
        const topo::Face side = forward_face(face_at(model, view, {1.5, 1, 0}, Vec3{2, 1, 0} / std::sqrt(5.0)));
        // The discs stay; the radii at both grow by d / cos(atan(1/2)).
        const double grow = d * std::sqrt(5.0) / 2, big = 2 + grow, small = 1 + grow;
        EXPECT_NEAR(offset_volume(model, body, {side}, d), M_PI * 2 / 3 * (big * big + big * small + small * small), 1e-6)
            << d;
    }
}

// Only the wall is passed in; the half sphere follows because it is tangent to it. Its centre
// stays, so the wall keeps its height of 2 while both radii become 1 + d.
TEST(OffsetFaces, AWallWithItsTangentCapMovesTogether) {
    for (const double d : {0.25, -0.5}) {
        topo::Model model;
        const topo::Body body = testing::capsule(model);
        const edit::BodyView view = ok(edit::BodyView::of(model, body));
        const topo::Face wall = forward_face(face_at(model, view, {1, 1, 0}, {1, 0, 0}));
        const double r = 1 + d;
        // The volume is a cylinder plus half a sphere. For d = -0.5 that is 0.5 pi + pi / 12,
        // about 1.8326.
        EXPECT_NEAR(offset_volume(model, body, {wall}, d), M_PI * r * r * 2 + 2 * M_PI * r * r * r / 3, 1e-6) << d;
    }
}

// These moves fail because of the surface of the chosen face, and the message names that face.
TEST(OffsetFaces, RefusesMovesTheFacesCannotMake) {
    struct Case {
        std::string name;
        std::function<topo::Body(topo::Model&)> make;
        Vec3 point, normal;  // of the chosen face
        double d;
        std::string message;  // with "{}" standing for the chosen face
    };
    const auto cylinder = testing::cylinder;
    // A radius of 1 moved by -1 or -3 would become 0 or -2; neither is a cylinder, and the second
    // must not be taken for one of radius 2. The elliptic cylinder fails for any nonzero distance,
    // however small, since the curve parallel to an ellipse is not an ellipse.
    const Case cases[] = {
        {"a cylinder by minus its radius", cylinder, {1, 0, 1}, {1, 0, 0}, -1,
         "degenerate result: the offset drives the face's surface through zero ({})"},
        {"a cylinder by more", cylinder, {1, 0, 1}, {1, 0, 0}, -3,
         "degenerate result: the offset drives the face's surface through zero ({})"},
        // The cone's offset exists, but its top rim would reach the axis: 1 - 1.2·cos(atan(1/2)) < 0.
        {"a cone whose vertex reaches the axis", testing::frustum, {1.5, 1, 0}, {2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0},
         -1.2, "degenerate result: the offset drives the face's surface through zero ({})"},
        {"an elliptic cylinder", testing::elliptic_prism, {2, 0, 0.5}, {1, 0, 0}, 0.1,
         "degenerate result: the face's surface has no exact offset of its own kind ({})"},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.make(model);
        const edit::BodyView view = ok(edit::BodyView::of(model, body));
        const topo::FaceId face = face_at(model, view, c.point, c.normal);
        const auto lengths = model.lengths();
        math::Meter meter;
        const auto r = offset_faces(model, body, {{forward_face(face)}}, c.d, meter);
        ASSERT_FALSE(r.has_value()) << c.name;
        std::string message = c.message;
        // Each expected text here holds the placeholder, so the result of find is used without a
        // test for a miss.
        message.replace(message.find("{}"), 2, "+" + face.text());
        EXPECT_EQ(r.error().message(), message) << c.name;
        EXPECT_EQ(model.lengths(), lengths) << c.name;
    }
}

// Moving the top by -3 puts it in the plane of the bottom, and the four upright edges shrink to
// nothing together. The error must name the one with the lowest id, so the outcome is predictable.
TEST(OffsetFaces, AFaceMovedByTheBoxDepthMakesTheFirstSideEdgeVanish) {
    topo::Model model;
    const topo::Body body = box(model, {1, 2, 3});
    const edit::BodyView view = ok(edit::BodyView::of(model, body));
    const topo::Face top = forward_face(face_at(model, view, {0.5, 1, 3}, {0, 0, 1}));
    // Starts from the largest index so that the first upright edge found replaces it.
    topo::EdgeId first{~0u, 0};
    for (const auto& [edge, uses] : view.uses) {
        const auto* record = *model.edge(edge);
        const Vec3 s = (*model.vertex(record->start))->point, e = (*model.vertex(record->end))->point;
        // An upright edge has the same x and y at both ends. Exact comparison works because the
        // corners of the box share those coordinates.
        if (s.x == e.x && s.y == e.y && edge < first) first = edge;
    }
    math::Meter meter;
    const auto r = offset_faces(model, body, {{top}}, -3, meter);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "degenerate result: the offset would make the edge or face vanish or turn inside out (+" + first.text() + ")");
}

TEST(OffsetFaces, StopsOnTheBudgetAndRollsBack) {
    topo::Model model;
    const topo::Body body = box(model, {2, 2, 2});
    const edit::BodyView view = ok(edit::BodyView::of(model, body));
    const topo::Face top = forward_face(face_at(model, view, {1, 1, 2}, {0, 0, 1}));
    math::Meter counting;
    // The first run counts the steps of a complete offset and leaves the input body usable, so the
    // same body and face can be offset again below.
    ASSERT_TRUE(offset_faces(model, body, {{top}}, 0.5, counting).has_value());
    // Four vertices, eight edges with a moved end, five rewritten faces.
    EXPECT_EQ(counting.count(), 17u);
    // Taken after the successful run, which added a body of its own; an earlier reading would
    // differ even if the second call rolled back fully.
    const auto lengths = model.lengths();
    // A budget of 10 is below the 17 steps needed, so the call has to stop partway through its
    // work.
    math::Meter budget(10);
    const auto r = offset_faces(model, body, {{top}}, 0.5, budget);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().is<OpError::Interrupted>());
    EXPECT_EQ(model.lengths(), lengths);
}

// The tip moves from x = 2 to x = 0.5, past the gap and into the post, which fills x from 0 to 1.
// The edges beside it only get longer, from 2 to 3.5 and from 1 to 2.5, so no edge vanishes or
// turns. The clash is between faces that share no edge, which takes a comparison across the whole
// body to find.
TEST(OffsetFaces, AHookWhoseTipRunsIntoItsPostSelfIntersects) {
    // The hook's tip, the face x = 2 between y = 2 and 3, faces the post x <= 1 across a gap of 1.
    topo::Model model;
    math::Meter meter;
    const testing::ProfileLoop hook = testing::ProfileLoop{testing::ProfileLoop::Path{
        {0, 0}, {testing::line_to({4, 0}), testing::line_to({4, 3}), testing::line_to({2, 3}), testing::line_to({2, 2}),
                 testing::line_to({3, 2}), testing::line_to({3, 1}), testing::line_to({1, 1}), testing::line_to({1, 4}),
                 testing::line_to({0, 4}), testing::line_to({0, 0})}}};
    const topo::Body body = testing::made_or_throw(
        sweep::extrude(model, testing::Profile{hook, {}, math::Frame::world()}, {0, 0, 1}, 1, meter));
    const edit::BodyView view = ok(edit::BodyView::of(model, body));
    const topo::Face tip = forward_face(face_at(model, view, {2, 2.5, 0.5}, {-1, 0, 0}));
    const auto lengths = model.lengths();
    const auto r = offset_faces(model, body, {{tip}}, 1.5, meter);
    ASSERT_FALSE(r.has_value());
    const auto* refusal = r.error().get_if<OpError::Degenerate>();
    ASSERT_NE(refusal, nullptr) << r.error().message();
    // The reason and the faces are examined separately because the clash may involve several
    // faces, whose number and order the test leaves open.
    EXPECT_EQ(refusal->reason.text(), "the offset body's faces run into each other");
    // The post's inner face, which the offset leaves as it is, is named among the faces it meets.
    const topo::FaceId post = face_at(model, view, {1, 2.5, 0.5}, {1, 0, 0});
    EXPECT_NE(std::find(refusal->entities.begin(), refusal->entities.end(), topo::Shape(forward_face(post))),
              refusal->entities.end())
        << r.error().message();
    // Edges or vertices that take part in the clash are not to be listed, so a caller can treat
    // the entities as faces.
    for (const topo::Shape& named : refusal->entities) EXPECT_TRUE(named.id.is<topo::FaceId>());
    EXPECT_EQ(model.lengths(), lengths);
}

// A checker finding has two possible outcomes: one that means the faces clash becomes a refusal
// the caller can cause, and another kind becomes a kernel fault.
TEST(CheckedFull, MapsFacesRunningIntoEachOtherAndFaultsOnAnyOtherRow) {
    // Listed clockwise, the tetrahedron's faces point inward: the volume is negative (B2).
    topo::Model model;
    const std::vector<Vec3> corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Seen from outside, these faces run counterclockwise. The bottom {0, 2, 1} has edge vectors
    // (0, 1, 0) and (1, 0, 0), whose cross product is (0, 0, -1), pointing out of the body.
    const topo::Body good = testing::polyhedron(model, corners, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
    // The same faces in reverse give a volume of -1/6. No pair of faces is at fault, so the error
    // names the body instead.
    const topo::Body inside_out = testing::polyhedron(model, corners, {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}});
    EXPECT_TRUE(checked_full(model, good).has_value());
    const auto r = checked_full(model, inside_out);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "degenerate result: the offset body's faces run into each other (+" + inside_out.id.text() + ")");
    // A corner off the plane of its quad fails a vertex row: a fault carrying the report.
    const topo::Body bent = testing::polyhedron(model, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01}, {0, 1, 0}, {0.5, 0.5, 1}},
                                                {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    const auto fault = checked_full(model, bent);
    ASSERT_FALSE(fault.has_value());
    const std::string report = check::check(model, bent, check::Level::Full).text();
    // An empty report would let the comparison below pass while saying nothing about the cause.
    EXPECT_FALSE(report.empty());
    EXPECT_EQ(fault.error().message(), "kernel bug: the output fails the checker:\n" + report);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::offset

namespace norve::ops::offset {
namespace NORVE_TEST_NAMESPACE {

// A body of one sphere face with no loops, as a loaded file can hold.
topo::Body whole_sphere(topo::Model& model, double radius) {
    // The sphere closes on itself, so one face without a boundary can form the shell; the empty
    // braces in its spec are the missing loops.
    topo::Assembly assembly;
    const topo::SurfaceId sphere = model.add_surface(geom::Sphere{math::Frame::world(), radius});
    assembly.shells.push_back({topo::FaceSpec::New{{}, sphere, 1e-7, topo::Orientation::Forward}});
    auto staged = topo::Builder::assemble(model, std::move(assembly), 1e-7);
    // A helper that returns a value cannot use the ASSERT macros, which need a void function, so a
    // failed step throws and the test ends there.
    if (!staged) throw std::runtime_error(staged.error().message());
    // Assembly only stages the body; finish consumes the staged builder, hence the move, and
    // yields the solid.
    auto built = std::move(staged->first).finish(model, topo::record::BodyKind::Solid);
    if (!built) throw std::runtime_error(built.error().message());
    return built->body;
}

// A sphere of radius 1 could become one of radius 1.5, so the surface is no obstacle. The call is
// refused because the moving face has no loops to rebuild, and the blame is put on the input, with
// the checker's report on that body as evidence.
TEST(OffsetFaces, RefusesAMovingFaceWithoutLoopsWithTheInputsReport) {
    topo::Model model;
    const topo::Body body = whole_sphere(model, 1);
    const edit::BodyView view = ok(edit::BodyView::of(model, body));
    const auto lengths = model.lengths();
    math::Meter meter;
    const auto r = offset_faces(model, body, {{forward_face(view.faces[0])}}, 0.5, meter);
    ASSERT_FALSE(r.has_value());
    ASSERT_TRUE(r.error().is<OpError::InvalidInput>()) << r.error().message();
    const std::string report = check::check(model, body, check::Level::Full).text();
    // Confirms that the report holds the missing loops, so the full message compared next gives
    // the real cause.
    EXPECT_NE(report.find(view.faces[0].text() + ": no loops"), std::string::npos) << report;
    EXPECT_EQ(r.error().message(), topo::text(body) + " fails the checker:\n" + report);
    EXPECT_EQ(model.lengths(), lengths);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::offset
