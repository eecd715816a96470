/*
 * Traces sections of one fixed torus with planes, quadrics and other tori through `trace_torus`,
 * and checks what comes back against shapes known from geometry. The tests start with refusals
 * (tolerance, surface pair, degenerate contact), then cover the choice of the walked torus and the
 * meter, and end with the sections themselves. Most go through `traced`, which supplies a fresh
 * meter and `kTol`; successful traces are often passed on to `expect_on_both`, which samples each
 * branch against both surfaces. A section has three parts that are counted separately: branches,
 * isolated or shared points, and whole circles. Near-tangent cases depend on the size of a gap
 * relative to `kTol`, so their numbers change together with it.
 */
#include "geom/trace/torus/trace_torus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "geom/implicit.h"
#include "support/expect_near.h"
#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::geom::trace {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kNaN;
using norve::platform::kInf;
// The near-tangent cases are tuned to the 1e-7: gaps of 3e-8 and 9e-8 lie within it, 2e-7 and 1e-5
// beyond it. Changing it moves those cases to another outcome.
const math::Tolerance kTol{1e-7, 1e-9};
// Centred at the origin about the z axis: the outer equator has radius 3 + 1 = 4, the inner one 3
// − 1 = 2, and the top and bottom lie at z = ±1.
const Surface kTorus = Torus{math::Frame::world(), 3.0, 1.0};

// The angle u = 1 lies inside the first quarter turn, so contacts placed there avoid the quarter
// boundaries and the seam at u = 0.
const double kC = std::cos(1.0), kS = std::sin(1.0);
// Two perpendicular unit vectors in the equatorial plane: outward at u = 1, and in the direction
// of growing u. Being of unit length, `d * kRadial` lies exactly at distance d from the axis.
const Vec3 kRadial{kC, kS, 0}, kTangent{-kS, kC, 0};

// The plane perpendicular to the torus's radial direction at u = 1, at distance d from the axis.
Surface radial_plane(double d) { return Plane{frame(d * kRadial, kRadial, {0, 0, 1})}; }

// Each call has its own meter, so the work of one trace is never counted against another.
std::expected<SectionTrace, GeomError> traced(const Surface& a, const Surface& b) {
    math::Meter meter;
    return trace_torus(a, b, meter, kTol);
}

// Every branch point lies on both surfaces, and consecutive samples of a branch lie close.
void expect_on_both(const SectionTrace& trace, const Surface& a, const Surface& b, const std::string& what) {
    // Both surfaces need an implicit form, since the results are dereferenced below without a
    // test.
    const auto fa = Implicit::of(a), fb = Implicit::of(b);
    for (const SectionBranch& branch : trace.branches) {
        Vec3 previous = branch.point(0.0);
        // Takes 257 samples, both ends included. The first is compared with itself; after that a
        // step of 0.3 or more between neighbours counts as a jump, for example onto another loop.
        for (int k = 0; k <= 256; ++k) {
            const Vec3 p = branch.point(branch.length * k / 256.0);
            EXPECT_LT(std::fabs(fa->distance(p)), 1e-7) << what << " at " << k;
            EXPECT_LT(std::fabs(fb->distance(p)), 1e-7) << what << " at " << k;
            EXPECT_LT((p - previous).norm(), 0.3) << what << " jumps at " << k;
            previous = p;
        }
        // Only a closed branch has to come back to its start; the ends of open branches are
        // compared with the trace's points in tests of their own.
        if (branch.closed()) testing::expect_near(branch.point(branch.length), branch.point(0.0), 1e-7, what);
    }
}

TEST(TraceTorus, RefusesABadToleranceBeforeLookingAtTheSurfaces) {
    // A pair without a torus, so an error about the surfaces would show if they were examined
    // first.
    const Surface plane = Plane{};
    for (const double bad : {0.0, -1e-7, kInf, kNaN}) {
        // Puts each bad value into each of the two fields in turn, with the other field valid:
        // eight tolerances in all.
        for (const math::Tolerance tol : {math::Tolerance{bad, 1e-9}, math::Tolerance{1e-7, bad}}) {
            math::Meter meter;
            const auto r = trace_torus(plane, plane, meter, tol);
            ASSERT_FALSE(r.has_value()) << bad;
            const auto* e = std::get_if<GeomError::InvalidTolerance>(&r.error().value);
            ASSERT_NE(e, nullptr) << r.error().message();
            // Compared as text because a NaN is unequal even to itself.
            EXPECT_EQ(e->tolerance.debug_text(), tol.debug_text());
        }
    }
    math::Meter meter;
    // 5e-324 is the smallest positive double: a tolerance only has to be above zero, however
    // small.
    EXPECT_TRUE(trace_torus(kTorus, Plane{}, meter, {5e-324, 5e-324}).has_value());
}

TEST(TraceTorus, RefusesPairsWithoutATorusOrAnImplicitForm) {
    // A flat unit square in z = 0 with unit weights. It is a plane in shape, yet it is refused:
    // the kind of surface decides, not its geometry.
    const Surface patch = nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                                                    {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
                              .value();
    const Surface sphere = Sphere{math::Frame::world(), 1.0};
    struct Case {
        const Surface &a, &b;
        std::string message;
    };
    // These messages name the surfaces in the order they were passed, unlike the
    // degenerate-section faults, which put the torus first.
    const Case cases[] = {
        {kTorus, patch, "no closed form for torus surface against NURBS surface"},
        {patch, kTorus, "no closed form for NURBS surface against torus surface"},
        {sphere, patch, "no closed form for sphere surface against NURBS surface"},
    };
    for (const auto& c : cases) {
        const auto r = traced(c.a, c.b);
        ASSERT_FALSE(r.has_value()) << c.message;
        EXPECT_TRUE(std::holds_alternative<GeomError::Unsupported>(r.error().value));
        EXPECT_EQ(r.error().message(), c.message);
    }
}

TEST(TraceTorus, FaultsNameTheTorusFirstInEitherOrder) {
    // The coaxial cylinder through the outer equator touches the torus along all of it.
    const Surface cylinder = Cylinder{math::Frame::world(), 4.0};
    for (const bool torus_first : {true, false}) {
        const auto r = torus_first ? traced(kTorus, cylinder) : traced(cylinder, kTorus);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), (GeomError::DegenerateSection{kTorus.geom_kind(), cylinder.geom_kind(),
                                                           SectionFault::TangentAlongCurve}));
        EXPECT_EQ(r.error().message(),
                  "the section of the torus surface and the cylinder surface is degenerate: the surfaces are "
                  "tangent along a curve");
    }
    // A torus against itself coincides everywhere. Only the error's type is checked here, not
    // which fault it carries.
    const auto same = traced(kTorus, kTorus);
    ASSERT_FALSE(same.has_value());
    EXPECT_NE(std::get_if<GeomError::DegenerateSection>(&same.error().value), nullptr) << same.error().message();
}

// The cases show the order of the key. A radius sum of 2 + 1.5 = 3.5 beats 3 + 1 = 4 although its
// minor radius is larger, so the sum is compared before the minor radius; 3.5 + 0.5 ties with 3 +
// 1, and there the smaller minor radius wins.
TEST(TraceTorus, TheTorusOfSmallerKeyIsWalkedTheFirstOnATie) {
    struct Case {
        std::string name;
        Torus a, b;
        bool a_walked;
    };
    const Torus t = geom::get<Torus>(kTorus);
    // -0.0 == 0.0 holds, so this torus differs from `t` only in a sign bit; the order has to see
    // that bit for the choice not to depend on the argument order.
    const Torus negative_zero{frame({-0.0, 0, 0}, {0, 0, 1}, {1, 0, 0}), 3.0, 1.0};
    const Case cases[] = {
        {"identical", t, t, true},
        {"equal sums, larger minor radius", t, Torus{math::Frame::world(), 3.5, 0.5}, false},
        {"smaller radius sum", Torus{math::Frame::world(), 2.0, 1.5}, t, true},
        {"origin -0 below +0", t, negative_zero, false},
        {"x axis decides last", Torus{frame({}, {0, 0, 1}, {0, 1, 0}), 3.0, 1.0}, t, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_is_walked(c.a, c.b), c.a_walked) << c.name;
        // Swapped, the other one is walked; identical tori walk the first either way.
        EXPECT_EQ(first_is_walked(c.b, c.a), !c.a_walked || c.a == c.b) << c.name;
    }
}

TEST(TraceTorus, StopsWhenTheMeterDoes) {
    // All three budgets are too small for this plane, which the default meter traces to the end in
    // SectionsOfKnownShape. The error has to report the budget that was set.
    for (const std::uint64_t budget : {0u, 3u, 40u}) {
        math::Meter meter(budget);
        const auto r = trace_torus(kTorus, Plane{frame({0, 0, 0.3}, {0.3, 0.1, 1}, {1, 0, 0})}, meter, kTol);
        ASSERT_FALSE(r.has_value()) << budget;
        EXPECT_EQ(r.error(), GeomError(math::Interrupted{budget, math::StopCause::Budget})) << budget;
    }
}

TEST(TraceTorus, WalksTheTorusOfSmallerKey) {
    // Equal radius sums: the smaller minor radius is walked, whatever the order.
    const Surface other = Torus{frame({0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}), 3.5, 0.5};
    for (const bool first : {true, false}) {
        const auto r = first ? traced(kTorus, other) : traced(other, kTorus);
        ASSERT_TRUE(r.has_value()) << r.error().message();
        // In a half-plane through the axis the tubes are circles about (3, 0) and (3.5, 0.5), √0.5
        // ≈ 0.71 apart. That lies between 1 − 0.5 and 1 + 0.5, so they meet twice, giving two
        // parallels.
        ASSERT_EQ(r->branches.size(), 2u);
        for (const SectionBranch& b : r->branches) EXPECT_EQ(std::get<TorusWalk>(b.walk).walker->torus, other);
        expect_on_both(*r, kTorus, other, "coaxial tori");
    }
}

TEST(TraceTorus, SectionsOfKnownShape) {
    struct Case {
        std::string name;
        Surface other;
        std::size_t closed, open;
        // Expected kinds, in the order the trace returns them.
        std::vector<MeetKind> points, circles;
        std::size_t spans = 0;  // over all branches, when known: one per marched arc
    };
    const auto X = MeetKind::Crossing, T = MeetKind::Tangent;
    // The shapes follow from distances. The coaxial sphere's centre is √(3² + 0.5²) ≈ 3.04 from
    // the tube's centre circle, between 3.2 − 1 and 3.2 + 1, so it cuts two parallels. The plane
    // 1e-5 inside the outer equator cuts a loop reaching about √(8·1e-5) ≈ 0.009 to either side
    // along it.
    const Case cases[] = {
        {"a plane across the tube: two parallels", Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})}, 2, 0, {}, {}, 2},
        // Surfaces coaxial with the torus: F does not depend on u.
        {"the equatorial plane: the two equators", Plane{}, 2, 0, {}, {}},
        {"a coaxial cylinder: two parallels", Cylinder{math::Frame::world(), 3.5}, 2, 0, {}, {}},
        {"a coaxial sphere: two parallels", Sphere{frame({0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}), 3.2}, 2, 0, {}, {}},
        {"a plane through the axis: two meridians", Plane{frame({0, 0, 0}, {-kS, kC, 0}, {0, 0, 1})}, 0, 0, {}, {X, X}},
        // Both sheets of the second fold are reached from the first: two marches in all.
        {"a tilted plane: one loop with two folds", Plane{frame({0, 0, 0.3}, {0.3, 0.1, 1}, {1, 0, 0})}, 1, 0, {}, {}, 2},
        {"a plane through the axis, tilted: two loops", Plane{frame({0, 0, 0}, {1, 0, 0.2}, {0, 1, 0})}, 2, 0, {}, {}},
        // Four marches from the crossing, one per side code, each loop through one fold.
        {"the tangent plane at an inner point: two loops crossing", radial_plane(2.0), 0, 2, {X}, {}, 4},
        {"the tangent plane at an outer point: one point", radial_plane(4.0), 0, 0, {T}, {}},
        {"a plane within the tolerance of tangency: one point", radial_plane(4.0 - 3e-8), 0, 0, {T}, {}},
        {"a plane just past tangency: a small loop", radial_plane(4.0 - 1e-5), 1, 0, {}, {}},
        {"a sphere touching along a meridian", Sphere{frame(3.0 * kRadial, {0, 0, 1}, {1, 0, 0}), 1.0}, 0, 0, {}, {T}},
        {"a sphere through two meridians", Sphere{frame(3.0 * kRadial + 0.6 * kTangent, {0, 0, 1}, {1, 0, 0}), std::sqrt(1.36)},
         0, 0, {}, {X, X}},
        {"a cone through a meridian, and two loops", Cone{frame(3.0 * kRadial, kTangent, {0, 0, 1}), 1.0, 0.5}, 2, 0, {}, {X}},
        {"a cylinder across the tube", Cylinder{frame({0.5, 0, 0}, {0, 1, 0}, {1, 0, 0}), 1.2}, 4, 0, {}, {}},
        {"a sphere across the tube", Sphere{frame({3, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.5}, 2, 0, {}, {}},
        {"a skew torus", Torus{frame({1, 0.5, 0.2}, {0.2, 1, 0.1}, {1, 0, 0}), 2.5, 0.7}, 2, 0, {}, {}},
    };
    for (const auto& c : cases) {
        const auto r = traced(kTorus, c.other);
        ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
        std::size_t closed = 0, open = 0;
        std::size_t spans = 0;
        for (const SectionBranch& b : r->branches) {
            (b.closed() ? closed : open) += 1;
            spans += b.spans.size();
            for (const BranchSpan& span : b.spans) EXPECT_TRUE(span.length > 0.0) << c.name;
        }
        // Zero means the case leaves the number of spans open.
        if (c.spans != 0) {
            EXPECT_EQ(spans, c.spans) << c.name;
        }
        EXPECT_EQ(closed, c.closed) << c.name;
        EXPECT_EQ(open, c.open) << c.name;
        // The sizes are asserted first, because the loops below index the trace's lists by the
        // expected ones.
        ASSERT_EQ(r->points.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(r->points[i].kind, c.points[i]) << c.name;
        ASSERT_EQ(r->circles.size(), c.circles.size()) << c.name;
        for (std::size_t i = 0; i < c.circles.size(); ++i) EXPECT_EQ(r->circles[i].kind, c.circles[i]) << c.name;
        // Samples branches only; for cases made up of points or circles alone it checks nothing,
        // and their counts and kinds above are the whole test.
        expect_on_both(*r, kTorus, c.other, c.name);
    }
}

TEST(TraceTorus, BranchesThroughACrossingEndAtItsPoint) {
    // Distance 2 is the inner equator, where the torus curves towards the plane one way and away
    // from it the other. The tangent plane therefore cuts a figure eight through the touching
    // point.
    const auto r = traced(kTorus, radial_plane(2.0));
    ASSERT_TRUE(r.has_value()) << r.error().message();
    ASSERT_EQ(r->points.size(), 1u);
    testing::expect_near(r->points[0].point, 2.0 * kRadial, 1e-9);
    // Four ends at the crossing: each of the two loops starts and ends there.
    ASSERT_EQ(r->branches.size(), 2u);
    for (const SectionBranch& b : r->branches) {
        const auto& ends = std::get<OpenEnds>(b.ends);
        // The ends are indices into the trace's points, and the crossing is the only entry.
        EXPECT_EQ(ends.start, std::optional<std::size_t>{0});
        EXPECT_EQ(ends.end, std::optional<std::size_t>{0});
        // Zero tolerance: the stored start is the crossing itself. The curve is evaluated a
        // millionth of its length further on and only has to be near.
        testing::expect_near(*b.start, r->points[0].point, 0.0);
        testing::expect_near(b.point(b.length * 1e-6), r->points[0].point, 1e-3);
    }
}

TEST(TraceTorus, CurvesCrossingTheDividedTubeCircleAreCutThere) {
    // The cylinder around the meridian's tangent line touches the torus along the meridian and
    // meets it again in two curves through its top and bottom, where they cross the circle.
    for (const double u0 : {1.0, 0.0}) {
        // `c` is the tube's centre at u0 and `t` the direction of the centre circle there. u0 = 0
        // repeats the test with the meridian on the seam.
        const Vec3 c{3 * std::cos(u0), 3 * std::sin(u0), 0}, t{-std::sin(u0), std::cos(u0), 0};
        const Surface cylinder = Cylinder{frame(c, t, {0, 0, 1}), 1.0};
        const auto r = traced(kTorus, cylinder);
        ASSERT_TRUE(r.has_value()) << u0 << ": " << r.error().message();
        ASSERT_EQ(r->circles.size(), 1u);
        EXPECT_EQ(r->circles[0].kind, MeetKind::Tangent);
        ASSERT_EQ(r->points.size(), 2u) << u0;
        // Sorted by (u, v): the top (v = π/2) before the bottom (v = 3π/2).
        testing::expect_near(r->points[0].point, c + Vec3{0, 0, 1}, 1e-9);
        testing::expect_near(r->points[1].point, c - Vec3{0, 0, 1}, 1e-9);
        ASSERT_EQ(r->branches.size(), 2u);
        for (const SectionBranch& b : r->branches) {
            const auto& ends = std::get<OpenEnds>(b.ends);
            ASSERT_TRUE(ends.start && ends.end);
            // Each curve runs between top and bottom; one returning to its own start would have
            // equal indices.
            EXPECT_NE(*ends.start, *ends.end);
            // Exact equality: a branch's end and the point it refers to hold the same coordinates.
            EXPECT_EQ(r->points[*ends.start].point, *b.start);
            EXPECT_EQ(r->points[*ends.end].point, *b.end);
        }
        expect_on_both(*r, kTorus, cylinder, "a cylinder about a meridian's tangent");
    }
}

// A cylinder about an axis 1e-4 off the torus's, whose radius leaves the outer equator outside it
// by `gap` at u = 0: the section's two loops come closest there, over a saddle of F whose height
// is the gap and whose curvature in u is tiny.
Surface near_equator(double gap) {
    // At angle u the outer equator is about 4 − e·cos u from the shifted axis, so it stands out of
    // the cylinder by about gap + e·(1 − cos u): just the gap at u = 0, and 2e-4 more at u = π.
    constexpr double e = 1e-4;
    return Cylinder{frame({e, 0, 0}, {0, 0, 1}, {1, 0, 0}), 4.0 - e - gap};
}

TEST(TraceTorus, ASaddleWithinTheToleranceOfTheSectionIsACrossing) {
    const auto r = traced(kTorus, near_equator(3e-8));
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // A gap of 3e-8 is within the tolerance, so the two loops are joined at one crossing and both
    // become open branches ending there.
    ASSERT_EQ(r->points.size(), 1u);
    EXPECT_EQ(r->points[0].kind, MeetKind::Crossing);
    testing::expect_near(r->points[0].point, {4, 0, 0}, 1e-6);
    EXPECT_EQ(r->branches.size(), 2u);
    for (const SectionBranch& b : r->branches) EXPECT_FALSE(b.closed());
    expect_on_both(*r, kTorus, near_equator(3e-8), "a saddle within the tolerance");
    // Beyond the tolerance the loops stay apart.
    const auto apart = traced(kTorus, near_equator(2e-7));
    ASSERT_TRUE(apart.has_value()) << apart.error().message();
    EXPECT_TRUE(apart->points.empty());
    EXPECT_EQ(apart->branches.size(), 2u);
    for (const SectionBranch& b : apart->branches) EXPECT_TRUE(b.closed());
}

// Lies between the two outcomes of the test above: 9e-8 is still within the tolerance, but the
// section is neither joined nor kept apart.
TEST(TraceTorus, ABumpWiderThanACellIsRefused) {
    // At a gap of 9e-8 the bump that would close it spans more than π/32 in u.
    const auto r = traced(near_equator(9e-8), kTorus);
    ASSERT_FALSE(r.has_value());
    // The cylinder was passed first, yet the fault names the torus first.
    EXPECT_EQ(r.error(), (GeomError::DegenerateSection{kTorus.geom_kind(), GeomKind::surface(SurfaceKind::Cylinder),
                                                       SectionFault::ClusteredTurningPoints}));
}

TEST(TraceTorus, AnIsolatedTouchIsOnePointAtTheTouch) {
    for (const double d : {4.0, 4.0 - 3e-8}) {
        const auto r = traced(radial_plane(d), kTorus);
        ASSERT_TRUE(r.has_value()) << d << ": " << r.error().message();
        ASSERT_EQ(r->points.size(), 1u);
        // The margin covers the flatness of the contact: a plane 3e-8 inside cuts the outer
        // equator up to √(8·3e-8) ≈ 4.9e-4 to either side of the touch, so the position is far
        // less certain than the distance to the plane checked next.
        testing::expect_near(r->points[0].point, 4.0 * kRadial, 1e-3);
        EXPECT_LT(std::fabs(Implicit::of(radial_plane(d))->distance(r->points[0].point)), 1e-7);
    }
}

}  // namespace
}  // namespace norve::geom::trace
