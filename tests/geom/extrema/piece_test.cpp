/*
 * Checks the Bernstein-form polynomials behind the curve pieces, then the pieces themselves. A
 * BoundedJet carries coefficients together with magnitude bounds that must survive cancellation.
 * `pieces` cuts a curve into rational segments over s in [0, 1], stored relative to an anchor, so
 * a point in space is `anchor + point(s)`, and `param(s)` leads back to the curve's own parameter.
 * The tests tie these together by evaluating a piece and the source curve at matching parameters.
 */
#include "geom/extrema/piece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "support/expect_near.h"
#include "geom/nurbs/exact.h"
#include "platform/fault.h"
#include "support/numbers.h"

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;

using norve::testing::numbers::kPi;

// A rational cubic over two spans [2, 3] and [3, 4].
Curve cubic() {
    // Five control points at degree 3 need 5 + 3 + 1 = 9 knots. The end knots are repeated four
    // times, so the curve starts at the first control point and ends at the last.
    return *nurbs::NurbsCurve::make(3, {2, 2, 2, 2, 3, 4, 4, 4, 4},
                                    {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0}, {4, 0, 2}},
                                    {1.0, 2.0, 0.5, 1.5, 1.0});
}

TEST(BoundedJet, OfBoundsEachCoefficientByItsMagnitude) {
    const BoundedJet j = BoundedJet::of({-2.0, 0.0, 3.5});
    EXPECT_EQ(j.value, (std::vector<double>{-2.0, 0.0, 3.5}));
    EXPECT_EQ(j.bound, (std::vector<double>{2.0, 0.0, 3.5}));
}

// The value is the signed sum, the bound the sum of magnitudes. First coefficient: 2·1 − 3·2 = −4,
// bound 2·1 + 3·2 = 8.
TEST(BoundedJet, SumWeighsValuesAndBoundsByMagnitude) {
    const BoundedJet a = BoundedJet::of({1.0, -1.0}), b = BoundedJet::of({2.0, 4.0});
    const BoundedJet s = BoundedJet::sum({{2.0, a}, {-3.0, b}});
    EXPECT_EQ(s.value, (std::vector<double>{-4.0, -14.0}));
    EXPECT_EQ(s.bound, (std::vector<double>{8.0, 14.0}));
    // Cancellation leaves the value at zero but keeps the bound.
    const BoundedJet z = BoundedJet::sum({{1.0, a}, {-1.0, a}});
    EXPECT_EQ(z.value, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(z.bound, (std::vector<double>{2.0, 2.0}));
    // With no terms there is no first jet to take a length from, so the result has no
    // coefficients.
    EXPECT_TRUE(BoundedJet::sum(std::span<const Term<BoundedJet>>{}).value.empty());
    // A shorter later term would be read past its end.
    EXPECT_THROW(BoundedJet::sum({{1.0, a}, {1.0, BoundedJet::of({1.0})}}), InternalFault);
}

// The coefficients are in Bernstein form, so each result is the degree times a difference of
// neighbours: 2·(−3 − 1) = −8 and 2·(2 + 3) = 10. The bounds add instead of subtracting: 2·(3 + 1)
// = 8.
TEST(BoundedJet, DerivativeOfValuesAndBounds) {
    struct Case {
        std::vector<double> in, value, bound;
    };
    // The empty and the constant jet both give one zero coefficient, so a derivative has something
    // to evaluate.
    const Case cases[] = {
        {{}, {0.0}, {0.0}},
        {{5.0}, {0.0}, {0.0}},
        {{1.0, -3.0, 2.0}, {-8.0, 10.0}, {8.0, 10.0}},
    };
    for (const Case& c : cases) {
        const BoundedJet d = BoundedJet::derivative(BoundedJet::of(c.in));
        EXPECT_EQ(d.value, c.value);
        EXPECT_EQ(d.bound, c.bound);
    }
}

// The middle coefficient averages the cross products with binomial weights: (1·(−1) + 2·3) / 2 =
// 2.5. Its bound uses magnitudes, (1·1 + 2·3) / 2 = 3.5.
TEST(BoundedJet, ProductMultipliesValuesAndBounds) {
    const Binomials binomials = Binomials::make(2);
    const BoundedJet p = BoundedJet::product(BoundedJet::of({1.0, 2.0}), BoundedJet::of({3.0, -1.0}), binomials);
    EXPECT_EQ(p.value, (std::vector<double>{3.0, 2.5, -2.0}));
    EXPECT_EQ(p.bound, (std::vector<double>{3.0, 3.5, 2.0}));
}

TEST(Middle, CentreOfTheBoxWithNaNCoordinatesPassedOver) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Vec3> points;
        Vec3 centre;
    };
    // The NaN row works per axis: x keeps 2 and 4, y keeps 1, 3 and 1, z keeps 1 and 5, which
    // gives {3, 2, 3}. A point with one NaN still counts on its other axes.
    const Case cases[] = {
        {"no points", {}, {nan, nan, nan}},
        {"one point", {{1, -2, 3}}, {1, -2, 3}},
        {"the box, not the mean", {{0, 0, 0}, {1, 1, 1}, {4, -2, 6}}, {2, -0.5, 3}},
        {"NaN coordinates passed over", {{nan, 1, 1}, {2, 3, 5}, {4, 1, nan}}, {3, 2, 3}},
        {"NaN in every point", {{nan, 0, 0}, {nan, 2, -2}}, {nan, 1, -1}},
        // The sum of the box's ends would overflow; the centre lies between them.
        {"far out", {{1.5e308, -1.7e308, 0}, {1.7e308, -1.5e308, 1}}, {1.6e308, -1.6e308, 0.5}},
    };
    for (const Case& c : cases) {
        const Vec3 m = middle(c.points);
        for (int i = 0; i < 3; ++i) {
            // NaN is unequal to itself, so an expected NaN needs its own check.
            if (std::isnan(c.centre[i])) {
                EXPECT_TRUE(std::isnan(m[i])) << c.what << " " << i;
            } else {
                EXPECT_EQ(m[i], c.centre[i]) << c.what << " " << i;
            }
        }
    }
}

TEST(Pieces, LineGivesNone) {
    const Curve line = Line{{0, 0, 0}, {1, 0, 0}};
    // A line succeeds with an empty list, so callers must tell "no pieces" from an error.
    EXPECT_TRUE(pieces(line, std::nullopt)->empty());
}

TEST(Pieces, RefusesCirclesWithoutAPositiveRadius) {
    struct Case {
        double radius;
        const char* reason;
    };
    const Case cases[] = {{0.0, "radius 0 is not finite and positive"},
                          {-1.0, "radius -1 is not finite and positive"},
                          {std::nan(""), "radius NaN is not finite and positive"}};
    for (const Case& c : cases) {
        const Curve circle = Circle{math::Frame::world(), c.radius};
        const auto result = pieces(circle, std::nullopt);
        ASSERT_FALSE(result) << c.radius;
        EXPECT_EQ(result.error(), GeomError(GeomError::Degenerate{GeomKind::curve(CurveKind::Nurbs), c.reason}));
    }
    // The smallest positive double is still finite and positive, so there is no lower limit on the
    // radius beyond zero.
    const Curve tiny = Circle{math::Frame::world(), std::numeric_limits<double>::denorm_min()};
    EXPECT_TRUE(pieces(tiny, std::nullopt));
}

// Four rational quadratics cover a quarter turn each, piece k starting at k·π/2.
TEST(Pieces, FullCircleCoversTheTurnInOrderAndWrapsAtTheEnd) {
    const math::Frame frame = testing::frame({1, 2, 3}, {0, 0, 1}, {0, 1, 0});
    const Curve circle = Circle{frame, 2.0};
    const auto ps = *pieces(circle, std::nullopt);
    ASSERT_EQ(ps.size(), 4u);
    for (std::size_t k = 0; k < ps.size(); ++k) {
        EXPECT_EQ(ps[k].degree, 2u);
        EXPECT_NEAR(ps[k].param(0.0), k * kPi / 2, 1e-14) << k;
        // Every point of a piece lies on the circle at the angle `param` gives.
        for (double s : {0.1, 0.5, 0.9}) {
            const double t = ps[k].param(s);
            EXPECT_GT(t, k * kPi / 2);
            EXPECT_LT(t, (k + 1) * kPi / 2);
            expect_near(ps[k].anchor + ps[k].point(s), circle.point(t), 1e-14, "piece point");
        }
    }
    // The end of the last piece is angle 0 and not 2π, so `param` is not monotonic over the closed
    // range of that piece.
    const double end = ps.back().param(1.0);
    EXPECT_GE(end, 0.0);
    EXPECT_LT(end, 1e-14);
}

TEST(Pieces, EllipseParameterIsTheAngleOfTheEvaluatedPoint) {
    const Curve ellipse = Ellipse{math::Frame::world(), 3.0, 1.0};
    // The anchor lies well off the ellipse. It shifts the stored coefficients but must change
    // neither the parameter nor the point once added back.
    const auto ps = *pieces(ellipse, Vec3{5, 5, 5});
    ASSERT_EQ(ps.size(), 4u);
    for (const auto& piece : ps)
        for (double s : {0.0, 0.3, 0.7}) {
            const double t = piece.param(s);
            expect_near(piece.anchor + piece.point(s), ellipse.point(t), 1e-14, "ellipse point");
        }
}

TEST(Pieces, NurbsPiecesMapTheirRangeLinearly) {
    const Curve curve = cubic();
    // The control points span x 0 to 4, y −1 to 2 and z 0 to 2, which puts the default anchor at
    // {2, 0.5, 1}.
    const auto ps = *pieces(curve, std::nullopt);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].t0, 2.0);
    EXPECT_EQ(ps[0].t1, 3.0);
    EXPECT_EQ(ps[0].param(0.5), 2.5);
    EXPECT_EQ(ps[1].param(0.25), 3.25);
    // A piece points at the caller's curve and holds no copy, so the curve must outlive any use of
    // that pointer.
    EXPECT_EQ(ps[1].curve, &curve);
    // The default anchor is the centre of the control points' box.
    expect_near(ps[0].anchor, {2.0, 0.5, 1.0}, 0.0, "anchor");
    for (const auto& piece : ps)
        for (double s : {0.0, 0.4, 1.0})
            expect_near(piece.anchor + piece.point(s), curve.point(piece.param(s)), 1e-13, "cubic point");
}

TEST(Pieces, AnchorAtAControlPointGivesZeroNumerators) {
    const Curve curve = cubic();
    const auto ps = *pieces(curve, Vec3{0, 0, 0});
    // The numerators are weight times (control point − anchor). The first control point is the
    // anchor here, so the products are exactly zero, while the weight stays 1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ps[0].numerators[i].value[0], 0.0);
    EXPECT_EQ(ps[0].weight.value[0], 1.0);
}

TEST(Pieces, TangentIsTheNumeratorOfTheDerivative) {
    // dC/ds = T/W² and dt/ds = t1 − t0.
    const Curve curve = cubic();
    const Curve circle = Circle{math::Frame::world(), 1.5};
    for (const Curve* c : {&curve, &circle}) {
        const std::vector<Piece> ps = *pieces(*c, Vec3{0.5, -1, 2});
        for (const Piece& piece : ps) {
            const Binomials binomials = Binomials::make(2 * piece.degree);
            const auto t = piece.tangent(binomials);
            // T = N′W − NW′ has degree 2d − 1, hence 2d coefficients: six for the cubic, four for
            // the circle's quadratics.
            EXPECT_EQ(t[0].value.size(), 2 * piece.degree);
            for (double s : {0.0, 0.35, 1.0}) {
                const double w = eval(piece.weight.value, s);
                const Vec3 ds{eval(t[0].value, s) / (w * w), eval(t[1].value, s) / (w * w),
                              eval(t[2].value, s) / (w * w)};
                // Compared with a central difference of the piece's own points.
                const double h = 1e-6;
                // At s = 0 and s = 1 this steps just outside [0, 1], where the polynomials still
                // evaluate. The anchor is left out because a constant cancels in a difference.
                const Vec3 fd = (piece.point(s + h) - piece.point(s - h)) / (2 * h);
                expect_near(ds, fd, 1e-6 * (1 + fd.norm()), "tangent");
            }
        }
    }
}

}  // namespace
}  // namespace norve::geom::extrema
