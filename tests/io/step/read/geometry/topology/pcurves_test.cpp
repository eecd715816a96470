// tests/io/step/read/geometry/topology/pcurves_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "geom/nurbs/curve.h"
#include "io/step/read/geometry/topology/pcurves.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/io/step_repair.h"
#include "support/io/step_text.h"
#include "support/numbers.h"

namespace norve::io::step::reader::topology {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::circle_at;
using testing::edge_of;
using testing::kTurn;
using testing::line2;
using testing::refusal_text;
using testing::use_of;

using norve::testing::numbers::kPi;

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
    // Vertices whose parameter t0 has (t0 + 2π) − t0 rounding above 2π (a few in a hundred): hi
    // steps one float down.
    int over = 0;
    for (int k = 1; k < 628; ++k) {
        const Vec3 p = on_unit_circle(k / 100.0);
        const double lo = circle_at(0).project(p)->t;
        if (!((lo + kTurn) - lo > kTurn)) continue;
        ++over;
        const auto r = edge_range(7, circle_at(0), p, p, true);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->lo, lo);
        EXPECT_EQ(r->hi, std::nextafter(lo + kTurn, 0.0)) << lo;
        EXPECT_LE(r->hi - r->lo, kTurn) << lo;
    }
    EXPECT_GE(over, 3);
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

// A fit that fails as `answer` says at each tolerance it is asked for, and records them.
struct ScriptedFit {
    using Answer = std::function<std::expected<geom::Curve2, geom::GeomError>(double)>;
    explicit ScriptedFit(Answer a) : answer(std::move(a)) {}

    Answer answer;
    std::vector<double> tolerances;
    int worst_asked = 0;

    std::expected<geom::Curve2, PcurveFault> climb_with(double worst, double cap) {
        return climb([&](double tol) {
            tolerances.push_back(tol);
            return answer(tol);
        },
                     [&] {
                         ++worst_asked;
                         return worst;
                     },
                     1e-7, cap);
    }
};

std::expected<geom::Curve2, geom::GeomError> off_by(double distance) {
    return std::unexpected(geom::GeomError::NotOnSurface{geom::GeomKind::curve(geom::CurveKind::Circle), 0.5,
                                                         distance, geom::GeomKind::surface(geom::SurfaceKind::Cylinder)});
}

std::expected<geom::Curve2, geom::GeomError> no_fit() {
    return std::unexpected(geom::GeomError::Fit{geom::nurbs::FitError::Diverged{1.0, 4096}});
}

const geom::Curve2 kFound = line2({0, 0}, {1, 0});

TEST(StepFitted, TheLadderClimbsByItsRungs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<std::expected<geom::Curve2, geom::GeomError>(double)> answer;
        double worst;
        int worst_asked;
        std::vector<double> tolerances;
        std::optional<PcurveFault> fault;
    };
    const Case cases[] = {
        // A first deviation of 0.003 is fitted again at four times the worst distance.
        {"deviation 0.003",
         [](double tol) { return tol < 0.003 ? off_by(0.003) : kFound; }, 0.003, 1, {1e-7, 0.012}, std::nullopt},
        // A failed fit retries at four times the worst distance when that is more than double.
        {"fit raised by 4w", [](double tol) { return tol < 0.004 ? no_fit() : kFound; }, 0.001, 1, {1e-7, 0.004},
         std::nullopt},
        // Then it doubles, up to twice the cap and no further.
        {"fit doubled", [](double tol) { return tol < 0.02 ? no_fit() : kFound; }, 0.0, 1,
         {1e-7, 2e-7, 4e-7, 8e-7, 1.6e-6, 3.2e-6, 6.4e-6, 1.28e-5, 2.56e-5, 5.12e-5, 1.024e-4, 2.048e-4, 4.096e-4,
          8.192e-4, 1.6384e-3, 3.2768e-3, 6.5536e-3, 1.31072e-2, 0.02},
         std::nullopt},
        {"fit fails at the top", [](double) { return no_fit(); }, 0.0, 1,
         {1e-7, 2e-7, 4e-7, 8e-7, 1.6e-6, 3.2e-6, 6.4e-6, 1.28e-5, 2.56e-5, 5.12e-5, 1.024e-4, 2.048e-4, 4.096e-4,
          8.192e-4, 1.6384e-3, 3.2768e-3, 6.5536e-3, 1.31072e-2, 0.02},
         PcurveFault{PcurveFault::Geom{no_fit().error()}}},
        // A deviation that persists within the cap ends at the top as a gap of twice its rung.
        {"deviation at the top", [](double) { return off_by(0.004); }, 0.004, 1, {1e-7, 0.016, 0.02},
         PcurveFault{PcurveFault::Gap{0.04}}},
        // The worst distance past the cap is refused before any retry.
        {"worst past the cap", [](double) { return no_fit(); }, 0.011, 1, {1e-7}, PcurveFault{PcurveFault::Gap{0.011}}},
        {"worst not a number", [](double) { return no_fit(); }, nan, 1, {1e-7}, std::nullopt},
        // A first deviation past the cap is refused at once.
        {"deviation 0.02", [](double) { return off_by(0.02); }, 0.0, 0, {1e-7}, PcurveFault{PcurveFault::Gap{0.02}}},
        {"deviation 0.01 passes", [](double tol) { return tol < 0.01 ? off_by(0.01) : kFound; }, 0.01, 1,
         {1e-7, 0.02}, std::nullopt},
    };
    for (const Case& c : cases) {
        ScriptedFit fit{c.answer};
        const auto r = fit.climb_with(c.worst, 0.01);
        ASSERT_EQ(fit.tolerances.size(), c.tolerances.size()) << c.name;
        for (std::size_t i = 0; i < c.tolerances.size(); ++i)
            EXPECT_NEAR(fit.tolerances[i], c.tolerances[i], c.tolerances[i] * 1e-14) << c.name << " " << i;
        for (const double tol : fit.tolerances) EXPECT_LE(tol, 0.02) << c.name;
        EXPECT_EQ(fit.worst_asked, c.worst_asked) << c.name;
        if (std::isnan(c.worst)) {
            ASSERT_FALSE(r.has_value());
            const auto* g = std::get_if<PcurveFault::Gap>(&r.error().value);
            ASSERT_NE(g, nullptr);
            EXPECT_TRUE(std::isnan(g->gap));
        } else if (c.fault) {
            ASSERT_FALSE(r.has_value()) << c.name;
            EXPECT_EQ(r.error(), *c.fault) << c.name;
        } else {
            ASSERT_TRUE(r.has_value()) << c.name;
            EXPECT_EQ(*r, kFound) << c.name;
        }
    }
}

TEST(StepFitted, ACapThatIsNotANumberStopsTheLadderAtOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ScriptedFit off{[](double) { return off_by(0.001); }};
    EXPECT_EQ(off.climb_with(0.001, nan).error(), (PcurveFault{PcurveFault::Gap{0.001}}));
    EXPECT_EQ(off.tolerances, (std::vector<double>{1e-7}));
    ScriptedFit failing{[](double) { return no_fit(); }};
    EXPECT_TRUE(std::holds_alternative<PcurveFault::Geom>(failing.climb_with(0.0, nan).error().value));
    EXPECT_EQ(failing.tolerances, (std::vector<double>{1e-7}));
}

TEST(StepFitted, AToleranceThatIsNoNumberOrZeroIsRefusedByTheFirstFit) {
    // The fit refuses such a tolerance itself, so the ladder never starts.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double angle = math::Precision::DEFAULT.angular_tolerance;
    for (const auto& [linear, angular] : {std::pair{0.0, angle}, {nan, angle}, {-1e-7, angle}, {1e-7, nan}}) {
        math::Precision p = math::Precision::DEFAULT;
        p.default_tolerance = linear;
        p.angular_tolerance = angular;
        math::Meter meter;
        const auto r = fitted(edge_of(circle_at(0.5, 1.003), 0, kTurn, 0, 0), testing::unit_cylinder(), p, meter, 0,
                              kTurn, 0.01);
        ASSERT_FALSE(r.has_value()) << linear << " " << angular;
        const auto* g = std::get_if<PcurveFault::Geom>(&r.error().value);
        ASSERT_NE(g, nullptr) << linear << " " << angular;
        EXPECT_TRUE(g->error.is<geom::GeomError::InvalidTolerance>()) << g->error.message();
    }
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
