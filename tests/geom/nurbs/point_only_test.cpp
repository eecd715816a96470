// The evaluations that skip derivatives give the bits of the full evaluation: basis values, spline
// points and first derivatives, surface points, and the kernel's curve and surface values that
// dispatch to them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/nurbs/basis.h"
#include "geom/nurbs/spline.h"
#include "geom/nurbs/surface.h"
#include "geom/surface.h"

namespace norve::geom::nurbs {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;

// Compares the representation, not the value: 0.0 and -0.0 differ here although == calls them
// equal, and two NaNs match when all their bits do.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same_bits(Vec2 a, Vec2 b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y); }
bool same_bits(Vec3 a, Vec3 b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z); }

// Uneven knots for `count` points of degree p: clamped or not, with some interior knots repeated
// (never past the degree), so that spans of many lengths and empty spans are met.
std::vector<double> uneven_knots(std::mt19937_64& random, std::size_t p, std::size_t count, bool clamp) {
    // Gaps stay above zero, so the knots strictly increase until the steps below merge some of
    // them.
    std::uniform_real_distribution<double> gap(0.05, 1.7);
    std::vector<double> k(count + p + 1);
    double at = -0.37;
    for (double& v : k) v = at += gap(random);
    if (clamp) {
        // The domain runs from k[p] to k[count]. Copying those two values outward gives each end p
        // + 1 equal knots: with p = 2 and count = 4, k[0] and k[1] take k[2], and k[5] and k[6]
        // take k[4].
        for (std::size_t j = 0; j < p; ++j) k[j] = k[p];
        for (std::size_t j = count + 1; j < k.size(); ++j) k[j] = k[count];
    }
    // Starting at p + 2 and stopping before count leaves k[p + 1] above k[p] and k[count] above
    // its predecessor, so neither end gains multiplicity and the domain keeps a positive length.
    for (std::size_t i = p + 2; i < count; ++i) {
        // The first comparison is of k[i - 1] with itself, so run ends at one more than its
        // multiplicity, which is what copying it into k[i] would give. For p = 2 a single knot
        // gives run = 2 and may be doubled; a double knot gives 3 and may not. Degree 1 therefore
        // keeps simple interior knots.
        std::size_t run = 1;
        while (run <= i && k[i - run] == k[i - 1]) ++run;
        if (random() % 3 == 0 && run <= p) k[i] = k[i - 1];
    }
    return k;
}

// Parameters across the domain and past its ends, the knots themselves included.
std::vector<double> parameters(std::mt19937_64& random, const std::vector<double>& k, std::size_t p, std::size_t n) {
    const double lo = k[p], hi = k[n];
    std::uniform_real_distribution<double> inside(lo, hi);
    // Both ends, a parameter outside each, and the last double below hi, which still belongs to
    // the last non-empty span.
    std::vector<double> out = {lo, hi, lo - 0.75, hi + 0.5, std::nextafter(hi, lo)};
    for (std::size_t j = p; j <= n; ++j) out.push_back(k[j]);
    for (int i = 0; i < 40; ++i) out.push_back(inside(random));
    return out;
}

TEST(PointOnly, BasisValuesAndLowerOrdersAreTheRowsOfTheFullTable) {
    std::mt19937_64 random(7);
    for (std::size_t p = 1; p <= kMaxDegree; ++p)
        for (bool clamp : {true, false}) {
            const std::size_t n = p + 1 + random() % 6;
            const std::vector<double> k = uneven_knots(random, p, n, clamp);
            for (double t : parameters(random, k, p, n)) {
                const std::size_t span = basis::find_span(p, k, n, t);
                const basis::Table full = basis::derivatives(p, k, span, t);
                const basis::Row values = basis::values(p, k, span, t);
                const basis::Table first = basis::derivatives(p, k, span, t, 1);
                // Runs over the whole row rather than stopping at p, so the entries a lower degree
                // leaves unused must match as well.
                for (std::size_t j = 0; j <= kMaxDegree; ++j) {
                    ASSERT_TRUE(same_bits(values[j], full[0][j])) << p << " " << t << " " << j;
                    ASSERT_TRUE(same_bits(first[0][j], full[0][j])) << p << " " << t << " " << j;
                    ASSERT_TRUE(same_bits(first[1][j], full[1][j])) << p << " " << t << " " << j;
                    // Order 2 was not asked for, so its row must be zero. This compares values, so
                    // a negative zero would pass.
                    ASSERT_EQ(first[2][j], 0.0) << p << " " << t << " " << j;
                }
            }
        }
    const std::vector<double> k = {0, 0, 0, 1, 1, 1};
    // Three points of degree 2 have a single span, index 2, from 0 to 1. Spans 1 and 4 lie on
    // either side of it and are refused even though 0.5 itself is in the domain.
    EXPECT_THROW(basis::values(2, k, 1, 0.5), InternalFault);
    EXPECT_THROW(basis::values(2, k, 4, 0.5), InternalFault);
}

template <int D>
SplinePoint<D> random_point(std::mt19937_64& random) {
    std::uniform_real_distribution<double> c(-3.0, 3.0);
    if constexpr (D == 2)
        return {c(random), c(random)};
    else
        return {c(random), c(random), c(random)};
}

// Rational splines of many degrees, clamped and not, and a periodic one, whose parameters wrap.
template <int D>
std::vector<Spline<D>> splines(std::mt19937_64& random) {
    std::uniform_real_distribution<double> weight(0.2, 4.0);
    std::vector<Spline<D>> out;
    for (std::size_t p : {1, 2, 3, 4, 5, 7, 9, 12, 25})
        for (bool clamp : {true, false}) {
            const std::size_t n = p + 1 + random() % 5;
            std::vector<SplinePoint<D>> points;
            std::vector<double> weights;
            for (std::size_t i = 0; i < n; ++i) {
                points.push_back(random_point<D>(random));
                weights.push_back(weight(random));
            }
            out.push_back(Spline<D>::make(p, uneven_knots(random, p, n, clamp), points, weights).value());
        }
    // Degree 2 on uniform knots with its first two points repeated at the end: periodic.
    std::vector<SplinePoint<D>> points;
    for (int i = 0; i < 4; ++i) points.push_back(random_point<D>(random));
    points.push_back(points[0]);
    points.push_back(points[1]);
    // Six points and nine knots: the domain is [2, 6] and the period 4. The last two weights
    // repeat the first two, as the points do, because periodicity needs both.
    auto periodic = Spline<D>::make(2, {0, 1, 2, 3, 4, 5, 6, 7, 8}, points, {1, 2, 0.5, 1.5, 1, 2}).value();
    // EXPECT rather than ASSERT: a fatal assertion needs a function returning void, and this one
    // returns the splines.
    EXPECT_TRUE(periodic.periodic());
    out.push_back(periodic);
    return out;
}

// Checks one dimension. A failed ASSERT leaves only this helper, so the caller still goes on to
// the next dimension.
template <int D>
void expect_spline_bits(std::mt19937_64& random) {
    for (const Spline<D>& s : splines<D>(random))
        for (double t : parameters(random, s.knots(), s.degree(), s.count())) {
            const SplineEval<D> e = s.eval(t);
            ASSERT_TRUE(same_bits(s.point(t), e.point)) << D << " " << s.degree() << " " << t;
            ASSERT_TRUE(same_bits(s.first_derivative(t), e.d1)) << D << " " << s.degree() << " " << t;
        }
}

TEST(PointOnly, SplinePointsAndFirstDerivativesAreTheFullEvaluationsBits) {
    std::mt19937_64 random(11);
    expect_spline_bits<2>(random);
    expect_spline_bits<3>(random);
}

TEST(PointOnly, SurfacePointsAreTheFullEvaluationsBits) {
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> weight(0.2, 4.0);
    for (std::size_t pu : {1, 2, 3, 5, 8})
        for (std::size_t pv : {1, 2, 3, 4})
            for (bool clamp : {true, false}) {
                const std::size_t nu = pu + 1 + random() % 4, nv = pv + 1 + random() % 4;
                std::vector<Vec3> points;
                std::vector<double> weights;
                for (std::size_t i = 0; i < nu * nv; ++i) {
                    points.push_back(random_point<3>(random));
                    weights.push_back(weight(random));
                }
                const std::vector<double> ku = uneven_knots(random, pu, nu, clamp);
                // One direction is clamped exactly when the other is not, so each surface mixes
                // both kinds of ends.
                const std::vector<double> kv = uneven_knots(random, pv, nv, !clamp);
                const NurbsSurface s = NurbsSurface::make({pu, pv}, {ku, kv}, points, weights).value();
                const Surface surface = s;
                const std::vector<double> us = parameters(random, ku, pu, nu), vs = parameters(random, kv, pv, nv);
                // Takes about a third of the parameter pairs. The start a % 3 shifts with a, so
                // any three successive u values together visit all of vs.
                for (std::size_t a = 0; a < us.size(); ++a)
                    for (std::size_t b = a % 3; b < vs.size(); b += 3) {
                        const Vec3 full = s.eval(us[a], vs[b]).point;
                        ASSERT_TRUE(same_bits(s.point(us[a], vs[b]), full)) << pu << pv << " " << us[a] << " " << vs[b];
                        ASSERT_TRUE(same_bits(surface.point(us[a], vs[b]), full));
                    }
            }
    // A closed net (its last row repeats its first on clamped knots): parameters past the domain
    // are wrapped by both paths alike.
    std::vector<Vec3> points;
    // Row 2 copies row 0, which sits at indices 0 to 2 because j runs fastest. The weights below
    // also repeat 1, 2, 1 in those rows, so the weighted points coincide too.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) points.push_back(i == 2 ? points[static_cast<std::size_t>(j)] : random_point<3>(random));
    const NurbsSurface closed =
        NurbsSurface::make({2, 2}, {std::vector<double>{0, 0, 0, 1, 1, 1}, std::vector<double>{0, 0, 0, 1, 1, 1}}, points,
                           {1, 2, 1, 0.5, 1, 3, 1, 2, 1})
            .value();
    ASSERT_TRUE(closed.closed(0));
    // The domain is [0, 1] in both directions: -0.3, 1.7 and 2.5 lie outside it in u, 0.25 is the
    // inside case, and v stays within its range.
    for (double u : {-0.3, 1.7, 2.5, 0.25})
        for (double v : {0.0, 0.5, 1.0}) ASSERT_TRUE(same_bits(closed.point(u, v), closed.eval(u, v).point)) << u << v;
}

TEST(PointOnly, KernelCurvesDispatchToTheSplineAndKeepOtherKindsAsTheyWere) {
    std::mt19937_64 random(17);
    for (const Spline<3>& s : splines<3>(random)) {
        const Curve curve = NurbsCurve(s);
        for (double t : parameters(random, s.knots(), s.degree(), s.count()))
            ASSERT_TRUE(same_bits(curve.point(t), curve.eval(t).point)) << t;
    }
    for (const Spline<2>& s : splines<2>(random)) {
        const Curve2 curve = NurbsCurve2(s);
        for (double t : parameters(random, s.knots(), s.degree(), s.count())) {
            ASSERT_TRUE(same_bits(curve.point(t), curve.eval(t).point)) << t;
            ASSERT_TRUE(same_bits(curve.first_derivative(t), curve.eval(t).d1)) << t;
        }
    }
    const Curve2 circle = Circle2{math::Frame2::make({1, 1}, {0.6, 0.8}, false).value(), 1.5};
    const Curve line = Line{{1, 2, 3}, {0.5, -1, 2}};
    // A circle and a line have no spline to dispatch to, yet the shorter calls must still agree
    // with their own eval bit for bit, negative parameters included.
    for (double t : {-2.0, 0.0, 0.7, 3.9}) {
        EXPECT_TRUE(same_bits(circle.point(t), circle.eval(t).point));
        EXPECT_TRUE(same_bits(circle.first_derivative(t), circle.eval(t).d1));
        EXPECT_TRUE(same_bits(line.point(t), line.eval(t).point));
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::geom::nurbs
