/*
 * Checks the building blocks of the pencil: a base surface is swept by straight rulings, and
 * putting a ruling into the other surface's quadric gives a·t² + f·t + c in the ruling parameter
 * t. The first tests check the quadric and the rulings alone, the next the trigonometric expansion
 * of the coefficients, and the last the roots taken from them. The roots are tried on ordinary
 * angles, with a tiny leading term, close to a double root and with bumps. pencil_of joins the
 * parts as the tests on kPairs need them.
 */
#include "geom/trace/pencil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geom/implicit.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::trace {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;

// The axis (1, 2, 2) and the reference (0, 1, −1) are perpendicular, 2 − 2 = 0, but neither has
// unit length. No world axis lines up with this frame, so a mix-up of local and world coordinates
// shows.
const math::Frame kTilted = frame({0.3, -0.2, 0.5}, {1, 2, 2}, {0, 1, -1});
const math::Frame kAlongX = frame({0, 0, 0.1}, {1, 0, 0}, {0, 1, 0});

struct Pair {
    const char* name;
    // The order matters: base must have rulings and other a canonical quadric, because pencil_of
    // dereferences both results without a check.
    Surface base, other;
};

const Pair kPairs[] = {
    {"crossing cylinders", Cylinder{math::Frame::world(), 1.0}, Cylinder{kAlongX, 0.8}},
    {"cylinder and sphere", Cylinder{math::Frame::world(), 1.0}, Sphere{frame({0.4, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.2}},
    {"cone and sphere", Cone{math::Frame::world(), 1.0, 0.5}, Sphere{kTilted, 1.5}},
    {"elliptic cylinder and cone", EllipticCylinder{kTilted, 2.0, 1.0}, Cone{kAlongX, 0.7, 0.3}},
    {"cone and elliptic cylinder", Cone{kTilted, 0.5, 0.6}, EllipticCylinder{kAlongX, 1.5, 0.9}},
};

math::Frame frame_of(const Surface& s) { return Implicit::of(s)->frame(); }

// The rulings are moved into other's frame first, since the canonical quadric holds only in that
// frame. The discriminant must come from the same q and r that the pencil keeps, or its roots
// would not match its coefficients.
Pencil pencil_of(const Pair& p, std::vector<Pencil::Bump> bumps = {}) {
    const math::Frame f = frame_of(p.other);
    const Rulings r = Rulings::of(p.base)->in(f);
    const CanonicalQuadric q = *CanonicalQuadric::of(p.other);
    return Pencil(std::move(bumps), f, r, q, Quadric::against(q, r).discriminant());
}

TEST(CanonicalQuadric, VanishesOnItsSurface) {
    const Surface kinds[] = {Cylinder{kTilted, 1.3}, EllipticCylinder{kTilted, 2.0, 0.5}, Cone{kTilted, 0.8, 0.4},
                             Sphere{kTilted, 1.7}};
    for (const auto& s : kinds) {
        const CanonicalQuadric q = *CanonicalQuadric::of(s);
        for (double u : {0.0, 1.0, 2.5, 5.0})
            for (double v : {-1.0, 0.2, 0.9}) {
                const Vec3 local = kTilted.to_local(s.point(u, v));
                // The bound grows with the size of the summed terms, because their rounding errors
                // remain after they cancel to zero.
                EXPECT_NEAR(q.value(local), 0.0, 1e-14 * q.magnitude(local)) << static_cast<int>(s.kind());
            }
    }
    EXPECT_FALSE(CanonicalQuadric::of(Plane{kTilted}));
    EXPECT_FALSE(CanonicalQuadric::of(Torus{kTilted, 2.0, 0.5}));
}

TEST(Rulings, SweepTheRuledSurfaces) {
    const Surface kinds[] = {Cylinder{kTilted, 1.3}, EllipticCylinder{kTilted, 2.0, 0.5}, Cone{kTilted, 0.8, 0.4}};
    for (const auto& s : kinds) {
        const Rulings r = *Rulings::of(s);
        const Implicit form = *Implicit::of(s);
        // Negative t is sampled as well: a ruling is a full line, so on the cone it runs through
        // the apex onto the opposite side.
        for (double theta : {0.0, 1.0, 3.0, 5.5})
            for (double t : {-2.0, 0.0, 0.7, 3.0}) {
                const Vec3 p = r.origin(theta) + t * r.direction(theta);
                EXPECT_NEAR(form.distance(p), 0.0, 1e-14) << static_cast<int>(s.kind());
            }
        EXPECT_NEAR(r.direction(1.0).norm(), 1.0, 1e-15);
        // Cylinder rulings share one direction, while a cone's direction turns with theta.
        EXPECT_EQ(r.parallel(), s.kind() != SurfaceKind::Cone);
    }
    EXPECT_FALSE(Rulings::of(Sphere{kTilted, 1.0}));
    EXPECT_FALSE(Rulings::of(Plane{kTilted}));
}

TEST(Quadric, ExpandsTheRulingQuadraticExactly) {
    for (const auto& pair : kPairs) {
        const Pencil pencil = pencil_of(pair);
        const Quadric q = Quadric::against(pencil.quadric(), pencil.rulings());
        const Trig2 delta = q.discriminant();
        for (double theta : {0.0, 0.3, 1.7, 3.1, 4.4, 6.0}) {
            const RulingQuadratic at = pencil.at(theta);
            // The discriminant is quadratic in the coefficients, so its bound below uses scale
            // squared where the others use scale.
            const double scale = 1.0 + std::fabs(at.a) + std::fabs(at.f) + std::fabs(at.c);
            EXPECT_NEAR(q.a(theta), at.a, 1e-14 * scale) << pair.name;
            EXPECT_NEAR(q.f_trig()(theta), at.f, 1e-14 * scale) << pair.name;
            EXPECT_NEAR(q.c(theta), at.c, 1e-14 * scale) << pair.name;
            EXPECT_NEAR(delta(theta), at.f * at.f - 4 * at.a * at.c, 1e-13 * scale * scale) << pair.name;
            const double t = 0.37;
            // With t held fixed, the same quadratic becomes a function of theta alone.
            EXPECT_NEAR(q.at_parameter(t)(theta), at.a * t * t + at.f * t + at.c, 1e-14 * scale) << pair.name;
        }
    }
}

TEST(Pencil, RootsLieOnBothSurfaces) {
    for (const auto& pair : kPairs) {
        const Pencil pencil = pencil_of(pair);
        const Implicit base = *Implicit::of(pair.base), other = *Implicit::of(pair.other);
        int found = 0;
        for (double theta = 0.05; theta < 2 * kPi; theta += 0.25) {
            // Written as a negated comparison so that a NaN is skipped too, not only angles where
            // the ruling misses.
            if (!(pencil.discriminant()(theta) > 0)) continue;
            const RulingRoot plus = pencil.root(theta, Label::Plus, std::nullopt);
            const RulingRoot minus = pencil.root(theta, Label::Minus, std::nullopt);
            const RulingQuadratic q = pencil.at(theta);
            // The two roots of a quadratic add up to −f/a, which ties the labels together without
            // saying which root is larger.
            EXPECT_NEAR(plus.t + minus.t, -q.f / q.a, 1e-12 * (1 + std::fabs(q.f / q.a))) << pair.name;
            for (const RulingRoot& r : {plus, minus}) {
                const Vec3 p = pencil.point(r);
                EXPECT_NEAR(base.distance(p), 0.0, 1e-12) << pair.name << " " << theta;
                EXPECT_NEAR(other.distance(p), 0.0, 1e-12) << pair.name << " " << theta;
            }
            ++found;
        }
        // Without this count the test would pass even if no sampled angle had a live root.
        EXPECT_GT(found, 0) << pair.name;
    }
}

TEST(Pencil, AvoidsCancellationWhenTheLeadingTermIsSmall) {
    // A = 1e-12: the standard formula loses the small root to cancellation; the product does not.
    const Rulings r{{0, 0, 0}, {}, {}, {1e-6, 0, 1}, {}, {}};
    // Along the ruling at angle 0 this gives f = 1 and c = −0.25, so the roots lie near 0.25 and
    // −1e12. The square root of the discriminant is about 1 + 5e-13, and subtracting f leaves only
    // a few correct digits.
    const CanonicalQuadric q{{1, 1, 0}, {0, 0, 0.5}, -0.25};
    const Pencil pencil({}, math::Frame::world(), r, q, Quadric::against(q, r).discriminant());
    const RulingQuadratic at = pencil.at(0.0);
    // A positive f makes Plus the root where −f and the square root nearly cancel.
    ASSERT_GT(at.f, 0.0);
    const RulingRoot small = pencil.root(0.0, Label::Plus, std::nullopt);
    const double residual = at.a * small.t * small.t + at.f * small.t + at.c;
    EXPECT_NEAR(small.t, 0.25, 1e-12);
    EXPECT_LT(std::fabs(residual), 1e-15);
}

TEST(Pencil, FactoredDiscriminantNearATurningAngle) {
    const Pair& pair = kPairs[0];
    const Pencil pencil = pencil_of(pair);
    const Trig2& delta = pencil.discriminant();
    // The crossing cylinders' discriminant vanishes where a ruling touches the other cylinder.
    const Angles turning = delta.roots();
    ASSERT_FALSE(turning.empty());
    const double tt = turning[0];
    int checked = 0;
    for (double h : {1e-3, -1e-3, 1e-4, -1e-4, 1e-6, -1e-6}) {
        // Turning holds half the offset from the turning angle, hence the factor 2.
        const double theta = tt + 2 * h;
        if (!(delta(theta) > 0)) continue;
        ++checked;
        for (Label l : {Label::Plus, Label::Minus}) {
            const RulingRoot plain = pencil.root(theta, l, std::nullopt);
            const RulingRoot factored = pencil.root(theta, l, Turning{tt, h});
            EXPECT_NEAR(plain.t, factored.t, 1e-6) << h;
            EXPECT_NEAR(Implicit::of(pair.other)->distance(pencil.point(factored)), 0.0, 1e-12) << h;
        }
    }
    // The discriminant is positive on one side of the turning angle only, so one sign of h
    // survives for each of the three sizes.
    EXPECT_EQ(checked, 3);
    // At the turning angle itself the two labels meet.
    const RulingRoot a = pencil.root(tt, Label::Plus, Turning{tt, 0.0});
    const RulingRoot b = pencil.root(tt, Label::Minus, Turning{tt, 0.0});
    EXPECT_EQ(a.t, b.t);
}

// A bump is given by centre, height and width. With L as the distance from the centre over the
// width, it adds height·(1 − (3 − 2L)·L²) for L below 1. At 3.1 the second bump has L = 0.1/0.2 =
// 0.5 and gives −2 · 0.5 = −1.
TEST(Pencil, BumpsPatchTheDiscriminantNearTheirCentre) {
    const Pencil pencil = pencil_of(kPairs[0], {{0.01, 0.5, 0.1}, {3.0, -2.0, 0.2}});
    struct Case {
        double theta, expected;
    };
    const Case cases[] = {
        {0.01, 0.5},
        {3.0, -2.0},
        {0.11, 0.0},           // L = 1: nothing
        {0.5, 0.0},
        {3.1, -2.0 * 0.5},     // L = 1/2: 1 − (3 − 1)/4
        {2 * kPi - 0.04, 0.5 * (1 - (3 - 2 * 0.5) * 0.25)},  // wraps across the seam: L = 0.5
    };
    for (const auto& c : cases) EXPECT_NEAR(pencil.bumped(c.theta), c.expected, 1e-12) << c.theta;
    // A bump lowers the discriminant under the root.
    const Pencil plain = pencil_of(kPairs[0]);
    const double theta = 3.0;
    const RulingQuadratic q = plain.at(theta);
    const RulingRoot r = pencil.root(theta, Label::Plus, std::nullopt);
    // The bump value is subtracted, so the height −2 at its centre raises the discriminant by 2.
    const double h = std::sqrt(std::max(plain.discriminant()(theta) + 2.0, 0.0));
    EXPECT_NEAR(r.t, (-q.f + h) / (2 * q.a), 1e-12);
}

}  // namespace
}  // namespace norve::geom::trace
