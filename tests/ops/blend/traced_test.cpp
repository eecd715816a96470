// tests/ops/blend/traced_test.cpp
#include "ops/blend/traced.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/trace/section.h"
#include "math/periodic.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using math::kHalfPi;
using math::kTwoPi;
using platform::Vec3;
using testing::ok;

// Checks how the section at a blend's end is chosen from a traced intersection: two end points cut
// the trace into pieces, and the one piece accepted by a caller's predicate becomes the end's
// curve, range and direction. Hand-built traces of circles or bare branches go through search,
// which fixes the plane, tolerance, edge and refusal. Two crossed cylinders then exercise the
// whole path from surfaces to a fitted curve, and the lookup of points on a single piece.
const geom::Surface kPlane{geom::Plane{}};
const topo::EdgeId kEdge{7, 0};

// The caller's refusal, told apart from every other error by its reason.
OpError refusal() { return OpError(BlendReason::CornerNotCovered); }
// The match is on the full reason text, so rewording that message means changing it here too.
bool is_refusal(const OpError& e) {
    const auto* d = e.get_if<OpError::Degenerate>();
    return d && d->reason.text() == "the corner at the edge's end is one the blend's closed forms do not cover";
}

geom::trace::SectionTrace circles(std::vector<geom::Curve> curves) {
    geom::trace::SectionTrace trace;
    for (auto& c : curves) trace.circles.push_back({std::move(c), geom::MeetKind::Crossing});
    return trace;
}

// The unit circle about the z axis, with points at angles 0 and π/2.
const geom::Curve kCircle{geom::Circle{math::Frame::world(), 1.0}};
// The order matters: a range that starts at the first point and ends at the second counts as
// forward.
const std::array<Vec3, 2> kEnds{Vec3{1, 0, 0}, Vec3{0, 1, 0}};

std::expected<EndSection, OpError> search(const geom::trace::SectionTrace& trace, const KeepPoint& keep,
                                          std::array<Vec3, 2> points = kEnds) {
    math::Meter meter;
    return end_in_trace(trace, kPlane, points, keep, refusal, 1e-7, meter, kEdge);
}

TEST(TracedEnd, TakesTheOneArcOfACircleThatIsKept) {
    struct Case {
        const char* name;
        KeepPoint keep;
        bool forward;
        std::array<double, 2> range;
    };
    // The points cut the circle into [0, π/2] and [π/2, 2π]. The first starts at points[0], so it
    // is forward; the second reaches points[0] at its upper end, 2π, so it is not. Neither given
    // point passes the strict tests, and x < 0 fails past 3π/2, so the cases rely on the predicate
    // being asked inside an arc, as at the middle 5π/4 of the larger one.
    const Case cases[] = {
        {"the quarter", [](Vec3 p) -> std::expected<bool, OpError> { return p.x > 0 && p.y > 0; }, true, {0, kHalfPi}},
        {"the rest", [](Vec3 p) -> std::expected<bool, OpError> { return p.x < 0; }, false, {kHalfPi, kTwoPi}},
    };
    for (const Case& c : cases) {
        const EndSection end = ok(search(circles({kCircle}), c.keep));
        EXPECT_EQ(end.curve, kCircle) << c.name;
        EXPECT_EQ(end.forward, c.forward) << c.name;
        EXPECT_NEAR(end.range[0], c.range[0], 1e-15) << c.name;
        EXPECT_NEAR(end.range[1], c.range[1], 1e-15) << c.name;
        EXPECT_NEAR(end.gaps[0], 0.0, 1e-15) << c.name;
        EXPECT_NEAR(end.gaps[1], 0.0, 1e-15) << c.name;
    }
}

TEST(TracedEnd, RefusesWhenNotExactlyOneArcIsKept) {
    const KeepPoint all = [](Vec3) -> std::expected<bool, OpError> { return true; };
    const KeepPoint quarter = [](Vec3 p) -> std::expected<bool, OpError> { return p.x > 0 && p.y > 0; };
    const KeepPoint none = [](Vec3) -> std::expected<bool, OpError> { return false; };
    // This unit circle is lifted to z = 5, so it passes 5 away from both end points, far beyond
    // the 1e-7 tolerance.
    const geom::Curve far{geom::Circle{*math::Frame::make({0, 0, 5}, {0, 0, 1}, {1, 0, 0}), 1.0}};
    struct Case {
        const char* name;
        geom::trace::SectionTrace trace;
        KeepPoint keep;
    };
    // The second case lists one circle twice: each copy yields one kept quarter, so kept arcs have
    // to be counted over the whole trace and not circle by circle.
    const Case cases[] = {
        {"both arcs kept", circles({kCircle}), all},
        {"an arc kept on two circles", circles({kCircle, kCircle}), quarter},
        {"no arc kept", circles({kCircle}), none},
        {"no piece through the points", circles({far}), all},
        {"no piece at all", circles({}), all},
    };
    for (const Case& c : cases) {
        const auto end = search(c.trace, c.keep);
        ASSERT_FALSE(end) << c.name;
        EXPECT_TRUE(is_refusal(end.error())) << c.name << ": " << end.error().message();
    }
    // The test's own error rises unchanged.
    const auto failed = search(circles({kCircle}), [](Vec3) -> std::expected<bool, OpError> {
        return std::unexpected(OpError::not_found("a test's point"));
    });
    EXPECT_EQ(failed.error().message(), "kernel bug: a test's point was not found");
}

// The predicate accepts every point, so the error can only come from the branch itself, and it is
// a kernel bug rather than the caller's refusal. NaN is tried because it compares false with
// everything and would slip past a plain length <= 0 test.
TEST(TracedEnd, RefusesABranchOfNoLength) {
    struct Case {
        double length;
        const char* shown;
    };
    for (const Case c : {Case{-1.0, "-1"}, Case{std::nan(""), "NaN"}}) {
        geom::trace::SectionTrace trace;
        trace.branches.emplace_back();
        trace.branches.back().length = c.length;
        const auto end = search(trace, [](Vec3) -> std::expected<bool, OpError> { return true; });
        ASSERT_FALSE(end);
        EXPECT_EQ(end.error().message(), std::string("kernel bug: a geometry query failed: degenerate plane surface: "
                                                     "the section traced for e7 has a branch of length ") +
                                             c.shown);
    }
}

// A fillet's cylinder of radius 0.2 along x against a cylinder of radius 2 about a line along z:
// the section is one closed branch around the blend cylinder, through the points where the two
// contact lines pierce the larger cylinder.
struct Crossed {
    double r = 0.2;
    // The frame's x runs along -y and its y along -z, so the contact at (y, z) = (0, 0.8) has
    // local (0.2, 0) and the one at (0.2, 1) has local (0, -0.2). The quarter between them is
    // where local x is positive and local y negative.
    geom::Surface blend{geom::Cylinder{*math::Frame::make({0, r, 1 - r}, {1, 0, 0}, {0, -1, 0}), r}};
    geom::Surface across{geom::Cylinder{*math::Frame::make({2, 0.5, 0}, {0, 0, 1}, {1, 0, 0}), 2}};
    // The larger cylinder's axis is at (2, 0.5). At y = 0 its near side has x = 2 - sqrt(4 -
    // 0.25), about 0.064; at y = r the offset is 0.3, so x = 2 - sqrt(4 - 0.09), about 0.023.
    std::array<Vec3, 2> points{Vec3{2 - std::sqrt(3.75), 0, 1 - r}, Vec3{2 - std::sqrt(4 - 0.09), r, 1}};
    // Inflating by 0.4 takes in the whole loop around the thin cylinder, whose y runs from 0 to
    // 0.4 and z from 0.6 to 1, but leaves out the second loop where the same cylinder leaves the
    // large one near x = 4.
    math::Aabb box = math::Aabb{points[0], points[0]}.united(math::Aabb{points[1], points[1]}).inflated(2 * r);

    // Whether a point lies on the blend cylinder's quarter between the two contacts.
    bool in_quarter(Vec3 p) const {
        const auto& frame = geom::get<geom::Cylinder>(blend).frame;
        const Vec3 local = frame.to_local(p);
        return local.x > -1e-9 && local.y < 1e-9;
    }
};

TEST(TracedEnd, FitsTheKeptPieceOfATracedBranch) {
    const Crossed x;
    math::Meter meter;
    const KeepPoint quarter = [&](Vec3 p) -> std::expected<bool, OpError> { return x.in_quarter(p); };
    const EndSection end = ok(traced_end(x.blend, x.across, x.points, x.box, quarter, refusal, 1e-7, 1e-12, meter, kEdge));
    EXPECT_TRUE(std::holds_alternative<geom::nurbs::NurbsCurve>(end.curve));
    EXPECT_LT(end.range[0], end.range[1]);
    EXPECT_LT(end.gaps[0], 1e-7);
    EXPECT_LT(end.gaps[1], 1e-7);
    // The range always ascends, so points[0] sits at its upper end when the piece runs backward.
    const double first = end.forward ? end.range[0] : end.range[1];
    EXPECT_LT((end.curve.point(first) - x.points[0]).norm(), 1e-7);
    const Vec3 middle = end.curve.point(end.range[0] / 2 + end.range[1] / 2);
    EXPECT_TRUE(x.in_quarter(middle));
    for (const geom::Surface& s : {x.blend, x.across}) EXPECT_LT(s.project(middle)->distance, 1e-6);
    EXPECT_GE(meter.count(), 1u);
    // Both ways round the branch kept: refused.
    const auto both = traced_end(x.blend, x.across, x.points, x.box,
                                 [](Vec3) -> std::expected<bool, OpError> { return true; }, refusal, 1e-7, 1e-12,
                                 meter, kEdge);
    ASSERT_FALSE(both);
    EXPECT_TRUE(is_refusal(both.error()));
}

TEST(TracedEnd, LocatesPointsOnABranch) {
    const Crossed x;
    math::Meter meter;
    const geom::trace::SectionTrace trace = *geom::trace::trace_section(x.blend, x.across, x.box, meter, {1e-7, 1e-12});
    ASSERT_EQ(trace.branches.size(), 1u);
    // The piece holds a pointer to the branch, so the trace has to outlive it.
    const traced::Piece piece{traced::Piece::Branch{&trace.branches[0]}};
    const double length = trace.branches[0].length;
    for (const double s : {0.1, 0.37 * length, 0.9 * length}) {
        const auto [t, distance] = ok(piece.locate(trace.branches[0].point(s)));
        EXPECT_LT(distance, 1e-9) << s;
        EXPECT_LT((piece.point(t) - trace.branches[0].point(s)).norm(), 1e-9) << s;
    }
    // A closed branch proposes the located parameter, or its own ends where the point is one.
    EXPECT_EQ(piece.ends_at(trace.branches[0].point(0.3), 0.3, 1e-7), std::vector<double>{0.3});
    // The point is the seam of the closed branch, so the passed parameter 0.01 gives way to both 0
    // and the full length: a piece may start or end there.
    EXPECT_EQ(piece.ends_at(trace.branches[0].point(0.0), 0.01, 1e-7), (std::vector<double>{0.0, length}));
    const traced::Piece circle{traced::Piece::Circle{&kCircle}};
    // A circle has no such rule: even at its own seam the parameter passed in comes back as it is.
    EXPECT_EQ(circle.ends_at({1, 0, 0}, 0.25, 1e-7), std::vector<double>{0.25});
    const auto [t, distance] = ok(circle.locate({0, 2, 0}));
    EXPECT_NEAR(t, kHalfPi, 1e-15);
    EXPECT_NEAR(distance, 1.0, 1e-15);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
