// tests/ops/sweep/revolve_test.cpp
#include "ops/sweep/revolve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "check/check.h"
#include "geom/surface.h"
#include "ops/sweep/revolution.h"
#include "support/ops/flux_fixture.h"
#include "support/ops/profile_fixture.h"
#include "topo/walk.h"
#include "support/numbers.h"

namespace norve::ops::sweep {
namespace NORVE_TEST_NAMESPACE {

namespace sketch = norve::testing;
using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using platform::Vec2;
using platform::Vec3;
using topo::Role;
using topo::SweepPart;

using norve::testing::numbers::kPi;
// Turns planar profiles about an axis and checks the solids by entity counts, steps taken, flux
// volume and the fast body check. Small builders make profiles in the u, v plane, with v along the
// usual axis and u as the distance from it. Full and partial turns are covered apart because a
// full turn has no caps and may have several shells, while a partial one closes with two caps into
// a single shell. Points on the axis get special care, as they sweep to degenerate edges. Refusals
// must leave model and meter untouched, and the last test calls the side-of-axis step directly.
constexpr double kTurn = 2 * M_PI;
// The angular tolerance the cases are built around: a turn may exceed 2 pi by this much, but not
// by twice as much.
constexpr double kAtol = 1e-12;
using norve::testing::numbers::kNaN;

// The world's y axis: the profile's v direction through its origin.
math::Axis v_axis(Vec3 origin = {0, 0, 0}, Vec3 direction = {0, 1, 0}) { return *math::Axis::make(origin, direction); }

// Adds no closing segment, so the last one given has to end at the start point.
ProfileLoop path(Vec2 start, std::vector<ProfileSegment> segments) { return {ProfileLoop::Path{start, std::move(segments)}}; }
ProfileSegment line_to(Vec2 p) { return {ProfileSegment::LineTo{p}}; }
// The arc is fixed by three points: the current one, via and p. Which way it bulges follows from
// via alone.
ProfileSegment arc_to(Vec2 p, Vec2 via) { return {ProfileSegment::ArcTo{p, via}}; }

// The square (1, 0), (2, 0), (2, 1), (1, 1), off the axis.
geom::region::Profile square() { return sketch::profile(sketch::rectangle(1, 1, {1, 0})); }
// A right triangle: a leg on the axis from (0, 0) to (0, 2), the hypotenuse to (1, 0), the leg across.
geom::region::Profile cone_triangle() { return sketch::profile(sketch::polygon({{0, 0}, {1, 0}, {0, 2}})); }
// A diamond touching the axis at (0, 1).
geom::region::Profile diamond() { return sketch::profile(sketch::polygon({{0, 1}, {1, 0}, {2, 1}, {1, 2}})); }
// The half annulus between radii 1 and 2 on the +u side: two arcs joined by two segments on the axis.
geom::region::Profile half_annulus() {
    // Segment 0 is the outer arc and segment 2 the inner one; 1 and 3 lie on the axis and sweep no
    // face. Later tests refer to these indices.
    return sketch::profile(path({0, -2}, {arc_to({0, 2}, {2, 0}), line_to({0, 1}), arc_to({0, -1}, {1, 0}),
                                          line_to({0, -2})}));
}

// The caller supplies the meter so that it can read the number of steps afterwards.
Made revolved(topo::Model& model, const geom::region::Profile& profile, const math::Axis& axis, double angle,
              math::Meter& meter) {
    auto made = revolve(model, profile, axis, angle, meter);
    if (!made) throw std::runtime_error(made.error().message());
    return *made;
}

// Model and meter are checked whatever the outcome, so an unexpected success fails on those checks
// as well as on the returned "made".
std::string refusal(const geom::region::Profile& profile, const math::Axis& axis, double angle) {
    topo::Model model;
    math::Meter meter;
    const auto lengths = model.lengths();
    auto made = revolve(model, profile, axis, angle, meter);
    EXPECT_EQ(model.lengths(), lengths);
    EXPECT_EQ(meter.count(), 0u);
    return made ? "made" : made.error().message();
}

// A part that was not made gives an empty vector, which the tests use to show that a full turn has
// no caps.
std::vector<topo::Shape> generated(const Made& made, SweepPart part) {
    const auto list = made.provenance.generated_from(Role::revolve(part));
    return {list.begin(), list.end()};
}

// Expected volumes come from the profile's area times the path of its centroid. The square has
// area 1 at distance 1.5, so a full turn gives 3 pi; the diamond has area 2 at distance 1, so a
// half turn gives 2 pi.
TEST(Revolve, MakesValidSolidsOfTheirVolume) {
    struct Case {
        const char* name;
        geom::region::Profile profile;
        math::Axis axis;
        double angle;
        std::size_t vertices, edges, faces, shells;
        std::uint64_t ticks;
        double volume;
    };
    const double tube = 2 * kPi * kPi * 3 * 1;  // a torus of radii 3 and 1
    // The ticks come to 5 per profile segment for a full turn and 6 for a partial one, segments on
    // the axis included: 4 segments give 20 or 24. A full turn of the square has 4 circles and 2
    // seams, 6 edges, since the flat rings need no seam. The half annulus becomes two separate
    // spheres, hence 2 shells, but its half turn is joined by the caps into one.
    const Case cases[] = {
        {"square, full turn", square(), v_axis(), kTurn, 4, 6, 4, 1, 20, 3 * kPi},
        {"square, half turn", square(), v_axis(), kPi, 8, 12, 6, 1, 24, 1.5 * kPi},
        {"square, turned the other way", square(), v_axis({0, 0, 0}, {0, -1, 0}), kPi / 2, 8, 12, 6, 1, 24,
         0.75 * kPi},
        {"square on the other side", sketch::profile(sketch::rectangle(1, 1, {-2, 0})), v_axis(), kTurn, 4, 6, 4, 1, 20,
         3 * kPi},
        {"triangle, full turn", cone_triangle(), v_axis(), kTurn, 2, 3, 2, 1, 15, kPi * 2 / 3},
        {"triangle, axis reversed", cone_triangle(), v_axis({0, 0, 0}, {0, -1, 0}), kTurn, 2, 3, 2, 1, 15,
         kPi * 2 / 3},
        {"triangle, half turn", cone_triangle(), v_axis(), kPi, 4, 7, 4, 1, 18, kPi / 3},
        {"diamond, half turn", diamond(), v_axis(), kPi, 7, 13, 6, 1, 24, 2 * kPi},
        {"half annulus, full turn", half_annulus(), v_axis(), kTurn, 4, 6, 2, 2, 20, 4 * kPi / 3 * (8 - 1)},
        {"half annulus, half turn", half_annulus(), v_axis(), kPi, 4, 10, 4, 1, 24, 2 * kPi / 3 * (8 - 1)},
        {"disc, full turn", sketch::profile(sketch::circle({3, 0}, 1)), v_axis(), kTurn, 1, 2, 1, 1, 5, tube},
        {"disc, quarter turn", sketch::profile(sketch::circle({3, 0}, 1)), v_axis(), kPi / 2, 2, 3, 3, 1, 6, tube / 4},
        {"square with a hole, full turn", sketch::profile(sketch::rectangle(3, 3, {1, 0}), {sketch::rectangle(1, 1, {2, 1})}),
         v_axis(), kTurn, 8, 12, 8, 2, 40, 2 * kPi * (2.5 * 9 - 2.5 * 1)},
        {"tilted plane, full turn", sketch::profile(sketch::rectangle(1, 1, {1, 0}), {},
                                                    *math::Frame::make({1, 2, 3}, {0, 0, 1}, {1, 1, 0})),
         *math::Axis::make({1, 2, 3}, {-1, 1, 0}), kTurn, 4, 6, 4, 1, 20, 3 * kPi},
    };
    for (const Case& c : cases) {
        topo::Model model;
        math::Meter meter;
        const Made made = revolved(model, c.profile, c.axis, c.angle, meter);
        const auto closure = *topo::closure(model, made.body);
        EXPECT_EQ(closure.vertices.size(), c.vertices) << c.name;
        EXPECT_EQ(closure.edges.size(), c.edges) << c.name;
        EXPECT_EQ(closure.faces.size(), c.faces) << c.name;
        EXPECT_EQ(closure.shells.size(), c.shells) << c.name;
        EXPECT_EQ(meter.count(), c.ticks) << c.name;
        EXPECT_NEAR(testing::flux_volume(model, made.body), c.volume, 1e-8 * c.volume) << c.name;
        EXPECT_EQ(check::check(model, made.body, check::Level::Fast).text(), "") << c.name;
    }
}

TEST(Revolve, RefusesBadInputBeforeTouchingTheModel) {
    // Loop 1 holds elliptic segments at positions 3 and 5 of its eight. The message must name the
    // first of them, with loops counted from the outer one as 0.
    const auto ellipses = sketch::profile(
        sketch::rectangle(10, 10, {1, -5}),
        {path({4, 0}, {line_to({5, 0}), line_to({6, 0}), line_to({6, 1}),
                       {ProfileSegment::EllipseTo{{5, 1.5}, {5, 1}, {1, 0}, 0.5, true}}, line_to({4, 1.5}),
                       {ProfileSegment::EllipseTo{{3.75, 1}, {4, 1}, {0, 0.5}, 0.25, true}}, line_to({3.75, 0}),
                       line_to({4, 0})}),
         sketch::rectangle(1, 1, {2, 0})});
    struct Case {
        geom::region::Profile profile;
        math::Axis axis;
        double angle;
        std::string message;
    };
    // In the first arc case the arc bulges to u = 0.5, past the axis at 0.75, though both its ends
    // lie at u = 1. In the spindle case the arc itself stays clear: chord 1 and rise 0.1 give a
    // radius of 0.26 / 0.2 = 1.3 about u = -0.2, so only the full circle crosses the axis. The
    // diamond touches the axis at one vertex, where a full turn would pinch the solid; its half
    // turn is accepted above.
    const Case cases[] = {
        {square(), v_axis(), kNaN, "degenerate result: angle is not finite"},
        {square(), v_axis(), 0, "degenerate result: angle must be positive, not 0"},
        {square(), v_axis(), -1, "degenerate result: angle must be positive, not -1"},
        {square(), v_axis(), kTurn + 2 * kAtol, "degenerate result: the revolve angle is above a full turn"},
        {square(), v_axis({0, 0, 2e-7}), kPi, "degenerate result: the revolve axis does not lie in the profile's plane"},
        {square(), v_axis({0, 0, 0}, {0, 1, 2e-12}), kPi,
         "degenerate result: the revolve axis does not lie in the profile's plane"},
        {square(), v_axis({0, 0, 0}, {0, 0, 1}), kPi,
         "degenerate result: the revolve axis does not lie in the profile's plane"},
        {square(), v_axis({1.5, 0, 0}), kPi, "degenerate result: the profile crosses the revolve axis"},
        {ellipses, v_axis(), kPi, "degenerate result: loop 1, segment 3 is elliptic, which a revolve does not sweep"},
        {sketch::profile(path({1, 0}, {line_to({2, 0}), arc_to({2, 1}, {2.1, 0.5}), line_to({1, 1}),
                                       arc_to({1, 0}, {0.5, 0.5})})),
         v_axis({0.75, 0, 0}), kPi, "degenerate result: the profile crosses the revolve axis"},
        {sketch::profile(path({1, 0}, {line_to({2, 0}), line_to({2, 1}), line_to({1, 1}),
                                       arc_to({1, 0}, {1.1, 0.5})})),
         v_axis(), kPi, "degenerate result: an arc's circle crosses the revolve axis: a spindle torus"},
        {diamond(), v_axis(), kTurn,
         "degenerate result: the result's shells would touch along an edge or at a vertex, which a solid does not hold"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.profile, c.axis, c.angle), c.message) << c.message;
    topo::Model model;
    math::Meter meter;
    // Two corners enclose no area, so the profile itself is rejected, and the error's kind is
    // checked because the reason comes from the sketch.
    const auto bad_sketch = revolve(model, sketch::profile(sketch::polygon({{1, 0}, {2, 0}})), v_axis(), kPi, meter);
    ASSERT_FALSE(bad_sketch);
    EXPECT_NE(bad_sketch.error().get_if<OpError::Profile>(), nullptr) << bad_sketch.error().message();
}

TEST(Revolve, AcceptsNearlyAFullTurnAsOne) {
    struct Case {
        double angle;
        std::size_t faces;
    };
    // A turn within tolerance of 2 pi closes on itself and has just the 4 side faces. At 1e-6
    // short of it the gap is real, and two caps make 6.
    const Case cases[] = {{kTurn + kAtol, 4}, {kTurn - kAtol / 2, 4}, {kTurn - 1e-6, 6}};
    for (const Case& c : cases) {
        topo::Model model;
        math::Meter meter;
        const Made made = revolved(model, square(), v_axis(), c.angle, meter);
        EXPECT_EQ(topo::closure(model, made.body)->faces.size(), c.faces) << c.angle;
    }
    // An axis just off the plane, within the tolerance, is projected onto it.
    topo::Model model;
    math::Meter meter;
    // An offset of 5e-8 passes, while 2e-7 is refused in the test above. The volume still has to
    // match that of an axis lying in the plane.
    const Made made = revolved(model, square(), v_axis({0, 0, 5e-8}), kTurn, meter);
    EXPECT_NEAR(testing::flux_volume(model, made.body), 3 * kPi, 1e-8);
}

// Segments across the axis sweep flat rings and segments along it sweep cylinders; the roles give
// the faces in sketch order whatever their order in the body.
TEST(Revolve, FullTurnOfASquareSweepsPlanesAndCylinders) {
    topo::Model model;
    math::Meter meter;
    const Made made = revolved(model, square(), v_axis(), kTurn, meter);
    std::vector<std::string> kinds;
    std::vector<double> radii;
    std::vector<std::size_t> loops;
    for (std::size_t s = 0; s < 4; ++s) {
        const auto faces = generated(made, SweepPart::side(0, s));
        ASSERT_EQ(faces.size(), 1u) << s;
        const auto& face = **model.face(*faces[0].id.get_if<topo::FaceId>());
        const auto& surface = **model.surface(face.surface);
        loops.push_back(face.loops.size());
        // Radii are collected for cylinders only, so the list is shorter than the others and
        // follows segments 1 and 3.
        if (const auto* c = geom::get_if<geom::Cylinder>(&surface)) radii.push_back(c->radius);
        kinds.push_back(std::holds_alternative<geom::Plane>(surface) ? "plane" : "cylinder");
    }
    // Segment 0 runs along v = 0 across the axis, 1 along u = 2, 2 across at v = 1, 3 along u = 1.
    EXPECT_EQ(kinds, (std::vector<std::string>{"plane", "cylinder", "plane", "cylinder"}));
    EXPECT_EQ(radii, (std::vector<double>{2, 1}));
    // A ring has an outer and an inner loop. On a cylinder the seam links both circles into one
    // loop.
    EXPECT_EQ(loops, (std::vector<std::size_t>{2, 1, 2, 1}));
    EXPECT_TRUE(generated(made, SweepPart::start_cap()).empty());
    EXPECT_EQ(generated(made, SweepPart::shell()).size(), 1u);
}

// Where the profile meets the axis or has a hole, a full turn gives shells that do not touch. The
// outer one comes first in the body, and each cavity is named by the loop and segment at which its
// chain starts: (0, 2) is the inner arc of the half annulus, (1, 0) the first segment of the hole.
TEST(Revolve, ShellsOfAFullTurnFollowTheChains) {
    struct Case {
        const char* name;
        geom::region::Profile profile;
        std::vector<SweepPart> shells;
    };
    const Case cases[] = {
        {"half annulus", half_annulus(), {SweepPart::shell(), SweepPart::cavity(0, 2)}},
        {"square with a hole", sketch::profile(sketch::rectangle(3, 3, {1, 0}), {sketch::rectangle(1, 1, {2, 1})}),
         {SweepPart::shell(), SweepPart::cavity(1, 0)}},
    };
    for (const Case& c : cases) {
        topo::Model model;
        math::Meter meter;
        const Made made = revolved(model, c.profile, v_axis(), kTurn, meter);
        const topo::record::Body& body = **model.body(made.body.id);
        ASSERT_EQ(body.shells.size(), c.shells.size()) << c.name;
        for (std::size_t i = 0; i < c.shells.size(); ++i) {
            // Comparing whole vectors also shows that the role made nothing besides this shell.
            EXPECT_EQ(generated(made, c.shells[i]), (std::vector<topo::Shape>{topo::Shell{body.shells[i].id}}))
                << c.name << " " << c.shells[i].text();
        }
    }
}

// A vertex on the axis does not move, so its rise has no length. Each swept face that reaches the
// point needs such an edge of its own, which gives the diamond's vertex 0 two, one for each
// neighbouring segment, and the triangle's apex one, since its other neighbour lies on the axis.
TEST(Revolve, PolesGetDegenerateEdges) {
    struct Case {
        const char* name;
        geom::region::Profile profile;
        double angle;
        std::vector<std::pair<std::uint64_t, std::size_t>> poles;  // rise vertex, degenerate edges
    };
    const Case cases[] = {
        {"half annulus", half_annulus(), kTurn, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"diamond", diamond(), kPi, {{0, 2}}},
        {"triangle", cone_triangle(), kTurn, {{2, 1}}},
    };
    for (const Case& c : cases) {
        topo::Model model;
        math::Meter meter;
        const Made made = revolved(model, c.profile, v_axis(), c.angle, meter);
        for (const auto& [vertex, count] : c.poles) {
            const auto rises = generated(made, SweepPart::rise(0, vertex));
            ASSERT_EQ(rises.size(), count) << c.name << " " << vertex;
            for (const topo::Shape& rise : rises)
                EXPECT_TRUE((*model.edge(*rise.id.get_if<topo::EdgeId>()))->geometry.is_degenerate()) << c.name;
        }
    }
}

// The triangle's segment 1 runs from (1, 0) to the apex (0, 2), so turning the axis over changes
// whether the cone narrows or widens along it. The pole's line in parameter space must change
// direction with it.
TEST(Revolve, ANarrowingConeRunsItsPoleAgainstU) {
    for (const Vec3 direction : {Vec3{0, 1, 0}, Vec3{0, -1, 0}}) {
        topo::Model model;
        math::Meter meter;
        const Made made = revolved(model, cone_triangle(), v_axis({0, 0, 0}, direction), kTurn, meter);
        const auto faces = generated(made, SweepPart::side(0, 1));
        ASSERT_EQ(faces.size(), 1u);
        const auto& face = **model.face(*faces[0].id.get_if<topo::FaceId>());
        const auto cone = geom::get<geom::Cone>(**model.surface(face.surface));
        // The cone's reference radius is taken at the wide end of the segment, whichever way the
        // axis points.
        EXPECT_EQ(cone.radius, 1.0);
        // Up the axis the hypotenuse nears it, so its cone opens against the axis direction.
        const bool narrowing = direction.y > 0;
        EXPECT_EQ(cone.frame.z(), narrowing ? -direction : direction);
        for (const auto& coedge : face.loops[0].coedges) {
            // Only the pole is of interest; the base circle and the seam are passed over.
            if (!(*model.edge(coedge.edge))->geometry.is_degenerate()) continue;
            const auto line = std::get<geom::Line2>(**model.curve2(coedge.pcurve));
            EXPECT_EQ(line.direction, (Vec2{narrowing ? -1.0 : 1.0, 0.0}));
        }
    }
}

// The half turn of the square takes 24 steps, so a budget of 9 stops it partway, after which
// nothing may remain in the model.
TEST(Revolve, StopsAtTheBudgetAndLeavesTheModelAsItWas) {
    topo::Model model;
    const auto lengths = model.lengths();
    math::Meter meter(9);
    const auto stopped = revolve(model, square(), v_axis(), kPi, meter);
    ASSERT_FALSE(stopped);
    const auto* interrupted = stopped.error().get_if<OpError::Interrupted>();
    ASSERT_NE(interrupted, nullptr) << stopped.error().message();
    EXPECT_EQ(interrupted->record.steps, 9u);
    EXPECT_EQ(model.lengths(), lengths);
}

TEST(Orient, SamplesTheArcsExtremesAcrossTheAxis) {
    // A profile left of the axis u = 0 turns the normal over; an arc bulging across it is caught
    // by its extreme point though both its ends lie on one side.
    const math::Tolerance tolerance{1e-7, kAtol};
    // Origin, direction and a normal pointing to -u. The normal that comes back points to the side
    // on which the profile lies, whatever this one was.
    const ProfileAxis axis{{0, 0}, {0, 1}, {-1, 0}};
    const auto left = *sketch::profile(sketch::rectangle(1, 1, {-2, 0})).edges(tolerance);
    EXPECT_EQ(orient(1e-7, left, axis)->normal, (Vec2{-1, 0}));
    const auto right = *sketch::profile(sketch::rectangle(1, 1, {1, 0})).edges(tolerance);
    EXPECT_EQ(orient(1e-7, right, axis)->normal, (Vec2{1, 0}));
    // Both ends of the arc are at u = 0.1, but its middle reaches u = -0.1, so looking at the
    // vertices alone would place the whole profile on one side.
    const auto bulge = *sketch::profile(path({0.1, 0}, {line_to({1, 0}), line_to({1, 1}), line_to({0.1, 1}),
                                                        arc_to({0.1, 0}, {-0.1, 0.5})}))
                            .edges(tolerance);
    EXPECT_EQ(orient(1e-7, bulge, {{0, 0}, {0, 1}, {1, 0}}).error().message(),
              "degenerate result: the profile crosses the revolve axis");
}

}  // namespace
}  // namespace norve::ops::sweep
