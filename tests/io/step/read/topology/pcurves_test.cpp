// tests/io/step/read/topology/pcurves_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geom/nurbs/curve.h"
#include "io/step/read/topology/pcurves.h"
#include "support/nurbs_surface_fixture.h"
#include "support/step_repair.h"
#include "support/step_text.h"

namespace norve::io::step::reader::topology {
namespace {

using platform::Vec2;
using platform::Vec3;
using testing::circle_at;
using testing::edge_of;
using testing::kTurn;
using testing::line2;
using testing::refusal_text;
using testing::use_of;

constexpr double kPi = std::numbers::pi;

geom::Curve x_line() { return *geom::Line::make({0, 0, 0}, {1, 0, 0}); }

Vec3 on_unit_circle(double t) { return {std::cos(t), std::sin(t), 0}; }

TEST(StepEdgeRange, RangesFromWhereTheVerticesProject) {
    struct Case {
        geom::Curve curve;
        Vec3 start, end;
        bool closed;
        double lo, hi;
    };
    const Case cases[] = {
        // A full circle from its vertex back to it.
        {circle_at(0), on_unit_circle(1), on_unit_circle(1), true, 1, 1 + kTurn},
        // An arc whose end projects below its start is moved up by a period.
        {circle_at(0), on_unit_circle(5), on_unit_circle(1), false, 5, 1 + kTurn},
        {circle_at(0), on_unit_circle(1), on_unit_circle(5), false, 1, 5},
        {x_line(), {0, 1, 0}, {3, -1, 0}, false, 0, 3},
    };
    for (const Case& c : cases) {
        const auto r = edge_range(7, c.curve, c.start, c.end, c.closed);
        ASSERT_TRUE(r.has_value()) << r.error().message();
        EXPECT_NEAR(r->lo, c.lo, 1e-12);
        EXPECT_NEAR(r->hi, c.hi, 1e-12);
        EXPECT_LE(r->hi - r->lo, kTurn);
    }
}

TEST(StepEdgeRange, AClosedRangeNeverExceedsOnePeriod) {
    // Far from 0 the sum lo + 2π rounds; the range is brought back within the period.
    for (const double t : {1e3, 12345.678, 1e6 + 0.1}) {
        const Vec3 p = on_unit_circle(t);
        const auto r = edge_range(7, circle_at(0), p, p, true);
        ASSERT_TRUE(r.has_value());
        EXPECT_LE(r->hi - r->lo, kTurn) << t;
        EXPECT_GT(r->hi - r->lo, kTurn - 1e-9) << t;
    }
}

TEST(StepEdgeRange, RefusesEdgesWithoutARange) {
    struct Case {
        geom::Curve curve;
        Vec3 start, end;
        bool closed;
        std::string text;
    };
    const Case cases[] = {
        {x_line(), {1, 0, 0}, {1, 0, 0}, true, "#7: a closed edge on an open curve"},
        {x_line(), {2, 0, 0}, {1, 0, 0}, false, "#7: the edge's end is at 1 on its curve, not past its start at 2"},
        {x_line(), {2, 0, 0}, {2, 5, 0}, false, "#7: the edge's end is at 2 on its curve, not past its start at 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_text(edge_range(7, c.curve, c.start, c.end, c.closed)), c.text);
    // The centre of a circle has no single foot.
    const auto centre = edge_range(7, circle_at(0), {0, 0, 0}, {1, 0, 0}, false);
    ASSERT_FALSE(centre.has_value());
    EXPECT_EQ(centre.error().kind(), RefusalKind::Degenerate);
    EXPECT_EQ(centre.error().message().rfind("#7: a vertex of the edge does not project onto its curve: ", 0), 0u);
}

TEST(StepEdgeRange, AClosedEdgeOnAClosedCurveWithoutAPeriodTakesTheDomain) {
    // A clamped square: closed, with no period.
    const auto square = geom::nurbs::NurbsCurve::make(
        1, {0, 0, 1, 2, 3, 4, 4}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, {1, 1, 1, 1, 1});
    ASSERT_TRUE(square.has_value());
    const auto r = edge_range(7, *square, {1, 0, 0}, {1, 0, 0}, true);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(*r, (geom::ParamRange{0, 4}));
    // An open edge ending where the curve closes ends at the domain's end.
    const auto to_end = edge_range(7, *square, {1, 1, 0}, {0, 0, 0}, false);
    ASSERT_TRUE(to_end.has_value()) << to_end.error().message();
    EXPECT_EQ(*to_end, (geom::ParamRange{2, 4}));
}

TEST(StepThrough, FindsAnInnerPassageOnly) {
    // The meridian of the unit sphere in the xz plane: t = π/2 is the north pole.
    const auto xz = math::Frame::from_orthonormal({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    const geom::Curve meridian = geom::Circle{*xz, 1.0};
    struct Case {
        double lo, hi;
        Vec3 point;
        bool inside;
        double t;
    };
    const double tol = 1e-7 / 4;
    const Case cases[] = {
        {0, kPi / 2, {0, 0, 1}, false, 0},            // ends exactly at the pole
        {0, kPi / 2 + 1e-8, {0, 0, 1}, false, 0},     // ends within the tolerance of it
        {0, kPi, {0, 0, 1}, true, kPi / 2},           // passes it
        {0, kPi, {0, 0, 1.001}, false, 0},            // misses it
        {0, kPi / 4, {0, 0, 1}, false, 0},            // stops before it
        {5, 5 + kTurn - 0.1, {0, 0, 1}, true, kPi / 2 + kTurn},  // meets it one period on
    };
    for (const Case& c : cases) {
        const auto [inside, t] = through(edge_of(meridian, c.lo, c.hi, 0, 1), c.point, tol);
        EXPECT_EQ(inside, c.inside) << c.lo << " " << c.hi;
        if (c.inside) {
            EXPECT_NEAR(t, c.t, 1e-9);
        }
    }
}

TEST(StepFitted, RetriesUpToTwiceTheCapAndRefusesFarCurves) {
    const geom::Surface cylinder = testing::unit_cylinder();
    const math::Precision p = math::Precision::DEFAULT;
    struct Case {
        double radius;
        bool fits;
        double gap;
    };
    const Case cases[] = {
        {1.0, true, 0}, {1.003, true, 0}, {1.009, true, 0},
        // Refused at once at their first deviation.
        {1.02, false, 0.02}, {1.0101, false, 0.0101},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto r = fitted(edge_of(circle_at(0.5, c.radius), 0, kTurn, 0, 0), cylinder, p, meter, 0, kTurn, 0.01);
        EXPECT_EQ(r.has_value(), c.fits) << c.radius;
        if (c.fits) {
            EXPECT_NEAR(r->point(1).y, 0.5, 1e-9) << c.radius;
        } else {
            const auto* g = std::get_if<PcurveFault::Gap>(&r.error().value);
            ASSERT_NE(g, nullptr);
            EXPECT_NEAR(g->gap, c.gap, 1e-12) << c.radius;
        }
    }
}

TEST(StepFitted, AFitStoppedByTheMeterIsAPcurveRefusal) {
    // A tilted great circle lies on the sphere but has no exact pcurve: it is fitted.
    const auto tilted = math::Frame::make({0, 0, 0}, {1, 0, 1}, {0, 1, 0});
    const geom::Curve circle = geom::Circle{*tilted, 1.0};
    math::Meter free;
    EXPECT_TRUE(fitted(edge_of(circle, 0, kTurn, 0, 0), testing::unit_sphere(), math::Precision::DEFAULT, free, 0,
                       kTurn, 0.01)
                    .has_value());
    math::Meter spent(0);
    const auto r = fitted(edge_of(circle, 0, kTurn, 0, 0), testing::unit_sphere(), math::Precision::DEFAULT, spent, 0,
                          kTurn, 0.01);
    ASSERT_FALSE(r.has_value());
    const auto* geom_fault = std::get_if<PcurveFault::Geom>(&r.error().value);
    ASSERT_NE(geom_fault, nullptr);
    EXPECT_TRUE(geom_fault->error.is<geom::GeomError::Interrupted>());
    EXPECT_EQ(r.error().refusal(5, 9, 0.01).message(), "#5 on face #9: " + geom_fault->error.message());
}

TEST(StepFitted, FaultsBecomeTheirRefusals) {
    EXPECT_EQ(PcurveFault{PcurveFault::Gap{0.02}}.refusal(5, 9, 0.01),
              (Refusal{Refusal::Gap{5, 0.02, 0.01}}));
    EXPECT_EQ(PcurveFault{PcurveFault::Gap{0.02}}.refusal(5, 9, 0.01).message(), "#5: a gap of 0.02 past the cap of 0.01");
}

TEST(StepBounds, TurningReversesOrderAndOrientations) {
    std::vector<Step> steps{{0, true}, {1, false}, {2, true}};
    turn(steps);
    EXPECT_EQ(steps, (std::vector<Step>{{2, false}, {1, true}, {0, false}}));
    std::vector<Step> none;
    turn(none);
    EXPECT_TRUE(none.empty());
}

TEST(StepLoops, LoopBoxHoldsEndsAndMiddles) {
    EXPECT_EQ(loop_box({}), (LoopBox{{platform::kInf, platform::kInf}, {-platform::kInf, -platform::kInf}}));
    const std::vector<Use> uses{use_of(0, line2({0, 0}, {1, 0}), 0, 2, 0, 1),
                                use_of(1, geom::Circle2{math::Frame2::identity(), 1.0}, 0, kPi, 1, 0)};
    const LoopBox b = loop_box(uses);
    EXPECT_NEAR(b.min.x, -1, 1e-15);
    EXPECT_EQ(b.min.y, 0);
    EXPECT_EQ(b.max.x, 2);
    EXPECT_EQ(b.max.y, 1);
}

// One loop of a line use running along u over [lo, hi] at height v.
std::vector<Use> strip(double lo, double hi, double v) { return {use_of(0, line2({lo, v}, {1, 0}), 0, hi - lo, 0, 0)}; }

TEST(StepLoops, PlacedLoopsShareThePeriodWindowOfTheWidest) {
    const geom::Surface cylinder = testing::unit_cylinder();
    std::vector<std::vector<Use>> loops{strip(0, kTurn, 0), strip(kTurn, 2 * kTurn, 1), strip(-kTurn + 1, -kTurn + 2, 2)};
    place_loops(loops, cylinder.period(), cylinder.domain());
    EXPECT_EQ(loop_box(loops[0]).min.x, 0);
    EXPECT_NEAR(loop_box(loops[1]).min.x, 0, 1e-12);
    EXPECT_NEAR(loop_box(loops[2]).min.x, 1, 1e-12);
    // v has no period: nothing moves along it.
    EXPECT_EQ(loop_box(loops[1]).min.y, 1);

    // The widest loop decides the window even when it comes later, and brings itself into it.
    std::vector<std::vector<Use>> later{strip(2 * kTurn + 1, 2 * kTurn + 2, 0), strip(3 * kTurn, 4 * kTurn - 0.5, 0),
                                        {}};
    place_loops(later, cylinder.period(), cylinder.domain());
    EXPECT_NEAR(loop_box(later[1]).min.x, 0, 1e-12);
    EXPECT_NEAR(loop_box(later[0]).min.x, 1, 1e-12);
    EXPECT_TRUE(later[2].empty());
}

TEST(StepLoops, HoldInDomainClampsOnlyAPcurveBeyondTheBands) {
    const geom::Surface sheet = geom::testing::nurbs_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const auto pcurve = [](double end_u) -> geom::Curve2 {
        return *geom::nurbs::NurbsCurve2::make(1, {0, 0, 1, 1}, {{0.5, 0.5}, {end_u, 0.5}}, {1, 1});
    };
    const math::Precision p = math::Precision::DEFAULT;
    geom::Curve2 within = pcurve(1 + 5e-8);
    hold_in_domain(within, sheet, p, 0, 1);
    EXPECT_EQ(within, pcurve(1 + 5e-8));
    geom::Curve2 beyond = pcurve(1.1);
    hold_in_domain(beyond, sheet, p, 0, 1);
    EXPECT_EQ(beyond, pcurve(1));
    // A pcurve on an analytic surface is never touched.
    geom::Curve2 on_plane = pcurve(1.1);
    hold_in_domain(on_plane, geom::Plane{}, p, 0, 1);
    EXPECT_EQ(on_plane, pcurve(1.1));
}

}  // namespace
}  // namespace norve::io::step::reader::topology
