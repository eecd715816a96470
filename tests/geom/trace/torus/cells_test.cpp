#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <numbers>

#include "geom/trace/torus/tracer.h"
#include "math/periodic.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::trace::torus {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;
const math::Tolerance kTol{1e-7, 1e-9};
const Surface kTorus = Torus{math::Frame::world(), 3.0, 1.0};
const Vec3 kRadial{std::cos(1.0), std::sin(1.0), 0};

Surface radial_plane(double d) { return Plane{frame(d * kRadial, kRadial, {0, 0, 1})}; }

Tracer analysed(const Surface& other) {
    Tracer tracer = *Tracer::make(kTorus, other, kTol);
    math::Meter meter;
    const auto r = tracer.analyse(meter);
    EXPECT_TRUE(r.has_value());
    if (r) {
        EXPECT_FALSE(r->has_value());
    }
    return tracer;
}

TEST(Analyse, CoaxialSectionsHaveNoCriticalStructure) {
    const Surface others[] = {
        Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})},
        Plane{},
        Cylinder{math::Frame::world(), 3.5},
    };
    for (const Surface& other : others) {
        const Tracer tracer = analysed(other);
        EXPECT_TRUE(tracer.turning_cells.empty());
        EXPECT_TRUE(tracer.walker.singular_cells.empty());
        EXPECT_TRUE(tracer.walker.bumps.empty());
        EXPECT_FALSE(tracer.walker.tube.has_value());
    }
}

TEST(Analyse, TurningCellsHoldTheirFolds) {
    // A tilted plane cuts the tube in one loop that turns back in u twice.
    const Tracer tracer = analysed(Plane{frame({0, 0, 0.3}, {0.3, 0.1, 1}, {1, 0, 0})});
    ASSERT_EQ(tracer.turning_cells.size(), 2u);
    EXPECT_EQ(tracer.turning_cells[0].side, -tracer.turning_cells[1].side);
    for (const TurningCell& t : tracer.turning_cells) {
        const WalkerValue f = tracer.walker.value(t.fold_u, t.fold_v);
        EXPECT_NEAR(f.f, 0.0, 1e-12);
        EXPECT_NEAR(f.dv, 0.0, 1e-9);
        EXPECT_GT(t.kappa, 0.0);
        EXPECT_LE(t.half_u, 0.09817477042468103);
        EXPECT_GE(t.reach_v, t.half_u);
        EXPECT_LE(t.reach_v, 0.39269908169872414);
        for (const double reach : {t.reach_below, t.reach_above}) {
            EXPECT_GT(reach, 0.0);
            EXPECT_LE(reach, t.half_u);
        }
        // The section leaves toward `side`: F changes sign across the fold on that side only.
        const double s0 = tracer.walker.value(t.fold_u, t.fold_v + t.reach_v).f;
        EXPECT_NE(s0 < 0.0, tracer.walker.value(t.fold_u + t.side * t.half_u, t.fold_v).f < 0.0);
        EXPECT_EQ(s0 < 0.0, tracer.walker.value(t.fold_u - t.side * t.half_u, t.fold_v).f < 0.0);
    }
}

TEST(Analyse, ASaddleOnTheSectionGivesAPassableCell) {
    // The tangent plane at an inner point: two sheets crossing at (1, π).
    const Tracer tracer = analysed(radial_plane(2.0));
    ASSERT_EQ(tracer.walker.singular_cells.size(), 1u);
    const SingularCell& cell = tracer.walker.singular_cells[0];
    EXPECT_TRUE(cell.passable);
    EXPECT_NEAR(cell.u, 1.0, 1e-9);
    EXPECT_NEAR(math::wrap_angle(cell.v), kPi, 1e-9);
    EXPECT_GT(cell.reach_u, 0.0);
    EXPECT_GT(cell.half_v, 0.0);
    EXPECT_TRUE(tracer.turning_cells.empty() || tracer.turning_cells.size() == 2u);
    // The separating slope lies between the two sheets' slopes, the roots m of
    // H_vv·m² + 2·H_uv·m + H_uu = 0.
    const double h = 1e-4;
    auto at = [&](double du, double dv) { return tracer.walker.value(cell.u + du, cell.v + dv); };
    const double huu = (at(h, 0).du - at(-h, 0).du) / (2 * h);
    const double hvv = (at(0, h).dv - at(0, -h).dv) / (2 * h);
    const double huv = (at(h, 0).dv - at(-h, 0).dv) / (2 * h);
    const double disc = std::sqrt(huv * huv - huu * hvv);
    const double m1 = (-huv - disc) / hvv, m2 = (-huv + disc) / hvv;
    EXPECT_GT(cell.slope, std::fmin(m1, m2));
    EXPECT_LT(cell.slope, std::fmax(m1, m2));
    // A crossing exactly on the section has no bump.
    for (const Bump& b : tracer.walker.bumps) EXPECT_LT(std::fabs(b.amplitude), kTol.linear);
}

TEST(Analyse, AnExtremumOnOrNearTheSectionGivesAnIsolatedCell) {
    struct Case {
        double distance;
        bool bumped;
    };
    // Exactly tangent: no bump (or one of rounding size); within the tolerance: a bump whose
    // amplitude is the extremum, so the walker function vanishes at its centre.
    const Case cases[] = {{4.0, false}, {4.0 - 3e-8, true}, {4.0 + 3e-8, true}};
    for (const auto& c : cases) {
        const Tracer tracer = analysed(radial_plane(c.distance));
        ASSERT_EQ(tracer.walker.singular_cells.size(), 1u) << c.distance;
        const SingularCell& cell = tracer.walker.singular_cells[0];
        EXPECT_FALSE(cell.passable);
        EXPECT_EQ(cell.slope, 0.0);
        EXPECT_NEAR(cell.u, 1.0, 1e-6);
        EXPECT_NEAR(math::wrap_offset(cell.v, 2 * kPi), 0.0, 1e-6);
        EXPECT_TRUE(tracer.turning_cells.empty());
        if (!c.bumped) {
            for (const Bump& b : tracer.walker.bumps) EXPECT_LT(std::fabs(b.amplitude), 1e-15);
            EXPECT_LT(cell.reach_u, 1e-6);
            continue;
        }
        ASSERT_EQ(tracer.walker.bumps.size(), 1u) << c.distance;
        const Bump& b = tracer.walker.bumps[0];
        EXPECT_NEAR(std::fabs(b.amplitude), 3e-8, 1e-9);
        EXPECT_NEAR(tracer.walker.value(b.u, b.v).f, 0.0, 1e-15);
        EXPECT_GT(cell.reach_u, 0.0);
        EXPECT_GT(cell.half_v, 0.0);
    }
}

TEST(Analyse, ACriticalPointExactlyOnTheSectionHasNoBump) {
    // The planes x = 4 and x = 2 touch the torus at u = 0, where the walker function is exactly 0
    // at the touch: an isolated point (an extremum) and a crossing (a saddle).
    struct Case {
        double x;
        bool passable;
    };
    for (const Case c : {Case{4.0, false}, Case{2.0, true}}) {
        const Tracer tracer = analysed(Plane{frame({c.x, 0, 0}, {1, 0, 0}, {0, 0, 1})});
        ASSERT_EQ(tracer.walker.singular_cells.size(), 1u) << c.x;
        const SingularCell& cell = tracer.walker.singular_cells[0];
        EXPECT_EQ(tracer.walker.value(cell.u, cell.v).f, 0.0) << c.x;
        EXPECT_TRUE(tracer.walker.bumps.empty()) << c.x;
        EXPECT_EQ(cell.passable, c.passable) << c.x;
        if (!c.passable) {
            EXPECT_EQ(cell.reach_u, 0.0);
            EXPECT_EQ(cell.half_v, 0.0);
        }
    }
}

TEST(Analyse, ProvingACriticalCellClearIsMetered) {
    // Over a plane parallel to the equator F does not depend on u, so a cell of critical points
    // spans whole patches; showing it holds none near the section subdivides it, tick by tick.
    const Tracer tracer = *Tracer::make(kTorus, Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})}, kTol);
    const Zero2 cell{{0.7, 1.4}, {0.0, 0.2}, {kQuarter, 1.6}, false};
    math::Meter free;
    EXPECT_EQ(critical_cell_clear(tracer.section, cell, free), true);
    const std::uint64_t ticks = free.count();
    EXPECT_GT(ticks, 1u);
    for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{1}, ticks - 1}) {
        math::Meter meter(budget);
        EXPECT_EQ(critical_cell_clear(tracer.section, cell, meter),
                  std::unexpected(math::Interrupted{budget, math::StopCause::Budget}))
            << budget;
    }
    std::uint64_t polls = 0;
    auto cancel = [&] { return ++polls > 2; };
    math::Meter cancelled(std::nullopt, math::Poll(cancel));
    EXPECT_EQ(critical_cell_clear(tracer.section, cell, cancelled),
              std::unexpected(math::Interrupted{2, math::StopCause::Poll}));
}

TEST(Cells, TurningPointsCloseInVShareTheirHeight) {
    // Two turning points at the same u, 0.02 apart in v: each window's v half-width is at most
    // half their distance.
    Tracer tracer = analysed(Plane{frame({0, 0, 0.3}, {0.3, 0.1, 1}, {1, 0, 0})});
    const TurningCell real = tracer.turning_cells[0];
    tracer.turning_cells.clear();
    const Vec2 pair[] = {{real.fold_u, real.fold_v}, {real.fold_u, real.fold_v + 0.02}};
    ASSERT_TRUE(tracer.build_turning_cells(pair).has_value());
    ASSERT_EQ(tracer.turning_cells.size(), 2u);
    for (const TurningCell& t : tracer.turning_cells) EXPECT_LE(t.reach_v, 0.01 * (1 + 1e-12));
}

TEST(Cells, ATurningPointInsideASingularCellCannotBeIsolated) {
    Tracer tracer = analysed(Plane{frame({0, 0, 0.3}, {0.3, 0.1, 1}, {1, 0, 0})});
    const TurningCell real = tracer.turning_cells[0];
    tracer.turning_cells.clear();
    // A singular cell covering the turning point: no window avoids it.
    tracer.walker.singular_cells.push_back({real.fold_u, real.fold_v, 0.2, 0.2, 0.0, false});
    const Vec2 point[] = {{real.fold_u, real.fold_v}};
    EXPECT_EQ(tracer.build_turning_cells(point), std::unexpected(SectionFault::IndistinctTurningPoints));
    // Beside it, the windows shrink until they no longer reach it.
    tracer.walker.singular_cells.back().u = real.fold_u - 0.25 * real.side;
    ASSERT_TRUE(tracer.build_turning_cells(point).has_value());
    const TurningCell& shrunk = tracer.turning_cells[0];
    EXPECT_LT(shrunk.half_u, 0.25 - 0.2);
}

TEST(Singular, BumpWidthsAndReach) {
    struct Case {
        double radius;
        std::array<double, 3> form;
        bool too_wide;
    };
    // π/32 is the widest bump in u, π/4 in v; a singular form (Δ = a·c − b² not above 0) has no
    // width at all and is too wide.
    const Case cases[] = {
        {1e-3, {1, 0, 1}, false},      {0.05, {1, 0, 1}, true},    {0.3, {100, 0, 1}, false},
        {0.4, {100, 0, 1}, true},      {1e-3, {1, 1, 1}, true},    {1e-3, {0, 0, 0}, true},
        {1e-3, {1e-9, 2e-9, 1e-9}, true}, {0.0, {0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        const Singular s{{1, 2}, {}, {1, 2}, 1e-7, c.form, c.radius, true};
        EXPECT_EQ(s.bump_too_wide(), c.too_wide) << c.radius << " " << c.form[0] << " " << c.form[1];
    }
    const Singular round{{1, 2}, {}, {1, 2}, 1e-7, {1, 0, 1}, 1e-3, false};
    EXPECT_TRUE(round.bump_reaches({1 + 2e-3, 2}, 2.0));
    EXPECT_FALSE(round.bump_reaches({1 + 3e-3, 2}, 2.0));
    EXPECT_FALSE((Singular{{1, 2}, {}, {1, 2}, 0.0, {1, 0, 1}, 0.0, false}).bump_reaches({1, 2}, 2.0));
    // Where an indefinite form makes the distance NaN, the bump counts as reaching.
    const Singular indefinite{{1, 2}, {}, {1, 2}, 1e-7, {1, 2, 1}, 1e-3, false};
    EXPECT_TRUE(std::isnan(indefinite.elliptic_distance({1 + 1e-3, 2 - 1e-3})));
    EXPECT_TRUE(indefinite.bump_reaches({1 + 1e-3, 2 - 1e-3}, 2.0));
}

TEST(Cells, ASaddleWithASingularBumpFormIsRefused) {
    // The real crossing of the tangent plane at an inner point, given a bump whose form has no
    // extent: no window can be shown to hold it.
    Tracer tracer = analysed(radial_plane(2.0));
    const SingularCell real = tracer.walker.singular_cells.at(0);
    const double h = 1e-4;
    auto at = [&](double du, double dv) { return tracer.walker.value(real.u + du, real.v + dv); };
    const std::array<double, 3> hessian{(at(h, 0).du - at(-h, 0).du) / (2 * h),
                                        (at(h, 0).dv - at(-h, 0).dv) / (2 * h),
                                        (at(0, h).dv - at(0, -h).dv) / (2 * h)};
    const Singular exact{{real.u, real.v}, hessian, {real.u, real.v}, 0.0, {0, 0, 0}, 0.0, true};
    tracer.walker.singular_cells.clear();
    ASSERT_TRUE(tracer.build_singular_cells(std::span(&exact, 1), {}).has_value());
    EXPECT_TRUE(tracer.walker.singular_cells.at(0).passable);
    for (const std::array<double, 3> form : {std::array<double, 3>{1, 1, 1}, std::array<double, 3>{0, 0, 0},
                                             std::array<double, 3>{1e-9, 2e-9, 1e-9}}) {
        Singular bumped = exact;
        bumped.height = 1.25e-7;
        bumped.form = form;
        bumped.bump_radius = 1e-3;
        tracer.walker.singular_cells.clear();
        EXPECT_EQ(tracer.build_singular_cells(std::span(&bumped, 1), {}),
                  std::unexpected(SectionFault::ClusteredTurningPoints))
            << form[0] << " " << form[1];
    }
}

}  // namespace
}  // namespace norve::geom::trace::torus
