// tests/ops/sweep/extrude_test.cpp
#include "ops/sweep/extrude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>

#include "check/check.h"
#include "geom/curve.h"
#include "geom/surface.h"
#include "support/ops/flux_fixture.h"
#include "support/ops/profile_fixture.h"
#include "topo/walk.h"
#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::ops::sweep {
namespace NORVE_TEST_NAMESPACE {

namespace sketch = norve::testing;
using platform::Vec2;
using platform::Vec3;
using topo::Role;
using topo::SweepPart;

using norve::testing::numbers::kNaN;
using norve::platform::kInf;

// Extrudes planar profiles and checks the solids through entity counts, a flux volume, the fast
// body check, and the provenance that ties each entity to its part of the sketch. One helper
// unwraps a result that must succeed and throws otherwise; another returns the message of a call
// that must fail and checks that it touched neither model nor meter. Provenance roles are the way
// from a sketch index to a face, edge or vertex, so most tests look entities up by role. Some
// tests also fix the order in which geometry is added and the exact number of steps taken.
Made extruded(topo::Model& model, const geom::region::Profile& profile, Vec3 direction, double length) {
    math::Meter meter;
    auto made = extrude(model, profile, direction, length, meter);
    if (!made) throw std::runtime_error(made.error().message());
    return *made;
}

// An unexpected success comes back as the text "made", which matches no refusal message, so the
// caller's comparison fails. The checks in between show that bad input is turned away before any
// geometry is added or any step is counted.
std::string refusal(const geom::region::Profile& profile, Vec3 direction, double length) {
    topo::Model model;
    math::Meter meter;
    const auto lengths = model.lengths();
    auto made = extrude(model, profile, direction, length, meter);
    if (made) return "made";
    EXPECT_EQ(model.lengths(), lengths);
    EXPECT_EQ(meter.count(), 0u);
    return made.error().message();
}

// The body's entity counts, its flux volume, and its fast check report.
struct Summary {
    std::size_t vertices, edges, faces, shells;
    double volume;
    // Empty when the check reports nothing, which is what the tests compare it with.
    std::string report;
};

Summary summary(const topo::Model& model, const Made& made) {
    const auto closure = *topo::closure(model, made.body);
    return {closure.vertices.size(), closure.edges.size(), closure.faces.size(), closure.shells.size(),
            testing::flux_volume(model, made.body), check::check(model, made.body, check::Level::Fast).text()};
}

// The part is wrapped in an extrude role, the key under which provenance files it. An unknown part
// yields an empty vector rather than an error.
std::vector<topo::Shape> generated(const Made& made, SweepPart part) {
    const auto list = made.provenance.generated_from(Role::extrude(part));
    return {list.begin(), list.end()};
}

// Throws unless the part made exactly one shape. The reference is to the model's own record, so
// the model must outlive it.
const topo::record::Face& face_of(const topo::Model& model, const Made& made, SweepPart part) {
    const auto list = generated(made, part);
    if (list.size() != 1) throw std::runtime_error("not one face");
    return **model.face(*list[0].id.get_if<topo::FaceId>());
}

// The normal (1, 1, 1) and the x direction (1, -1, 0) are perpendicular. Neither is of unit
// length, and none of the frame's axes lines up with the world's.
math::Frame tilted() { return *math::Frame::make({1, 2, 3}, {1, 1, 1}, {1, -1, 0}); }

TEST(Extrude, MakesValidSolidsOfTheirVolume) {
    using sketch::profile;
    // Starting from (2, 0) this is the half circle of radius 1 about (1, 0), with area pi / 2.
    const geom::region::ProfileSegment arc{geom::region::ProfileSegment::ArcTo{{0, 0}, {1, 1}}};
    // Half an ellipse with semi-axes 2 and 1, from (0, 0) to (4, 0) about (2, 0); its area is pi.
    const geom::region::ProfileSegment ellipse{geom::region::ProfileSegment::EllipseTo{{4, 0}, {2, 0}, {2, 0}, 1, true}};
    struct Case {
        const char* name;
        geom::region::Profile profile;
        Vec3 direction;
        double length;
        std::size_t vertices, edges, faces;
        double volume;
    };
    // A profile of n segments, holes included, gives 2n vertices, 3n edges and n + 2 faces: a
    // start edge, an end edge and a rise per segment, then a side per segment and two caps. The
    // rectangle with a hole has n = 8, hence 16, 24 and 10, and the full circle has n = 1, hence
    // 2, 3 and 3. Volumes are area times length, so the hole case is (12 - 1) * 2 = 22. The size
    // of the direction does not matter: (0, 0, -5) still sweeps by 2.
    const Case cases[] = {
        {"rectangle", profile(sketch::rectangle(4, 3)), {0, 0, 1}, 2, 8, 12, 6, 24},
        {"rectangle below", profile(sketch::rectangle(4, 3)), {0, 0, -5}, 2, 8, 12, 6, 24},
        {"clockwise rectangle", profile(sketch::polygon({{0, 0}, {0, 3}, {4, 3}, {4, 0}})), {0, 0, 1}, 2, 8, 12, 6, 24},
        {"rectangle with a hole", profile(sketch::rectangle(4, 3), {sketch::rectangle(1, 1, {1, 1})}), {0, 0, 1},
         2, 16, 24, 10, 22},
        {"disc", profile(sketch::circle({1, 1}, 2)), {0, 0, 3}, 3, 2, 3, 3, 12 * M_PI},
        {"disc with four holes", sketch::disc_with_four_holes(), {0, 0, 1}, 1, 10, 15, 7, M_PI * (100 - 9)},
        {"half disc by an arc", profile({geom::region::ProfileLoop::Path{{0, 0}, {{geom::region::ProfileSegment::LineTo{{2, 0}}}, arc}}}),
         {0, 0, 1}, 1, 4, 6, 4, M_PI / 2},
        {"half ellipse", profile({geom::region::ProfileLoop::Path{{0, 0}, {ellipse, {geom::region::ProfileSegment::LineTo{{0, 0}}}}}}),
         {0, 0, 1}, 2, 4, 6, 4, M_PI * 2 * 1 / 2 * 2},
        {"tilted plane", profile(sketch::rectangle(4, 3), {}, tilted()), {-1, -1, -1}, 2, 8, 12, 6, 24},
        {"100-gon", profile(sketch::regular_polygon(100, 1)), {0, 0, 1}, 1, 200, 300, 102,
         50 * std::sin(2 * M_PI / 100)},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const Made made = extruded(model, c.profile, c.direction, c.length);
        const Summary s = summary(model, made);
        EXPECT_EQ(s.vertices, c.vertices) << c.name;
        EXPECT_EQ(s.edges, c.edges) << c.name;
        EXPECT_EQ(s.faces, c.faces) << c.name;
        // Holes add no shell, because their walls meet both caps.
        EXPECT_EQ(s.shells, 1u) << c.name;
        // The tolerance scales with the volume, which ranges from about 1.6 to 286 over the cases.
        EXPECT_NEAR(s.volume, c.volume, 1e-9 * c.volume) << c.name;
        EXPECT_EQ(s.report, "") << c.name;
        EXPECT_EQ((*model.body(made.body.id))->kind, topo::record::BodyKind::Solid) << c.name;
    }
}

// Counts the provenance entries to show that no entity goes without a name, then follows a few
// names back to coordinates to show that the indices mean what the sketch says.
TEST(Extrude, NamesEveryEntityOnceByItsPartOfTheSketch) {
    topo::Model model;
    const Made made = extruded(model, sketch::profile(sketch::rectangle(4, 3)), {0, 0, 1}, 2);
    EXPECT_EQ(generated(made, SweepPart::side(0, 0)).size(), 1u);
    std::size_t named = 0;
    for (const auto& [origin, list] : made.provenance.generated()) {
        // Every origin has to be a role, since a solid made from a sketch has no earlier shape to
        // come from.
        ASSERT_NE(origin.role(), nullptr);
        EXPECT_EQ(origin.role()->kind(), Role::Kind::Extrude);
        EXPECT_EQ(list.size(), 1u) << origin.role()->text();
        ++named;
    }
    // 8 vertices, 12 edges, 6 faces, the shell and the body.
    EXPECT_EQ(named, 28u);
    // For the same reason nothing can count as modified.
    EXPECT_TRUE(made.provenance.modified().empty());

    // Side 0 is the face on y = 0; rise 1 the edge at (4, 0); end vertex 2 the point (4, 3, 2).
    const auto& side = face_of(model, made, SweepPart::side(0, 0));
    const auto plane = std::get<geom::Plane>(**model.surface(side.surface));
    EXPECT_EQ(plane.frame.origin(), (Vec3{0, 0, 0}));
    const topo::EdgeId rise = *generated(made, SweepPart::rise(0, 1))[0].id.get_if<topo::EdgeId>();
    // The rise carries a line that starts on the profile's plane and points along the sweep, so
    // its origin is the sketch corner itself.
    const auto line = std::get<geom::Line>(**model.curve(*(*model.edge(rise))->geometry.curve()));
    EXPECT_EQ(line.origin, (Vec3{4, 0, 0}));
    EXPECT_EQ(line.direction, (Vec3{0, 0, 1}));
    const topo::VertexId end = *generated(made, SweepPart::end_vertex(0, 2))[0].id.get_if<topo::VertexId>();
    EXPECT_EQ((*model.vertex(end))->point, (Vec3{4, 3, 2}));
}

TEST(Extrude, VertexRolesFollowTheLoopAsWritten) {
    // Drawn clockwise, the outer loop is rebuilt backwards; vertex v stays the start of segment v.
    const std::vector<Vec2> corners = {{0, 0}, {0, 3}, {4, 3}, {4, 0}};
    topo::Model model;
    const Made made = extruded(model, sketch::profile(sketch::polygon(corners)), {0, 0, 1}, 2);
    for (std::size_t v = 0; v < corners.size(); ++v) {
        const auto start = generated(made, SweepPart::start_vertex(0, v));
        ASSERT_EQ(start.size(), 1u);
        // Exact equality is meant: a corner on the start side must be the sketch point itself, not
        // a rounded copy.
        EXPECT_EQ((*model.vertex(*start[0].id.get_if<topo::VertexId>()))->point, (Vec3{corners[v].x, corners[v].y, 0}))
            << v;
        // Start edge v runs between vertices v and v + 1.
        const auto edge = generated(made, SweepPart::start_edge(0, v));
        ASSERT_EQ(edge.size(), 1u);
        const auto* e = *model.edge(*edge[0].id.get_if<topo::EdgeId>());
        // A set ignores which end comes first, because the edge may run against the segment once
        // the loop is rebuilt. The x and y coordinates suffice, as all start edges lie at z = 0.
        std::set<std::pair<double, double>> ends;
        for (topo::VertexId id : {e->start, e->end}) ends.emplace((*model.vertex(id))->point.x, (*model.vertex(id))->point.y);
        const Vec2 a = corners[v], b = corners[(v + 1) % corners.size()];
        EXPECT_EQ(ends, (std::set<std::pair<double, double>>{{a.x, a.y}, {b.x, b.y}})) << v;
    }
}

// The start cap stays on the profile's plane whichever way the sweep goes. Only its orientation
// changes, because the outward side of a cap faces away from the material: down when the sweep
// goes up, up when it goes down.
TEST(Extrude, SweepsOnTheSideTheDirectionPointsTo) {
    struct Case {
        Vec3 direction;
        double low, high;
        topo::Orientation start_cap, end_cap;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0, 2, topo::Orientation::Reversed, topo::Orientation::Forward},
        {{0, 0, -5}, -2, 0, topo::Orientation::Forward, topo::Orientation::Reversed},
        // A tilt below the angular tolerance sweeps exactly along the normal.
        {{1e-13, 0, 1}, 0, 2, topo::Orientation::Reversed, topo::Orientation::Forward},
        // A direction whose square overflows still points up, and one whose square underflows.
        {{0, 0, 1e200}, 0, 2, topo::Orientation::Reversed, topo::Orientation::Forward},
        {{0, 0, -1e-200}, -2, 0, topo::Orientation::Forward, topo::Orientation::Reversed},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const Made made = extruded(model, sketch::profile(sketch::rectangle(4, 3)), c.direction, 2);
        // The set folds the eight vertices into their distinct heights, so exactly two exact
        // values may remain.
        std::set<double> heights;
        const auto closure = *topo::closure(model, made.body);
        for (topo::VertexId v : closure.vertices) heights.insert((*model.vertex(v))->point.z);
        EXPECT_EQ(heights, (std::set<double>{c.low, c.high})) << c.direction.z;
        // The start cap lies on the first surface added to the model.
        EXPECT_EQ(face_of(model, made, SweepPart::start_cap()).surface, (topo::SurfaceId{0, 0}));
        for (const auto& [part, orientation] : {std::pair{SweepPart::start_cap(), c.start_cap},
                                                std::pair{SweepPart::end_cap(), c.end_cap}}) {
            const topo::FaceId id = *generated(made, part)[0].id.get_if<topo::FaceId>();
            // Orientation belongs to the body's use of a face and not to the face record, so the
            // use has to be found by id.
            const auto uses = *topo::faces(model, made.body);
            const auto use = std::find_if(uses.begin(), uses.end(), [&](const topo::Face& f) { return f.id == id; });
            ASSERT_NE(use, uses.end());
            EXPECT_EQ(use->orientation, orientation) << part.text() << " " << c.direction.z;
        }
        EXPECT_EQ(summary(model, made).report, "");
    }
}

// A case that breaks two rules shows which check runs first, and close pairs mark the limits. A
// tilt of 1e-11 is refused here while 1e-13 is accepted in the test above, and a length of 1e-7 is
// positive yet too thin.
TEST(Extrude, RefusesBadInputBeforeTouchingTheModel) {
    const auto rectangle = sketch::profile(sketch::rectangle(4, 3));
    struct Case {
        Vec3 direction;
        double length;
        const char* message;
    };
    const Case cases[] = {
        {{0, 0, 1}, kNaN, "degenerate result: length is not finite"},
        {{0, 0, 1}, kInf, "degenerate result: length is not finite"},
        {{0, 0, 1}, 0, "degenerate result: length must be positive, not 0"},
        {{0, 0, 1}, -1, "degenerate result: length must be positive, not -1"},
        {{0, 0, 1}, 1e-7, "degenerate result: the result has no thickness"},
        {{0, kNaN, 1}, 2, "degenerate result: direction is not finite"},
        {{0, 0, 0}, 2, "degenerate result: direction's length must be positive, not 0"},
        {{1e-11, 0, 1}, 2, "degenerate result: the extrude direction is not the profile plane's normal"},
        {{1, 0, 0}, 2, "degenerate result: the extrude direction is not the profile plane's normal"},
        // The length is judged before the direction.
        {{0, 0, 0}, -1, "degenerate result: length must be positive, not -1"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(rectangle, c.direction, c.length), c.message) << c.message;

    // The only segment ends where it starts, so the loop bounds no area. The helper shows that the
    // model stays untouched; the second call is needed to look at the kind of the error, which the
    // helper drops.
    const auto line = sketch::profile({geom::region::ProfileLoop::Path{{2, 0}, {{geom::region::ProfileSegment::LineTo{{2, 0}}}}}});
    const std::string refused = refusal(line, {0, 0, 1}, 1);
    EXPECT_NE(refused, "made");
    topo::Model model;
    math::Meter meter;
    const auto made = extrude(model, line, {0, 0, 1}, 1, meter);
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().get_if<OpError::Profile>(), nullptr) << refused;
}

// Sweeping against the plane's normal turns the cylinder's z axis over but keeps its x axis, so
// the seam stays where the sketch has it.
TEST(Extrude, AnArcSweepsACylinderOnTheProfileFrame) {
    topo::Model model;
    const math::Frame plane = tilted();
    const Made made = extruded(model, sketch::profile(sketch::circle({1, 2}, 3), {}, plane), -plane.z(), 4);
    const auto wall = geom::get<geom::Cylinder>(**model.surface(face_of(model, made, SweepPart::side(0, 0)).surface));
    EXPECT_EQ(wall.radius, 3.0);
    EXPECT_NEAR((wall.frame.x() - plane.x()).norm(), 0.0, 1e-15);
    // The two axes are opposite, so their sum vanishes where the line above takes a difference.
    EXPECT_NEAR((wall.frame.z() + plane.z()).norm(), 0.0, 1e-15);
    // The cylinder's origin is the circle's centre (1, 2) carried from the sketch plane into the
    // world.
    EXPECT_NEAR((wall.frame.origin() - plane.to_world({1, 2, 0})).norm(), 0.0, 1e-15);
}

// A full circle starts and ends at the same vertex, so its single rise bounds the wall on both
// sides and the wall's one loop passes it up and down.
TEST(Extrude, ALoopOfOneSegmentUsesItsRiseBothWays) {
    topo::Model model;
    const Made made = extruded(model, sketch::profile(sketch::circle({0, 0}, 2)), {0, 0, 1}, 5);
    const topo::EdgeId rise = *generated(made, SweepPart::rise(0, 0))[0].id.get_if<topo::EdgeId>();
    const auto& wall = face_of(model, made, SweepPart::side(0, 0));
    ASSERT_EQ(wall.loops.size(), 1u);
    // A multiset keeps repeated orientations, so a third use of the rise would show.
    std::multiset<topo::Orientation> uses;
    for (const auto& coedge : wall.loops[0].coedges)
        if (coedge.edge == rise) uses.insert(coedge.orientation);
    EXPECT_EQ(uses, (std::multiset<topo::Orientation>{topo::Orientation::Forward, topo::Orientation::Reversed}));
}

// Ids are handed out in the order of adding, so fixed indices test the order itself. Code that
// relies on these positions breaks if the sweep adds its geometry differently.
TEST(Extrude, AddsGeometryInItsOrder) {
    topo::Model model;
    extruded(model, sketch::profile(sketch::rectangle(4, 3)), {0, 0, 1}, 2);
    // Curves: the four start edges at z = 0, the four end edges at z = 2, the four rises.
    for (std::uint32_t i = 0; i < 12; ++i) {
        const auto line = std::get<geom::Line>(**model.curve(topo::CurveId{i, 0}));
        // Indices 4 to 7 are the end edges. The rises, from 8 on, start at z = 0 again and are the
        // only lines with a z direction.
        EXPECT_EQ(line.origin.z, i >= 4 && i < 8 ? 2.0 : 0.0) << i;
        EXPECT_EQ(line.direction.z, i >= 8 ? 1.0 : 0.0) << i;
    }
    EXPECT_FALSE(model.contains(topo::CurveId{12, 0}));
    // Surfaces: the start cap, the end cap, then the four sides; each followed by its pcurves.
    const auto end = std::get<geom::Plane>(**model.surface(topo::SurfaceId{1, 0}));
    EXPECT_EQ(end.frame.origin(), (Vec3{0, 0, 2}));
    // Each side's plane has its origin at the start of its segment: (0, 0, 0) for segment 0 and
    // (4, 0, 0) for segment 1.
    EXPECT_EQ(std::get<geom::Plane>(**model.surface(topo::SurfaceId{2, 0})).frame.origin(), (Vec3{0, 0, 0}));
    EXPECT_EQ(std::get<geom::Plane>(**model.surface(topo::SurfaceId{3, 0})).frame.origin(), (Vec3{4, 0, 0}));
    EXPECT_FALSE(model.contains(topo::SurfaceId{6, 0}));
    // Each cap has 4 pcurves and each of the four sides has 4, which makes 24, so 23 is the last
    // index in use.
    EXPECT_TRUE(model.contains(topo::Curve2Id{4 + 4 + 16 - 1, 0}));
    EXPECT_FALSE(model.contains(topo::Curve2Id{4 + 4 + 16, 0}));
}

// Brackets the exact cost of the rectangle: a budget of 15 steps stops the sweep and 16 lets it
// finish with nothing to spare. A change in how the sweep counts its work shows up here.
TEST(Extrude, StopsAtTheBudgetAndLeavesTheModelAsItWas) {
    const auto rectangle = sketch::profile(sketch::rectangle(4, 3));
    topo::Model model;
    const auto lengths = model.lengths();
    math::Meter short_meter(15);
    const auto stopped = extrude(model, rectangle, {0, 0, 1}, 2, short_meter);
    ASSERT_FALSE(stopped);
    const auto* interrupted = stopped.error().get_if<OpError::Interrupted>();
    ASSERT_NE(interrupted, nullptr) << stopped.error().message();
    // The error carries the number of steps done before the stop, here the whole budget.
    EXPECT_EQ(interrupted->record.steps, 15u);
    // Stopping midway must not leave stray geometry behind.
    EXPECT_EQ(model.lengths(), lengths);

    math::Meter meter(16);
    EXPECT_TRUE(extrude(model, rectangle, {0, 0, 1}, 2, meter));
    EXPECT_EQ(meter.count(), 16u);
}

}  // namespace
}  // namespace norve::ops::sweep
