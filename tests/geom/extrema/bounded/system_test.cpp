/*
 * Exercises the polynomial system whose common zeros are the critical pairs of two curve pieces,
 * from its parts up to the grouping of its solutions. Products and sums of bounded polynomials
 * come first, then the two conditions System::of builds from a pair of pieces, then the degeneracy
 * test that weighs their coefficients against a slack. Last comes components(), which joins the
 * cells around found zeros when they overlap. A System points to its pieces and does not copy
 * them, so the tests keep the pieces in named variables or containers while it is in use.
 */
#include "geom/extrema/bounded/system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/extrema/bounded/jet2.h"
#include "geom/nurbs/curve.h"
#include "support/expect_near.h"
#include "support/geom/extrema_pairs.h"

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::segment;

std::vector<double> coefficients(const Poly2& p) { return {p.coefficients().begin(), p.coefficients().end()}; }

// Returns a copy, because the list of pieces dies with this call. It suits only curves that are
// cut into exactly one piece, such as a segment.
Piece only_piece(const Curve& curve, Vec3 anchor) {
    const auto cut = pieces(curve, anchor);
    EXPECT_TRUE(cut && cut->size() == 1u);
    return cut->front();
}

TEST(BoundedJet2, OuterLaysOutValuesAndBoundsRowByRowInS) {
    const BoundedJet2 j = BoundedJet2::outer(BoundedJet::of({1.0, -2.0}), BoundedJet::of({3.0, 0.5, -1.0}));
    EXPECT_EQ(j.value.degrees(), (Poly2::Degrees{1, 2}));
    // The coefficient for (i, j) sits at index 3i + j here: row 0 is 1·{3, 0.5, −1} and row 1 is
    // −2·{3, 0.5, −1}. The bounds are the same products taken in magnitude.
    EXPECT_EQ(coefficients(j.value), (std::vector<double>{3.0, 0.5, -1.0, -6.0, -1.0, 2.0}));
    EXPECT_EQ(coefficients(j.bound), (std::vector<double>{3.0, 0.5, 1.0, 6.0, 1.0, 2.0}));
    const BoundedJet2 constant = BoundedJet2::outer(BoundedJet::of({2.0}), BoundedJet::of({-4.0}));
    EXPECT_EQ(constant.value.degrees(), (Poly2::Degrees{0, 0}));
    EXPECT_EQ(coefficients(constant.value), (std::vector<double>{-8.0}));
}

TEST(BoundedJet2, SumWeighsBoundsByMagnitudeInTheFirstTermsDegrees) {
    const BoundedJet2 a = BoundedJet2::outer(BoundedJet::of({1.0, 2.0}), BoundedJet::of({1.0, -1.0}));
    const BoundedJet2 b = BoundedJet2::outer(BoundedJet::of({1.0}), BoundedJet::of({3.0}));
    const BoundedJet2 s = BoundedJet2::sum({{2.0, a}, {-1.0, b}});
    EXPECT_EQ(s.value.degrees(), (Poly2::Degrees{1, 1}));
    // The one-coefficient term reaches index 0 only.
    EXPECT_EQ(coefficients(s.value), (std::vector<double>{-1.0, -2.0, 4.0, -4.0}));
    // Weights enter the bounds by absolute value, so bounds add up even where values cancel: index
    // 0 has value 2·1 − 1·3 = −1 but bound 2·1 + 1·3 = 5.
    EXPECT_EQ(coefficients(s.bound), (std::vector<double>{5.0, 2.0, 4.0, 4.0}));
    // An empty sum has no first term to take degrees from and comes out as the constant 0.
    const BoundedJet2 none = BoundedJet2::sum(std::span<const Term<BoundedJet2>>{});
    EXPECT_EQ(none.value.degrees(), (Poly2::Degrees{0, 0}));
    EXPECT_EQ(coefficients(none.value), (std::vector<double>{0.0}));
    EXPECT_EQ(coefficients(none.bound), (std::vector<double>{0.0}));
}

TEST(System, ConditionsVanishAtTheExtremaOfThePieces) {
    // Two segments crossing at right angles at their middles, cut about a common anchor.
    const Vec3 anchor{0.1, -0.2, 0.3};
    const Curve a = segment({-1, 0, 0}, {1, 0, 0}), b = segment({0, -1, 0}, {0, 1, 0});
    const Piece pa = only_piece(a, anchor), pb = only_piece(b, anchor);
    const System system = System::of(pa, pb);
    EXPECT_EQ(system.pair.first, &pa);
    EXPECT_EQ(system.pair.second, &pb);
    EXPECT_FALSE(system.degenerate());
    EXPECT_NEAR(system.first.eval(0.5, 0.5), 0.0, 1e-15);
    EXPECT_NEAR(system.second.eval(0.5, 0.5), 0.0, 1e-15);
    // A polynomial that is zero at (0.5, 0.5) without being zero everywhere needs coefficients of
    // both signs, so this also rules out a condition that is identically zero.
    for (const Poly2* p : {&system.first, &system.second}) {
        const auto c = p->coefficients();
        EXPECT_LT(*std::min_element(c.begin(), c.end()), 0.0);
        EXPECT_GT(*std::max_element(c.begin(), c.end()), 0.0);
    }
    // first = Wa³·Wb·(P − Q)·P′: at (u, v) = (1, 0.25), P = (1, 0, 0), Q = (0, −0.5, 0), P′ = (2, 0, 0).
    EXPECT_NEAR(system.first.eval(1.0, 0.25), 2.0, 1e-14);
    // second uses the same offset P − Q = (1, 0.5, 0) but the other tangent, Q′ = (0, 2, 0), which
    // gives 0.5·2 = 1.
    EXPECT_NEAR(system.second.eval(1.0, 0.25), 1.0, 1e-14);
    // The slack is 2^-46 of the largest bound, and a bound is never below its coefficient.
    for (int k = 0; k < 2; ++k) {
        const Poly2& p = k == 0 ? system.first : system.second;
        double largest = 0.0;
        for (double x : p.coefficients()) largest = std::max(largest, std::abs(x));
        // The test sees only coefficients, not bounds. As no coefficient exceeds its bound, 2^-46
        // times the largest coefficient is a lower limit for the slack.
        EXPECT_GE(system.slack[k], 1.4210854715202004e-14 * largest);
        EXPECT_LT(system.slack[k], 1e-12);
    }
}

TEST(System, DegenerateWhenEveryPairIsCritical) {
    const Vec3 centre{1, 2, 3};
    // A piece collapsed to the circle's centre, against every quarter of the circle.
    const Curve point = *nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {centre, centre, centre}, {1, 1, 1});
    // The offset from the centre to a circle point is perpendicular to the circle's tangent, and
    // the collapsed piece has a zero tangent, so both conditions vanish for every pair. The anchor
    // lies away from the centre, so rounding may leave small coefficients for the slack to absorb.
    const Curve circle = Circle{testing::frame(centre, {0, 1, 1}, {1, 0, 0}), 2.0};
    const auto arcs = pieces(circle, Vec3{0, 0, 0});
    ASSERT_TRUE(arcs);
    const Piece collapsed = only_piece(point, Vec3{0, 0, 0});
    for (const Piece& arc : *arcs) EXPECT_TRUE(System::of(collapsed, arc).degenerate());
    // Parallel segments: each condition vanishes only along the pairs on a common normal.
    const Piece low = only_piece(segment({0, 0, 0}, {2, 0, 0}), Vec3{});
    const Piece high = only_piece(segment({0, 1, 0}, {2, 1, 0}), Vec3{});
    // With P = (2u, 0, 0) and Q = (2v, 1, 0), the first condition is 4(u − v): zero along u = v
    // but not as a polynomial.
    EXPECT_FALSE(System::of(low, high).degenerate());
}

TEST(System, DegeneracyComparesEachConditionWithItsSlack) {
    const auto system = [](std::vector<double> first, std::vector<double> second, double s0, double s1) {
        // Null pieces are enough here, because the verdict depends on the coefficients and the
        // slacks.
        return System{Poly2({0, 1}, std::move(first)), Poly2({0, 1}, std::move(second)), {nullptr, nullptr}, {s0, s1}};
    };
    struct Case {
        const char* what;
        System system;
        bool degenerate;
    };
    const Case cases[] = {
        {"within both slacks", system({1e-15, -1e-15}, {0.0, 2e-15}, 1e-15, 2e-15), true},
        {"second above its slack", system({1e-15, -1e-15}, {0.0, 3e-15}, 1e-15, 2e-15), false},
        {"a zero slack counts only exact zeros", system({0.0, -0.0}, {0.0, 1e-300}, 0.0, 0.0), false},
        {"exact zeros with a zero slack", system({0.0, -0.0}, {0.0, 0.0}, 0.0, 0.0), true},
        {"NaN is not zero", system({std::nan(""), 0.0}, {0.0, 0.0}, 1.0, 1.0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.system.degenerate(), c.degenerate) << c.what;
    // Two pieces at the anchor itself: every bound is 0, so is the slack.
    const Curve dot = segment({0, 0, 0}, {0, 0, 0});
    const Piece p = only_piece(dot, Vec3{});
    const System at_anchor = System::of(p, p);
    EXPECT_EQ(at_anchor.slack[0], 0.0);
    EXPECT_EQ(at_anchor.slack[1], 0.0);
}

// The zero is placed at the middle of its cell. Cells in one group differ in their corners, so
// comparing whole values later identifies the member.
Zero2 cell(double lo_u, double lo_v, double hi_u, double hi_v) {
    return {{(lo_u + hi_u) / 2, (lo_v + hi_v) / 2}, {lo_u, lo_v}, {hi_u, hi_v}, false};
}

TEST(Components, JoinOverlappingCellsInIndexOrder) {
    struct Case {
        const char* what;
        std::vector<Zero2> group;
        std::vector<std::vector<std::size_t>> want;  // member indices
    };
    // Cells are closed boxes and membership is transitive. In the chain, cell 0 overlaps cell 3,
    // cell 3 meets cell 2 along u = 0.4, and cell 2 meets cell 1 at (0.5, 0.5), so all four join
    // although 0 and 1 are far apart. Boxes must meet in both u and v to be joined.
    const Case cases[] = {
        {"empty", {}, {}},
        {"a chain through a middle cell",
         {cell(0.0, 0.0, 0.2, 0.2), cell(0.5, 0.5, 0.6, 0.6), cell(0.4, 0.1, 0.5, 0.5), cell(0.1, 0.1, 0.4, 0.3)},
         {{0, 1, 2, 3}}},
        {"closed cells that touch at a corner", {cell(0.0, 0.0, 0.5, 0.5), cell(0.5, 0.5, 1.0, 1.0)}, {{0, 1}}},
        {"overlap in u only", {cell(0.0, 0.0, 0.5, 0.2), cell(0.2, 0.3, 0.7, 0.4)}, {{0}, {1}}},
        {"interleaved components come by smallest index",
         {cell(0.0, 0.0, 0.1, 0.1), cell(0.8, 0.8, 0.9, 0.9), cell(0.1, 0.1, 0.2, 0.2), cell(0.9, 0.7, 1.0, 0.8),
          cell(0.5, 0.0, 0.6, 0.1)},
         {{0, 2}, {1, 3}, {4}}},
        {"a later cell that starts left of earlier ones",
         {cell(0.6, 0.0, 0.7, 0.1), cell(0.3, 0.0, 0.4, 0.1), cell(0.0, 0.0, 0.65, 0.05)},
         {{0, 1, 2}}},
    };
    for (const Case& c : cases) {
        const auto got = components(c.group);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].size(), c.want[k].size()) << c.what;
            // Checks order as well as membership: members are expected in increasing index order
            // within their component.
            for (std::size_t m = 0; m < got[k].size(); ++m) EXPECT_EQ(got[k][m], c.group[c.want[k][m]]) << c.what;
        }
    }
}

}  // namespace
}  // namespace norve::geom::extrema
