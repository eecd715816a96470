// tests/ops/boolean/pave/section_points_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geom/nurbs/curve.h"
#include "math/periodic.h"
#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/boolean/pave/pairs.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using ops::testing::flat_face_at;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::PavingSteps;
using platform::Vec3;

// The box [0, 2]³ and the box [1, 3]² × [2, 4] on it: the first's top face and the second's
// bottom face overlap on [1, 2]² in the plane z = 2.
struct Stacked : ops::testing::Boxes {
    Stacked() : Boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 2}, {3, 3, 4}}} {}

    // The build whose one face pair is those two faces with `section` as their section.
    PavingSteps with_section(geom::SurfaceIntersection section) const {
        // No pair exists yet after gathering, so the one pushed below becomes pair 0, the number
        // the tests expect in each result.
        PavingSteps b = ops::testing::gathered(model, bodies);
        // The arguments are operand, axis and coordinate: (b, 0, 2, 2.0) asks for the first
        // operand's face in the plane z = 2, and (b, 1, 2, 2.0) for the second's.
        const FaceInfo& top = flat_face_at(b, 0, 2, 2.0);
        const FaceInfo& bottom = flat_face_at(b, 1, 2, 2.0);
        b.paired.pairs.push_back({std::move(section), {top.face, bottom.face}, {0, 1}});
        // Runs parallel to pairs: entry p holds the positions of pair p's two faces in their
        // operands' face lists. The pointer subtraction needs both references to point into those
        // vectors, and the vectors not to have grown since.
        b.paired.pair_faces.push_back({std::size_t(&top - b.paired.faces[0].data()), std::size_t(&bottom - b.paired.faces[1].data())});
        return b;
    }
};

// The height is fixed at z = 2, the plane the two stacked faces share, so the callers choose only
// the centre within it. The parameter is an angle with period 2π.
geom::Curve circle(double cx, double cy, double radius) {
    return geom::Circle{*math::Frame::from_z({cx, cy, 2}, {0, 0, 1}), radius};
}

// Degree 1 with clamped knots puts p exactly at parameter 0 and q exactly at 1. The singular-point
// tests rely on this when they compare end parameters without a tolerance.
geom::Curve segment(Vec3 p, Vec3 q) { return *geom::nurbs::NurbsCurve::make(1, {0, 0, 1, 1}, {p, q}, {1, 1}); }

geom::MeetCurve crossing(geom::Curve c) { return {std::move(c), geom::MeetKind::Crossing}; }

TEST(PaveSectionCrossings, SectionCurvesOfOnePairCrossInsideBothFaces) {
    const Stacked s;
    // This curve stands between the two circles in every case below. Being tangent it is not
    // intersected, but it still takes position 1, so the second circle must be reported as curve
    // 2.
    const geom::MeetCurve between{*geom::Line::make({0, 0, 2}, {1, 0, 0}), geom::MeetKind::Tangent};
    struct Want {
        Vec3 point;
        bool tangent;
    };
    struct Case {
        const char* name;
        std::vector<geom::MeetCurve> curves;
        std::vector<Want> want;
    };
    // In the first case the centres are 0.6 apart, so the circles cross at y = 1.5, sqrt(0.25 -
    // 0.09) = 0.4 to either side of x = 1.5. Centred on x = 1.9 they cross at x = 1.5 and 2.3, and
    // 2.3 is past the first face's edge at x = 2. Two radii of 0.25 with centres 0.5 apart touch
    // in a single point.
    const Case cases[] = {
        {"two crossings inside both",
         {crossing(circle(1.5, 1.2, 0.5)), between, crossing(circle(1.5, 1.8, 0.5))},
         {{{1.1, 1.5, 2}, false}, {{1.9, 1.5, 2}, false}}},
        {"one of them outside the first face",
         {crossing(circle(1.9, 1.2, 0.5)), between, crossing(circle(1.9, 1.8, 0.5))},
         {{{1.5, 1.5, 2}, false}}},
        {"touching circles", {crossing(circle(1.5, 1.25, 0.25)), between, crossing(circle(1.5, 1.75, 0.25))},
         {{{1.5, 1.5, 2}, true}}},
    };
    for (const Case& c : cases) {
        // The empty second list means the section has no singular points. Its crossing curves are
        // then intersected with each other, which is what charges the meter.
        PavingSteps b = s.with_section(geom::SurfaceIntersection::Curves{c.curves, {}});
        ASSERT_TRUE(b.find_section_crossings()) << c.name;
        EXPECT_EQ(b.meter.count(), 1u) << c.name << ": one step for the one pair of crossing curves";
        ASSERT_EQ(b.meetings.section_crossings.size(), c.want.size()) << c.name;
        ASSERT_EQ(b.meetings.section_crossing_radii.size(), c.want.size()) << c.name;
        for (std::size_t k = 0; k < c.want.size(); ++k) {
            const SectionCrossing& got = b.meetings.section_crossings[k];
            // Wanted points are found by position because the table does not state an order. The
            // order of the results is checked on its own after this loop.
            const auto match = std::find_if(c.want.begin(), c.want.end(),
                                            [&](const Want& w) { return near(got.point, w.point, 1e-6); });
            ASSERT_NE(match, c.want.end()) << c.name << " " << k;
            EXPECT_EQ(got.tangent, match->tangent) << c.name << " " << k;
            EXPECT_EQ(got.pair, 0u);
            EXPECT_EQ(got.curves, (std::array<std::size_t, 2>{0, 2})) << "positions count the tangent curve";
            for (int i = 0; i < 2; ++i) {
                // The reported positions index the full curve list, tangent curve included, so
                // they can be used on c.curves directly.
                const geom::Curve& curve = c.curves[got.curves[i]].curve;
                // The range is half open, so a point at a circle's start has the one parameter 0
                // and never 2π.
                EXPECT_GE(got.params[i], 0.0);
                EXPECT_LT(got.params[i], math::kTwoPi);
                EXPECT_TRUE(near(curve.point(got.params[i]), got.point, 1e-6)) << c.name << " " << k;
            }
            // The search records where the curves meet but ties the crossing to no vertex.
            EXPECT_FALSE(got.vertex);
            const auto [top, bottom] = b.paired.pair_infos(0);
            // Radii are kept in a list parallel to the crossings, so entry k belongs to crossing
            // k. The comparison is exact because the radius is one of the two tolerances, not a
            // computed value.
            EXPECT_EQ(b.meetings.section_crossing_radii[k], platform::larger(top.tolerance, bottom.tolerance));
        }
        // Crossings of one pair of curves come in order of the parameter on the first curve. The
        // strict comparison also rules out the same point being recorded twice. With one result
        // the loop does not run.
        for (std::size_t k = 1; k < b.meetings.section_crossings.size(); ++k)
            EXPECT_LT(b.meetings.section_crossings[k - 1].params[0], b.meetings.section_crossings[k].params[0]) << c.name;
    }
}

// Equal circles meet along their whole length, so there are no separate points to list. The search
// has to fail and leave the results empty instead of picking some.
TEST(PaveSectionCrossings, TwoCoincidingSectionCurvesAreAKernelBug) {
    const Stacked s;
    PavingSteps b = s.with_section(
        geom::SurfaceIntersection::Curves{{crossing(circle(1.5, 1.5, 0.3)), crossing(circle(1.5, 1.5, 0.3))}, {}});
    const auto found = b.find_section_crossings();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message(), "kernel bug: two section curves of one pair coinciding was not found");
    EXPECT_TRUE(b.meetings.section_crossings.empty());
}

// When a section comes with singular points, its curves are branches that meet there at their
// ends. Crossings are then made by matching branch ends to those points, without intersecting any
// curves.
TEST(PaveSectionCrossings, BranchesOfATracedSectionMeetAtItsSingularPoints) {
    const Stacked s;
    const Vec3 p{1.5, 1.5, 2};
    const geom::MeetPoint singular{p, geom::MeetKind::Crossing};
    // Starts at p at parameter 0, turns at 0.5 and is back at p at 1, so one branch has both of
    // its ends at the singular point.
    const geom::Curve loop = *geom::nurbs::NurbsCurve::make(1, {0, 0, 0.5, 1, 1}, {p, {1.2, 1.8, 2}, p}, {1, 1, 1});
    struct Case {
        const char* name;
        std::vector<geom::MeetCurve> curves;
        std::vector<geom::MeetPoint> points;
        std::vector<SectionCrossing> want;
    };
    // Expected crossing at p on pair 0 between curves c0 and c1, at parameter t0 on the first and
    // t1 on the second, with no vertex and not tangent.
    const auto at = [&p](std::size_t c0, std::size_t c1, double t0, double t1) {
        return SectionCrossing{std::nullopt, 0, {c0, c1}, {t0, t1}, p, false};
    };
    // With n ends at a point the first end is joined to each of the others, giving n - 1
    // crossings: three ends give (0, 1) and (0, 2) but not (1, 2). A branch that arrives at p has
    // parameter 1 there and one that leaves has 0. A single end has nothing to join and gives no
    // crossing, yet it is not an error.
    const Case cases[] = {
        {"two branch ends",
         {crossing(segment(p, {1.2, 1.2, 2})), crossing(segment({1.8, 1.8, 2}, p))},
         {singular},
         {at(0, 1, 0, 1)}},
        {"three branch ends: the first with each other",
         {crossing(segment({1.8, 1.8, 2}, p)), crossing(segment(p, {1.2, 1.8, 2})), crossing(segment(p, {1.8, 1.2, 2}))},
         {singular},
         {at(0, 1, 1, 0), at(0, 2, 1, 0)}},
        {"both ends of one branch", {crossing(loop)}, {singular}, {at(0, 0, 0, 1)}},
        {"a single end", {crossing(segment(p, {1.2, 1.2, 2})), crossing(segment({1.2, 1.8, 2}, {1.8, 1.8, 2}))},
         {singular}, {}},
        {"a singular point off the faces ends nothing", {crossing(segment({1.2, 1.2, 2}, {1.8, 1.2, 2}))},
         {{{2.5, 2.5, 2}, geom::MeetKind::Crossing}}, {}},
        {"a tangent point is passed over", {crossing(segment({1.2, 1.2, 2}, {1.8, 1.2, 2}))},
         {{p, geom::MeetKind::Tangent}}, {}},
        {"two singular points in pair order",
         {crossing(segment(p, {1.2, 1.2, 2})), crossing(segment({1.2, 1.2, 2}, p))},
         {singular, {{1.2, 1.2, 2}, geom::MeetKind::Crossing}},
         {at(0, 1, 0, 1), SectionCrossing{std::nullopt, 0, {0, 1}, {1, 0}, {1.2, 1.2, 2}, false}}},
    };
    for (const Case& c : cases) {
        PavingSteps b = s.with_section(geom::SurfaceIntersection::Curves{c.curves, c.points});
        ASSERT_TRUE(b.find_section_crossings()) << c.name;
        // Compares the whole list, so order, positions and parameters must all match exactly.
        // Parameters can be compared this way because they are the ends of the branches.
        EXPECT_EQ(b.meetings.section_crossings, c.want) << c.name;
        EXPECT_EQ(b.meetings.section_crossing_radii.size(), c.want.size()) << c.name;
        EXPECT_EQ(b.meter.count(), 0u) << c.name << ": a traced section's curves are not intersected";
    }
}

// The point (1.5, 1.5, 2) is inside both faces, unlike the point at (2.5, 2.5, 2) passed over
// above, and the only branch runs 0.3 away from it. A crossing point that lies on the faces must
// have a branch ending there.
TEST(PaveSectionCrossings, ASingularPointThatNoBranchEndsAtIsAKernelBug) {
    const Stacked s;
    PavingSteps b = s.with_section(geom::SurfaceIntersection::Curves{
        {crossing(segment({1.2, 1.2, 2}, {1.8, 1.2, 2}))}, {{{1.5, 1.5, 2}, geom::MeetKind::Crossing}}});
    const auto found = b.find_section_crossings();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message(),
              "kernel bug: a singular point of a traced section that no branch ends at was not found");
}

TEST(PaveSectionCrossings, TheRadiusIsThePairToleranceOrTheFacesThatIsANumber) {
    const Stacked s;
    struct Case {
        const char* name;
        double first, second, want;
    };
    // A comparison with a NaN is false, so a plain "a < b ? b : a" would return NaN in the last
    // row but the right value in the row before it. Both orders are listed for that reason.
    const Case cases[] = {
        {"the first's larger", 5e-7, 3e-7, 5e-7},
        {"the second's larger", 2e-7, 3e-7, 3e-7},
        {"the second's not a number", 4e-7, kNaN, 4e-7},
        {"the first's not a number", kNaN, 4e-7, 4e-7},
    };
    for (const Case& c : cases) {
        PavingSteps b = s.with_section(
            geom::SurfaceIntersection::Curves{{crossing(circle(1.5, 1.2, 0.5)), crossing(circle(1.5, 1.8, 0.5))}, {}});
        // Tolerances are overwritten in the build's own face list, reached through pair_faces, and
        // before the search, which reads them from there.
        b.paired.faces[0][b.paired.pair_faces[0][0]].tolerance = c.first;
        b.paired.faces[1][b.paired.pair_faces[0][1]].tolerance = c.second;
        ASSERT_TRUE(b.find_section_crossings()) << c.name;
        ASSERT_EQ(b.meetings.section_crossings.size(), 2u) << c.name;
        for (const double r : b.meetings.section_crossing_radii) EXPECT_EQ(r, c.want) << c.name;
    }
}

TEST(PaveSectionCrossings, AFailedQueryOrAStopAppendsNothing) {
    const Stacked s;
    const geom::SurfaceIntersection two_circles =
        geom::SurfaceIntersection::Curves{{crossing(circle(1.5, 1.2, 0.5)), crossing(circle(1.5, 1.8, 0.5))}, {}};

    // Faces whose tolerances are not numbers give the intersection no tolerance to work to.
    PavingSteps unmeasured = s.with_section(two_circles);
    // An entry put in beforehand tells a search that appends nothing from one that clears the
    // list. The radius list gets one too, so that both stay the same length.
    unmeasured.meetings.section_crossings.push_back({});
    unmeasured.meetings.section_crossing_radii.push_back(1.0);
    // Both faces have to lose their tolerance, since a single NaN is passed over in favour of the
    // other face's number.
    for (const std::size_t side : {0, 1}) unmeasured.paired.faces[side][unmeasured.paired.pair_faces[0][side]].tolerance = kNaN;
    const auto failed = unmeasured.find_section_crossings();
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().get_if<OpError::Internal>(), nullptr);
    EXPECT_TRUE(failed.error().message().starts_with("kernel bug: a geometry query failed: ")) << failed.error().message();
    EXPECT_EQ(unmeasured.meetings.section_crossings.size(), 1u) << "only what was there before";
    EXPECT_EQ(unmeasured.meetings.section_crossing_radii.size(), 1u);

    PavingSteps stopped = s.with_section(two_circles);
    // A meter with a limit of 0 has no room for the single step that the pair of circles costs, so
    // the search stops before it records anything.
    stopped.meter = math::Meter(0);
    const auto interrupted = stopped.find_section_crossings();
    ASSERT_FALSE(interrupted);
    EXPECT_NE(interrupted.error().get_if<OpError::Interrupted>(), nullptr);
    EXPECT_TRUE(stopped.meetings.section_crossings.empty());
}

// Three boxes: [0, 2]³, [1, 3]³ and [0.5, 2.5]² × [1.5, 3.5].
struct Three : ops::testing::Boxes {
    Three() : Boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}, {{0.5, 0.5, 1.5}, {2.5, 2.5, 3.5}}} {}
};

TEST(PaveTriplePoints, ComeFromThePairOfTheFirstTwoOperandsWithAFaceOfTheThird) {
    const Three t;
    PavingSteps b = ops::testing::gathered(t.model, t.bodies);
    // The triple point search reads the section curves of the pairs, so the pairs have to be
    // intersected first.
    ASSERT_TRUE(b.intersect_pairs());
    ASSERT_TRUE(b.find_triple_points());
    // Where the section lines x = 2, y = 1 and x = 1, y = 2 of the first two boxes pass the third's
    // bottom face.
    const Vec3 want[] = {{2, 1, 1.5}, {1, 2, 1.5}};
    // The first two boxes overlap in [1, 2]³, and z = 1.5 is the only plane of the third that
    // passes through it. Of the six section lines around that cube, four lie in z = 1 or z = 2 and
    // miss the plane, which leaves the two upright ones.
    ASSERT_EQ(b.meetings.triple_points.size(), std::size(want));
    ASSERT_EQ(b.meetings.triple_point_radii.size(), std::size(want));
    for (const Vec3& p : want)
        EXPECT_EQ(std::count_if(b.meetings.triple_points.begin(), b.meetings.triple_points.end(),
                                [&](const TriplePoint& tp) { return near(tp.point, p); }),
                  1)
            << p.x << " " << p.y;
    for (std::size_t k = 0; k < b.meetings.triple_points.size(); ++k) {
        const TriplePoint& tp = b.meetings.triple_points[k];
        // The same point also lies on sections of the third box with each of the other two. Taking
        // it only from the pair of operands 0 and 1 keeps it from being listed three times.
        EXPECT_EQ(b.paired.pairs[tp.pair].operands, (std::array<std::size_t, 2>{0, 1}));
        EXPECT_EQ(b.paired.face_operands.at(tp.face), 2u);
        const auto curves = meet_curves(b.paired.pairs[tp.pair].intersection, geom::MeetKind::Crossing);
        // tp.curve is the key that meet_curves returns with each curve, not a position in the
        // filtered list, so the curve is looked up by it.
        const auto curve = std::find_if(curves.begin(), curves.end(), [&](const auto& c) { return c.first == tp.curve; });
        ASSERT_NE(curve, curves.end());
        EXPECT_TRUE(near(curve->second.curve.point(tp.t), tp.point));
        const auto [fa, fb] = b.paired.pair_infos(tp.pair);
        const FaceInfo& third = flat_face_at(b, 2, 2, 1.5);
        EXPECT_EQ(tp.face, third.face);
        EXPECT_EQ(b.meetings.triple_point_radii[k],
                  platform::larger(platform::larger(fa.tolerance, fb.tolerance), third.tolerance));
        EXPECT_FALSE(tp.vertex);
        if (k > 0) {
            const TriplePoint& prev = b.meetings.triple_points[k - 1];
            // Triple points are ordered by pair and then by curve. Equal neighbours are allowed
            // because one curve can pass the third operand's faces more than once.
            EXPECT_LE(std::tie(prev.pair, prev.curve), std::tie(tp.pair, tp.curve));
        }
    }
}

// The build of the three boxes whose one face pair is the first box's face x = 2 and the second's
// face y = 1, with `section` as their section: the third box's bottom face z = 1.5 is the one
// third face whose box meets both.
PavingSteps three_with_section(const Three& t, geom::SurfaceIntersection section) {
    PavingSteps b = ops::testing::gathered(t.model, t.bodies);
    const FaceInfo& a = flat_face_at(b, 0, 0, 2.0);
    const FaceInfo& second = flat_face_at(b, 1, 1, 1.0);
    b.paired.pairs.push_back({std::move(section), {a.face, second.face}, {0, 1}});
    b.paired.pair_faces.push_back({std::size_t(&a - b.paired.faces[0].data()), std::size_t(&second - b.paired.faces[1].data())});
    return b;
}

TEST(PaveTriplePoints, TheParameterIsWrappedIntoTheSectionCurvesPeriod) {
    const Three t;
    // A circle in the plane x = 2 about (2, 0.6, 1.5) through the third face's plane z = 1.5,
    // its start a little above that plane: it meets the plane just below its start, at
    // (2, 0.8, 1.5), and half a turn on, at (2, 0.4, 1.5) outside the third face.
    const double tilt = 1e-3;
    // The circle's point at angle t stands at t + tilt above the plane z = 1.5, so it meets the
    // plane at t = -tilt. Wrapped into [0, 2π) that is 2π - 0.001, about 6.2822.
    const math::Frame frame = *math::Frame::make({2, 0.6, 1.5}, {1, 0, 0}, {0, std::cos(tilt), std::sin(tilt)});
    const geom::Curve ring = geom::Circle{frame, 0.2};
    // A closed spline triangle in the plane x = 2 over [1, 4] (period 3) whose start and end
    // corner lies in the third face's plane, and which crosses it again on its second side.
    const geom::Curve triangle = *geom::nurbs::NurbsCurve::make(
        1, {0, 1, 2, 3, 4, 5}, {{2, 1, 1.5}, {2, 1.5, 2}, {2, 1.5, 1}, {2, 1, 1.5}}, {1, 1, 1, 1});
    struct Case {
        const char* name;
        const geom::Curve& curve;
        std::vector<Vec3> points;
        std::vector<double> want;
    };
    // The triangle has its corners at parameters 1, 2, 3 and 4. The first and last are the same
    // point, which must be reported once, at 1 and not at 4. On the second side z falls from 2 to
    // 1 between 2 and 3, so it passes 1.5 at parameter 2.5.
    const Case cases[] = {
        {"a circle met just below its start", ring, {{2, 0.8, 1.5}}, {math::kTwoPi - tilt}},
        {"a spline met at its start and end", triangle, {{2, 1, 1.5}, {2, 1.5, 1.5}}, {1.0, 2.5}},
    };
    for (const Case& c : cases) {
        PavingSteps b = three_with_section(t, geom::SurfaceIntersection::Curves{{crossing(c.curve)}, {}});
        ASSERT_TRUE(b.find_triple_points()) << c.name;
        ASSERT_EQ(b.meetings.triple_points.size(), c.want.size()) << c.name;
        for (std::size_t k = 0; k < c.want.size(); ++k) {
            const TriplePoint& tp = b.meetings.triple_points[k];
            EXPECT_TRUE(near(tp.point, c.points[k], 1e-9)) << c.name << " " << k;
            // Results are compared by index, so several points on one curve must also come in
            // order of parameter. A failure prints the parameter in hexadecimal, which shows its
            // exact bits.
            EXPECT_NEAR(tp.t, c.want[k], 1e-9) << c.name << " " << k << std::hexfloat << " " << tp.t;
            EXPECT_TRUE(near(c.curve.point(tp.t), tp.point, 1e-9)) << c.name << " " << k;
        }
    }
}

TEST(PaveTriplePoints, TheRadiusIsTheLargestOfTheThreeFacesTolerancesThatAreNumbers) {
    const Three t;
    struct Case {
        const char* name;
        double a, b, third, want;
    };
    const Case cases[] = {
        {"the third's largest", 1e-7, 2e-7, 5e-7, 5e-7},
        {"the first's largest", 6e-7, 2e-7, 5e-7, 6e-7},
        {"the third's not a number", 1e-7, 2e-7, kNaN, 2e-7},
        {"the pair's not numbers", kNaN, kNaN, 3e-7, 3e-7},
    };
    for (const Case& c : cases) {
        // The segment runs along the line x = 2, y = 1 from z = 0.5 to 2.5 and passes the third
        // box's bottom face once, halfway along.
        PavingSteps b = three_with_section(t, geom::SurfaceIntersection::Curves{
                                            {crossing(segment({2, 1, 0.5}, {2, 1, 2.5}))}, {}});
        b.paired.faces[0][b.paired.pair_faces[0][0]].tolerance = c.a;
        b.paired.faces[1][b.paired.pair_faces[0][1]].tolerance = c.b;
        // Every face of the third box gets the tolerance, so the test need not pick out the one
        // that is met.
        for (FaceInfo& f : b.paired.faces[2]) f.tolerance = c.third;
        ASSERT_TRUE(b.find_triple_points()) << c.name;
        ASSERT_EQ(b.meetings.triple_points.size(), 1u) << c.name;
        EXPECT_TRUE(near(b.meetings.triple_points[0].point, {2, 1, 1.5})) << c.name;
        EXPECT_EQ(b.meetings.triple_point_radii, std::vector<double>{c.want}) << c.name;
    }
}

TEST(PaveTriplePoints, NamesThePairsFirstFaceAndTheThirdFaceOfAMeetingWithoutAClosedForm) {
    const Three t;
    // The circle lies in z = 2, half a unit above the third face's plane, and never reaches it.
    // The failure therefore comes from the kinds of curve and surface, not from a point where they
    // meet.
    PavingSteps b = three_with_section(t, geom::SurfaceIntersection::Curves{{crossing(circle(2, 1, 0.3))}, {}});
    // The third face on a NURBS sheet in its own plane: a circle against a NURBS surface has no
    // closed form.
    const geom::Surface sheet = geom::testing::nurbs_plane({0, 0, 1.5}, {1, 0, 0}, {0, 1, 0});
    // flat_face_at gives a const reference, so its position is worked out and used to reach the
    // same face in a form that can be changed.
    FaceInfo& third = b.paired.faces[2][std::size_t(&flat_face_at(b, 2, 2, 1.5) - b.paired.faces[2].data())];
    third.surface = topo::Held<geom::Surface>(sheet);
    const auto [a, second] = b.paired.pair_infos(0);
    const auto found = b.find_triple_points();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message(), "no closed form for " + forward(a.face).text() + " (circle curve) against " +
                                           forward(third.face).text() + " (NURBS surface)");
    EXPECT_TRUE(b.meetings.triple_points.empty());

    // Here the third face keeps its plane, so the empty meter is the only thing that can stop the
    // search.
    PavingSteps stopped = three_with_section(t, geom::SurfaceIntersection::Curves{{crossing(circle(2, 1, 0.3))}, {}});
    stopped.meter = math::Meter(0);
    const auto interrupted = stopped.find_triple_points();
    ASSERT_FALSE(interrupted);
    EXPECT_NE(interrupted.error().get_if<OpError::Interrupted>(), nullptr);
}

// Runs the whole build instead of single steps, to check that what each search finds reaches the
// returned Interferences.
TEST(PaveBuild, HandsOverTheHitsCrossingsAndTriplePointsItFinds) {
    const Three t;
    math::Meter meter;
    const Interferences three = ok(build(t.model, t.bodies, meter));
    EXPECT_EQ(three.triple_points.size(), 2u);
    EXPECT_FALSE(three.hits.empty());
    EXPECT_TRUE(three.section_crossings.empty()) << "planar pairs have one section line each";

    // A second meter keeps the steps of the first build out of the count checked at the end.
    const Stacked s;
    math::Meter stacked_meter;
    const Interferences two = ok(build(s.model, s.bodies, stacked_meter));
    EXPECT_TRUE(two.triple_points.empty()) << "two operands have no triple points";
    // The outlines of the two touching faces, [0, 2]² and [1, 3]², cross at (2, 1, 2) and (1, 2,
    // 2).
    EXPECT_EQ(two.crossings.size(), 2u);
    EXPECT_FALSE(two.hits.empty());
    EXPECT_FALSE(two.edges_on_faces.empty());
    EXPECT_GT(stacked_meter.count(), two.pairs.size()) << "the hits and crossings charge steps of their own";
}

}  // namespace
}  // namespace norve::ops::boolean::pave
