/*
 * Checks the search for common zeros of two polynomials f and g on the unit square, first as a
 * whole and then piece by piece. The search halves the square into cells, discards cells that f, g
 * or a gate rules out, and ends in a CommonZeros list, in a Continuum of still open cells, or in
 * an interruption by the meter. Listed zeros are either isolated points with a box around them or
 * unresolved boxes. The later tests take single steps: the interval Jacobian, its preconditioning,
 * the split direction, the halving of a cell and the merging of entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "geom/algebra/common_zeros.h"
#include "math/control.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;

// Poly2 takes the degrees in u and v, then the coefficients with the v index running fastest. For
// a linear factor these are the values at 0 and 1, so a root of 0.25 gives -0.25 and 0.75.
Poly2 linear_u(double root) { return Poly2({1, 0}, {-root, 1 - root}); }  // u - root
Poly2 linear_v(double root) { return Poly2({0, 1}, {-root, 1 - root}); }  // v - root

// Unwraps a finished search. EXPECT records a failure but does not return, so the condition is
// tested again before std::get; the caller then goes on with an empty list.
CommonZeros zeros_of(const std::expected<ZeroSearch, math::Interrupted>& r) {
    EXPECT_TRUE(r.has_value() && std::holds_alternative<CommonZeros>(*r));
    if (!r.has_value() || !std::holds_alternative<CommonZeros>(*r)) return {};
    return std::get<CommonZeros>(*r);
}

TEST(CommonZeros, CrossingLinesGiveOneIsolatedZeroInTheGrownSquare) {
    math::Meter meter;
    const auto r = common_zeros_with(linear_u(0.5), linear_v(0.5), 1e-12, 1e-12, {}, true, meter);
    const auto z = zeros_of(r);
    ASSERT_EQ(z.zeros.size(), 1u);
    // One cell settles it, and its box is the unit square grown by 0.125 on each side, so the box
    // of a zero may reach outside the square.
    EXPECT_EQ(z.zeros[0], (Zero2{{0.5, 0.5}, {-0.125, -0.125}, {1.125, 1.125}, true}));
    EXPECT_EQ(z.generations, 0u);
    EXPECT_EQ(z.cells_examined, 1u);
}

TEST(CommonZeros, ExcludedAtTheFirstCell) {
    // A Bernstein polynomial lies between its smallest and largest coefficient, so with 1 to 4 it
    // cannot vanish in the square. Either argument alone must be enough to exclude the cell.
    const Poly2 positive({1, 1}, {1, 2, 3, 4});
    struct Case {
        const Poly2 &f, &g;
    };
    const Poly2 v = linear_v(0.5);
    const Case cases[] = {{positive, v}, {v, positive}};
    for (const auto& c : cases) {
        math::Meter meter;
        const auto z = zeros_of(common_zeros_with(c.f, c.g, 1e-9, 1e-9, {}, true, meter));
        EXPECT_TRUE(z.zeros.empty());
        EXPECT_EQ(z.generations, 0u);
        EXPECT_EQ(z.cells_examined, 1u);
    }
}

TEST(CommonZeros, FindsSeveralZerosInOrder) {
    const auto table = Binomials::make(4);
    // f = (u - 0.25)(u - 0.75), g = (v - 0.3)(v - 0.8): four zeros on a grid.
    const auto f = linear_u(0.25).mul(linear_u(0.75), table);
    const auto g = linear_v(0.3).mul(linear_v(0.8), table);
    math::Meter meter;
    const auto z = zeros_of(common_zeros_with(f, g, 1e-12, 1e-12, {}, true, meter));
    const Vec2 expected[] = {{0.25, 0.3}, {0.25, 0.8}, {0.75, 0.3}, {0.75, 0.8}};
    ASSERT_EQ(z.zeros.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(z.zeros[k].isolated);
        EXPECT_NEAR(z.zeros[k].point.x, expected[k].x, 1e-15);
        EXPECT_NEAR(z.zeros[k].point.y, expected[k].y, 1e-15);
        EXPECT_LE(z.zeros[k].lo.x, z.zeros[k].point.x);
        EXPECT_GE(z.zeros[k].hi.x, z.zeros[k].point.x);
    }
    EXPECT_GT(z.generations, 0u);
    EXPECT_EQ(meter.count(), z.cells_examined);
}

TEST(CommonZeros, CircleMeetsDiagonal) {
    // Order 2 is enough because degrees add separately in u and v, and no product here goes above
    // 2 in either.
    const auto table = Binomials::make(2);
    const auto u = linear_u(0.0), v = linear_v(0.0);
    const auto uu = u.mul(u, table), vv = v.mul(v, table);
    // u^2 + v^2 - 0.5 on degrees (2, 2): raise each term by multiplying with 1 in the other variable.
    const Poly2 one_u({2, 0}, {1, 1, 1}), one_v({0, 2}, {1, 1, 1});
    const auto a = uu.mul(one_v, table), b = vv.mul(one_u, table);
    const Poly2 half({2, 2}, std::vector<double>(9, 0.5));
    const Term<Poly2> terms[] = {{1.0, a}, {1.0, b}, {-1.0, half}};
    const auto f = table.combine(terms);
    const Term<Poly2> diagonal[] = {{1.0, u.mul(Poly2({0, 1}, {1, 1}), table)}, {-1.0, v.mul(Poly2({1, 0}, {1, 1}), table)}};
    const auto g = table.combine(diagonal);
    math::Meter meter;
    const auto z = zeros_of(common_zeros_with(f, g, 1e-13, 1e-13, {}, true, meter));
    // With u = v the circle gives 2u^2 = 0.5, so u is 0.5 or -0.5, and only the first lies in the
    // square.
    ASSERT_EQ(z.zeros.size(), 1u);
    EXPECT_TRUE(z.zeros[0].isolated);
    EXPECT_NEAR(z.zeros[0].point.x, 0.5, 1e-15);
    EXPECT_NEAR(z.zeros[0].point.y, 0.5, 1e-15);
}

TEST(CommonZeros, CommonCurveIsAContinuum) {
    const Poly2 diagonal({1, 1}, {0, -1, 1, 0});  // u - v
    math::Meter meter;
    const auto r = common_zeros_with(diagonal, diagonal, 1e-9, 1e-9, {}, true, meter);
    ASSERT_TRUE(r.has_value());
    ASSERT_TRUE(std::holds_alternative<Continuum>(*r));
    const auto& c = std::get<Continuum>(*r);
    // f and g are the same polynomial, so cells along the diagonal can be neither excluded nor
    // settled; the search ends with more than 1024 of them open instead of listing zeros.
    EXPECT_GT(c.open.size(), 1024u);
    EXPECT_GT(c.generations, 0u);
    for (const auto& box : c.open) {
        EXPECT_FALSE(box.isolated);
        EXPECT_EQ(box.point, (box.lo + box.hi) * 0.5);
        // every open cell is a child of a cell that touched the diagonal
        const double w = box.hi.x - box.lo.x, h = box.hi.y - box.lo.y;
        // A parent is at most twice as wide and as high as its child. If it holds a diagonal point
        // (d, d), the child's centre satisfies |x - y| <= |x - d| + |d - y| <= 2w + 2h.
        EXPECT_LE(std::abs(box.point.x - box.point.y), 2 * (w + h));
    }
}

TEST(CommonZeros, FlatPolynomialGivesTheWholeSquareAsABox) {
    math::Meter meter;
    const auto z = zeros_of(common_zeros_with(Poly2::zero({2, 2}), linear_v(0.5), 1e-9, 1e-9, {}, true, meter));
    ASSERT_EQ(z.zeros.size(), 1u);
    // A polynomial that is zero throughout leaves nothing to narrow down: the answer is the whole
    // square as one box, neither grown nor isolated, and not a Continuum.
    EXPECT_EQ(z.zeros[0], (Zero2{{0.5, 0.5}, {0, 0}, {1, 1}, false}));
}

TEST(CommonZeros, TangentialZeroEndsInAnUnresolvedBox) {
    const auto table = Binomials::make(2);
    // f = (u - 0.5)^2 + (v - 0.5)^2 touches zero at the centre; g = u - v passes through it.
    const auto du = linear_u(0.5).mul(linear_u(0.5), table).mul(Poly2({0, 2}, {1, 1, 1}), table);
    const auto dv = linear_v(0.5).mul(linear_v(0.5), table).mul(Poly2({2, 0}, {1, 1, 1}), table);
    const Term<Poly2> terms[] = {{1.0, du}, {1.0, dv}};
    const auto f = table.combine(terms);
    const Poly2 g({1, 1}, {0, -1, 1, 0});
    math::Meter meter;
    const auto z = zeros_of(common_zeros_with(f, g, 1e-12, 1e-12, {}, true, meter));
    ASSERT_FALSE(z.zeros.empty());
    for (const auto& e : z.zeros) {
        // The gradient of f is zero at the centre, so the Jacobian is singular there and no box
        // may claim isolation, however small.
        EXPECT_FALSE(e.isolated);
        EXPECT_LE(e.lo.x, 0.5);
        EXPECT_GE(e.hi.x, 0.5);
        EXPECT_LT(e.hi.x - e.lo.x, 1e-4);
    }
}

TEST(CommonZeros, GatesDiscardCellsAndZeros) {
    const Poly2 u = linear_u(0.0);             // the gate polynomial u
    const Poly2 above({0, 0}, {1.0});          // the constant 1
    const Poly2 below({0, 0}, {-1.0});         // the constant -1
    struct Case {
        Gate gate;
        std::size_t zeros;
    };
    // A gate passes where its polynomial, or its absolute value when the flag is false, is at most
    // the bound. In the second case u runs from 0 to 1 over the cell, so the cell survives a bound
    // of 0.4 and only the zero itself, at u = 0.5, is rejected.
    const Case cases[] = {
        {{u, 0.6, true}, 1},       // u = 0.5 at the zero: passes
        {{u, 0.4, true}, 0},       // exceeds 0.4 at the polished zero
        {{above, 0.5, true}, 0},   // every coefficient above the bound: the cell is discarded
        {{below, 0.5, true}, 1},   // one-sided: negative values pass
        {{below, 0.5, false}, 0},  // two-sided: |-1| exceeds 0.5
    };
    for (const auto& c : cases) {
        math::Meter meter;
        const Gate gates[] = {c.gate};
        const auto z = zeros_of(common_zeros_with(linear_u(0.5), linear_v(0.5), 1e-12, 1e-12, gates, false, meter));
        EXPECT_EQ(z.zeros.size(), c.zeros) << c.gate.bound;
        EXPECT_EQ(z.cells_examined, 1u);
    }
}

TEST(CommonZeros, TicksOncePerCellAndStopsOnTheMeter) {
    const auto table = Binomials::make(4);
    const auto f = linear_u(0.25).mul(linear_u(0.75), table);
    const auto g = linear_v(0.3).mul(linear_v(0.8), table);
    math::Meter unlimited;
    const auto cells = zeros_of(common_zeros_with(f, g, 1e-12, 1e-12, {}, true, unlimited)).cells_examined;
    ASSERT_GT(cells, 1u);
    EXPECT_EQ(unlimited.count(), cells);

    math::Meter exact(cells);
    EXPECT_TRUE(common_zeros_with(f, g, 1e-12, 1e-12, {}, true, exact).has_value());

    math::Meter short_by_one(cells - 1);
    const auto r = common_zeros_with(f, g, 1e-12, 1e-12, {}, true, short_by_one);
    ASSERT_FALSE(r.has_value());
    // The count holds the ticks that were granted, not the refused one. With a budget of 0 the
    // search stops before its first cell and reports 0.
    EXPECT_EQ(r.error(), (math::Interrupted{cells - 1, math::StopCause::Budget}));

    math::Meter none(0);
    const auto first = common_zeros_with(f, g, 1e-12, 1e-12, {}, true, none);
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error(), (math::Interrupted{0, math::StopCause::Budget}));
}

TEST(Jacobian, WidensByTwiceTheDegreeTimesTheError) {
    const Poly2 f({2, 1}, {0, 1, 2, 4, 8, 16});  // du: [4, 6, 12, 24], dv: [1, 2, 8]
    const auto j = jacobian(f, linear_v(0.5), 0.5, 0.25);
    // Each derivative coefficient is the degree times a difference of two coefficients, each off
    // by at most the error, so the margin is 2 * degree * error: 2 * 2 * 0.5 = 2 in u and 2 * 1 *
    // 0.5 = 1 in v. linear_v has degree 0 in u, which leaves that entry at exactly zero.
    EXPECT_EQ(j[0][0], (Range{4 - 2.0, 24 + 2.0}));
    EXPECT_EQ(j[0][1], (Range{1 - 1.0, 8 + 1.0}));
    EXPECT_EQ(j[1][0], (Range{0, 0}));
    EXPECT_EQ(j[1][1], (Range{1 - 0.5, 1 + 0.5}));
}

TEST(Preconditioned, InvertsTheMidpointsAndSumsTheRows) {
    Jacobian j{{{Range{1.5, 2.5}, Range{0, 0}}, {Range{0, 0}, Range{3.5, 4.5}}}};
    const auto p = preconditioned(j);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->m[0][0], 0.5);
    EXPECT_EQ(p->m[1][1], 0.25);
    EXPECT_EQ(p->m[0][1], 0.0);
    // row 0: M J_fu = [0.75, 1.25], deviation 0.25; M J_fv = 0.
    EXPECT_EQ(p->row_sums[0], 0.25);
    EXPECT_EQ(p->row_sums[1], 0.125);
    // The midpoints have determinant 1 * 4 - 2 * 2 = 0, so there is no inverse; a NaN midpoint has
    // to end the same way.
    Jacobian singular{{{Range{1, 1}, Range{2, 2}}, {Range{2, 2}, Range{4, 4}}}};
    EXPECT_FALSE(preconditioned(singular).has_value());
    Jacobian nan{{{Range{NAN, 1}, Range{0, 0}}, {Range{0, 0}, Range{1, 1}}}};
    EXPECT_FALSE(preconditioned(nan).has_value());
}

Cell cell_of(Poly2 f, Poly2 g, std::array<unsigned, 2> depth, bool score_split = true) {
    return Cell{std::move(f), std::move(g), {}, {0, 0}, {1, 1}, depth, score_split};
}

TEST(CellDirection, GradientRatioAndDepthLimit) {
    // f and g both steeper in v than in u (not contracting: gradient ratio decides).
    const Poly2 f({1, 1}, {1, 5, 2, 6}), g({1, 1}, {1, 4, 1.5, 4.5});
    struct Case {
        std::array<unsigned, 2> depth;
        std::optional<Direction> direction;
    };
    // f rises by 4 along v but by 1 along u, hence V first. Depth 48 closes a direction, which
    // forces U in the second case although v is steeper, and with both closed no direction is
    // left.
    const Case cases[] = {
        {{0, 0}, Direction::V},
        {{0, 48}, Direction::U},
        {{48, 0}, Direction::V},
        {{48, 48}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Cell::direction(cell_of(f, g, c.depth), false), c.direction);
    // Ties go to u.
    EXPECT_EQ(Cell::direction(cell_of(Poly2({1, 1}, {1, 2, 2, 3}), Poly2({1, 1}, {1, 2, 2, 3}), {0, 0}), false),
              Direction::U);
}

TEST(CellHalves, SplitsPolynomialsAndBox) {
    Cell cell{linear_u(0.5), linear_v(0.5), {linear_u(0.0)}, {0.5, 0.25}, {0.5, 0.25}, {1, 2}, true};
    const auto [lower, upper] = Cell::halves(cell, Direction::U);
    EXPECT_EQ(lower.origin, (Vec2{0.5, 0.25}));
    EXPECT_EQ(upper.origin, (Vec2{0.75, 0.25}));
    EXPECT_EQ(lower.size, (Vec2{0.25, 0.25}));
    EXPECT_EQ(upper.depth, (std::array<unsigned, 2>{2, 2}));
    EXPECT_TRUE(upper.score_split);
    // Each half is re-expressed on its own 0 to 1: u, with coefficients {0, 1}, becomes {0.5, 1}
    // on the upper half, and u - 0.5 becomes {-0.5, 0} on the lower.
    ASSERT_EQ(upper.gates.size(), 1u);
    EXPECT_EQ(std::vector<double>(upper.gates[0].coefficients().begin(), upper.gates[0].coefficients().end()),
              (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(std::vector<double>(lower.f.coefficients().begin(), lower.f.coefficients().end()),
              (std::vector<double>{-0.5, 0.0}));
    const auto [below, above] = Cell::halves(cell, Direction::V);
    EXPECT_EQ(above.origin, (Vec2{0.5, 0.375}));
    EXPECT_EQ(below.depth, (std::array<unsigned, 2>{1, 3}));
}

Zero2 isolated(Vec2 p, Vec2 lo, Vec2 hi) { return {p, lo, hi, true}; }
Zero2 box(Vec2 lo, Vec2 hi) { return {(lo + hi) * 0.5, lo, hi, false}; }

TEST(Merge, KeepsTheSmallerOfTwoIsolatedDuplicates) {
    const auto big = isolated({0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0});
    const auto small = isolated({0.52, 0.5}, {0.4, 0.4}, {0.6, 0.6});
    const auto apart = isolated({2.0, 2.0}, {1.9, 1.9}, {2.1, 2.1});
    EXPECT_EQ(merge({big, small, apart}, std::nullopt), (std::vector<Zero2>{small, apart}));
}

TEST(Merge, JoinsBoxesThatShareAnEdge) {
    const auto joined = merge({box({0.5, 0}, {1, 1}), box({0, 0}, {0.5, 1})}, std::nullopt);
    EXPECT_EQ(joined, (std::vector<Zero2>{box({0, 0}, {1, 1})}));
    const auto apart = merge({box({0.6, 0}, {1, 1}), box({0, 0}, {0.5, 1})}, std::nullopt);
    EXPECT_EQ(apart, (std::vector<Zero2>{box({0, 0}, {0.5, 1}), box({0.6, 0}, {1, 1})}));
}

TEST(Merge, RepeatsPassesUntilNothingWidens) {
    // c bridges a and b, but comes after both: the second pass joins b into the widened a.
    const auto a = box({0, 0}, {1, 1}), b = box({2, 0}, {3, 1}), c = box({0.5, 0.5}, {5.5, 0.6});
    // a alone does not touch b; once joined with c it spans {0, 0} to {5.5, 1}, which encloses b
    // and makes another pass necessary.
    EXPECT_EQ(merge({c, b, a}, std::nullopt), (std::vector<Zero2>{box({0, 0}, {5.5, 1})}));
}

TEST(Merge, DropsBoxesInsideAnyIsolatedEntry) {
    const auto big = isolated({0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0});
    const auto small = isolated({0.5, 0.5}, {0.4, 0.4}, {0.6, 0.6});
    // The box lies in the big entry's box, which is itself dropped as a duplicate.
    const auto inside = box({0.7, 0.7}, {0.8, 0.8});
    const auto outside = box({0.9, 0.9}, {1.2, 1.2});
    EXPECT_EQ(merge({big, inside, small, outside}, std::nullopt), (std::vector<Zero2>{small, outside}));
}

TEST(Merge, SortsByUThenVThenArea) {
    const auto a = isolated({0.5, 0.2}, {0.45, 0.15}, {0.55, 0.25});
    const auto b = box({0.0, 0.6}, {1.0, 0.8});
    const auto c = isolated({0.1, 0.9}, {0.05, 0.85}, {0.15, 0.95});
    // The order goes by the point, not by the box: b starts at u = 0, but its centre is (0.5,
    // 0.7), so it ties with a in u and follows it by v.
    EXPECT_EQ(merge({a, b, c}, std::nullopt), (std::vector<Zero2>{c, a, b}));
}

TEST(Merge, WrapsPeriodicEntries) {
    const double p = 2 * std::numbers::pi;
    const auto z = isolated({p + 0.1, 1.0}, {p + 0.05, 0.9}, {p + 0.15, 1.1});
    const auto out = merge({z}, Periodic{p, p * 0x1p-50});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].point.x, 0.1, 1e-15);
    EXPECT_EQ(out[0].point.y, 1.0);
    // point, lo and hi move by the same whole period. The expected values repeat that subtraction
    // because (p + 0.05) - p need not round to exactly 0.05.
    EXPECT_EQ(out[0].lo.x, (p + 0.05) - p);
    EXPECT_EQ(out[0].hi.x, (p + 0.15) - p);
    EXPECT_EQ(out[0].lo.y, 0.9);
}

TEST(Merge, PeriodicShiftsFindDuplicatesAcrossTheSeam) {
    const double p = 2 * std::numbers::pi;
    const auto near_end = isolated({p - 0.01, 1.0}, {p - 0.02, 0.9}, {p + 0.02, 1.1});
    const auto near_start = isolated({0.001, 1.0}, {-0.001, 0.99}, {0.003, 1.01});
    // Shifted by one period, near_start lies at p + 0.001, inside the box of near_end. The point
    // of near_end does not fall in the tiny box of near_start, so a match in one direction is
    // enough.
    const auto out = merge({near_end, near_start}, Periodic{p, 0.0});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].point.x, 0.001);
    // Boxes within the margin of each other across the seam join.
    const auto left = box({0.0, 0.0}, {0.1, 0.1}), right = box({p - 0.1, 0.0}, {p - 1e-15, 0.1});
    EXPECT_EQ(merge({left, right}, Periodic{p, 1e-14}).size(), 1u);
    EXPECT_EQ(merge({left, right}, std::nullopt).size(), 2u);
}

TEST(Merge, WrapOfTheExactPeriodGivesZero) {
    const double p = 2 * std::numbers::pi;
    const auto out = merge({box({p - 0.5, 0.0}, {p + 0.5, 1.0})}, Periodic{p, 0.0});
    ASSERT_EQ(out.size(), 1u);
    // The centre is p itself, and it has to wrap to 0, not stay at p. lo follows the same shift
    // and may become negative.
    EXPECT_EQ(out[0].point.x, 0.0);
    EXPECT_EQ(out[0].lo.x, -0.5);
}

}  // namespace
}  // namespace norve::geom
