/*
 * Checks the NURBS surface itself: validation on construction, evaluation with derivatives, closed
 * and periodic directions, splitting into Bezier patches, collapsed rows, motions and value
 * semantics. Three small fixtures supply surfaces whose exact shape is known, and other nets are
 * written out where a test needs a special one. The surface is also wrapped in the general Surface
 * type, to see that normals, bounds, chord steps, periods and projection reach the NURBS code.
 * Nets are listed with v running fastest, and direction 0 is u, direction 1 is v.
 */
#include "geom/nurbs/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geom/surface.h"
#include "platform/ieee.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using testing::expect_near;
using testing::frame;

using nurbs::NurbsSurface;
using platform::Vec3;

using norve::platform::kInf;
using norve::testing::numbers::kNaN;

// z = u·v over the unit square.
NurbsSurface bilinear() {
    // Only the corner (1, 1) is raised, and x and y equal u and v. Derivatives can be read off the
    // formula: S_u = (1, 0, v), S_v = (0, 1, u), and S_uv = (0, 0, 1) is the one second derivative
    // that is not zero.
    return NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                              {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}}, {1, 1, 1, 1})
        .value();
}

// A quarter of the unit cylinder about z, height 2: u along the arc, v along z.
NurbsSurface quarter_cylinder() {
    // The cosine of 45 degrees, the middle weight that turns the quadratic into a true circular
    // arc. At u = 0.5 both x and y are (0.25 + 0.5w) / (0.5 + 0.5w) ≈ 0.6036 / 0.8536 ≈ 0.7071,
    // which lies on the unit circle; with weight 1 the point would be 0.75.
    const double w = std::sqrt(0.5);
    return NurbsSurface::make({2, 1}, {std::vector<double>{0, 0, 0, 1, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                              {{1, 0, 0}, {1, 0, 2}, {1, 1, 0}, {1, 1, 2}, {0, 1, 0}, {0, 1, 2}},
                              {1, 1, w, w, 1, 1})
        .value();
}

// A cone whose u = 0 row is the apex: degree 1 in both directions.
NurbsSurface cone_like() {
    // The first two entries are the u = 0 row and coincide. The straight rulings from there to the
    // edge between (1, 0, 0) and (0, 1, 0) fill a flat triangle, so away from the apex the normal
    // is constant.
    return NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                              {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {1, 1, 1, 1})
        .value();
}

TEST(NurbsSurfaceMake, RefusesWithTheFirstBrokenRule) {
    struct Case {
        const char* name;
        std::array<std::size_t, 2> degree;
        std::vector<double> ku, kv;
        std::vector<Vec3> points;
        std::vector<double> weights;
        std::string reason;
    };
    const std::vector<double> k1{0, 0, 1, 1};
    const std::vector<Vec3> four{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    const std::vector<double> ones{1, 1, 1, 1};
    // Several cases break more than one rule, to fix which is reported: the first has bad degrees
    // in both directions and names u, and the case with five points also has only four weights but
    // names the net size. Positions in the messages are (u, v) pairs, so flat index 1 in a 2 × 2
    // net reads (0, 1) and index 2 reads (1, 0).
    const Case cases[] = {
        {"degree 0 in u", {0, 26}, k1, k1, four, ones, "u: degree 0 is not in 1..=25"},
        {"degree 26 in v", {1, 26}, k1, k1, four, ones, "v: degree 26 is not in 1..=25"},
        {"too few knots", {3, 1}, {0, 0, 0, 1, 1, 1, 1}, k1, four, ones,
         "u: 7 knots for degree 3 leave fewer than 4 control points"},
        {"decreasing knots", {1, 1}, k1, {0, 1, 0.5, 1}, four, ones, "v: knots 1 and 2 decrease: 1 > 0.5"},
        {"one point too many", {1, 1}, k1, k1, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 2, 2}}, ones,
         "5 control points for a 2 \u00d7 2 net"},
        {"weights", {1, 1}, k1, k1, four, {1, 1, 1}, "3 weights for 4 control points"},
        {"NaN in the last point", {1, 1}, k1, k1, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, kNaN, 0}}, ones,
         "control point (1, 1) is not finite"},
        {"zero weight", {1, 1}, k1, k1, four, {1, 0, 1, 1}, "weight (0, 1) is 0: weights are finite and positive"},
        {"infinite weight", {1, 1}, k1, k1, four, {1, 1, kInf, 1},
         "weight (1, 0) is inf: weights are finite and positive"},
    };
    for (const Case& c : cases) {
        const auto made = NurbsSurface::make(c.degree, {c.ku, c.kv}, c.points, c.weights);
        ASSERT_FALSE(made.has_value()) << c.name;
        EXPECT_EQ(made.error().message(), "degenerate NURBS surface: " + c.reason) << c.name;
    }
    // The smallest valid cubic direction: 8 − 3 − 1 = 4 points in u times 2 in v gives 8. The
    // points all lie at the origin, so coincident control points are no reason to refuse.
    EXPECT_TRUE(NurbsSurface::make({3, 1}, {std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}, k1}, std::vector<Vec3>(8), std::vector<double>(8, 1))
                    .has_value())
        << "eight knots of degree 3: one Bezier span";
}

TEST(NurbsSurfaceEval, BilinearPatch) {
    const NurbsSurface s = bilinear();
    const nurbs::SurfaceEval e = s.eval(0.25, 0.5);
    expect_near(e.point, {0.25, 0.5, 0.125}, 1e-15, "S");
    expect_near(e.du, {1, 0, 0.5}, 1e-15, "S_u");
    expect_near(e.dv, {0, 1, 0.25}, 1e-15, "S_v");
    expect_near(e.duu, {0, 0, 0}, 1e-15, "S_uu");
    expect_near(e.duv, {0, 0, 1}, 1e-15, "S_uv");
    expect_near(e.dvv, {0, 0, 0}, 1e-15, "S_vv");
    // The last span has to include its right end; otherwise the domain's end would fall into no
    // span. A tolerance of 0 demands the corner control point itself.
    expect_near(s.eval(1, 1).point, {1, 1, 1}, 0, "the domain's end takes the last span");
    expect_near(s.eval(-1, 0).point, {-1, 0, 0}, 1e-15, "below the domain the first span extrapolates");
}

TEST(NurbsSurfaceEval, RationalDerivativesMatchDifferences) {
    const NurbsSurface s = quarter_cylinder();
    // Central differences have an error of order h², about 1e-12, plus rounding of roughly 1e-16 /
    // h = 1e-10. The tolerances of 1e-8 and 1e-7 leave room for both. A much smaller h would let
    // rounding dominate.
    const double h = 1e-6;
    for (auto [u, v] : {std::pair{0.2, 0.3}, std::pair{0.5, 0.9}, std::pair{0.8, 0.1}}) {
        const nurbs::SurfaceEval e = s.eval(u, v);
        EXPECT_NEAR(std::hypot(e.point.x, e.point.y), 1.0, 1e-15) << "on the cylinder";
        EXPECT_NEAR(e.point.z, 2 * v, 1e-15);
        expect_near(e.du, (s.eval(u + h, v).point - s.eval(u - h, v).point) / (2 * h), 1e-8, "S_u");
        expect_near(e.dv, (s.eval(u, v + h).point - s.eval(u, v - h).point) / (2 * h), 1e-8, "S_v");
        // Second derivatives are compared with differences of the first derivatives, which the two
        // lines above have just checked. Differencing points twice would divide the rounding error
        // by h².
        expect_near(e.duu, (s.eval(u + h, v).du - s.eval(u - h, v).du) / (2 * h), 1e-7, "S_uu");
        expect_near(e.duv, (s.eval(u, v + h).du - s.eval(u, v - h).du) / (2 * h), 1e-7, "S_uv");
        expect_near(e.dvv, (s.eval(u, v + h).dv - s.eval(u, v - h).dv) / (2 * h), 1e-7, "S_vv");
    }
}

TEST(NurbsSurfacePeriod, ClosedOnClampedKnots) {
    // A full ring of a degree-1 polygon in u (first and last rows equal), straight in v.
    const NurbsSurface s =
        NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 2, 3, 3}, std::vector<double>{0, 0, 1, 1}},
                           {{1, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0, 1, 1}, {-1, 0, 0}, {-1, 0, 1}, {1, 0, 0}, {1, 0, 1}},
                           std::vector<double>(8, 1))
            .value();
    EXPECT_TRUE(s.closed(0));
    EXPECT_FALSE(s.period(0).has_value());
    EXPECT_FALSE(s.closed(1));
    // The length of the u domain is 3, so 3.75 goes back to 0.75, while 1.5 is already inside. The
    // v direction is open, so there 1.5 is returned unchanged although it lies outside [0, 1].
    EXPECT_EQ(s.wrap(0, 3 + 0.25 * 3), 0.25 * 3);
    EXPECT_EQ(s.wrap(0, 1.5), 1.5);
    EXPECT_EQ(s.wrap(1, 1.5), 1.5);
    EXPECT_EQ(s.closure()[0], 3.0);
    EXPECT_FALSE(s.closure()[1].has_value());
    // Surface reports the closing length as a period even though the NURBS surface has no period
    // of its own here: period(0) stays reserved for periodic knots.
    EXPECT_EQ(Surface(s).period(), (SurfacePeriod{3.0, std::nullopt}));
}

TEST(NurbsSurfacePeriod, PeriodicKnotsAndRows) {
    // Degree 1, knots 0..4, rows 0 and 2 equal: periodic with period 2 over the domain [1, 3].
    const std::vector<Vec3> net{{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}};
    const NurbsSurface s =
        NurbsSurface::make({1, 1}, {std::vector<double>{0, 1, 2, 3, 4}, std::vector<double>{0, 0, 1, 1}}, net,
                           std::vector<double>(6, 1))
            .value();
    EXPECT_EQ(s.period(0), 2.0);
    EXPECT_FALSE(s.closed(0));
    // The range is half open: the upper end 3 maps to 1, and 4.5 maps to 2.5.
    EXPECT_EQ(s.wrap(0, 3.0), 1.0);
    EXPECT_EQ(s.wrap(0, 4.5), 2.5);
    EXPECT_EQ(s.domain(), (ParamBox{{1, 3}, {0, 1}}));
    expect_near(s.eval(4.0, 0.5).point, s.eval(2.0, 0.5).point, 0, "eval wraps");
    // Rows that match in position but not in weight are neither periodic nor closed.
    const NurbsSurface weighted =
        NurbsSurface::make({1, 1}, {std::vector<double>{0, 1, 2, 3, 4}, std::vector<double>{0, 0, 1, 1}}, net,
                           {1, 1, 1, 1, 2, 2})
            .value();
    EXPECT_FALSE(weighted.period(0).has_value());
    EXPECT_FALSE(weighted.closed(0));
}

TEST(NurbsSurfacePatches, OnePerNonEmptySpanPairInOrder) {
    // Degree 2 in u with a double interior knot: two u spans; one v span.
    std::vector<Vec3> net;
    // The knots leave 8 − 2 − 1 = 5 points in u, with two in v. Quadratic heights, an added j and
    // uneven weights keep the net free of symmetries that could hide swapped indices.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 2; ++j) net.push_back({double(i), double(j), double(i * i) * 0.1 + j});
    const NurbsSurface s =
        NurbsSurface::make({2, 1}, {std::vector<double>{0, 0, 0, 1, 1, 2, 2, 2}, std::vector<double>{0, 0, 1, 1}}, net,
                           {1, 2, 1, 1, 0.5, 1, 1, 1, 1, 1})
            .value();
    const auto patches = s.patches();
    // The double knot at 1 encloses a span of length zero, which yields no patch; [0, 1] and [1,
    // 2] remain. Each patch has (2 + 1) * (1 + 1) = 6 net points.
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].u_range, (ParamRange{0, 1}));
    EXPECT_EQ(patches[1].u_range, (ParamRange{1, 2}));
    for (const nurbs::Patch& p : patches) {
        EXPECT_EQ(p.span_u, p.u_range);
        EXPECT_EQ(p.v_range, (ParamRange{0, 1}));
        EXPECT_EQ(p.depth, 0u);
        ASSERT_EQ(p.net.size(), 6u);
        // The corner points of a Bezier net are the surface's corners.
        const auto corner = [&](std::size_t a, std::size_t b) {
            // Net entries are homogeneous, with the weight in h[3] and the coordinates already
            // multiplied by it, so they must be divided before they can be compared with points.
            // The factor 2 is the number of v entries per row.
            const nurbs::Homogeneous& h = p.net[a * 2 + b];
            return Vec3{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
        };
        expect_near(corner(0, 0), s.eval(p.u_range.lo, 0).point, 1e-14, "corner 00");
        expect_near(corner(2, 1), s.eval(p.u_range.hi, 1).point, 1e-14, "corner 21");
        expect_near(corner(0, 1), s.eval(p.u_range.lo, 1).point, 1e-14, "corner 01");
        expect_near(corner(2, 0), s.eval(p.u_range.hi, 0).point, 1e-14, "corner 20");
    }
}

TEST(NurbsSurfaceRows, CollapsedRowsAndSingularities) {
    const auto rows = cone_like().collapsed_rows();
    ASSERT_EQ(rows.size(), 1u);
    // Parameter 0 with value 0 means that u is held at 0 while v runs. The singularity below
    // carries the same three facts in another order, point first.
    EXPECT_EQ(rows[0].param, 0u);
    EXPECT_EQ(rows[0].value, 0.0);
    EXPECT_EQ(rows[0].point, (Vec3{0, 0, 1}));
    EXPECT_EQ(Surface(cone_like()).singularities(), (std::vector<Singularity>{{{0, 0, 1}, 0, 0.0}}));
    EXPECT_TRUE(bilinear().collapsed_rows().empty());
    // Both v rows of a degree-1 net collapsed: start before end.
    const NurbsSurface pinched =
        NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                           {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}}, {1, 1, 1, 1})
            .value();
    const auto v_rows = pinched.collapsed_rows();
    ASSERT_EQ(v_rows.size(), 2u);
    EXPECT_EQ(v_rows[0].param, 1u);
    EXPECT_EQ(v_rows[0].value, 0.0);
    EXPECT_EQ(v_rows[1].value, 1.0);
}

TEST(NurbsSurfaceMotion, TransformedAndMirroredMapControlPointsOnly) {
    const NurbsSurface s = quarter_cylinder();
    EXPECT_EQ(s.transformed(math::Isometry::identity()), s);
    const auto mirror = math::Reflection::make({0.5, 0, 0}, {1, 1, 0}).value();
    // A reflection is its own inverse, so applying it twice has to bring the net back. The points
    // pass through arithmetic and get a tolerance, while knots and weights are carried over and
    // must match exactly.
    const NurbsSurface twice = s.mirrored(mirror).mirrored(mirror);
    EXPECT_EQ(twice.knots(0), s.knots(0));
    EXPECT_EQ(twice.weights(), s.weights());
    for (std::size_t k = 0; k < s.control_points().size(); ++k)
        expect_near(twice.control_points()[k], s.control_points()[k], 1e-15, "mirrored twice");
    // The mirrored surface keeps its parameters, so the map is the identity: the image at (0.3,
    // 0.4) is the mirrored original point at the same (0.3, 0.4).
    const auto [image, map] = Surface(s).mirrored(mirror);
    EXPECT_EQ(map, ParamMap::Identity);
    expect_near(image.point(0.3, 0.4), mirror.apply(s.eval(0.3, 0.4).point), 1e-15, "same parameters");
}

TEST(NurbsSurfaceAsSurface, NormalBoundsStepsAndRefusals) {
    const Surface cone = cone_like();
    // On the collapsed row S_v is zero, so the tangents span no plane and there is no normal to
    // return.
    EXPECT_FALSE(cone.normal(0, 0.5).has_value()) << "the collapsed row";
    const auto n = cone.normal(0.5, 0.5);
    ASSERT_TRUE(n.has_value());
    EXPECT_NEAR(n->norm(), 1.0, 1e-15);

    const Surface patch = bilinear();
    EXPECT_EQ(patch.domain(), (ParamBox{{0, 1}, {0, 1}}));
    // The box is that of the control points, which encloses the surface because the weights are
    // positive. Here its corners are attained, so the values are exact.
    const auto box = patch.bounds({{0, 1}, {0, 1}});
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->min, (Vec3{0, 0, 0}));
    EXPECT_EQ(box->max, (Vec3{1, 1, 1}));
    EXPECT_FALSE(patch.bounds({{2, 3}, {0, 1}}).has_value()) << "outside the knots";
    EXPECT_FALSE(patch.bounds({{0, kInf}, {0, 1}}).has_value());

    // z = u·v: S_uu·n = S_vv·n = 0 and |S_uv·n| is largest, 1, at (0, 0): K = 2.
    const double c = 1e-3;
    // Both boxes give √(8 · 0.001 / 2) = √0.004 ≈ 0.063, although the second lies wholly outside
    // the domain: the requested box does not change the result.
    for (const ParamBox& b : {ParamBox{{0, 1}, {0, 1}}, ParamBox{{5, 9}, {-3, -2}}}) {
        const ChordSteps steps = patch.chord_steps_along(b, c);
        EXPECT_EQ(steps.du, std::sqrt(8 * c / 2.0));
        EXPECT_EQ(steps.dv, std::sqrt(8 * c / 2.0));
    }
    // A plane has no second derivatives, so the curvature bound is 0 and no step is too long;
    // infinity stands for that.
    const ChordSteps flat =
        Surface(NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                                   {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
                    .value())
            .chord_steps({{0, 1}, {0, 1}}, c);
    EXPECT_EQ(flat.du, kInf);
    EXPECT_EQ(flat.dv, kInf);

    // NURBS surfaces offer no offset, not even for distance 0, where the result would be the
    // surface itself.
    EXPECT_FALSE(patch.offset(0.0).has_value());
    EXPECT_FALSE(patch.offset(1.0).has_value());
    // The NURBS branch of Surface::project runs the patch search.
    const Vec3 x{0.5, 0.5, 1};
    const auto foot = patch.project(x).value();
    EXPECT_NEAR(foot.distance, (patch.eval(foot.uv.x, foot.uv.y).point - x).norm(), 1e-15);
    // Compares the foot with a grid of 21 × 21 points and no slack. A search that settled in a
    // merely local minimum would lose to some grid point.
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) EXPECT_LE(foot.distance, (patch.point(i / 20.0, j / 20.0) - x).norm());
}

// The net is shared between copies: copies, moves and the moved-from source all keep the value,
// and equality compares values, not the shared block.
TEST(NurbsSurfaceValue, CopiesAndMovesKeepTheValueAndEqualityComparesValues) {
    const NurbsSurface a = quarter_cylinder();
    const NurbsSurface twin = quarter_cylinder();
    EXPECT_EQ(a, twin);
    // The addresses differ because the two surfaces were built separately, so their equality can
    // only come from comparing the contents.
    EXPECT_NE(&a.control_points(), &twin.control_points());
    // A shift of 1e-12 along z is enough to make the surfaces unequal, as the comparison has no
    // tolerance.
    const math::Isometry shift({0.0, 0.0, 0.0, 1.0}, {0, 0, 1e-12});
    EXPECT_FALSE(a == a.transformed(shift));

    NurbsSurface copy = a;
    EXPECT_EQ(copy, a);
    NurbsSurface moved = std::move(copy);
    EXPECT_EQ(moved, a);
    EXPECT_EQ(copy, a);  // NOLINT: a moved-from surface stays whole
    EXPECT_EQ(copy.eval(0.3, 0.4).point, a.eval(0.3, 0.4).point);

    // The target begins as a different surface, with other degrees and another net size, so an
    // assignment that did nothing or copied only part would be noticed.
    NurbsSurface assigned = bilinear();
    assigned = twin;
    EXPECT_EQ(assigned, a);
    NurbsSurface target = bilinear();
    target = std::move(assigned);
    EXPECT_EQ(target, a);
    EXPECT_EQ(assigned, a);  // NOLINT
}

}  // namespace
}  // namespace norve::geom
