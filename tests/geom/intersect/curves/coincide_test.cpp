/*
 * Asks whether two curves run along the same points, and finds where conics in different planes
 * meet. For coincidence the direction, the starting point and the kind of representation do not
 * matter, only the shape within the linear tolerance, and a pair that can be neither proved nor
 * disproved is an error. For crossings an empty list means the conics miss, while an absent list
 * means the method does not apply to the pair.
 */
#include "geom/intersect/curves/coincide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/expect_near.h"
#include "support/geom/curve_fixture.h"
#include "support/numbers.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;
using testing::cubic;
using testing::frame;
using testing::line;

using norve::testing::numbers::kPi;
constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;
const math::Frame W = math::Frame::world();

// Gives each comparison a fresh meter, so no row inherits ticks from an earlier one.
std::expected<bool, GeomError> coincide(const Curve& a, const Curve& b) {
    math::Meter meter;
    return curves_coincide(a, b, meter, kLinear, kAngular);
}

const std::vector<Vec3> kWave = {{0, 0, 0}, {1, 2, 0.5}, {2, -1, 0}, {3, 1, -0.5}, {4, 0, 0}};

TEST(CurvesCoincide, ByKinds) {
    const Curve circle = Circle{frame({1, 0, 2}, {0, 0, 1}, {1, 0, 0}), 1.5};
    const Curve wave = cubic(kWave);
    struct Case {
        const char* what;
        Curve a, b;
        bool expected;
    };
    std::vector<Vec3> nudged = kWave;
    // The shift is √(3² + 3² + 2²) · 1e-8 ≈ 4.7e-8 long, under the linear tolerance of 1e-7.
    // Moving all control points alike moves the whole curve by just that much.
    for (auto& p : nudged) p = p + Vec3{3e-8, -3e-8, 2e-8};
    std::vector<Vec3> moved = kWave;
    // One control point moves by 1e-3, ten thousand times the linear tolerance, so only part of
    // the curve departs from the original.
    moved[2] = moved[2] + Vec3{0, 0, 1e-3};
    // Lines count as unbounded: the line starting at (5, 5, 0) coincides with a segment that ends
    // at (3, 3, 0), in either order of the arguments. The first row is off by 5e-8, within
    // tolerance, and the second by 1e-6, ten times over it. An ellipse with equal radii counts as
    // a circle, whichever way its axes point.
    const Case cases[] = {
        {"one line twice, opposite senses", line({0, 0, 0}, {1, 1, 0}), line({3, 3, 5e-8}, {-1, -1, 0}), true},
        {"parallel lines apart", line({0, 0, 0}, {1, 1, 0}), line({0, 0, 1e-6}, {1, 1, 0}), false},
        {"a line and a circle", line({0, 0, 2}, {1, 0, 0}), circle, false},
        {"a circle and a line", circle, line({0, 0, 2}, {1, 0, 0}), false},
        {"a circle with its frame turned about the normal", circle,
         Circle{frame({1, 0, 2}, {0, 0, 1}, {0.6, 0.8, 0}), 1.5}, true},
        {"a circle with its normal reversed", circle, Circle{frame({1, 0, 2}, {0, 0, -1}, {1, 0, 0}), 1.5}, true},
        {"circles of other radii", circle, Circle{frame({1, 0, 2}, {0, 0, 1}, {1, 0, 0}), 1.4}, false},
        {"circles in crossing planes", circle, Circle{frame({1, 0, 2}, {0, 1, 0}, {1, 0, 0}), 1.5}, false},
        {"an ellipse that is the circle", circle, Ellipse{frame({1, 0, 2}, {0, 0, 1}, {0, 1, 0}), 1.5, 1.5}, true},
        {"an ellipse that is not", circle, Ellipse{frame({1, 0, 2}, {0, 0, 1}, {1, 0, 0}), 1.5, 1.2}, false},
        {"a NURBS segment on a line", cubic({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}), line({5, 5, 0}, {1, 1, 0}),
         true},
        {"a line on a NURBS segment", line({5, 5, 0}, {1, 1, 0}), cubic({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}),
         true},
        {"a NURBS curve across a line", wave, line({0, 0, 0}, {1, 0, 0}), false},
        {"the exact NURBS circle", nurbs::NurbsCurve::circle(frame({1, 0, 2}, {0, 0, 1}, {1, 0, 0}), 1.5, 0, 2 * kPi).value(),
         circle, true},
        {"a circle and a NURBS circle of another radius", circle,
         nurbs::NurbsCurve::circle(frame({1, 0, 2}, {0, 0, 1}, {1, 0, 0}), 1.6, 0, 2 * kPi).value(), false},
        {"a NURBS circle out of the plane", circle,
         nurbs::NurbsCurve::circle(frame({1, 0, 2.5}, {0, 0, 1}, {1, 0, 0}), 1.5, 0, 2 * kPi).value(), false},
        {"a NURBS curve and itself nudged within linear", wave, cubic(nudged), true},
        {"a NURBS curve and a moved copy", wave, cubic(moved), false},
    };
    for (const auto& c : cases) {
        const auto r = coincide(c.a, c.b);
        ASSERT_TRUE(r) << c.what << ": " << r.error().message();
        EXPECT_EQ(*r, c.expected) << c.what;
    }
}

TEST(CurvesCoincide, SamplingCannotProveTheSameShapeWithInsertedKnots) {
    const Curve wave = cubic(kWave);
    const auto& spline = std::get<nurbs::NurbsCurve>(wave).spline();
    // Inserting knots leaves the shape alone but changes the knots and control points, so the two
    // curves can no longer be matched point by point.
    const Curve refined = nurbs::NurbsCurve(spline.insert_knot(0.5, 1).value().insert_knot(1.25, 2).value());
    for (const auto& [a, b] : {std::pair{&wave, &refined}, std::pair{&refined, &wave}}) {
        const auto r = coincide(*a, *b);
        ASSERT_FALSE(r);
        // Agreement at samples is not proof, so the answer is an error instead of true. Callers
        // must not read this error as a finding that the curves differ.
        EXPECT_EQ(r.error(), GeomError(GeomError::Unsupported{wave.geom_kind(), wave.geom_kind()}))
            << r.error().message();
    }
    // A different representation of a different shape is disproved by a sample.
    std::vector<Vec3> moved = kWave;
    moved[3] = moved[3] + Vec3{0, 0.01, 0};
    const auto r = coincide(refined, cubic(moved));
    ASSERT_TRUE(r) << r.error().message();
    // One sample off the other curve is enough to disprove coincidence, so here a plain false is
    // possible although the representations differ.
    EXPECT_FALSE(*r);
}

TEST(CurvesCoincide, RefusesUnusableTolerances) {
    math::Meter meter;
    // The two circles are identical, yet the zero angular tolerance is refused before the shapes
    // are compared.
    const auto r = curves_coincide(Circle{W, 1.0}, Circle{W, 1.0}, meter, kLinear, 0.0);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is<GeomError::InvalidTolerance>());
    EXPECT_FALSE(conic_crossings(Circle{W, 1.0}, Circle{W, 1.0}, -1.0, kAngular));
}

TEST(ConicCrossings, WhereTheLineOfThePlanesMeetsTheConics) {
    const Curve a = Circle{W, 2.0};
    // b stands upright on the x axis through a's rim: one crossing at (2, 0, 0); the other root,
    // (-2, 0, 0), is far from b.
    const Curve b = Circle{frame({3, 0, 0}, {0, 1, 0}, {1, 0, 0}), 1.0};
    const auto hits = conic_crossings(a, b, kLinear, kAngular);
    // Two layers are checked: the call succeeded, and the method applied to the pair.
    ASSERT_TRUE(hits && *hits);
    ASSERT_EQ((*hits)->size(), 1u);
    const auto& h = (**hits)[0];
    EXPECT_EQ(h.kind, MeetKind::Crossing);
    expect_near(h.point, {2, 0, 0}, 1e-12, "crossing");
    EXPECT_NEAR(h.ta, 0.0, 1e-12);
    // The parameter on b is checked through the point it gives, so the test need not fix where b
    // starts.
    expect_near(b.point(h.tb), h.point, 1e-12, "on b");

    // Two circles of one sphere's great circles cross twice, sorted by ta.
    const Curve great = Circle{frame({0, 0, 0}, {1, 0, 1}, {0, 1, 0}), 2.0};
    // The plane of the second circle contains the y axis, which is therefore the line where the
    // planes meet. It cuts both circles at (0, 2, 0) and (0, −2, 0), so ta is π/2 and 3π/2.
    const auto two = conic_crossings(a, great, kLinear, kAngular);
    ASSERT_TRUE(two && *two);
    ASSERT_EQ((*two)->size(), 2u);
    EXPECT_NEAR((**two)[0].ta, kPi / 2, 1e-12);
    EXPECT_NEAR((**two)[1].ta, 3 * kPi / 2, 1e-12);

    // The meeting line tangent to a: one tangent; b reaches it there.
    const Curve upright = Circle{frame({0, 2, 1}, {0, 1, 0}, {1, 0, 0}), 1.0};
    // The planes meet in the line y = 2, z = 0, which touches a at (0, 2, 0). That is also the
    // lowest point of the upright circle, whose centre is 1 above it.
    const auto touch = conic_crossings(a, upright, kLinear, kAngular);
    ASSERT_TRUE(touch && *touch);
    ASSERT_EQ((*touch)->size(), 1u);
    EXPECT_EQ((**touch)[0].kind, MeetKind::Tangent);
    EXPECT_NEAR((**touch)[0].ta, kPi / 2, 1e-12);

    // A meeting line that misses a: an empty list, not nothing.
    const auto miss = conic_crossings(a, Circle{frame({0, 5, 0}, {0, 1, 0}, {1, 0, 0}), 1.0}, kLinear, kAngular);
    // The planes meet at y = 5, beyond a's radius of 2. The method applies and finds nothing,
    // hence a present but empty list.
    ASSERT_TRUE(miss && *miss);
    EXPECT_TRUE((*miss)->empty());
}

TEST(ConicCrossings, NothingWhereItDoesNotApply) {
    const Curve a = Ellipse{W, 2.0, 1.0};
    struct Case {
        const char* what;
        Curve b;
    };
    // Parallel planes have no line in common and equal planes have no single one. A line or a
    // spline is not a conic, so there is no pair of conic planes to start from.
    const Case cases[] = {
        {"parallel planes", Circle{frame({0, 0, 1}, {0, 0, -1}, {1, 0, 0}), 1.0}},
        {"one plane", Circle{frame({0.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.0}},
        {"a line", line({0, 0, 0}, {0, 0, 1})},
        {"a NURBS curve", cubic(kWave)},
    };
    for (const auto& c : cases) {
        const auto r = conic_crossings(a, c.b, kLinear, kAngular);
        ASSERT_TRUE(r) << c.what;
        EXPECT_FALSE(r->has_value()) << c.what;
        // Swapping the arguments must not change the answer, so the curve that rules the method
        // out is tried in both places.
        const auto back = conic_crossings(c.b, a, kLinear, kAngular);
        ASSERT_TRUE(back) << c.what;
        EXPECT_FALSE(back->has_value()) << c.what;
    }
}

}  // namespace
}  // namespace norve::geom::intersect
