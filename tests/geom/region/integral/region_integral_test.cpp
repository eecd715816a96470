#include "geom/region/integral/region_integral.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;
using norve::platform::kInf;

// The straight pcurve from a to b with arc-length parameter 0 .. |b − a|.
struct Segment {
    Curve2 curve;
    double length;
};

Segment segment(Vec2 a, Vec2 b) { return {Line2::make(a, b - a).value(), (b - a).norm()}; }

// The pieces of a closed polygon, counter-clockwise when the corners are, each piece over its
// arc length. The curves live in `segments`.
std::vector<Piece> polygon(const std::vector<Vec2>& corners, std::vector<Segment>& segments, bool reversed = false) {
    segments.clear();
    segments.reserve(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) segments.push_back(segment(corners[i], corners[(i + 1) % corners.size()]));
    std::vector<Piece> pieces;
    for (const Segment& s : segments) pieces.push_back({&s.curve, 0, s.length, reversed});
    return pieces;
}

const std::vector<Vec2> kUnitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

Curve2 circle(Vec2 centre, double radius) { return Circle2{math::Frame2::identity().translated(centre), radius}; }

TEST(GaussLegendre, IsTheSixteenPointRuleWithAscendingNodes) {
    const auto rule = gauss_legendre();
    EXPECT_NEAR(rule[15].x, 0.9894009349916499, 2e-16);
    EXPECT_NEAR(rule[15].w, 0.0271524594117541, 2e-16);
    EXPECT_NEAR(rule[8].x, 0.0950125098376374, 2e-16);
    EXPECT_NEAR(rule[8].w, 0.1894506104550685, 2e-16);
    double weights = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
        if (k > 0) {
            EXPECT_LT(rule[k - 1].x, rule[k].x) << k;
        }
        EXPECT_NEAR(rule[k].x, -rule[15 - k].x, 2e-16) << k;
        EXPECT_NEAR(rule[k].w, rule[15 - k].w, 1e-15) << k;
        weights += rule[k].w;
    }
    EXPECT_NEAR(weights, 2.0, 1e-14);
    // Exact for degree 31: ∫ x^30 over [-1, 1] is 2/31.
    double moment = 0.0;
    for (const GaussNode& n : rule) moment += n.w * std::pow(n.x, 30);
    EXPECT_NEAR(moment, 2.0 / 31, 1e-15);
}

TEST(GaussLegendre, WeightsDivideByTheSquaredDerivative) {
    // w = 2/((1 − x²)·P16'²), the derivative squared before it scales; the nodes are the Newton
    // fixed points from cos(π·(i − 0.25)/16.5). Exact bits, lower half (the rule is symmetric).
    struct Case {
        double x, w;
    };
    const Case cases[] = {
        {-0.98940093499164994, 0.027152459411754058}, {-0.9445750230732326, 0.062253523938647776},
        {-0.86563120238783176, 0.095158511682492897}, {-0.755404408355003, 0.12462897125553395},
        {-0.61787624440264377, 0.14959598881657685},  {-0.45801677765722737, 0.16915651939500256},
        {-0.28160355077925892, 0.18260341504492361},  {-0.095012509837637441, 0.1894506104550685},
    };
    const auto rule = gauss_legendre();
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(rule[k].x, cases[k].x) << k;
        EXPECT_EQ(rule[k].w, cases[k].w) << k;
        EXPECT_EQ(rule[15 - k].x, -cases[k].x) << k;
        EXPECT_EQ(rule[15 - k].w, cases[k].w) << k;
    }
}

TEST(GaussLegendre, GivesTheSameBitsOnEveryCall) {
    const auto a = gauss_legendre(), b = gauss_legendre();
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(a[k].x, b[k].x);
        EXPECT_EQ(a[k].w, b[k].w);
    }
}

TEST(RegionIntegral, IntegratesOverTheUnitSquare) {
    struct Case {
        const char* name;
        bool reversed;
        std::function<double(double, double)> f;
        double expected;
    };
    const Case cases[] = {
        {"area", false, [](double, double) { return 1.0; }, 1.0},
        {"first moment in u", false, [](double u, double) { return u; }, 0.5},
        {"first moment in v", false, [](double, double v) { return v; }, 0.5},
        {"u·v", false, [](double u, double v) { return u * v; }, 0.25},
        {"reversed pieces", true, [](double, double) { return 1.0; }, -1.0},
    };
    std::vector<Segment> segments;
    for (const Case& c : cases) {
        const std::vector<Piece> pieces = polygon(kUnitSquare, segments, c.reversed);
        EXPECT_NEAR(region_integral(pieces, Grid{}, c.f), c.expected, 1e-15) << c.name;
    }
}

TEST(RegionIntegral, ClockwiseHoleSubtracts) {
    std::vector<Segment> outer_segments, hole_segments;
    std::vector<Piece> pieces = polygon({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, outer_segments);
    const std::vector<Piece> hole = polygon({{1, 1}, {1, 2}, {2, 2}, {2, 1}}, hole_segments);
    pieces.insert(pieces.end(), hole.begin(), hole.end());
    EXPECT_NEAR(region_integral(pieces, Grid{}, [](double, double) { return 1.0; }), 11.0, 1e-14);
}

TEST(RegionIntegral, FullCircleIsItsFourQuarterArcs) {
    for (const double r : {1.0, 0.25, 3.0}) {
        const Curve2 c = circle({0.5, -2}, r);
        const Piece piece{&c, 0, 2 * kPi, false};
        EXPECT_EQ(breaks_of(piece), (std::vector<double>{kPi / 2, kPi, 3 * kPi / 2}));
        const double area = region_integral(std::span(&piece, 1), Grid{}, [](double, double) { return 1.0; });
        EXPECT_NEAR(area, kPi * r * r, 1e-15 * kPi * r * r) << "r = " << r;
    }
}

TEST(RegionIntegral, NoFiniteReferenceAbscissaGivesZero) {
    const Curve2 nan_line = Line2{{kNaN, 0}, {0, 1}};
    const Curve2 far_line = Line2{{-kInf, 0}, {0, 1}};
    const Curve2 plus_inf = Line2{{kInf, 0}, {0, 1}};
    const Curve2 unit = circle({0, 0}, 1);
    const auto one = [](double, double) { return 1.0; };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"no pieces", {}},
        {"only NaN samples", {{&nan_line, 0, 1, false}}},
        {"only +inf samples", {{&plus_inf, 0, 1, false}}},
        {"a sample at -inf", {{&unit, 0, 2 * kPi, false}, {&far_line, 0, 1, false}}},
        {"NaN range", {{&unit, kNaN, kNaN, false}}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(std::isfinite(reference_abscissa(c.pieces))) << c.name;
        EXPECT_EQ(region_integral(c.pieces, Grid{}, one), 0.0) << c.name;
    }
}

TEST(RegionIntegral, ReferenceAbscissaSkipsNaNSamples) {
    const Curve2 nan_line = Line2{{kNaN, 0}, {0, 1}};
    const Curve2 unit = circle({3, 0}, 1);
    const std::vector<Piece> pieces{{&nan_line, 0, 1, false}, {&unit, 0, 2 * kPi, false}};
    // Samples at every eighth of a turn: the least u is at t = π, 3 − 1.
    EXPECT_EQ(reference_abscissa(pieces), 2.0);
    // The piece itself is sampled over t0..t1 without regard to `reversed`.
    const Curve2 line = Line2{{5, 0}, {-1, 0}};
    const std::vector<Piece> reversed{{&line, 1, 3, true}};
    EXPECT_EQ(reference_abscissa(reversed), 2.0);
}

TEST(RegionIntegral, PiecesOfConstantHeightContributeNothing) {
    std::vector<Segment> segments;
    const std::vector<Piece> pieces = polygon({{0, 2}, {5, 2}, {1, 2}}, segments);
    const auto steep = [](double u, double v) { return 1e300 * u * u + std::exp(v); };
    EXPECT_EQ(region_integral(pieces, Grid{}, steep), 0.0);
}

TEST(RegionIntegral, NaNFromTheIntegrandIsPassedOn) {
    std::vector<Segment> segments;
    const std::vector<Piece> pieces = polygon(kUnitSquare, segments);
    const auto hole = [](double u, double) { return u > 0.5 ? kNaN : 1.0; };
    EXPECT_TRUE(std::isnan(region_integral(pieces, Grid{}, hole)));
}

TEST(RegionIntegral, ANaNAbscissaIntegratesFromTheReferenceToItself) {
    // Along a piece whose u is NaN each node's inner integral is the empty panel [u0, u0], so the
    // piece adds nothing even though v moves along it.
    std::vector<Segment> segments;
    std::vector<Piece> pieces = polygon(kUnitSquare, segments);
    const Curve2 lost = Line2{{kNaN, 0}, {0, 1}};
    pieces.push_back({&lost, 0, 1, false});
    std::vector<double> calls;
    const auto record = [&](double u, double) {
        calls.push_back(u);
        return 1.0;
    };
    EXPECT_NEAR(region_integral(pieces, Grid{}, record), 1.0, 1e-15);
    // The NaN piece comes last: 16 nodes × 16 inner nodes, all at u0 = 0.
    ASSERT_GT(calls.size(), 256u);
    for (std::size_t i = calls.size() - 256; i < calls.size(); ++i) EXPECT_EQ(calls[i], 0.0) << i;
    const std::vector<double> square_only(calls.begin(), calls.end() - 256);
    calls.clear();
    const double square = region_integral(polygon(kUnitSquare, segments), Grid{}, record);
    EXPECT_EQ(calls, square_only);
    EXPECT_NEAR(square, 1.0, 1e-15);
}

// An integrand that vouches for its rows (or, dishonestly, for all of them) and counts its calls.
struct Vouched {
    double (*f)(double, double);
    bool vouch_all = false;
    int calls = 0;
    double operator()(double u, double v) {
        ++calls;
        return f(u, v);
    }
    bool finite_row(double, double, double v) const { return vouch_all || std::isfinite(f(0.5, v)); }
};

// Rows along the pieces that run in u, and rows of no width on the reference abscissa, are
// skipped only where the integrand vouches for them, with the bits of integrating them all.
TEST(RegionIntegral, RowsAnIntegrandVouchesForAddNothingAndAreSkipped) {
    std::vector<Segment> square_segments, slanted_segments, hole_segments;
    std::vector<Piece> square = polygon({{0.5, -1}, {3, -1}, {3, 2}, {0.5, 2}}, square_segments);
    const std::vector<Piece> hole = polygon({{1, 0}, {1, 1}, {2, 1}, {2, 0}}, hole_segments);
    square.insert(square.end(), hole.begin(), hole.end());
    const std::vector<Piece> slanted = polygon({{0, 0}, {2, -0.5}, {2.5, 1}, {0.25, 1.5}}, slanted_segments);
    const Curve2 disc = circle({1, 1}, 0.75);
    const Piece round{&disc, 0, 2 * kPi, false};
    const Grid cylinder{Breaks{2 * kPi, {0, kPi / 2, kPi, 3 * kPi / 2}}, {Breaks{2 * kPi, {0, kPi / 2, kPi, 3 * kPi / 2}}, {}}};
    double (*const smooth)(double, double) = [](double u, double v) { return std::exp(0.3 * u) * (v * v - u * v + 2); };
    struct Case {
        const char* name;
        std::span<const Piece> pieces;
        Grid grid;
        bool skips;
    };
    const Case cases[] = {
        {"square with a hole", square, Grid{}, true},
        {"square on a cylinder", square, cylinder, true},
        {"slanted", slanted, Grid{}, false},
        {"disc", std::span(&round, 1), Grid{}, false},
    };
    for (const Case& c : cases) {
        int plain_calls = 0;
        const double plain = region_integral(c.pieces, c.grid, [&](double u, double v) {
            ++plain_calls;
            return smooth(u, v);
        });
        Vouched vouched{smooth};
        const double skipping = region_integral(c.pieces, c.grid, vouched);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(skipping), std::bit_cast<std::uint64_t>(plain)) << c.name;
        if (c.skips)
            EXPECT_LT(vouched.calls, plain_calls / 2) << c.name;
        else
            EXPECT_EQ(vouched.calls, plain_calls) << c.name;
    }

    // A NaN on the top side's row only: an honest integrand keeps it; one that vouches for every
    // row loses it, which is why the skip rests on the integrand's word.
    double (*const top_lost)(double, double) = [](double u, double v) { return v == 2 ? kNaN : u + v; };
    Vouched honest{top_lost};
    EXPECT_TRUE(std::isnan(region_integral(std::span(square).first(4), Grid{}, honest)));
    Vouched careless{top_lost, true};
    EXPECT_FALSE(std::isnan(region_integral(std::span(square).first(4), Grid{}, careless)));
}

TEST(RegionIntegral, InnerIntegralsRunOverTheCylinderPanels) {
    // A rectangle on [0.5, 5] × [0, 1]; the right side, listed first, has its nodes at u = 5, so
    // its first node's inner integral runs from the reference abscissa 0.5 up to 5.
    std::vector<Segment> segments;
    const std::vector<Piece> pieces = polygon({{5, 0}, {5, 1}, {0.5, 1}, {0.5, 0}}, segments);
    ASSERT_EQ(reference_abscissa(pieces), 0.5);
    const Grid grid{Breaks{2 * kPi, {0, kPi / 2, kPi, 3 * kPi / 2}}, {}};
    std::vector<double> calls;
    const auto record = [&](double u, double) {
        calls.push_back(u);
        return 1.0;
    };
    EXPECT_NEAR(region_integral(pieces, grid, record), 4.5, 1e-14);
    // The cylinder's lines are empty, so no piece is split: 4 pieces × 16 nodes, 4 panels × 16
    // inner nodes each on the vertical sides, where |u − u0| > 0.
    const auto rule = gauss_legendre();
    const double panels[][2] = {{0.5, kPi / 2}, {kPi / 2, kPi}, {kPi, 3 * kPi / 2}, {3 * kPi / 2, 5}};
    ASSERT_GE(calls.size(), 64u);
    std::size_t i = 0;
    for (const auto& p : panels)
        for (const GaussNode& n : rule)
            EXPECT_EQ(calls[i++], n.x * ((p[1] - p[0]) / 2) + (p[0] + p[1]) / 2) << "call " << i;

    // |cos u| has kinks at π/2 and 3π/2: split there, the rule is exact to rounding.
    const auto kinked = [](double u, double) { return std::abs(std::cos(u)); };
    const double exact = (1 - std::sin(0.5)) + 2 + (1 + std::sin(5.0));
    EXPECT_NEAR(region_integral(pieces, grid, kinked), exact, 1e-14);
    // Without the breaks, one panel is far off.
    EXPECT_GT(std::abs(region_integral(pieces, Grid{}, kinked) - exact), 1e-6);
}

TEST(RegionIntegral, TooManyInnerBreaksFallBackToEqualPanels) {
    // Two sides of the unit square: on the right one (u = 1) each node integrates from u0 = 0 to
    // 1; on the left one (u = u0) over one empty panel.
    const Curve2 right = Line2{{1, 0}, {0, 1}}, left = Line2{{0, 1}, {0, -1}};
    const std::vector<Piece> pieces{{&right, 0, 1, false}, {&left, 0, 1, false}};
    const auto rule = gauss_legendre();
    for (const int count : {255, 256}) {
        std::vector<double> fine;
        for (int i = 1; i <= count; ++i) fine.push_back(std::pow(i / (count + 1.0), 2));
        const Grid grid{Breaks::at(fine), {}};
        std::vector<double> calls;
        const auto record = [&](double u, double) {
            calls.push_back(u);
            return u * u;
        };
        EXPECT_NEAR(region_integral(pieces, grid, record), 1.0 / 3, 1e-15) << count;
        // 256 panels either way: at the breaks, or of width 1/256 when the breaks are too many.
        EXPECT_EQ(calls.size(), 16u * 256 * 16 + 16 * 16) << count;
        const double p = count == 255 ? fine[6] : 7 * (1.0 / 256);
        const double q = count == 255 ? fine[7] : 1.0 / 256 + p;
        EXPECT_EQ(calls[7 * 16 + 3], rule[3].x * ((q - p) / 2) + (p + q) / 2) << count;
    }
}

TEST(BreaksOf, ListsThePieceOwnBreaksStrictlyInside) {
    const Curve2 line = Line2{{0, 0}, {1, 0}};
    const Curve2 unit = circle({0, 0}, 1);
    const Curve2 ellipse = Ellipse2{math::Frame2::identity(), 2, 1};
    const Curve2 spline =
        nurbs::NurbsCurve2::make(2, {0, 0, 0, 0.5, 1, 1, 1}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 1, 1, 1}).value();
    std::vector<double> many;
    for (int k = 1; k < 4000; ++k) many.push_back(k * kPi / 2);
    struct Case {
        const char* name;
        Piece piece;
        std::vector<double> out;
    };
    const Case cases[] = {
        {"line", {&line, -5, 5, false}, {}},
        {"full circle", {&unit, 0, 2 * kPi, false}, {kPi / 2, kPi, 3 * kPi / 2}},
        {"across zero", {&unit, -0.1, kPi / 2, false}, {0}},
        {"quarter, ends excluded", {&unit, 0, kPi / 2, false}, {}},
        {"ellipse", {&ellipse, 1, 4, true}, {kPi / 2, kPi}},
        {"negative turns", {&unit, -4, -1, false}, {-kPi, -kPi / 2}},
        {"reversed range", {&unit, 4, 1, false}, {}},
        {"infinite end", {&unit, 0, kInf, false}, {}},
        {"infinite start", {&unit, -kInf, 0, false}, {}},
        {"NaN end", {&unit, 0, kNaN, false}, {}},
        {"1000 turns", {&unit, 0, 2000 * kPi, false}, many},
        {"more than 4096 quarter turns", {&unit, 0, 2100 * kPi, false}, {}},
        {"far from zero", {&unit, 1e17, 1e17 + 10, false}, {}},
        {"NURBS knots", {&spline, 0, 1, false}, {0.5}},
        {"NURBS knot outside", {&spline, 0.5, 1, false}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(breaks_of(c.piece), c.out) << c.name;
}

TEST(Crossings, SkipsTheSearchOnlyWhenBothLinesAreEmptyAndNonPeriodic) {
    const Curve2 line = Line2{{0, 0}, {1, 0}};
    const Piece piece{&line, 0, 1, false};
    const std::vector<double> breaks{0.7, 0.3};
    EXPECT_EQ(crossings(piece, breaks, {}), breaks);
    // A periodic line set without values searches (finding nothing) and so sorts.
    EXPECT_EQ(crossings(piece, breaks, {Breaks{1.0, {}}, Breaks{}}), (std::vector<double>{0.3, 0.7}));
}

TEST(Crossings, SplitsAtGridLinesInUAndV) {
    const Curve2 along_u = Line2{{0, 0}, {1, 0}};
    const Curve2 diagonal = Line2::make({0, 0}, {1, 1}).value();
    const Breaks halves{1.0, {0.5}};
    struct Case {
        const char* name;
        Piece piece;
        std::vector<double> breaks;
        std::array<Breaks, 2> lines;
        std::vector<double> out;
    };
    const double s = std::sqrt(2.0);
    const Case cases[] = {
        // 1.5 is the sample 16·3/32 itself.
        {"periodic u lines", {&along_u, 0, 3, false}, {}, {halves, Breaks{}}, {0.5, 1.5, 2.5}},
        {"with a break", {&along_u, 0, 3, false}, {1}, {halves, Breaks{}}, {0.5, 1, 1.5, 2.5}},
        {"ends not kept", {&along_u, 0.5, 2.5, false}, {}, {halves, Breaks{}}, {1.5}},
        {"v line on a horizontal piece", {&along_u, 0, 3, false}, {}, {Breaks{}, Breaks::at({0})}, {}},
        {"u and v lines", {&diagonal, 0, 2 * s, false}, {}, {Breaks::at({0.25}), Breaks::at({1.5})},
         {0.25 * s, 1.5 * s}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = crossings(c.piece, c.breaks, c.lines);
        ASSERT_EQ(got.size(), c.out.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.out[i], 4e-16 * (1 + c.out[i])) << c.name;
    }
}

TEST(Crossings, SamplesEverySpanThirtyTwoTimes) {
    // u(t) = 4t(1 − t) peaks at 1 at t = 1/2, a sample of the 32-step rule; the line u = 0.9995 is
    // crossed twice near it, between samples 15/32 .. 16/32 .. 17/32. With 31 or 33 steps both
    // neighbouring samples would lie below it and no crossing would be found.
    const Curve2 arch =
        nurbs::NurbsCurve2::make(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {2, 1}, {0, 2}}, {1, 1, 1}).value();
    const Piece piece{&arch, 0, 1, false};
    const double level = 0.9995;
    const std::vector<double> got = crossings(piece, {}, {Breaks::at({level}), Breaks{}});
    const double d = std::sqrt(1 - level) / 2;
    ASSERT_EQ(got.size(), 2u);
    // The slope there is only ±0.045, so t is known to a few ulps of u over it.
    EXPECT_NEAR(got[0], 0.5 - d, 1e-14);
    EXPECT_NEAR(got[1], 0.5 + d, 1e-14);
    for (double t : got) EXPECT_NEAR(arch.point(t).x, level, 1e-15);
}

}  // namespace
}  // namespace norve::geom::region
