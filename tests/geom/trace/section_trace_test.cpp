/*
 * Checks the curves in which two surfaces meet, from the parameter arithmetic up to a fitted
 * spline. The first tests feed hand-made spans to SectionBranch::located. Later ones take branches
 * from a traced cylinder and sphere or build one on a torus, then compare point, distance and near
 * with closed forms or with each other. Several tests overwrite the ends, the labels or the arcs
 * of their own copy of a branch to reach the fallback results. The last test passes point and
 * distance to nurbs::fit as its callbacks, so it relies on the properties checked before it.
 */
#include "geom/trace/section_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geom/implicit.h"
#include "geom/nurbs/fit.h"
#include "geom/trace/quadric_trace.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::trace {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;

TEST(SectionBranch, LocatesAngleAndTurningOfASpan) {
    struct Case {
        const char* name;
        // The fields are start angle, end angle, start parameter, length, and whether the start
        // and the end are turning angles. An end angle below the start angle makes the span run
        // backward: from 1.5 to 1.0, d = 0.2 gives 1.3.
        BranchSpan span;
        double d;
        double angle;
        // A position is also given relative to a turning angle as angle + 2·half, with half
        // negative when the turning angle lies above the position: Turning{1.5, -0.25} is 1.0.
        std::optional<Turning> turning;
    };
    const double a = 0.5;  // |Δ|
    // Lengths of a span of width a with one turning end and with two: about 1.1107 and 1.5708. A
    // span with a turning end is therefore not as long as its angle range, and d is not an angle
    // offset there.
    const double one = (kPi / 2) * std::sqrt(a), two = kPi * std::sqrt(a / 2);
    // With both ends turning, the first half is measured from the start and the second from the
    // end. The exact middle goes to the start: 1.0 + 2·0.125 = 1.25.
    const Case cases[] = {
        {"plain, forward", {1.0, 1.5, 0.0, 0.5, false, false}, 0.2, 1.2, std::nullopt},
        {"plain, backward", {1.5, 1.0, 0.0, 0.5, false, false}, 0.2, 1.3, std::nullopt},
        {"turning start at 0", {1.0, 1.5, 0.0, one, true, false}, 0.0, 1.0, Turning{1.0, 0.0}},
        {"turning start at its length", {1.0, 1.5, 0.0, one, true, false}, one, 1.5, Turning{1.0, 0.25}},
        {"turning end at its length", {1.0, 1.5, 0.0, one, false, true}, one, 1.5, Turning{1.5, 0.0}},
        {"turning end at 0", {1.0, 1.5, 0.0, one, false, true}, 0.0, 1.0, Turning{1.5, -0.25}},
        {"turning end, backward", {1.5, 1.0, 0.0, one, false, true}, 0.0, 1.5, Turning{1.0, 0.25}},
        {"both, first half", {1.0, 1.5, 0.0, two, true, true}, 0.0, 1.0, Turning{1.0, 0.0}},
        {"both, second half", {1.0, 1.5, 0.0, two, true, true}, two, 1.5, Turning{1.5, 0.0}},
        {"both, the middle", {1.0, 1.5, 0.0, two, true, true}, two / 2, 1.25, Turning{1.0, 0.125}},
    };
    for (const auto& c : cases) {
        const BranchSpan spans[] = {c.span};
        const SpanPosition at = SectionBranch::located(spans, c.d);
        EXPECT_EQ(at.span, 0u) << c.name;
        ASSERT_TRUE(at.angle) << c.name;
        EXPECT_NEAR(*at.angle, c.angle, 1e-15) << c.name;
        // Fatal, because the block below dereferences at.turning whenever the case expects one.
        ASSERT_EQ(at.turning.has_value(), c.turning.has_value()) << c.name;
        if (c.turning) {
            // Compared exactly: the turning angle has to be the span's own end value, while the
            // offset from it may carry rounding.
            EXPECT_EQ(at.turning->angle, c.turning->angle) << c.name;
            EXPECT_NEAR(at.turning->half, c.turning->half, 1e-15) << c.name;
            EXPECT_NEAR(at.turning->angle + 2 * at.turning->half, *at.angle, 1e-15) << c.name;
        }
    }
    // At the turning angle itself h is exactly 0.
    const BranchSpan turning_start[] = {{1.0, 1.5, 0.0, one, true, false}};
    EXPECT_EQ(SectionBranch::located(turning_start, 0.0).turning->half, 0.0);
    EXPECT_EQ(*SectionBranch::located(turning_start, 0.0).angle, 1.0);
}

TEST(SectionBranch, LocatesTheSpanByItsStart) {
    const BranchSpan spans[] = {{0.0, 1.0, 0.0, 1.0, false, false}, {1.0, 3.0, 1.0, 2.0, false, false},
                                {3.0, 2.5, 3.0, 0.5, false, false}};
    struct Case {
        double s;
        std::size_t span;
        double angle;
    };
    // A parameter shared by two spans belongs to the later one, so 1.0 gives span 1. Parameters
    // outside the spans clamp: -1.0 gives the first start angle and 9.0 the last end angle, 2.5.
    // In the backward span, 3.2 gives 3.0 - 0.2 = 2.8.
    const Case cases[] = {{-1.0, 0, 0.0}, {0.5, 0, 0.5}, {1.0, 1, 1.0}, {2.9, 1, 2.9}, {3.2, 2, 2.8}, {9.0, 2, 2.5}};
    for (const auto& c : cases) {
        const SpanPosition at = SectionBranch::located(spans, c.s);
        EXPECT_EQ(at.span, c.span) << c.s;
        EXPECT_NEAR(*at.angle, c.angle, 1e-15) << c.s;
    }
    // With no spans the index is still 0, so the empty angle is the only sign that there is
    // nothing to index.
    const SpanPosition none = SectionBranch::located({}, 1.0);
    EXPECT_EQ(none.span, 0u);
    EXPECT_FALSE(none.angle);
}

// The section of a cylinder (radius 1, along z) with an off-centre sphere, traced in a large box:
// two closed branches, one per root.
SectionTrace cylinder_sphere_trace() {
    const Surface cylinder = Cylinder{math::Frame::world(), 1.0};
    // The farthest point of the cylinder's cross-section is 1.5 from the sphere's centre, less
    // than the radius 2, so every ruling meets the sphere twice, at z = ±√(2.75 + cos θ). The two
    // loops stay apart, with |z| between about 1.32 and 1.94, well inside the box.
    const Surface sphere = Sphere{frame({0.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), 2.0};
    math::Meter meter;
    return trace_quadrics(cylinder, sphere, {{-5, -5, -5}, {5, 5, 5}}, meter, {1e-7, 1e-12}).value();
}

TEST(SectionBranch, PointsOfAPencilBranch) {
    const SectionTrace trace = cylinder_sphere_trace();
    ASSERT_EQ(trace.branches.size(), 2u);
    const Implicit cylinder = *Implicit::of(Cylinder{math::Frame::world(), 1.0});
    const Implicit sphere = *Implicit::of(Sphere{frame({0.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), 2.0});
    for (const SectionBranch& b : trace.branches) {
        ASSERT_TRUE(b.closed());
        for (double s : {0.0, 0.3, 2.0, 4.4, 6.0}) {
            const Vec3 p = b.point(s);
            EXPECT_NEAR(cylinder.distance(p), 0.0, 1e-14) << s;
            EXPECT_NEAR(sphere.distance(p), 0.0, 1e-14) << s;
            // Closed branches are periodic.
            EXPECT_NEAR((b.point(s + b.length) - p).norm(), 0.0, 1e-14) << s;
            EXPECT_NEAR((b.point(s - b.length) - p).norm(), 0.0, 1e-14) << s;
            // A point on the branch is at distance 0 within rounding; one off it by its offset.
            EXPECT_LT(b.distance(p, s), 1e-14) << s;
            // Where the curve slopes, its nearest point is closer than 1e-3 to the lifted point.
            // Expecting the full offset means the distance is taken from the point at s, not from
            // the curve as a whole.
            EXPECT_NEAR(b.distance(p + Vec3{0, 0, 1e-3}, s), 1e-3, 1e-12) << s;
        }
    }
}

TEST(SectionBranch, StoredEndsAreExact) {
    const SectionTrace trace = cylinder_sphere_trace();
    SectionBranch open = trace.branches[0];
    open.ends = OpenEnds{};
    // The stored ends lie on neither surface, so a match can only come from these fields and not
    // from evaluating the walk.
    open.start = Vec3{1, 2, 3};
    open.end = Vec3{4, 5, 6};
    EXPECT_EQ(open.point(0.0), *open.start);
    // An open branch clamps parameters outside its range to the stored ends, where a closed one
    // wraps around.
    EXPECT_EQ(open.point(-1.0), *open.start);
    EXPECT_EQ(open.point(open.length), *open.end);
    EXPECT_EQ(open.point(open.length + 3), *open.end);
    EXPECT_EQ(open.distance({1, 2, 4}, 0.0), 1.0);
    EXPECT_EQ(open.distance({4, 5, 8}, open.length), 2.0);
    EXPECT_NE(open.point(0.5), trace.branches[0].point(0.0));
    // The stored ends do not affect the interior: there the point is still the walk's, bit for
    // bit.
    EXPECT_EQ(open.point(0.5), trace.branches[0].point(0.5));
}

TEST(SectionBranch, PastTheLabelsThePencilFrameOriginStandsIn) {
    SectionBranch b = cylinder_sphere_trace().branches[0];
    std::get<PencilWalk>(b.walk).labels.clear();
    // Without labels the branch still returns a defined point, here the sphere's centre, and
    // distance is measured from that same point.
    EXPECT_EQ(b.point(1.0), (Vec3{0.5, 0, 0}));
    EXPECT_EQ(b.distance({0.5, 0, 2}, 1.0), 2.0);
}

// The plane z = 0.3 cuts the torus (3, 1) in the circle v = asin 0.3 of radius 3 + cos v.
SectionBranch torus_plane_branch() {
    const Surface torus = Torus{math::Frame::world(), 3.0, 1.0};
    const Surface plane = Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})};
    TorusArc arc;
    // The window must hold exactly one root for each u. sin v = 0.3 at v ≈ 0.305 and v ≈ 2.837,
    // and only the first lies within [-1, 1].
    arc.cells = {Cell{Window{-1.0, 1.0}, 0.0, 2 * kPi}};
    arc.from = {0.0, std::asin(0.3)};
    arc.to = {2 * kPi, std::asin(0.3)};
    SectionBranch b;
    // The branch shares ownership of the walker, so it can be returned and copied after the local
    // surfaces are gone.
    b.walk = TorusWalk{{arc}, {{0, 0}}, std::make_shared<const Walker>(Walker{std::nullopt, torus, plane, {}, {}})};
    b.ends = ClosedEnds{};
    // One plain span makes the parameter equal to the angle u. The length set below has to agree
    // with it.
    b.spans = {{0.0, 2 * kPi, 0.0, 2 * kPi, false, false}};
    b.length = 2 * kPi;
    return b;
}

TEST(SectionBranch, TorusBranchesEvaluateThroughTheirWalk) {
    const SectionBranch b = torus_plane_branch();
    const double rho = 3.0 + std::sqrt(1 - 0.09);
    for (double s : {0.0, 1.0, 3.5}) {
        testing::expect_near(b.point(s), {rho * std::cos(s), rho * std::sin(s), 0.3}, 1e-14, "point");
        // Along the circle of the section within its rounding; off it by the offset.
        EXPECT_LT(b.distance(b.point(s), s), 1e-14);
        EXPECT_NEAR(b.distance(b.point(s) + Vec3{0, 0, 0.01}, s), 0.01, 1e-12);
        // A point further along the same circle is not at distance 0: the result is the chord
        // 2·rho·sin 0.05 ≈ 0.395, because distance refers to the point at s.
        EXPECT_NEAR(b.distance(b.point(s + 0.1), s), (b.point(s + 0.1) - b.point(s)).norm(), 1e-12);
    }
}

TEST(SectionBranch, TheModelNearAParameterHoldsItsPoint) {
    // The fit takes its points from the models it measures its deviation from: each model's point
    // is the branch's point, to the bit.
    SectionBranch open = cylinder_sphere_trace().branches[0];
    open.ends = OpenEnds{};
    open.start = Vec3{1, 2, 3};
    open.end = Vec3{4, 5, 6};
    SectionBranch unlabelled = cylinder_sphere_trace().branches[1];
    std::get<PencilWalk>(unlabelled.walk).labels.clear();
    // Past its last arc a torus branch evaluates the torus at (0, 0).
    SectionBranch arcless = torus_plane_branch();
    std::get<TorusWalk>(arcless.walk).arcs.clear();
    // Covers a closed and an open pencil branch, a torus branch and both fallbacks. The parameters
    // below 0 and beyond the length make closed branches wrap and the open one clamp, and near
    // must do the same as point.
    const SectionBranch branches[] = {cylinder_sphere_trace().branches[0], open, unlabelled, torus_plane_branch(),
                                      arcless};
    for (const SectionBranch& b : branches)
        for (double s : {-0.5, 0.0, 0.3, 1.0, 2.5, 4.4, b.length, b.length + 1.0})
            EXPECT_EQ(b.near(s).arc.point, b.point(s)) << s;
}

TEST(SectionTrace, WithCirclesReplacesTheCircles) {
    SectionTrace trace = cylinder_sphere_trace();
    // The trace starts with a different circle, so that appending instead of replacing would leave
    // two.
    trace.circles = {SectionCircle{Circle{math::Frame::world(), 1.0}, MeetKind::Tangent}};
    const SectionCircle c{Circle{math::Frame::world(), 2.0}, MeetKind::Crossing};
    const SectionTrace out = SectionTrace::with_circles(trace, {c});
    ASSERT_EQ(out.circles.size(), 1u);
    EXPECT_EQ(out.circles[0], c);
    EXPECT_EQ(out.circles[0].meet_curve(), (MeetCurve{c.curve, MeetKind::Crossing}));
    EXPECT_EQ(out.branches.size(), trace.branches.size());
}

TEST(SectionBranch, TracedBranchesServeTheFit) {
    const SectionTrace trace = cylinder_sphere_trace();
    const double tol = 1e-7;
    const Implicit sphere = *Implicit::of(Sphere{frame({0.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), 2.0});
    for (const SectionBranch& b : trace.branches) {
        struct Range {
            double lo, hi;
            bool closed;
        };
        // A full turn is fitted as a periodic curve, and an inner stretch as an open one whose
        // ends do not meet.
        for (const Range r : {Range{0.0, b.length, true}, Range{0.5, 2.5, false}}) {
            math::Meter meter;
            // The deviation callback receives the parameter as well as the point, so the fit is
            // held to the branch's parametrization and not just to its shape.
            const auto fitted = nurbs::fit([&](double t) { return b.point(t); }, 5,
                                           [&](double t, Vec3 p) { return b.distance(p, t); }, r.closed, meter, r.lo,
                                           r.hi, tol / 4);
            ASSERT_TRUE(fitted.has_value()) << fitted.error().message();
            EXPECT_EQ(fitted->periodic(), r.closed);
            // The 51 samples include both ends of the range; on the open one they are 0.04 apart.
            for (int k = 0; k <= 50; ++k) {
                const double t = r.lo + (r.hi - r.lo) * k / 50;
                const Vec3 p = fitted->eval(t).point;
                EXPECT_LT(b.distance(p, t), tol / 4) << t;
                // A check against the surface itself, independent of the branch's own distance.
                // The looser bound follows from the one above, since branch points lie on the
                // sphere to within rounding.
                EXPECT_LT(std::fabs(sphere.distance(p)), tol) << t;
            }
        }
    }
}

}  // namespace
}  // namespace norve::geom::trace
