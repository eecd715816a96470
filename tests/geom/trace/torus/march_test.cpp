#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geom/trace/torus/tracer.h"
#include "math/periodic.h"
#include "platform/fault.h"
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
const Surface kLevel = Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})};
const Surface kTilted = Plane{frame({0, 0, 0.3}, {0.3, 0.1, 1}, {1, 0, 0})};

Tracer analysed(const Surface& other) {
    Tracer tracer = *Tracer::make(kTorus, other, kTol);
    math::Meter meter;
    EXPECT_TRUE(tracer.analyse(meter).has_value());
    return tracer;
}

// Cells ascend in u and join end to end; every window holds the section.
void expect_chained(const Tracer& tracer, const std::vector<Cell>& cells) {
    ASSERT_FALSE(cells.empty());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_LE(cells[i].u_lo, cells[i].u_hi);
        if (i > 0) {
            EXPECT_EQ(cells[i].u_lo, cells[i - 1].u_hi) << i;
        }
        if (const Window* w = std::get_if<Window>(&cells[i].stretch)) {
            const double u = (cells[i].u_lo + cells[i].u_hi) / 2;
            const double flo = tracer.walker.value(u, w->lower_v).f, fhi = tracer.walker.value(u, w->upper_v).f;
            EXPECT_LT(flo * fhi, 0.0) << i;
        }
    }
}

TEST(March, ClosesOnTheSeamInEitherDirection) {
    const Tracer tracer = analysed(kLevel);
    const double v0 = std::asin(0.3);
    for (const double direction : {1.0, -1.0}) {
        math::Meter meter;
        const auto stop = tracer.march(0.0, v0, direction, true, meter);
        ASSERT_TRUE(stop.has_value());
        EXPECT_TRUE(std::holds_alternative<Closed>(stop->stop));
        expect_chained(tracer, stop->cells);
        // One whole turn, ending within the slack of the seam and the first window of v0.
        EXPECT_NEAR(stop->cells.back().u_hi - stop->cells.front().u_lo, 2 * kPi, 1e-13);
        EXPECT_NEAR(std::fabs(stop->end.x), 2 * kPi, 1e-13);
        EXPECT_NEAR(stop->end.y, v0, 1e-12);
        EXPECT_EQ(direction > 0 ? stop->cells.front().u_lo : stop->cells.back().u_hi, 0.0);
        // The steps grew: far fewer than the 4096-cell cap.
        EXPECT_LT(stop->cells.size(), 40u);
    }
}

TEST(March, StopsAtTheFirstTurningCellItMeets) {
    const Tracer tracer = analysed(kTilted);
    ASSERT_EQ(tracer.turning_cells.size(), 2u);
    const TurningCell& t = tracer.turning_cells[0];
    // Inside the capture zone below the fold, marching toward the fold: one window cell.
    math::Meter meter;
    const double u = t.fold_u + t.side * t.reach_below / 2;
    const auto at_once = tracer.march(u, t.fold_v - t.reach_v / 2, -t.side, false, meter);
    ASSERT_TRUE(at_once.has_value());
    EXPECT_EQ(at_once->stop, (ArcEnd{AtTurning{0, 0}}));
    ASSERT_EQ(at_once->cells.size(), 1u);
    EXPECT_EQ(std::get<Window>(at_once->cells[0].stretch), (Window{t.fold_v - t.reach_v, t.fold_v}));
    EXPECT_EQ(at_once->end, (Vec2{t.fold_u, t.fold_v}));
    // Marching away from a fold passes it by: the march ends at the other one.
    const double v1 = tracer.walker.root_v(t.fold_u + t.side * t.reach_above, t.fold_v, t.fold_v + t.reach_v);
    const auto across = tracer.march(t.fold_u + t.side * t.reach_above, v1, t.side, false, meter);
    ASSERT_TRUE(across.has_value());
    const auto* end = std::get_if<AtTurning>(&across->stop);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->cell, 1u);
    expect_chained(tracer, across->cells);
}

TEST(March, NextEdgeLooksAheadOnly) {
    const Tracer level = analysed(kLevel);
    struct Case {
        double u, direction;
        bool closing;
        double edge;
    };
    const Case cases[] = {
        {0.5, 1.0, false, 2 * kPi}, {0.5, 1.0, true, 2 * kPi - 0.5}, {0.5, -1.0, true, 0.5},
        // The seam at (or within the slack behind) the current u is not ahead.
        {0.0, 1.0, true, 2 * kPi}, {2 * kPi, 1.0, true, 2 * kPi}, {1e-15, -1.0, true, 2 * kPi},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(level.next_edge(c.u, c.direction, c.closing), c.edge, 1e-15) << c.u << " " << c.direction;

    // A singular cell that is not passable is no place to stop.
    const Tracer touched = analysed(Plane{frame(4.0 * Vec3{std::cos(1.0), std::sin(1.0), 0}, {std::cos(1.0), std::sin(1.0), 0}, {0, 0, 1})});
    ASSERT_EQ(touched.walker.singular_cells.size(), 1u);
    ASSERT_FALSE(touched.walker.singular_cells[0].passable);
    EXPECT_EQ(touched.next_edge(0.5, 1.0, false), 2 * kPi);

    // Turning cells on the march's side bound the step at their reach.
    const Tracer tilted = analysed(kTilted);
    const TurningCell& t = tilted.turning_cells[0];
    const double before = t.fold_u + t.side * (std::fmax(t.reach_below, t.reach_above) + 0.01);
    const double want = 0.01 + std::fmax(t.reach_below, t.reach_above) - std::fmin(t.reach_below, t.reach_above);
    EXPECT_LE(tilted.next_edge(before, -t.side, false), want + 1e-12);
}

TEST(March, TheMeterStopsIt) {
    const Tracer tracer = analysed(kLevel);
    math::Meter meter(2);
    const auto stop = tracer.march(0.0, std::asin(0.3), 1.0, true, meter);
    ASSERT_FALSE(stop.has_value());
    EXPECT_EQ(stop.error(), (WalkFailure{math::Interrupted{2, math::StopCause::Budget}}));
}

TEST(Fold, FollowsTheArcIntoItsFold) {
    const Tracer tracer = analysed(kTilted);
    const TurningCell& t = tracer.turning_cells[0];
    const double u1 = t.fold_u + t.side * t.reach_below;
    const Cell start{Window{t.fold_v - t.reach_v, t.fold_v}, std::fmin(t.fold_u, u1), std::fmax(t.fold_u, u1)};
    const double v1 = tracer.walker.root_v(u1, t.fold_v - t.reach_v, t.fold_v);
    math::Meter meter;
    const auto arc = tracer.arc_from(start, AtTurning{0, 0}, {t.fold_u, t.fold_v}, {u1, v1}, t.side, meter);
    ASSERT_TRUE(arc.has_value());
    EXPECT_EQ(arc->ends[0], (ArcEnd{AtTurning{0, 0}}));
    EXPECT_EQ(arc->arc.from, (Vec2{t.fold_u, t.fold_v}));
    EXPECT_EQ(t.side > 0 ? arc->arc.cells.front() : arc->arc.cells.back(), start);
    expect_chained(tracer, arc->arc.cells);

    const auto fold = tracer.fold(*arc, 0);
    ASSERT_TRUE(fold.has_value());
    EXPECT_EQ(fold->u, t.fold_u);
    EXPECT_EQ(fold->v, t.fold_v);
    EXPECT_EQ(fold->lo, t.fold_u - t.half_u);
    EXPECT_GT(fold->reach, 0.0);
    // The cubic in s = √|u − fold u| lies below the fold (the lower sheet) and meets the arc at
    // its reach.
    const double s = std::sqrt(fold->reach);
    const double v = fold->v + ((fold->c3 * s + fold->c2) * s + fold->c1) * s;
    EXPECT_NEAR(v, tracer.walker.v_on(arc->arc, t.fold_u + t.side * fold->reach), 1e-12);
    EXPECT_LT(fold->c1, 0.0);
    // The stop end is the other fold, named by the arc's own end point.
    ASSERT_TRUE(std::holds_alternative<AtTurning>(arc->ends[1]));
    const auto far = tracer.fold(*arc, 1);
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(far->u, arc->arc.to.x);
    EXPECT_NEAR(math::wrap_offset(far->u - tracer.turning_cells[1].fold_u, 2 * kPi), 0.0, 1e-15);
    // An end that is not at a turning cell has no fold form.
    Marched other = *arc;
    other.ends[1] = Closed{};
    EXPECT_FALSE(tracer.fold(other, 1).has_value());
    other.arc.cells.clear();
    EXPECT_FALSE(tracer.fold(other, 0).has_value());
    EXPECT_THROW((void)tracer.fold(*arc, 2), InternalFault);
}

TEST(Fold, NoFormAtTheFoldsHeightOrWithoutReach) {
    Tracer tracer = analysed(kTilted);
    const TurningCell t = tracer.turning_cells[0];
    const double u1 = t.fold_u + t.side * t.reach_below;
    const Cell start{Window{t.fold_v - t.reach_v, t.fold_v}, std::fmin(t.fold_u, u1), std::fmax(t.fold_u, u1)};
    const double v1 = tracer.walker.root_v(u1, t.fold_v - t.reach_v, t.fold_v);
    math::Meter meter;
    const auto arc = tracer.arc_from(start, AtTurning{0, 0}, {t.fold_u, t.fold_v}, {u1, v1}, t.side, meter);
    ASSERT_TRUE(arc.has_value());
    const auto fold = tracer.fold(*arc, 0);
    ASSERT_TRUE(fold.has_value());
    // The reach is at most κ·10⁻⁶: one of 10⁻¹⁴ is within the slack 2π·2⁻⁴⁸, one of 10⁻¹³ is not.
    ASSERT_GT(fold->reach, 1e-13);
    tracer.turning_cells[0].kappa = 1e-8;
    EXPECT_EQ(tracer.fold(*arc, 0), std::nullopt);
    tracer.turning_cells[0].kappa = 1e-7;
    ASSERT_TRUE(tracer.fold(*arc, 0).has_value());
    EXPECT_EQ(tracer.fold(*arc, 0)->reach, 1e-7 * 0.001 * 0.001);
    // Where the arc at the reach lies at the fold's own height there is no side to fold to.
    tracer.turning_cells[0] = t;
    tracer.turning_cells[0].fold_v = tracer.walker.v_on(arc->arc, t.fold_u + t.side * fold->reach);
    EXPECT_EQ(tracer.fold(*arc, 0), std::nullopt);
}

}  // namespace
}  // namespace norve::geom::trace::torus
