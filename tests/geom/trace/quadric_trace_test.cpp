/*
 * Runs trace_quadrics on pairs whose intersection is known by hand and checks the branches,
 * section points and errors it returns. One surface serves as the base, and the angles at which
 * its rulings touch the other surface, or a root crosses the box, cut the circle into pieces that
 * are chained into branches. The tests go from uncut circles through box limits, folds and
 * crossings to a lone touching point, then cover dropped branches, the choice of base, refusals
 * and budget stops. The last one checks extent, the range of ruling parameters that a box allows.
 */
#include "geom/trace/quadric_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geom/implicit.h"
#include "math/periodic.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::trace {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;

const math::Tolerance kTol{1e-7, 1e-12};
const math::Aabb kBox{{-5, -5, -5}, {5, 5, 5}};
const Surface kUpright = Cylinder{math::Frame::world(), 1.0};

std::expected<SectionTrace, GeomError> trace(const Surface& a, const Surface& b, const math::Aabb& box = kBox,
                                             const math::Tolerance& tol = kTol) {
    // A new meter for each call keeps the ticks of one trace from counting towards another.
    math::Meter meter;
    return trace_quadrics(a, b, box, meter, tol);
}

Surface sphere_at(Vec3 centre, double radius) { return Sphere{frame(centre, {0, 0, 1}, {1, 0, 0}), radius}; }

// Every branch point lies on both surfaces.
void expect_on_both(const SectionTrace& t, const Surface& a, const Surface& b, const std::string& what) {
    const Implicit fa = *Implicit::of(a), fb = *Implicit::of(b);
    for (const SectionBranch& branch : t.branches)
        for (int k = 0; k <= 32; ++k) {
            // With k from 0 to 32 both ends of the branch are sampled, where a fold or a section
            // point may sit.
            const Vec3 p = branch.point(branch.length * k / 32);
            EXPECT_NEAR(fa.distance(p), 0.0, 1e-12) << what << " " << k;
            EXPECT_NEAR(fb.distance(p), 0.0, 1e-12) << what << " " << k;
        }
}

TEST(TraceQuadrics, WithoutBreaksEachLiveRootIsAClosedBranch) {
    // On the unit cylinder z² = 4 − 1 = 3 at any angle, so the two roots never meet and nothing
    // cuts the circle.
    const Surface sphere = sphere_at({0, 0, 0}, 2.0);
    const SectionTrace t = trace(kUpright, sphere).value();
    ASSERT_EQ(t.branches.size(), 2u);
    EXPECT_TRUE(t.points.empty());
    EXPECT_TRUE(t.circles.empty());
    for (std::size_t i = 0; i < 2; ++i) {
        const SectionBranch& b = t.branches[i];
        EXPECT_TRUE(b.closed());
        ASSERT_EQ(b.spans.size(), 1u);
        // Without turns the branch parameter is the angle itself, so the span's length is 2π.
        EXPECT_EQ(b.spans[0], (BranchSpan{0.0, 2 * kPi, 0.0, 2 * kPi, false, false}));
        EXPECT_EQ(b.length, 2 * kPi);
        // The cast relies on the branches coming in the order of the Label values, the plus root
        // first.
        EXPECT_EQ(std::get<PencilWalk>(b.walk).labels, std::vector<Label>{static_cast<Label>(i)});
    }
    // The plus root is the upper circle here.
    EXPECT_NEAR(t.branches[0].point(1.0).z, std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(t.branches[1].point(1.0).z, -std::sqrt(3.0), 1e-15);
    expect_on_both(t, kUpright, sphere, "no breaks");
    // Both branches share one pencil.
    EXPECT_EQ(std::get<PencilWalk>(t.branches[0].walk).pencil, std::get<PencilWalk>(t.branches[1].walk).pencil);
}

TEST(TraceQuadrics, ARootLeavingTheBoxEndsItsChainOpen) {
    // z = ±√(2.75 + cos θ) on the cylinder: the upper root leaves the box below z = 1.6.
    const Surface sphere = sphere_at({0.5, 0, 0}, 2.0);
    const SectionTrace t = trace(kUpright, sphere, {{-5, -5, -5}, {5, 5, 1.6}}).value();
    ASSERT_EQ(t.branches.size(), 2u);
    // The upper root is inside the box where 2.75 + cos θ is at most 1.6² = 2.56, that is cos θ ≤
    // −0.19. The branch therefore covers an arc about θ = π, and its middle lies at z = √1.75 ≈
    // 1.32.
    const SectionBranch& open = t.branches[0];
    EXPECT_FALSE(open.closed());
    // Both ends come from the box and not from a meeting of branches, so neither refers to a
    // section point.
    EXPECT_EQ(std::get<OpenEnds>(open.ends), OpenEnds{});
    EXPECT_FALSE(open.start);
    EXPECT_FALSE(open.end);
    EXPECT_NEAR(open.point(0).z, 1.6, 1e-12);
    EXPECT_NEAR(open.point(open.length).z, 1.6, 1e-12);
    EXPECT_LT(open.point(open.length / 2).z, 1.6);
    // The lower root runs round the whole circle across the two box-limit breaks, in one span.
    const SectionBranch& closed = t.branches[1];
    EXPECT_TRUE(closed.closed());
    // The breaks belong to the upper root alone. The lower one stays between −1.94 and −1.32, so
    // its pieces must be joined again, also across angle 0.
    ASSERT_EQ(closed.spans.size(), 1u);
    EXPECT_NEAR(closed.length, 2 * kPi, 1e-14);
    EXPECT_NEAR((closed.point(0) - closed.point(closed.length)).norm(), 0.0, 1e-14);
    expect_on_both(t, kUpright, sphere, "box limit");
}

TEST(TraceQuadrics, APairOfTurningAnglesGivesOneLoopOfTwoSpans) {
    // The axis lies 0.8 from the upright one and the radius is 0.5, so the cylinder sticks out
    // past y = 1 and cuts a single loop.
    const Surface bite = Cylinder{frame({0, 0.8, 0}, {1, 0, 0}, {0, 1, 0}), 0.5};
    const SectionTrace t = trace(kUpright, bite).value();
    ASSERT_EQ(t.branches.size(), 1u);
    const SectionBranch& b = t.branches[0];
    EXPECT_TRUE(b.closed());
    // One span follows the first root across the live arc and the other comes back along the
    // second root.
    ASSERT_EQ(b.spans.size(), 2u);
    for (const BranchSpan& s : b.spans) {
        EXPECT_TRUE(s.turn_at_start);
        EXPECT_TRUE(s.turn_at_end);
        // Near a fold the root changes with the square root of the angle, so the span's parameter
        // is not the angle. The live arc is about 3.965 wide, which gives π·√1.982 ≈ 4.42.
        EXPECT_NEAR(s.length, kPi * std::sqrt(std::fabs(s.to - s.from) / 2), 1e-15);
    }
    EXPECT_EQ(b.spans[1].start, b.spans[0].length);
    EXPECT_EQ(b.length, b.spans[0].length + b.spans[1].length);
    // The thinner cylinder is the base; its rulings y = 0.8 + 0.5·cos θ touch the thick one where
    // cos θ = 0.4, and the spans meet there.
    EXPECT_NEAR(std::cos(b.spans[0].from), 0.4, 1e-12);
    EXPECT_NEAR(std::cos(b.spans[0].to), 0.4, 1e-12);
    // The same angle may be stored a full turn apart, so the difference is wrapped before it is
    // compared with zero.
    EXPECT_NEAR(math::wrap_offset(b.spans[0].to - b.spans[1].from, math::kTwoPi), 0.0, 1e-15);
    EXPECT_NEAR(math::wrap_offset(b.spans[1].to - b.spans[0].from, math::kTwoPi), 0.0, 1e-15);
    // The roots coincide at a fold, so the loop can change label there without a jump.
    EXPECT_NE(std::get<PencilWalk>(b.walk).labels[0], std::get<PencilWalk>(b.walk).labels[1]);
    expect_on_both(t, kUpright, bite, "bite");
    // The speed stays bounded through the folds.
    double largest = 0.0;
    for (int k = 0; k < 400; ++k) {
        const double s = b.length * k / 400, h = b.length / 400;
        // This is chord length over parameter step. If the angle were the parameter, the value
        // would grow without bound as the steps near a fold shrink.
        largest = std::max(largest, (b.point(s + h) - b.point(s)).norm() / h);
    }
    EXPECT_LT(largest, 5.0);
}

TEST(TraceQuadrics, CrossingBranchesMeetAtSectionPoints) {
    // Two unit cylinders with crossing axes: two ellipses through (0, ±1, 0).
    const Surface across = Cylinder{frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1.0};
    const SectionTrace t = trace(kUpright, across).value();
    ASSERT_EQ(t.points.size(), 2u);
    for (const SectionPoint& p : t.points) {
        EXPECT_EQ(p.kind, MeetKind::Crossing);
        EXPECT_NEAR(std::fabs(p.point.y), 1.0, 1e-12);
    }
    // The discriminant touches zero at two angles without going negative. That leaves two arcs
    // with two live roots on each, hence four branches.
    ASSERT_EQ(t.branches.size(), 4u);
    for (const SectionBranch& b : t.branches) {
        ASSERT_FALSE(b.closed());
        const OpenEnds ends = std::get<OpenEnds>(b.ends);
        ASSERT_TRUE(ends.start && ends.end);
        EXPECT_NE(*ends.start, *ends.end);
        // Compared exactly: the branch ends must be the stored section points, not merely close to
        // them.
        EXPECT_EQ(b.point(0), t.points[*ends.start].point);
        EXPECT_EQ(b.point(b.length), t.points[*ends.end].point);
    }
    expect_on_both(t, kUpright, across, "crossing");
}

TEST(TraceQuadrics, ATouchingPointWithoutBranchesStaysTangent) {
    // The centre distance 2 equals the sum of the radii, so one ruling touches the sphere and its
    // neighbours miss it.
    const SectionTrace t = trace(kUpright, sphere_at({2, 0, 0}, 1.0)).value();
    EXPECT_TRUE(t.branches.empty());
    ASSERT_EQ(t.points.size(), 1u);
    EXPECT_EQ(t.points[0].kind, MeetKind::Tangent);
    testing::expect_near(t.points[0].point, {1, 0, 0}, 1e-12, "touching point");
}

TEST(TraceQuadrics, BranchesWithinTheToleranceOfAPointAreDropped) {
    // Both circles are smaller than a tolerance of 100.
    const SectionTrace t = trace(kUpright, sphere_at({0, 0, 0}, 2.0), kBox, {100, 1e-12}).value();
    EXPECT_TRUE(t.branches.empty());
}

TEST(TraceQuadrics, SwappingTwoLikeSurfacesKeepsTheBase) {
    // The radii are equal, so they cannot decide which cylinder becomes the base. The choice must
    // not fall back on argument order either, or the exact comparisons below would fail.
    const Surface a = Cylinder{frame({0.1, 0.2, 0}, {0, 0.2, 1}, {1, 0, 0}), 1.0};
    const Surface b = Cylinder{frame({0, 0, 0.3}, {1, 0.1, 0}, {0, 1, 0}), 1.0};
    const SectionTrace ab = trace(a, b).value(), ba = trace(b, a).value();
    ASSERT_EQ(ab.branches.size(), ba.branches.size());
    // Two empty traces would agree as well, so the loop needs at least one branch to prove
    // anything.
    ASSERT_FALSE(ab.branches.empty());
    for (std::size_t i = 0; i < ab.branches.size(); ++i) {
        EXPECT_EQ(ab.branches[i].spans, ba.branches[i].spans);
        for (double s : {0.0, 0.7, 1.9}) EXPECT_EQ(ab.branches[i].point(s), ba.branches[i].point(s));
    }
    expect_on_both(ab, a, b, "skew cylinders");
}

TEST(TraceQuadrics, RefusalsInTheirOrder) {
    const Surface plane = Plane{math::Frame::world()};
    const Surface sphere = sphere_at({0, 0, 0}, 1.0);
    const Surface torus = Torus{math::Frame::world(), 3.0, 1.0};
    const GeomKind cylinder_kind = kUpright.geom_kind();
    const math::Tolerance bad{0.0, 1e-12};
    // A row may break more than one rule, and the expected error shows which check comes first:
    // two spheres with a zero tolerance report the tolerance, not the pair.
    struct Case {
        const char* name;
        Surface a, b;
        math::Tolerance tol;
        GeomError error;
    };
    // Unsupported pairs with no ruled surface keep the order of the arguments, while a ruled
    // surface is named first even when passed second. In the last row the unit sphere touches the
    // unit cylinder along the whole circle z = 0.
    const Case cases[] = {
        {"bad tolerance first", sphere, sphere, bad, GeomError::InvalidTolerance{bad}},
        {"two spheres", sphere, sphere, kTol, GeomError::Unsupported{sphere.geom_kind(), sphere.geom_kind()}},
        {"nothing ruled, a then b", sphere, plane, kTol, GeomError::Unsupported{sphere.geom_kind(), plane.geom_kind()}},
        {"nothing ruled, b then a", plane, sphere, kTol, GeomError::Unsupported{plane.geom_kind(), sphere.geom_kind()}},
        {"a plane, the base first", plane, kUpright, kTol, GeomError::Unsupported{cylinder_kind, plane.geom_kind()}},
        {"a torus", kUpright, torus, kTol, GeomError::Unsupported{cylinder_kind, torus.geom_kind()}},
        {"a NaN radius", Cylinder{math::Frame::world(), kNaN}, sphere, kTol,
         GeomError::Degenerate{cylinder_kind, "a non-finite frame or radius"}},
        {"a cone with a NaN half-angle", Cone{math::Frame::world(), 1.0, kNaN}, sphere, kTol,
         GeomError::Degenerate{Surface(Cone{}).geom_kind(), "a non-finite frame or radius"}},
        {"tangent along a circle", kUpright, sphere, kTol,
         GeomError::DegenerateSection{cylinder_kind, sphere.geom_kind(), SectionFault::TangentAlongCurve}},
    };
    for (const auto& c : cases) {
        const auto r = trace(c.a, c.b, kBox, c.tol);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name << ": " << r.error().message();
    }
}

TEST(TraceQuadrics, ARulingLyingOnTheOtherSurfaceIsAFault) {
    // A cone with its apex on the cylinder and the vertical line through it as a generator.
    const double h = 0.3, r = 0.5;
    // The axis leans by the half-angle h from the vertical, so one generator is exactly vertical:
    // the line x = 1, y = 0 on the cylinder.
    const Vec3 axis{std::sin(h), 0, std::cos(h)};
    const Vec3 apex{1, 0, 0};
    // The cone has radius r at its frame origin, so the origin sits r / tan h ≈ 1.62 along the
    // axis from the apex.
    const Surface cone = Cone{frame(apex + (r * std::cos(h) / std::sin(h)) * axis, axis, {0, 1, 0}), r, h};
    const auto result = trace(kUpright, cone);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(),
              GeomError(GeomError::DegenerateSection{kUpright.geom_kind(), cone.geom_kind(), SectionFault::RulingOnOther}));
}

TEST(TraceQuadrics, TicksOncePerCriticalAngleAndOnceBeforeChaining) {
    const Surface bite = Cylinder{frame({0, 0.8, 0}, {1, 0, 0}, {0, 1, 0}), 0.5};
    math::Meter meter;
    ASSERT_TRUE(trace_quadrics(kUpright, bite, kBox, meter, kTol).has_value());
    const std::uint64_t ticks = meter.count();
    EXPECT_GE(ticks, 3u);  // at least two critical angles, then the chaining
    // A budget of 0 stops at the first tick and ticks − 1 at the last one. Even that late stop
    // must return an error and no partial trace.
    for (std::uint64_t budget : {std::uint64_t{0}, ticks - 1}) {
        math::Meter limited(budget);
        const auto r = trace_quadrics(kUpright, bite, kBox, limited, kTol);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), GeomError(math::Interrupted{budget, math::StopCause::Budget})) << budget;
    }
}

TEST(Extent, RulingRangeOfTheBox) {
    const Surface sphere = sphere_at({0.5, 0, 0}, 2.0);
    const math::Frame f = Implicit::of(sphere)->frame();
    const CanonicalQuadric q = *CanonicalQuadric::of(sphere);
    const Rulings cylinder = Rulings::of(kUpright)->in(f);
    const Pencil parallel({}, f, cylinder, q, Quadric::against(q, cylinder).discriminant());
    // The rulings run along z from z = 0, so the box's z limits are the range, whatever its width.
    EXPECT_EQ(extent(parallel, {{-1, -1, -2}, {1, 1, 3}}), (RulingRange{-2, 3}));
    const Surface cone = Cone{math::Frame::world(), 1.0, kPi / 4};  // apex at (0, 0, −1)
    const Rulings sweep = Rulings::of(cone)->in(f);
    const Pencil apex({}, f, sweep, q, Quadric::against(q, sweep).discriminant());
    const RulingRange r = extent(apex, {{-1, -1, -1}, {1, 1, 1}});
    // Cone rulings start at the apex, and the farthest box corners from (0, 0, −1) are (±1, ±1,
    // 1), at distance √6 ≈ 2.45. The range is symmetric because a ruling runs both ways from the
    // apex.
    EXPECT_NEAR(r.hi, std::sqrt(1 + 1 + 4.0), 1e-15);
    EXPECT_EQ(r.lo, -r.hi);
}

}  // namespace
}  // namespace norve::geom::trace
