/*
 * Exercises the search for all critical pairs between two curves, from input checks to the order
 * of the results. Pairs come back either as isolated ones or as representatives of a continuum,
 * where a whole family shares one distance. Line pairs and a line on a circle's axis are compared
 * with values known by hand, while bounded curves are compared with an independent search that
 * starts Newton's method from a dense grid. Other tests require that exchanging the curves changes
 * no bit of the answer, that errors rise as they are, and that curves have a strict order by key.
 */
#include "geom/extrema/curve_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geom/extrema/bounded/polish2.h"
#include "geom/extrema/piece.h"
#include "geom/nurbs/curve.h"
#include "platform/ieee.h"
#include "support/expect_near.h"
#include "support/geom/extrema_pairs.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;
using testing::expect_consistent;
using testing::segment;

const math::Tolerance kTol{1e-7, 1e-12};

Curve line(Vec3 origin, Vec3 direction) { return Line{origin, direction}; }
// Clamped knots with one interior knot at 1, so the curve has two polynomial spans over [0, 2].
Curve cubic() {
    return *nurbs::NurbsCurve::make(3, {0, 0, 0, 0, 1, 2, 2, 2, 2},
                                    {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0}, {4, 0, 2}}, {1, 1, 1, 1, 1});
}

// Shares the knots of cubic(), but unequal weights make the curve truly rational, so its weight
// function takes part in the conditions.
Curve rational_cubic() {
    return *nurbs::NurbsCurve::make(3, {0, 0, 0, 0, 1, 2, 2, 2, 2},
                                    {{0, 1, 1}, {1, -1, 0.5}, {2, 2, 0}, {3, 0, 1}, {4, 1, -1}}, {1, 2, 1, 0.5, 1});
}

// A failure is reported here and answered with an empty result, so the caller goes on to compare
// counts instead of reading a missing value.
Extrema extrema(const Curve& a, const Curve& b) {
    math::Meter meter;
    auto result = extrema_curve_curve(a, b, meter, kTol);
    EXPECT_TRUE(result) << result.error().message();
    return result ? *result : Extrema{};
}

TEST(ExtremaCurveCurve, RefusesUnusableTolerances) {
    const double nan = std::nan(""), inf = platform::kInf;
    const math::Tolerance bad[] = {{0.0, 1e-12}, {-1e-7, 1e-12}, {inf, 1e-12}, {1e-7, 0.0}, {1e-7, -inf}};
    const Curve a = line({0, 0, 0}, {1, 0, 0}), b = Circle{math::Frame::world(), 1.0};
    for (const auto& tol : bad) {
        math::Meter meter;
        const auto result = extrema_curve_curve(a, b, meter, tol);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GeomError(GeomError::InvalidTolerance{tol}));
    }
    math::Meter meter;
    // Only the kind of error is checked, because a NaN inside the tolerance would not compare
    // equal to itself.
    EXPECT_TRUE(extrema_curve_curve(b, a, meter, {1e-7, nan}).error().is<GeomError::InvalidTolerance>());
    // The smallest positive number is accepted, so the lower limit is zero itself and not some
    // practical minimum.
    const double subnormal = std::numeric_limits<double>::denorm_min();
    EXPECT_TRUE(extrema_curve_curve(a, a, meter, {subnormal, subnormal}));
}

TEST(ExtremaCurveCurve, LinePairsInClosedForm) {
    const double below = 0.5e-12;  // under the angular tolerance
    struct Case {
        const char* what;
        Curve a, b;
        bool continuum;
        double s, t, distance;
    };
    // For parallel lines the expected pair is the one at s = 0. In the antiparallel case the
    // second line is at x = 5 − t, so the foot opposite x = 0 has t = 5.
    const Case cases[] = {
        {"skew", line({0, 0, 0}, {1, 0, 0}), line({1, 2, 1}, {0, 1, 0}), false, 1.0, -2.0, 1.0},
        {"identical", line({1, 2, 3}, {0, 0.6, 0.8}), line({1, 2, 3}, {0, 0.6, 0.8}), true, 0.0, 0.0, 0.0},
        {"antiparallel", line({0, 0, 0}, {1, 0, 0}), line({5, 0, 2}, {-1, 0, 0}), true, 0.0, 5.0, 2.0},
        {"just below the angular tolerance", line({0, 0, 0}, {1, 0, 0}),
         line({0, 1, 0}, {std::cos(below), std::sin(below), 0}), true, 0.0, 0.0, 1.0},
        {"crossing", line({0, 0, 0}, {1, 0, 0}), line({2, 3, 0}, {0, -1, 0}), false, 2.0, 3.0, 0.0},
    };
    for (const Case& c : cases) {
        math::Meter meter(0);  // lines cost no tick
        const Extrema e = *extrema_curve_curve(c.a, c.b, meter, kTol);
        // A pair of lines gives exactly one entry, in one list or the other, and the list not
        // chosen must be empty.
        const auto& list = c.continuum ? e.continua : e.isolated;
        EXPECT_TRUE((c.continuum ? e.isolated : e.continua).empty()) << c.what;
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_NEAR(list[0].s, c.s, 1e-12) << c.what;
        EXPECT_NEAR(list[0].t, c.t, 1e-12) << c.what;
        EXPECT_NEAR(list[0].distance, c.distance, 1e-12) << c.what;
        expect_consistent(c.a, c.b, e, c.what);
    }
    // A line stored with a direction that is not unit keeps its own parameters.
    const Curve slow = Line{{0, 0, 0}, {2, 0, 0}};
    const Extrema e = extrema(slow, line({1, 2, 1}, {0, 1, 0}));
    ASSERT_EQ(e.isolated.size(), 1u);
    EXPECT_NEAR(e.isolated[0].s, 0.5, 1e-15);
    expect_consistent(slow, line({1, 2, 1}, {0, 1, 0}), e, "slow line");
}

TEST(ExtremaCurveCurve, LineAlongACirclesAxisIsOneFamily) {
    const math::Frame frame = testing::frame({1, 1, 0}, {0, 0, 1}, {1, 0, 0});
    const Curve circle = Circle{frame, 2.0};
    struct Case {
        double offset;
        std::size_t isolated, continua;
    };
    // The axis test allows offsets up to half the tolerance.
    const Case cases[] = {{0.0, 0, 1}, {0.4e-7, 0, 1}, {1e-6, 2, 0}, {0.5, 2, 0}};
    for (const Case& c : cases) {
        // The line starts at height 5 and runs down, so it crosses the circle's plane at s = 5
        // whatever the offset.
        const Curve axis = line({1 + c.offset, 1, 5}, {0, 0, -1});
        math::Meter meter;
        const Extrema e = *extrema_curve_curve(axis, circle, meter, kTol);
        EXPECT_EQ(e.isolated.size(), c.isolated) << c.offset;
        EXPECT_EQ(e.continua.size(), c.continua) << c.offset;
        expect_consistent(axis, circle, e, "axis");
        for (const ExtremumPair& pair : e.continua) {
            EXPECT_NEAR(pair.s, 5.0, 1e-12);
            EXPECT_EQ(pair.t, 0.0);
            // The looser limit leaves room for the offset that the axis test accepts: at 0.4e-7
            // the distances around the circle range from about 2 − 0.4e-7 to 2 + 0.4e-7.
            EXPECT_NEAR(pair.distance, 2.0, 1e-7);
        }
        // Off the axis, the nearest and farthest circle points lie along the x direction, at t = 0
        // and t = π, so the distances are the radius minus and plus the offset.
        if (c.isolated == 2) {
            EXPECT_NEAR(e.isolated[0].distance, 2.0 - c.offset, 1e-12) << c.offset;  // nearest first by t
            EXPECT_NEAR(e.isolated[1].distance, 2.0 + c.offset, 1e-12) << c.offset;
        }
    }
}

TEST(ExtremaCurveCurve, EitherOrderGivesTheSamePairsExchanged) {
    const Curve circle = Circle{testing::frame({0, 0, 0}, {0, 0.2, 1}, {1, 0, 0}), 1.0};
    const std::vector<std::pair<Curve, Curve>> pairs = {
        {line({0, 0.5, 1}, {1, 0, 0}), circle},
        {line({0.1, 0.3, 0.2}, {1, 0.2, 0}), cubic()},
        {circle, Ellipse{testing::frame({0.5, 0.2, 0.3}, {0, 0.3, 1}, {1, 0, 0}), 2.0, 1.5}},
        {cubic(), rational_cubic()},
    };
    for (const auto& [a, b] : pairs) {
        const Extrema ab = extrema(a, b), ba = extrema(b, a);
        const Extrema back = swapped(ba);
        ASSERT_EQ(ab.isolated.size(), back.isolated.size());
        // Two empty results would agree trivially, so each pair of curves must yield something to
        // compare.
        ASSERT_FALSE(ab.isolated.empty());
        for (std::size_t i = 0; i < ab.isolated.size(); ++i) {
            // Equality is exact on purpose. Solving the two orders separately could give results
            // that differ in the last bits, and a tolerance would hide that. Comparing by index
            // also requires both lists to be in the same order.
            EXPECT_EQ(ab.isolated[i].s, back.isolated[i].s);
            EXPECT_EQ(ab.isolated[i].t, back.isolated[i].t);
            EXPECT_EQ(ab.isolated[i].distance, back.isolated[i].distance);
        }
        expect_consistent(a, b, ab, "a, b");
        expect_consistent(b, a, ba, "b, a");
    }
}

// Every critical pair that Newton's method reaches from a dense grid of starts inside both
// domains, by its two feet.
std::vector<std::pair<Vec3, Vec3>> polished_grid(const Curve& a, const Curve& b) {
    // The spacing comes from the ends of the domains, so both must be finite. With n = 100 and
    // both ends included, this makes 101 · 101 = 10201 starts.
    const ParamRange da = a.domain(), db = b.domain();
    std::vector<std::pair<Vec3, Vec3>> found;
    constexpr int n = 100;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const auto [s, t] = extrema::polish2(a, b, da.lo + (da.hi - da.lo) * i / n, db.lo + (db.hi - db.lo) * j / n);
            // Newton's method is free to leave the domain of an open curve, and such a pair does
            // not lie on the curve proper.
            if (s < da.lo || s > da.hi || t < db.lo || t > db.hi) continue;
            // polish2 hands back its start when it cannot improve on it, so arriving somewhere is
            // no proof. The strict tolerance drops those starts.
            if (!extrema::is_critical2(a, b, s, t, 1e-10)) continue;
            const Vec3 p = a.point(s), q = b.point(t);
            // Duplicates are recognized by their points and not by their parameters, since a
            // closed curve can reach one point from both ends of its domain.
            const bool seen = std::any_of(found.begin(), found.end(), [&](const auto& f) {
                return (f.first - p).norm() < 1e-6 && (f.second - q).norm() < 1e-6;
            });
            if (!seen) found.push_back({p, q});
        }
    return found;
}

TEST(ExtremaCurveCurve, FindsEveryCriticalPairOfBoundedCurves) {
    const Curve circle = Circle{math::Frame::world(), 1.0};
    const struct {
        const char* what;
        Curve a, b;
        std::size_t count;
    } cases[] = {
        {"two circles", circle, Circle{testing::frame({3, 0, 0.5}, {0, 1, 0}, {1, 0, 0}), 1.0}, 4},
        {"circle, ellipse", circle, Ellipse{testing::frame({0.5, 0.2, 0.3}, {0, 0.3, 1}, {1, 0, 0}), 2.0, 1.5}, 6},
        {"two ellipses", Ellipse{math::Frame::world(), 2, 1},
         Ellipse{testing::frame({0.5, 0.2, 0.3}, {0, 0.3, 1}, {1, 0, 0}), 2.0, 1.5}, 10},
        {"circle, cubic", Circle{testing::frame({2, 0.5, 0.5}, {0, 0.3, 1}, {1, 0, 0}), 1.2}, cubic(), 4},
        {"ellipse, rational cubic", Ellipse{testing::frame({2, 0.5, 0.5}, {0.2, 0.3, 1}, {1, 0, 0}), 1.5, 0.8},
         rational_cubic(), 6},
        {"two cubics", cubic(), rational_cubic(), 7},
    };
    for (const auto& c : cases) {
        const Extrema e = extrema(c.a, c.b);
        expect_consistent(c.a, c.b, e, c.what);
        EXPECT_TRUE(e.continua.empty()) << c.what;
        const auto grid = polished_grid(c.a, c.b);
        // The count is fixed by hand so that a grid which loses a pair fails here, instead of
        // quietly lowering what is asked of the solver.
        EXPECT_EQ(grid.size(), c.count) << c.what;
        EXPECT_EQ(e.isolated.size(), grid.size()) << c.what;
        // Equal sizes alone could hide one wrong pair that makes up for a missing one, so each
        // grid pair must also have a match.
        for (const auto& [p, q] : grid) {
            const bool found = std::any_of(e.isolated.begin(), e.isolated.end(), [&](const ExtremumPair& pair) {
                return (pair.p - p).norm() < 1e-7 && (pair.q - q).norm() < 1e-7;
            });
            EXPECT_TRUE(found) << c.what << ": the pair at distance " << (p - q).norm();
        }
        // The converse check: a reported pair must meet the common normal conditions, so the end
        // of an open curve does not qualify merely by being an end.
        for (const ExtremumPair& pair : e.isolated)
            EXPECT_TRUE(extrema::is_critical2(c.a, c.b, pair.s, pair.t, kTol.linear)) << c.what;
    }
}

TEST(ExtremaCurveCurve, NurbsCrossingALineMeetsItAtDistanceZero) {
    const Curve c = cubic();
    const Vec3 direction{0, 0.6, 0.8};
    // Starting two direction lengths before the curve point at 0.7 puts the meeting at s = 0.7 and
    // t = 2.
    const Curve crossing = line(c.point(0.7) - 2.0 * direction, direction);
    const Extrema e = extrema(c, crossing);
    expect_consistent(c, crossing, e, "crossing");
    const auto at_zero = std::count_if(e.isolated.begin(), e.isolated.end(),
                                       [](const ExtremumPair& pair) { return pair.distance < 1e-9; });
    // The line may have other critical pairs with the cubic at positive distance, so only those
    // near zero are counted.
    ASSERT_EQ(at_zero, 1);
    const auto meet = std::find_if(e.isolated.begin(), e.isolated.end(),
                                   [](const ExtremumPair& pair) { return pair.distance < 1e-9; });
    EXPECT_NEAR(meet->s, 0.7, 1e-12);
    EXPECT_NEAR(meet->t, 2.0, 1e-12);
}

TEST(ExtremaCurveCurve, MeterAndPieceErrorsRiseUnchanged) {
    // One tick is too little for two cubics, so the search stops early. The error must carry the
    // very stop that the meter recorded.
    math::Meter meter(1);
    const auto stopped = extrema_curve_curve(cubic(), rational_cubic(), meter, kTol);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), GeomError(*meter.stop()));

    // An ellipse with a zero radius is refused when it is cut into pieces. The same error must
    // come out whether the other curve is a line, a NURBS or a circle.
    const Curve flat = Ellipse{math::Frame::world(), 2.0, 0.0};
    const auto refused = extrema::pieces(flat, std::nullopt);
    ASSERT_FALSE(refused);
    for (const Curve& other : {line({0, 0, 1}, {1, 0, 0}), cubic(), Curve(Circle{math::Frame::world(), 1.0})}) {
        math::Meter fresh;
        const auto result = extrema_curve_curve(other, flat, fresh, kTol);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), refused.error());
    }
}

TEST(OrderKey, OrdersByKindThenByNumbersInTheTotalOrder) {
    using extrema::order::key;
    const Curve a = line({0, 0, 0}, {1, 0, 0});
    const Curve b = line({-0.0, 0, 0}, {1, 0, 0});
    const Curve circle = Circle{math::Frame::world(), 1.0};
    EXPECT_LT(key(a), key(circle));  // kind first, whatever the numbers
    EXPECT_LT(key(line({9, 9, 9}, {1, 0, 0})), key(circle));
    // The ellipse with equal radii traces the same points as the circle, yet its kind still puts
    // it later.
    EXPECT_LT(key(circle), key(Ellipse{math::Frame::world(), 1.0, 1.0}));
    EXPECT_LT(key(b), key(a));  // −0 before +0
    EXPECT_LT(key(circle), key(Circle{math::Frame::world(), 2.0}));
    EXPECT_EQ(key(cubic()), key(cubic()));
    // The values run through the frame's origin, its normal, its x direction and then the radius.
    EXPECT_EQ(key(circle).values, (std::vector<double>{0, 0, 0, 0, 0, 1, 1, 0, 0, 1}));
    // A NURBS key lists the degree, the knots {0, 0, 1, 1}, the control points and then the
    // weights.
    EXPECT_EQ(key(segment({1, 2, 3}, {4, 5, 6})).values,
              (std::vector<double>{1, 0, 0, 1, 1, 1, 2, 3, 4, 5, 6, 1, 1}));
    // A key that is a prefix of another sorts first.
    const extrema::order::Key short_key{3, {1.0, 2.0}}, long_key{3, {1.0, 2.0, 0.0}};
    EXPECT_LT(short_key, long_key);
    // Ordinary comparison answers false for a NaN on either side, which would make it look equal
    // to every number. The total order gives it a definite place after infinity.
    const extrema::order::Key nan_key{3, {std::nan("")}}, inf_key{3, {platform::kInf}};
    EXPECT_LT(inf_key, nan_key);
}

}  // namespace
}  // namespace norve::geom
