/*
 * Checks the implicit equation F = 0 built from analytic surfaces: its stored parameters, signed
 * distance, gradients, substitution of curves and patches, and firmness. The function equation
 * writes F out a second time, and slope, along and along_conic are compared with it, so a change
 * of scale in F has to be made in both places. Coordinates differ by call: distance, gradient,
 * level and along_conic take world input, while slope and along work in the surface's local frame,
 * and gradients come back local. NURBS surfaces have no implicit form and appear only as refused
 * input or as a partner.
 */
#include "geom/implicit.h"
#include "platform/boxed.h"
#include "platform/overload.h"
#include "support/expect_near.h"
#include "support/geom/analytic_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using testing::expect_near;
using testing::frame;
using testing::kAnalytic;
using testing::kTilted;
using testing::Named;

using platform::Vec3;

using norve::testing::numbers::kNaN;

// World axes at a shifted origin: points on the axis stay exactly on it in local coordinates.
const math::Frame kShifted = frame({1, -2, 0.5}, {0, 0, 1}, {1, 0, 0});

// Throws when the surface has no implicit form, so a test that passes a NURBS surface here fails
// at once instead of reading an empty result.
Implicit implicit_of(const Surface& s) { return Implicit::of(s).value(); }

// The flat unit square at z = 0, with v running fastest through the control points. It has the
// shape of a plane, so a refusal by Implicit::of depends on the kind of surface and not on its
// geometry.
nurbs::NurbsSurface bilinear_patch() {
    return *nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, {0, 0, 1, 1}},
                                      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1});
}

// F written out from its defining table, in local coordinates, for checking the substitutions.
double equation(const Surface& s, Vec3 q) {
    const double x = q.x, y = q.y, z = q.z;
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane&) { return z; },
            [&](const Cylinder& c) { return x * x + y * y - c.radius * c.radius; },
            [&](const EllipticCylinder& e) {
                // Divided through by the squared radii, so F is a pure number here, whereas the
                // circular cylinder's F is a squared length; this scale shows up in slope and
                // firmness.
                return x * x / (e.major_radius * e.major_radius) + y * y / (e.minor_radius * e.minor_radius) - 1;
            },
            [&](const Cone& c) {
                // Height above the apex, which lies radius / tan(half_angle) below the frame's
                // origin. At z = 0 and distance radius from the axis the two terms cancel, and
                // squaring zeta makes the equation cover both halves of the cone.
                const double zeta = z + c.radius / std::tan(c.half_angle);
                const double ch = std::cos(c.half_angle), sh = std::sin(c.half_angle);
                return (x * x + y * y) * ch * ch - zeta * zeta * sh * sh;
            },
            [&](const Sphere& c) { return x * x + y * y + z * z - c.radius * c.radius; },
            [&](const Torus& t) {
                const double big = t.major_radius, small = t.minor_radius;
                // Squaring removes the square root from the distance to the tube's centre circle,
                // which makes F a polynomial of degree 4.
                const double s = x * x + y * y + z * z + big * big - small * small;
                return s * s - 4 * big * big * (x * x + y * y);
            },
            [&](const nurbs::NurbsSurface&) { return kNaN; },
        },
        static_cast<const Surface::variant&>(s));
}

int degree_of(SurfaceKind kind) {
    // The power of W needed to clear the denominators when a rational curve is put into F; only
    // analytic kinds may be passed.
    return kind == SurfaceKind::Plane ? 1 : kind == SurfaceKind::Torus ? 4 : 2;
}

TEST(Implicit, HoldsTheKindParametersAndFrameOfItsSurface) {
    struct Case {
        Surface surface;
        SurfaceKind kind;
        std::array<double, 3> parameters;
    };
    // Unused slots are zero. The cone keeps the sine and cosine of its half angle in place of the
    // angle, and the comparison is exact, so they must be computed just as std::sin and std::cos
    // give them.
    const Case cases[] = {
        {Plane{kTilted}, SurfaceKind::Plane, {0, 0, 0}},
        {Cylinder{kTilted, 2.0}, SurfaceKind::Cylinder, {2, 0, 0}},
        {EllipticCylinder{kTilted, 3.0, 1.5}, SurfaceKind::EllipticCylinder, {3, 1.5, 0}},
        {Cone{kTilted, 1.5, 0.4}, SurfaceKind::Cone, {1.5, std::sin(0.4), std::cos(0.4)}},
        {Sphere{kTilted, 2.5}, SurfaceKind::Sphere, {2.5, 0, 0}},
        {Torus{kTilted, 3.0, 1.0}, SurfaceKind::Torus, {3, 1, 0}},
    };
    for (const Case& c : cases) {
        const Implicit f = implicit_of(c.surface);
        EXPECT_EQ(f.kind(), c.kind);
        EXPECT_EQ(f.parameters(), c.parameters);
        EXPECT_EQ(f.frame(), kTilted);
    }
    EXPECT_FALSE(Implicit::of(bilinear_patch()).has_value());
}

TEST(Implicit, OutlivesTheSurfaceItWasMadeFrom) {
    std::optional<Implicit> f;
    {
        const Surface temporary = Sphere{kTilted, 2.5};
        // The surface is destroyed at the end of this block, so the distance below, 4 − 2.5 = 1.5,
        // can only come from values the Implicit owns.
        f = Implicit::of(temporary);
    }
    EXPECT_NEAR(f->distance(kTilted.to_world({0, 0, 4})), 1.5, 1e-12);
}

// A point pushed off the surface along its outward normal by d has signed distance d and the
// normal, in local coordinates, as gradient.
TEST(Implicit, DistanceAndGradientFollowTheNormal) {
    const std::pair<double, double> params[] = {{0.3, 0.2}, {2.0, -0.7}, {5.0, 1.1}};
    for (const Named& k : kAnalytic) {
        const Implicit f = implicit_of(k.surface);
        for (auto [u, v] : params) {
            const Vec3 n = k.surface.normal(u, v).value();
            // The negative offset lies on the inner side and fixes the sign convention: distance
            // is negative against the outward normal.
            for (double d : {-0.25, 0.0, 0.3}) {
                const Vec3 p = k.surface.point(u, v) + d * n;
                const std::string what = std::string(k.name) + " at d = " + std::to_string(d);
                EXPECT_NEAR(f.distance(p), d, 1e-9) << what;
                // The normal is a direction in world axes, so only the rotation is applied to it,
                // without the shift of the origin.
                expect_near(f.gradient(p), kTilted.vec_to_local(n), 1e-9, what);
                // For an elliptic cylinder level is a first-order estimate and differs from the
                // distance off the surface. The other kinds must return exactly the same numbers
                // both ways.
                if (k.surface.kind() != SurfaceKind::EllipticCylinder) {
                    EXPECT_EQ(f.level(p), (Level{f.distance(p), f.gradient(p)})) << what;
                }
            }
        }
    }
}

TEST(Implicit, GradientOnTheAxisAndAtTheCentre) {
    const double h = 0.4;
    const double apex = -1.5 / std::tan(h);
    struct Case {
        const char* name;
        Surface surface;
        Vec3 local;
        Vec3 gradient;
    };
    // On the axis there is no radial direction, so that part of the gradient must be zero and not
    // NaN. The cone keeps −sin h above the apex and +sin h below it. For the torus the centre
    // circle is hypot(3, 4) = 5 away, which leaves 4/5 along z.
    const Case cases[] = {
        {"cylinder", Cylinder{kShifted, 2.0}, {0, 0, 3}, {0, 0, 0}},
        {"cone above the apex", Cone{kShifted, 1.5, h}, {0, 0, 1}, {0, 0, -std::sin(h)}},
        {"cone below the apex", Cone{kShifted, 1.5, h}, {0, 0, apex - 1}, {0, 0, std::sin(h)}},
        {"torus", Torus{kShifted, 3.0, 1.0}, {0, 0, 4}, {0, 0, 4 / std::hypot(3.0, 4.0)}},
        {"sphere centre", Sphere{kShifted, 2.5}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Implicit f = implicit_of(c.surface);
        expect_near(f.gradient(kShifted.to_world(c.local)), c.gradient, 1e-12, c.name);
    }
    // The gradient is lost at the centre, but the distance is still well defined as minus the
    // radius.
    EXPECT_NEAR(implicit_of(Sphere{kShifted, 2.5}).distance(kShifted.origin()), -2.5, 1e-15);
}

TEST(Implicit, ConeDistanceIsSymmetricThroughTheApex) {
    const Cone cone{kTilted, 1.5, 0.4};
    const Implicit f = implicit_of(cone);
    const double apex = -1.5 / std::tan(0.4);
    for (auto [rho, zeta] : {std::pair{0.5, 2.0}, std::pair{3.0, 1.0}, std::pair{0.0, 4.0}}) {
        const double above = f.distance(kTilted.to_world({rho, 0, apex + zeta}));
        // The mirrored point is also turned a quarter about the axis, so the check covers
        // rotational symmetry as well as the second half of the cone.
        const double below = f.distance(kTilted.to_world({0, rho, apex - zeta}));
        EXPECT_NEAR(above, below, 1e-12) << rho << " " << zeta;
        // For rho = 0.5 and zeta = 2 this is 0.461 − 0.779 = −0.318, inside the cone; rho = 3 and
        // zeta = 1 give 2.374, outside.
        EXPECT_NEAR(above, rho * std::cos(0.4) - zeta * std::sin(0.4), 1e-12);
    }
}

TEST(Implicit, EllipticCylinderInsideAndOnTheEvolute) {
    const Implicit f = implicit_of(EllipticCylinder{kTilted, 3.0, 1.5});
    // Inside the section the distance is negative; on the major axis between the evolute's cusps
    // (|x| < (a² − b²)/a = 2.25) the foot is ambiguous and the fallback angle still gives a finite
    // distance.
    EXPECT_NEAR(f.distance(kTilted.to_world({0, 1, 7})), -0.5, 1e-12);
    for (double x : {0.0, 1.0, -2.0}) {
        const double d = f.distance(kTilted.to_world({x, 0, 1}));
        EXPECT_TRUE(std::isfinite(d)) << x;
        EXPECT_LT(d, 0.0) << x;
        // The vertex at the near end of the major axis is 3 − |x| away and lies on the surface, so
        // the nearest point cannot be farther than that.
        EXPECT_LE(std::fabs(d), 3.0 - std::fabs(x) + 1e-12) << x;
    }
}

TEST(Implicit, EllipticCylinderLevelIsTheFirstOrderEstimate) {
    const double a = 3.0, b = 1.5;
    const Implicit f = implicit_of(EllipticCylinder{kTilted, a, b});
    // At (0, 1, 0), F = −0.556 and the slope is 0.889, so level gives −0.625 where the true
    // distance is −0.5.
    for (Vec3 q : {Vec3{1, 2, 5}, Vec3{-4, 0.5, -1}, Vec3{0, 1, 0}}) {
        const double gx = 2 * q.x / (a * a), gy = 2 * q.y / (b * b);
        const double g = std::hypot(gx, gy);
        const Level level = f.level(kTilted.to_world(q));
        EXPECT_NEAR(level.value, (q.x * q.x / (a * a) + q.y * q.y / (b * b) - 1) / g, 1e-12);
        expect_near(level.gradient, {gx / g, gy / g, 0}, 1e-12, "level gradient");
    }
    struct Axis {
        double a, b, value;
    };
    // On the axis the slope is zero and F divided by it would be infinite. The value is then minus
    // the smaller radius, a NaN radius is passed over in favour of the other one, and the gradient
    // is zero.
    for (const Axis& c : {Axis{3.0, 1.5, -1.5}, Axis{1.0, 2.0, -1.0}, Axis{2.0, kNaN, -2.0}}) {
        const Level level = implicit_of(EllipticCylinder{kShifted, c.a, c.b}).level(kShifted.to_world({0, 0, 2}));
        EXPECT_EQ(level.value, c.value) << c.a << " " << c.b;
        EXPECT_EQ(level.gradient, (Vec3{0, 0, 0}));
    }
}

TEST(Implicit, SlopeIsTheGradientOfTheEquation) {
    const double h = 1e-6;
    for (const Named& k : kAnalytic) {
        const Implicit f = implicit_of(k.surface);
        // These points are already local and need not lie on the surface. The slope is not scaled
        // to unit length, unlike the gradient of the distance.
        for (Vec3 q : {Vec3{0.7, -0.4, 1.2}, Vec3{-2, 1.5, -0.3}}) {
            const Vec3 numeric{
                (equation(k.surface, q + Vec3{h, 0, 0}) - equation(k.surface, q - Vec3{h, 0, 0})) / (2 * h),
                (equation(k.surface, q + Vec3{0, h, 0}) - equation(k.surface, q - Vec3{0, h, 0})) / (2 * h),
                (equation(k.surface, q + Vec3{0, 0, h}) - equation(k.surface, q - Vec3{0, 0, h})) / (2 * h)};
            expect_near(f.slope(q), numeric, 1e-6, k.name);
        }
    }
}

// W^d·F(X/W, Y/W, Z/W) of a rational quadratic curve and of a bi-quadratic patch, compared with
// the equation evaluated at sampled points.
TEST(Implicit, AlongSubstitutesRationalCurvesAndPatches) {
    const Binomials binomials = Binomials::make(16);
    // X, Y and Z already include the weight, so a point is found by dividing by W, which stays
    // positive over the whole range.
    const std::vector<double> X{0.5, -1.0, 2.0}, Y{1.0, 0.25, -0.5}, Z{-1.0, 1.5, 0.75}, W{1.0, 0.8, 1.2};
    // The outer product gives degree 2 in the first parameter and 1 in the second. PW does not
    // vary with the second, since its coefficients there are equal.
    const Poly2 PX = Poly2::outer(X, std::vector<double>{1.0, 0.5}),
                PY = Poly2::outer(Y, std::vector<double>{0.5, 1.5}),
                PZ = Poly2::outer(Z, std::vector<double>{1.0, -1.0}),
                PW = Poly2::outer(W, std::vector<double>{1.0, 1.0});
    for (const Named& k : kAnalytic) {
        const Implicit f = implicit_of(k.surface);
        const int d = degree_of(k.surface.kind());
        const std::vector<double> curve = f.along(X, Y, Z, W, binomials);
        const Poly2 patch = f.along(PX, PY, PZ, PW, binomials);
        // Putting quadratics into an equation of degree d gives degree 2d, hence 2d + 1
        // coefficients: 3 for a plane, 5 for the quadrics and 9 for a torus.
        ASSERT_EQ(curve.size(), std::size_t(2 * d + 1)) << k.name;
        EXPECT_EQ(patch.degrees(), (Poly2::Degrees{std::size_t(2 * d), std::size_t(d)})) << k.name;
        for (double t : {0.0, 0.3, 0.8, 1.0}) {
            const double w = eval(W, t);
            const Vec3 q{eval(X, t) / w, eval(Y, t) / w, eval(Z, t) / w};
            EXPECT_NEAR(eval(curve, t), std::pow(w, d) * equation(k.surface, q), 1e-9) << k.name << " t " << t;
            for (double s : {0.2, 0.9}) {
                const double pw = PW.eval(t, s);
                const Vec3 p{PX.eval(t, s) / pw, PY.eval(t, s) / pw, PZ.eval(t, s) / pw};
                EXPECT_NEAR(patch.eval(t, s), std::pow(pw, d) * equation(k.surface, p), 1e-9)
                    << k.name << " (" << t << ", " << s << ")";
            }
        }
    }
}

TEST(Implicit, AlongAPlaneIsZUnchanged) {
    const Binomials binomials = Binomials::make(4);
    const Implicit f = implicit_of(Plane{kTilted});
    const std::vector<double> Z{0.1, -0.7, 3.0};
    // With F = z, multiplying by W once cancels the division and leaves Z itself, so the match is
    // exact and the values of X, Y and W have no effect.
    EXPECT_EQ(f.along({1, 2, 3}, {4, 5, 6}, Z, {1, 1, 2}, binomials), Z);
}

// A rational quadratic arc of the unit-radius circle lying on the surface substitutes to zero.
TEST(Implicit, AlongACircleOnTheSurfaceVanishes) {
    const Binomials binomials = Binomials::make(8);
    const double w1 = std::sqrt(0.5);
    // The quarter circle from (1, 0) to (0, 1): control points (1, 0), (1, 1), (0, 1), weights 1, √½, 1.
    const std::vector<double> X{1, w1, 0}, Y{0, w1, 1}, W{1, w1, 1};
    struct Case {
        const char* name;
        Surface surface;
        double height;
    };
    const Case cases[] = {
        {"cylinder", Cylinder{math::Frame::world(), 1.0}, 5.0},
        {"sphere equator", Sphere{math::Frame::world(), 1.0}, 0.0},
        {"torus top", Torus{math::Frame::world(), 1.0, 0.5}, 0.5},
        {"cone", Cone{math::Frame::world(), 1.0, 0.3}, 0.0},
    };
    for (const Case& c : cases) {
        // The height is multiplied by the weights like X and Y; without that the middle of the arc
        // would leave the plane z = height.
        const std::vector<double> Z{c.height, c.height * w1, c.height};
        // Testing the coefficients is stronger than sampling: if they all vanish, the polynomial
        // is zero at every parameter.
        for (double coefficient : implicit_of(c.surface).along(X, Y, Z, W, binomials))
            EXPECT_NEAR(coefficient, 0.0, 1e-12) << c.name;
    }
}

TEST(Implicit, AlongConicGivesTheTrigonometricCoefficients) {
    // The two axis vectors are neither perpendicular nor equal in length, so the formula is tested
    // for a general ellipse and not only for a circle.
    const Vec3 centre{0.4, -1.0, 2.0}, u{1.5, 0.2, -0.3}, v{-0.1, 0.9, 0.6};
    for (const Named& k : kAnalytic) {
        const Implicit f = implicit_of(k.surface);
        const auto K = f.along_conic(centre, u, v);
        // A torus has degree 4 and would bring in terms up to 4θ, which five coefficients cannot
        // hold, so it returns nothing.
        if (k.surface.kind() == SurfaceKind::Torus) {
            EXPECT_FALSE(K.has_value());
            continue;
        }
        ASSERT_TRUE(K.has_value()) << k.name;
        // The constant term comes last in the result, after the cosine and sine of θ and of 2θ.
        const auto [K1, K2, K3, K4, K0] = *K;
        for (double theta : {0.0, 0.7, 2.0, 4.5}) {
            const Vec3 p = centre + std::cos(theta) * u + std::sin(theta) * v;
            const double expected = equation(k.surface, kTilted.to_local(p));
            const double got = K0 + K1 * std::cos(theta) + K2 * std::sin(theta) + K3 * std::cos(2 * theta) +
                               K4 * std::sin(2 * theta);
            EXPECT_NEAR(got, expected, 1e-12) << k.name << " θ " << theta;
        }
    }
}

TEST(Implicit, FirmnessBoundsTheGradient) {
    const Surface partner = Plane{frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0})};
    struct Case {
        const char* name;
        Surface surface;
        Surface other;
        double firmness;
    };
    const double h = 0.4;
    // The cone's apex sits at height 2 above the partner plane z = 0.
    const math::Frame apex_up = frame({0, 0, 2 + 1.5 / std::tan(h)}, {0, 0, 1}, {1, 0, 0});
    // The values are the least slope of F on the surface. The ellipse has 2/3 at the end of its
    // longer radius, and a NaN radius is passed over. The torus has 8·3·2·1 = 48 on its inner
    // equator. A cone's slope shrinks to zero at the apex, so its bound grows with the apex's
    // distance from the partner, here 2; it is 0 when the partner contains the apex or is a NURBS
    // surface.
    const Case cases[] = {
        {"plane", Plane{kTilted}, partner, 1.0},
        {"cylinder", Cylinder{kTilted, 2.0}, partner, 4.0},
        {"sphere", Sphere{kTilted, 2.5}, partner, 5.0},
        {"elliptic cylinder", EllipticCylinder{kTilted, 3.0, 1.5}, partner, 2.0 / 3.0},
        {"elliptic cylinder NaN radius", EllipticCylinder{kTilted, kNaN, 4.0}, partner, 0.5},
        {"torus", Torus{kTilted, 3.0, 1.0}, partner, 48.0},
        {"cone", Cone{apex_up, 1.5, h}, partner, 2 * std::sin(h) * std::cos(h) * 2.0},
        {"cone through the partner", Cone{kTilted, 1.5, h}, Cone{kTilted, 1.5, h}, 0.0},
        {"cone and NURBS", Cone{apex_up, 1.5, h}, bilinear_patch(), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(implicit_of(c.surface).firmness(c.other), c.firmness, 1e-12) << c.name;
}

}  // namespace
}  // namespace norve::geom
