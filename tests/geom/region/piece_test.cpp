/*
 * Checks how a range of a curve becomes chords and how a chain of such pieces becomes a closed
 * polygon. A Piece points at a curve and holds a parameter range and a direction; its chord count
 * follows from the tolerance, a bound on the second derivative and a minimum for the kind of
 * curve. discretise samples the pieces in order, merges the joins, drops the closing point and
 * records a sag and the two ends of each piece. Pieces do not own their curves, so the tests keep
 * the curves alive in locals or in a Square while pieces use them.
 */
#include "geom/region/discretise.h"
#include "geom/region/piece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ieee.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;
using norve::platform::kInf;

Curve2 line(Vec2 origin, Vec2 direction) { return Line2::make(origin, direction).value(); }
// The radius is taken as given: the tests below pass −1, −3 and NaN through here.
Curve2 circle(double radius) { return Circle2{math::Frame2::identity(), radius}; }
Curve2 ellipse(double a, double b) { return Ellipse2{math::Frame2::identity(), a, b}; }

// x = 2t, y = 4t(1 − t) over 0..1: C'' = (0, −8) everywhere.
Curve2 parabola() {
    // C'' = 2(P0 − 2·P1 + P2) = 2((0, 0) − (2, 4) + (2, 0)) = (0, −8); the equal weights keep the
    // curve a plain polynomial.
    return nurbs::NurbsCurve2::make(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 2}, {2, 0}}, {1, 1, 1}).value();
}
// Two spans over 0..2 (one interior knot at 1), C'' = (0, −4) on both.
Curve2 two_span_parabola() {
    // The derivative has control points (2, 4), (2, 0) and (2, −4), one unit of parameter apart,
    // which gives −4 on both spans.
    return nurbs::NurbsCurve2::make(2, {0, 0, 0, 1, 2, 2, 2}, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {1, 1, 1, 1})
        .value();
}

// The count is the larger of a minimum by kind and ceil(span / sqrt(8·tol / M)), capped at 65536,
// where M bounds |C''|. A chord over a step h strays at most M·h²/8 from its curve, and solving
// that for h gives the root. A tolerance that is not positive and finite leaves the minimum alone.
// A line, or a range that is empty, reversed or not finite, gives one chord.
TEST(Piece, SegmentCountByKindSpanAndTolerance) {
    const Curve2 unit_line = line({0, 0}, {1, 0});
    const Curve2 unit_circle = circle(1.0), flipped_circle = circle(-1.0);
    const Curve2 wide = ellipse(2.0, 1.0), flipped_wide = ellipse(-2.0, 1.0);
    const Curve2 arc = parabola(), arcs = two_span_parabola();
    struct Case {
        const char* name;
        const Curve2* curve;
        double t0, t1, tol;
        std::uint32_t count;
    };
    // Minimum for circles and ellipses: one chord per eighth of a turn and at least two, so π
    // gives 4, 3π gives 12 and 0.1 gives 2. These quadratic NURBS curves take two per knot span
    // the range enters, so 0.5 to 1.5 across the break at 1 gives 4. For the full ellipse M = 2,
    // the step is sqrt(4e-3) ≈ 0.0632 and 2π needs 99.3 of them, rounded up to 100.
    const Case cases[] = {
        {"line, tolerance", &unit_line, 0, 10, 1e-3, 1},
        {"line, tiny tolerance", &unit_line, 0, 1e9, 1e-300, 1},
        {"line, NaN tolerance", &unit_line, 0, 1, kNaN, 1},
        {"half circle, NaN tolerance: max(2, 2, 4)", &unit_circle, 0, kPi, kNaN, 4},
        {"half circle, zero tolerance", &unit_circle, 0, kPi, 0.0, 4},
        {"half circle, negative tolerance", &unit_circle, 0, kPi, -1.0, 4},
        {"half circle, infinite tolerance", &unit_circle, 0, kPi, kInf, 4},
        {"full circle at 1e-3: ceil(2 pi / sqrt(8e-3))", &unit_circle, 0, 2 * kPi, 1e-3, 71},
        {"negative radius taken as its size", &flipped_circle, 0, 2 * kPi, 1e-3, 71},
        {"one and a half turns: eighths", &unit_circle, 0, 3 * kPi, kNaN, 12},
        {"short arc: at least two", &unit_circle, 0, 0.1, kNaN, 2},
        {"quarter ellipse", &wide, 0, kPi / 2, kNaN, 2},
        {"full ellipse uses the major radius", &wide, 0, 2 * kPi, 1e-3, 100},
        {"negative major radius", &flipped_wide, 0, 2 * kPi, 1e-3, 100},
        {"empty range", &unit_circle, 1, 1, 1e-3, 1},
        {"reversed range", &unit_circle, 2, 1, 1e-3, 1},
        {"infinite range", &unit_circle, 0, kInf, 1e-3, 1},
        {"NaN range", &unit_circle, kNaN, 1, 1e-3, 1},
        {"tiny tolerance is capped at 65536", &unit_circle, 0, 2 * kPi, 1e-300, 65536},
        // M = 1, tol = 2^-23: sqrt(8·tol/M) = 2^-10 exactly, so n_tol = span·2^10.
        {"n_tol 65535 kept", &unit_circle, 0, 65535 * 0x1p-10, 0x1p-23, 65535},
        {"n_tol 65536 kept", &unit_circle, 0, 64, 0x1p-23, 65536},
        {"n_tol 65537 capped", &unit_circle, 0, 65537 * 0x1p-10, 0x1p-23, 65536},
        {"huge span capped", &unit_circle, 0, 1e300, kNaN, 65536},
        {"NURBS single span: two chords", &arc, 0, 1, kNaN, 2},
        {"NURBS: ceil(1 / sqrt(8e-3 / 8)) = 32", &arc, 0, 1, 1e-3, 32},
        {"NURBS two spans: four chords", &arcs, 0, 2, kNaN, 4},
        {"NURBS range inside one span", &arcs, 0, 1, kNaN, 2},
        {"NURBS range across the break", &arcs, 0.5, 1.5, kNaN, 4},
        {"NURBS empty range", &arcs, 1, 1, 1e-3, 1},
    };
    for (const Case& c : cases) {
        const Piece piece{c.curve, c.t0, c.t1, false};
        EXPECT_EQ(piece.segment_count(c.tol), c.count) << c.name;
        // Direction must not change the count. The extra parentheses keep the commas in the braces
        // from splitting the macro's arguments.
        EXPECT_EQ((Piece{c.curve, c.t0, c.t1, true}.segment_count(c.tol)), c.count) << c.name << " (reversed)";
    }
}

TEST(Piece, CurvatureBoundByKind) {
    const Curve2 unit_line = line({0, 0}, {1, 0});
    const Curve2 c = circle(-3.0), e = ellipse(-2.0, 1.0), arc = parabola(), arcs = two_span_parabola();
    // A line has no bound at all: an optional holding 0 would count as true here, so this demands
    // an empty one.
    EXPECT_FALSE((Piece{&unit_line, 0, 1}.curvature_bound()));
    // The bound is on the second derivative by parameter, not on geometric curvature, so radius −3
    // gives 3 and not 1/3.
    EXPECT_EQ((Piece{&c, 0, 1}.curvature_bound()), 3.0);
    EXPECT_EQ((Piece{&e, 0, 1}.curvature_bound()), 2.0);
    EXPECT_DOUBLE_EQ((Piece{&arc, 0, 1}.curvature_bound().value()), 8.0);
    EXPECT_DOUBLE_EQ((Piece{&arcs, 0, 2}.curvature_bound().value()), 4.0);
}

// A count of n chords gives n + 1 samples, both ends included. A reversed piece still has t0 below
// t1 and is walked from t1 down to t0.
TEST(Piece, SamplesRunAlongTheTraversal) {
    const Curve2 c = circle(1.0);
    const Curve2 l = line({1, 2}, {1, 0});
    struct Case {
        const char* name;
        Piece piece;
        std::uint32_t count;
        std::vector<Vec2> points;
    };
    const Case cases[] = {
        {"line forward", {&l, 0, 2, false}, 2, {{1, 2}, {2, 2}, {3, 2}}},
        {"line reversed starts at t1", {&l, 0, 2, true}, 2, {{3, 2}, {2, 2}, {1, 2}}},
        {"one chord", {&l, -1, 3, false}, 1, {{0, 2}, {4, 2}}},
        {"half circle forward", {&c, 0, kPi, false}, 2, {{1, 0}, {0, 1}, {-1, 0}}},
        {"half circle reversed", {&c, 0, kPi, true}, 2, {{-1, 0}, {0, 1}, {1, 0}}},
    };
    for (const Case& k : cases) {
        const std::vector<Vec2> got = k.piece.sample(k.count);
        ASSERT_EQ(got.size(), k.points.size()) << k.name;
        // The slack covers rounding at π/2 and π, where a coordinate that should be 0 comes out
        // near 1e-16.
        for (std::size_t i = 0; i < got.size(); ++i)
            testing::expect_near(got[i], k.points[i], 1e-15, std::string(k.name) + " sample " + std::to_string(i));
    }
    // The traversal's ends are the curve's own points, exactly.
    const Piece reversed{&c, 0.25, 2.5, true};
    // Seven rounded steps of 2.25 / 7 need not land on the far end, so the ends have to be
    // evaluated at t1 and t0 themselves.
    const std::vector<Vec2> s = reversed.sample(7);
    EXPECT_EQ(s.front(), c.point(2.5));
    EXPECT_EQ(s.back(), c.point(0.25));
}

TEST(Piece, WithoutACurveIsAnInternalFault) {
    EXPECT_THROW((Piece{nullptr, 0, 1}.segment_count(1e-3)), InternalFault);
}

// Four line pieces around the unit square, each over 0..1.
struct Square {
    Curve2 bottom = line({0, 0}, {1, 0});
    Curve2 right = line({1, 0}, {0, 1});
    Curve2 top = line({1, 1}, {-1, 0});
    Curve2 left = line({0, 1}, {0, -1});
    // The pieces point into this object, so it must outlive them and stay where it is.
    std::vector<Piece> pieces() const {
        return {{&bottom, 0, 1}, {&right, 0, 1}, {&top, 0, 1}, {&left, 0, 1}};
    }
};

TEST(Discretise, SquareOfLinePiecesGivesItsCorners) {
    const Square sq;
    // Four lines give eight samples; three joins and the closing (0, 0) each remove one, which
    // leaves the four corners. The piece ends still hold both points of every line.
    const Polygon2 p = discretise(sq.pieces(), 1e-3);
    EXPECT_EQ(p.points(), (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    using Ends = std::vector<std::pair<Vec2, Vec2>>;
    EXPECT_EQ(p.piece_ends(), (Ends{{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 0}}}));
    EXPECT_EQ(p.sag(), 0.0);
    EXPECT_EQ(p.signed_area(), 1.0);
}

TEST(Discretise, ChainsAndTheirEdgeCases) {
    const Square sq;
    const Curve2 c = circle(1.0), nan_circle = circle(kNaN);
    const Curve2 back = line({1, 0}, {-1, 0});
    const Curve2 up = line({1, 0}, {0, 1});
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        double tol;
        std::size_t points;
        std::size_t ends;
        double sag;
    };
    // The step of a full turn in 71 chords; with M = 1 the sag h²/8 is about 9.79e-4, just under
    // the tolerance.
    const double h71 = 2 * kPi / 71;
    // The piece from 0 to 0 samples (1, 0) twice and adds nothing, yet its ends are recorded: 4
    // points, 5 ends. A single point is spared the closing drop. A NaN radius falls back to the
    // minimum of 4 chords, and since NaN points never compare equal, its 5 samples lose just the
    // last.
    const Case cases[] = {
        {"empty chain", {}, 1e-3, 0, 0, 0.0},
        {"full circle at 1e-3: 71 chords, closing point dropped", {{&c, 0, 2 * kPi}}, 1e-3, 71, 1, h71 * h71 / 8},
        // ceil(pi / sqrt(8e-3)) = 36 chords each: 37 + 36 samples, the closing one dropped.
        {"two half circles share their joins", {{&c, 0, kPi}, {&c, kPi, 2 * kPi}}, 1e-3, 72, 2,
         (kPi / 36) * (kPi / 36) / 8},
        {"no usable tolerance: the minimum counts", {{&c, 0, kPi}, {&c, kPi, 2 * kPi}}, kNaN, 8, 2,
         (kPi / 4) * (kPi / 4) / 8},
        {"zero-length piece adds no point",
         {{&sq.bottom, 0, 1}, {&sq.right, 0, 0}, {&sq.right, 0, 1}, {&sq.top, 0, 1}, {&sq.left, 0, 1}}, 1e-3, 4, 5,
         0.0},
        // The last point is dropped even though it is not the first.
        {"open chain loses its last point", {{&sq.bottom, 0, 1}, {&up, 0, 1}}, 1e-3, 2, 2, 0.0},
        {"a lone point stays", {{&sq.bottom, 0.5, 0.5}}, 1e-3, 1, 1, 0.0},
        {"there and back", {{&sq.bottom, 0, 1}, {&back, 0, 1}}, 1e-3, 2, 2, 0.0},
        {"NaN sag is ignored", {{&nan_circle, 0, kPi}}, 1e-3, 4, 1, 0.0},
    };
    for (const Case& k : cases) {
        const Polygon2 p = discretise(k.pieces, k.tol);
        EXPECT_EQ(p.points().size(), k.points) << k.name;
        EXPECT_EQ(p.piece_ends().size(), k.ends) << k.name;
        EXPECT_DOUBLE_EQ(p.sag(), k.sag) << k.name;
    }
}

TEST(Discretise, SagIsTheBoundTimesTheSquaredStepOverEight) {
    // M·(h·h)/8 to the bit: the step is squared before M scales it.
    const Curve2 five = circle(5.0), three = circle(3.0);
    struct Case {
        const char* name;
        Piece piece;
        double tol;
        std::uint32_t count;
        double sag;
    };
    // Radius 3 at 1e-2 needs 1 / sqrt(0.08 / 3) ≈ 6.12 steps, so 7 chords and a sag of 3 / 49 / 8
    // ≈ 0.00765. Radius 5 at 1e-4 needs 79.06, so 80 chords and 5 / 6400 / 8.
    const Case cases[] = {
        {"radius 5, full turn, eighths", {&five, 0, 2 * kPi}, kNaN, 8, 0.38553142191755307},
        {"radius 3, span 1 at 1e-2", {&three, 0, 1}, 1e-2, 7, 0.0076530612244897957},
        {"radius 5, span 1 at 1e-4", {&five, 0, 1}, 1e-4, 80, 9.7656250000000019e-05},
    };
    for (const Case& c : cases) {
        const Chords chords = c.piece.chords(c.tol);
        EXPECT_EQ(chords.count, c.count) << c.name;
        EXPECT_EQ(chords.sag, c.sag) << c.name;
        EXPECT_EQ(discretise(std::span<const Piece>(&c.piece, 1), c.tol).sag(), c.sag) << c.name;
    }
}

TEST(Discretise, CircleStaysWithinItsSag) {
    const Curve2 c = circle(2.0);
    const Polygon2 p = discretise(std::vector<Piece>{{&c, 0, 2 * kPi}}, 1e-4);
    ASSERT_GT(p.points().size(), 8u);
    EXPECT_LE(p.sag(), 1e-4);
    EXPECT_GT(p.sag(), 0.0);
    // Every chord's middle lies within the sag of the circle.
    for (const Segment2 s : p.segments()) {
        // The middle of a chord over a step h lies at 2·cos(h/2) from the centre, so the gap is
        // slightly under h²/4, which is the sag for M = 2; the factor below leaves room for
        // rounding.
        const double r = ((s.start + s.end) / 2.0).norm();
        EXPECT_LE(2.0 - r, p.sag() * (1 + 1e-9));
    }
    // An inscribed polygon loses about h²/6 of the area. Here 315 chords make that about 6.6e-5,
    // inside the 1e-4 allowed.
    EXPECT_NEAR(p.signed_area(), 4 * kPi, 4 * kPi * 1e-4);
}

TEST(Discretise, ReversedPiecesRunBackward) {
    const Curve2 c = circle(1.0);
    const Polygon2 p = discretise(std::vector<Piece>{{&c, 0, 2 * kPi, true}}, 1e-3);
    EXPECT_LT(p.signed_area(), 0.0);
    // The rounded 2π does not give a sine of exactly 0, so the two ends differ in their bits and
    // each is checked against its own parameter.
    EXPECT_EQ(p.piece_ends().front().first, c.point(2 * kPi));
    EXPECT_EQ(p.piece_ends().front().second, c.point(0));
}

// A circle's samples are taken from its cosines and sines directly: every point has the bits of
// the curve's own evaluation at the sample's parameter, for circles off the origin, of a
// left-handed frame, run either way and over any range, chained with other kinds.
TEST(Discretise, CirclePointsAreTheCurvesOwnBits) {
    const Curve2 off = Circle2{*math::Frame2::make({3.25, -1.5}, {0.6, 0.8}, false), 0.7};
    const Curve2 left = Circle2{*math::Frame2::make({-2, 5}, {1, 0}, true), 1.3};
    const Curve2 chord = line({3.25 + 0.7 * 0.6, -1.5 + 0.7 * 0.8}, {1, 0});
    // The last chain has gaps: its line starts at the circle's point for 0 although the piece
    // before ends at π/2. The first sample of a later piece is left out by its position, whether
    // or not it meets the point before.
    const std::vector<std::vector<Piece>> chains = {
        {{&off, 0, 2 * kPi}},
        {{&off, 0.3, 5.9, true}},
        {{&left, -1.0, 2.5}, {&left, 2.5, 5.28}},
        {{&off, 0, kPi / 2}, {&chord, 0, 1}, {&left, 1, 4, true}},
    };
    for (const double tol : {1e-3, 1e-6}) {
        for (std::size_t c = 0; c < chains.size(); ++c) {
            const std::vector<Piece>& pieces = chains[c];
            // The chain as every point evaluated on its curve.
            std::vector<Vec2> want;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const std::uint32_t count = pieces[i].segment_count(tol);
                for (std::uint32_t k = i == 0 ? 0 : 1; k <= count; ++k) {
                    const Vec2 p = pieces[i].curve->point(pieces[i].sample_parameter(k, count));
                    EXPECT_EQ(p, pieces[i].sample_point(k, count));
                    if (want.empty() || !(want.back() == p)) want.push_back(p);
                }
            }
            // The last point goes without a test for closure, just as in the open chain above.
            want.pop_back();
            const Polygon2 got = discretise(pieces, tol);
            EXPECT_EQ(got.points(), want) << c << " at " << tol;
            ASSERT_EQ(got.piece_ends().size(), pieces.size());
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const std::uint32_t count = pieces[i].segment_count(tol);
                // The ends include samples left out of the points, so this is where the start of a
                // later piece is checked.
                EXPECT_EQ(got.piece_ends()[i].first, pieces[i].curve->eval(pieces[i].sample_parameter(0, count)).point);
                EXPECT_EQ(got.piece_ends()[i].second, pieces[i].curve->eval(pieces[i].sample_parameter(count, count)).point);
            }
        }
    }
}

}  // namespace
}  // namespace norve::geom::region
