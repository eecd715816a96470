// tests/ops/blend/section_between_test.cpp
#include "ops/blend/section_between.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/periodic.h"
#include "ops/construct/primitive_box.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;

// Cuts the band of a blend stripe with another surface and checks the curve that section_between
// returns. BoxStripe builds a chamfer or fillet stripe on a box edge, and its contact lines give
// the two end points. These go through between, which fixes the tolerances and hands over refusal
// as the maker of the error for uncovered corners. Accepted sections are then measured against the
// points and the band, while failures are told apart by their text.
OpError refusal() { return OpError(BlendReason::CornerNotCovered); }
// Matches on the reason's wording, so a change to the text for CornerNotCovered has to be made
// here too. An error that is not Degenerate gives a null d and counts as no refusal.
bool is_refusal(const OpError& e) {
    const auto* d = e.get_if<OpError::Degenerate>();
    return d && d->reason.text() == "the corner at the edge's end is one the blend's closed forms do not cover";
}

// The stripe of radius or distance 0.2 along the unit box's edge from (0, 0, 1) to (1, 0, 1).
struct BoxStripe {
    topo::Model model;
    Stripe s;
    explicit BoxStripe(BlendKind kind) {
        math::Meter meter;
        const topo::Body box = ok(primitive_box(model, {0, 0, 0}, {1, 1, 1}, meter)).body;
        s = ok(stripe(BlendOn(model, box, 0.2, kind).ctx, edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1})));
    }
    // Where each contact line meets the plane x = `x`.
    std::array<Vec3, 2> at(double x) const {
        std::array<Vec3, 2> out;
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& line = std::get<geom::Line>(s.contact_lines[i]);
            // Solves for the line parameter at which x is reached, which needs direction.x to be
            // non-zero; the edge runs along x, so it is. At x = 0 the two results are (0, 0.2, 1)
            // and (0, 0, 0.8), in the order of the stripe's sides.
            out[i] = line.origin + ((x - line.origin.x) / line.direction.x) * line.direction;
        }
        return out;
    }
};

geom::Surface plane(Vec3 origin, Vec3 normal) { return geom::Plane{*math::Frame::from_z(origin, normal)}; }

std::expected<EndSection, OpError> between(const Stripe& s, const geom::Surface& across, std::array<Vec3, 2> points) {
    math::Meter meter;
    return section_between(s, across, points, 1e-7, 1e-12, meter, refusal);
}

// The end points lie on the section at its ends of the range, and its middle in the band.
void expect_joins(const Stripe& s, const EndSection& end, const std::array<Vec3, 2>& points, const char* name) {
    EXPECT_LT(end.range[0], end.range[1]) << name;
    // The range increases whichever way the curve runs, so forward decides which end belongs to
    // points[0].
    const double at_p = end.forward ? end.range[0] : end.range[1], at_q = end.forward ? end.range[1] : end.range[0];
    EXPECT_LT((end.curve.point(at_p) - points[0]).norm(), 1e-9) << name;
    EXPECT_LT((end.curve.point(at_q) - points[1]).norm(), 1e-9) << name;
    EXPECT_LT(end.gaps[0], 1e-9) << name;
    EXPECT_LT(end.gaps[1], 1e-9) << name;
    // The ends alone cannot tell an arc from its complement, which shares them; the midpoint can.
    EXPECT_TRUE(ok(in_band(s, end.curve.point(end.range[0] / 2 + end.range[1] / 2), 1e-7))) << name;
}

TEST(SectionBetween, ChamferAcrossAPlaneIsTheSegment) {
    const BoxStripe box(BlendKind::Chamfer);
    const auto points = box.at(0);
    const EndSection end = ok(between(box.s, plane({0, 0, 0}, {1, 0, 0}), points));
    // Exact equality holds because the expected line comes from chord with the same points and
    // tolerance. Its length is 0.2 times the root of 2, about 0.283.
    EXPECT_EQ(end.curve, ok(chord(points[0], points[1], 1e-7)).first);
    EXPECT_EQ(end.range, (std::array<double, 2>{0, (points[1] - points[0]).norm()}));
    EXPECT_EQ(end.gaps, (std::array<double, 2>{0, 0}));
    EXPECT_TRUE(end.forward);
}

TEST(SectionBetween, FilletAcrossAPlaneTakesTheArcInTheBand) {
    const BoxStripe box(BlendKind::Fillet);
    const auto points = box.at(0);
    // Perpendicular to the edge: the quarter of the blend cylinder's circle, not the rest.
    const EndSection square = ok(between(box.s, plane({0, 0, 0}, {1, 0, 0}), points));
    EXPECT_TRUE(geom::holds<geom::Circle>(square.curve));
    // The faces meet at a right angle, so the arc spans a quarter turn; the complement would span
    // three quarters.
    EXPECT_NEAR(square.range[1] - square.range[0], math::kHalfPi, 1e-12);
    expect_joins(box.s, square, points, "perpendicular");
    // Tilted about the chord between the points: an ellipse, still the short arc.
    const Vec3 chord_dir = points[1] - points[0];
    // A unit vector at right angles to both x and the chord. Adding 0.4 of it leaves the plane's
    // normal perpendicular to the chord, so a plane through points[0] still holds points[1] while
    // leaning about 22 degrees.
    const Vec3 tilt = Vec3{1, 0, 0}.cross(chord_dir) / chord_dir.norm();
    const EndSection oblique = ok(between(box.s, plane(points[0], Vec3{1, 0, 0} + 0.4 * tilt), points));
    EXPECT_TRUE(geom::holds<geom::Ellipse>(oblique.curve));
    EXPECT_LT(oblique.range[1] - oblique.range[0], math::kPi);
    expect_joins(box.s, oblique, points, "oblique");
}

TEST(SectionBetween, FilletAcrossACylinderIsTraced) {
    const BoxStripe box(BlendKind::Fillet);
    // A cylinder of radius 2 about the line x = 2, y = 0.5: each contact line pierces it once
    // inside the box.
    const geom::Surface across{geom::Cylinder{*math::Frame::make({2, 0.5, 0}, {0, 0, 1}, {1, 0, 0}), 2}};
    std::array<Vec3, 2> points;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& line = std::get<geom::Line>(box.s.contact_lines[i]);
        // The smaller root is the near wall of the cylinder: y = 0.2 gives x of about 0.023 and y
        // = 0 about 0.064. The larger root would lie near x = 4, beyond the box.
        const double x = 2 - std::sqrt(4 - (line.origin.y - 0.5) * (line.origin.y - 0.5));
        // The two lines pierce at different x, so only entry i of each result is kept.
        points[i] = box.at(x)[i];
    }
    const EndSection end = ok(between(box.s, across, points));
    EXPECT_TRUE(std::holds_alternative<geom::nurbs::NurbsCurve>(end.curve));
    EXPECT_LT(end.gaps[0], 1e-7);
    EXPECT_LT(end.gaps[1], 1e-7);
    EXPECT_TRUE(ok(in_band(box.s, end.curve.point(end.range[0] / 2 + end.range[1] / 2), 1e-7)));
}

TEST(SectionBetween, RefusesWhatItCannotClose) {
    const BoxStripe fillet(BlendKind::Fillet);
    const auto points = fillet.at(0);
    struct Case {
        const char* name;
        geom::Surface across;
        std::array<Vec3, 2> points;
    };
    // Lowering the first point by 0.05 keeps it in the plane x = 0 but takes it off the circle of
    // radius 0.2.
    const Case cases[] = {
        {"a point off the section", plane({0, 0, 0}, {1, 0, 0}), {points[0] + Vec3{0, 0, -0.05}, points[1]}},
        {"a sphere across", geom::Surface(geom::Sphere{math::Frame::world(), 1}), points},
    };
    for (const Case& c : cases) {
        const auto end = between(fillet.s, c.across, c.points);
        ASSERT_FALSE(end) << c.name;
        EXPECT_TRUE(is_refusal(end.error())) << c.name << ": " << end.error().message();
    }
    // A chamfer's end points as one point make no segment.
    const BoxStripe chamfer(BlendKind::Chamfer);
    const Vec3 p = chamfer.at(0)[0];
    // This failure carries the same message as chord's own and does not pass through refusal.
    EXPECT_EQ(between(chamfer.s, plane({0, 0, 0}, {1, 0, 0}), {p, p}).error().message(),
              "kernel bug: a segment of positive length was not found");
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
