#include "geom/trace/walker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

#include "geom/implicit.h"
#include "math/periodic.h"
#include "math/roots.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::trace {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;

const Surface kTorus = Torus{math::Frame::world(), 3.0, 1.0};
// The plane z = 0.3: on the torus F = sin v − 0.3, cut at v = asin 0.3 and π − asin 0.3.
const Surface kLevel = Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})};

Walker walker_against(const Surface& other) { return Walker{std::nullopt, kTorus, other, {}, {}}; }

// A sphere through the meridian circle u = u0 of the torus, centred off its plane by λ.
Sphere sphere_through_meridian(double u0, double lambda) {
    const Vec3 c{3.0 * std::cos(u0), 3.0 * std::sin(u0), 0.0};
    const Vec3 tangent{-std::sin(u0), std::cos(u0), 0.0};
    return Sphere{frame(c + lambda * tangent, {0, 0, 1}, {1, 0, 0}), std::sqrt(1.0 + lambda * lambda)};
}

TEST(Walker, PlainFunctionIsTheOtherSurfacesLevel) {
    const Surface others[] = {
        kLevel,
        Cylinder{frame({0.5, 0, 0}, {0, 1, 0}, {1, 0, 0}), 1.2},
        Cone{frame({0, 0, -1}, {0, 0, 1}, {1, 0, 0}), 2.5, 0.4},
        Sphere{frame({2.5, 0.5, 0}, {0, 0, 1}, {1, 0, 0}), 1.5},
        Torus{frame({1, 0, 0}, {1, 0, 0}, {0, 1, 0}), 2.0, 0.5},
        EllipticCylinder{frame({0, 0, 0}, {0, 1, 0}, {1, 0, 0}), 3.5, 1.0},
    };
    for (const auto& other : others) {
        const Walker w = walker_against(other);
        const Implicit form = *Implicit::of(other);
        for (double u : {0.2, 1.5, 4.0})
            for (double v : {-1.0, 0.4, 2.5}) {
                const WalkerValue f = w.value(u, v);
                const SurfaceEval e = kTorus.eval(u, v);
                const Level level = form.level(e.point);
                EXPECT_EQ(f.f, level.value);
                EXPECT_EQ(f.du, level.gradient.dot(form.frame().vec_to_local(e.du)));
                EXPECT_EQ(f.dv, level.gradient.dot(form.frame().vec_to_local(e.dv)));
                EXPECT_EQ(f, w.distance(u, v));
                // The elliptic cylinder's level is a first-order estimate whose gradient is the
                // normal's, not its own derivative.
                if (other.kind() == SurfaceKind::EllipticCylinder) continue;
                const double h = 1e-6;
                const double fu = (form.level(kTorus.point(u + h, v)).value - form.level(kTorus.point(u - h, v)).value);
                const double fv = (form.level(kTorus.point(u, v + h)).value - form.level(kTorus.point(u, v - h)).value);
                EXPECT_NEAR(f.du, fu / (2 * h), 1e-6) << static_cast<int>(other.kind()) << " " << u << " " << v;
                EXPECT_NEAR(f.dv, fv / (2 * h), 1e-6) << static_cast<int>(other.kind()) << " " << u << " " << v;
            }
    }
    // The plane gives its signed height.
    const WalkerValue f = walker_against(kLevel).value(1.0, 0.7);
    EXPECT_NEAR(f.f, std::sin(0.7) - 0.3, 1e-15);
    EXPECT_NEAR(f.du, 0.0, 1e-15);
    EXPECT_NEAR(f.dv, std::cos(0.7), 1e-15);
}

TEST(Walker, BumpsLowerTheFunctionInsideTheirEllipse) {
    Walker w = walker_against(kLevel);
    const Bump bump{0.02, 1.0, 0.25, 4.0, 1.0, 2.0, 0.5};
    w.bumps = {bump};
    const Walker plain = walker_against(kLevel);
    struct Case {
        const char* name;
        double u, v, lowered;
    };
    const double a_half = 0.5;  // A = 1/2 at the offsets below
    // Along u alone the form is 4·du², so A = 2|du|/ρ.
    const double du = std::sqrt(a_half * a_half * 0.25 / 4.0);
    const Case cases[] = {
        {"centre", 0.02, 1.0, 0.25},
        {"A = 1/2", 0.02 + du, 1.0, 0.25 * (1 - (3 - 2 * a_half) * a_half * a_half)},
        {"across the seam", 0.02 - du + 2 * kPi, 1.0, 0.25 * (1 - (3 - 2 * a_half) * a_half * a_half)},
        {"on the ellipse", 0.02 + std::sqrt(0.25 / 4.0), 1.0, 0.0},
        {"outside", 0.02, 1.0 + 1.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(plain.value(c.u, c.v).f - w.value(c.u, c.v).f, c.lowered, 1e-14) << c.name;
    }
    // The gradient of the bumped function is exact.
    for (const Vec2 at : {Vec2{0.1, 1.1}, Vec2{2 * kPi - 0.05, 0.9}}) {
        const double h = 1e-6;
        const WalkerValue f = w.value(at.x, at.y);
        EXPECT_NEAR(f.du, (w.value(at.x + h, at.y).f - w.value(at.x - h, at.y).f) / (2 * h), 1e-7);
        EXPECT_NEAR(f.dv, (w.value(at.x, at.y + h).f - w.value(at.x, at.y - h).f) / (2 * h), 1e-7);
    }
}

TEST(Walker, TubeQuotientDividesTheMeridianOut) {
    const double u0 = 0.7;
    const Sphere sphere = sphere_through_meridian(u0, 0.8);
    Walker w = walker_against(sphere);
    const Vec3 centre = sphere.frame.origin();
    auto polynomial = [&](Vec3 p) { return (p - centre).norm_squared() - sphere.radius * sphere.radius; };
    for (double v : {-2.0, 0.3, 1.4}) {
        // Finite at u0 (s = 0 gives D = g·τ) and continuous there.
        const double at = w.quotient(1, u0, u0, v);
        EXPECT_TRUE(std::isfinite(at));
        EXPECT_NEAR(w.quotient(1, u0, u0 + 1e-7, v), at, 1e-6);
        EXPECT_NEAR(w.quotient(1, u0, u0 - 1e-7, v), at, 1e-6);
        // Away from u0 it is 2ρ·F(q)/(s·|∇F(q)|), F(p) being 0.
        const double u = u0 + 0.9;
        const double rho = 3.0 + std::cos(v);
        const double s = 2 * rho * std::sin((u - u0) / 2);
        const Vec3 q = kTorus.point(u, v);
        EXPECT_NEAR(w.quotient(1, u0, u, v), 2 * rho * polynomial(q) / (s * (2.0 * (q - centre).norm())), 1e-12);
    }
    // A tube of order 1 replaces the plain function, with partials by central differences of
    // the quotient, to the bit.
    w.tube = Tube{u0, 1};
    const WalkerValue f = w.value(1.0, 0.5);
    EXPECT_EQ(f.f, w.quotient(1, u0, 1.0, 0.5));
    EXPECT_EQ(f.du, (w.quotient(1, u0, 1.0 + 1e-5, 0.5) - w.quotient(1, u0, 1.0 - 1e-5, 0.5)) / 2e-5);
    EXPECT_EQ(f.dv, (w.quotient(1, u0, 1.0, 0.5 + 1e-5) - w.quotient(1, u0, 1.0, 0.5 - 1e-5)) / 2e-5);

    // The tube's own sphere touches the torus along the meridian: a double factor.
    const Sphere touching{frame({3.0 * std::cos(u0), 3.0 * std::sin(u0), 0}, {0, 0, 1}, {1, 0, 0}), 1.0};
    const Walker t = walker_against(touching);
    const Vec3 c = touching.frame.origin();
    for (double v : {-1.0, 0.5}) {
        const double at = t.quotient(2, u0, u0, v);
        EXPECT_TRUE(std::isfinite(at));
        EXPECT_NEAR(t.quotient(2, u0, u0 + 1e-5, v), at, 1e-4);
        const double u = u0 + 0.6;
        const Vec3 q = kTorus.point(u, v);
        const double sin_h = std::sin((u - u0) / 2);
        const double f_q = (q - c).norm_squared() - 1.0;
        EXPECT_NEAR(t.quotient(2, u0, u, v), f_q / (sin_h * sin_h) / (2.0 * (q - c).norm()), 1e-12);
    }
    // Not a torus walked: NaN.
    const Walker not_torus{std::nullopt, touching, kLevel, {}, {}};
    EXPECT_TRUE(std::isnan(not_torus.quotient(1, u0, 1.0, 0.5)));
}

TEST(Walker, RootsWithATubeAreNewtonsOnTheValue) {
    // Solving along v asks for F and ∂F/∂v alone; they have the bits `value` gives, bumps included.
    const double u0 = 0.7;
    Walker w = walker_against(sphere_through_meridian(u0, 0.8));
    w.tube = Tube{u0, 1};
    int solved = 0;
    for (double u : {u0 - 0.4, u0 + 0.3, u0 + 1.5}) {
        // A bump of twice the quotient's value at its centre turns its sign there.
        const double v_c = 0.2;
        w.bumps = {Bump{u, v_c, 2.0 * w.quotient(1, u0, u, v_c), 4.0, 1.0, 2.0, 0.6}};
        auto f = [&](double v) { return w.value(u, v).f; };
        auto df = [&](double v) { return w.value(u, v).dv; };
        for (const auto& [lo, hi] : {std::pair{v_c - 0.5, v_c}, std::pair{v_c, v_c + 0.5}}) {
            ASSERT_NE(f(lo) < 0.0, f(hi) < 0.0) << u << " " << lo;
            const auto root = math::newton_in_interval(f, df, lo, hi, 0.0);
            ASSERT_TRUE(root.has_value()) << u << " " << lo;
            EXPECT_EQ(w.root_v(u, lo, hi), *root) << u << " " << lo;
            ++solved;
        }
    }
    EXPECT_EQ(solved, 6);
}

TEST(Walker, RootAlongV) {
    const Walker w = walker_against(kLevel);
    const double root = std::asin(0.3);
    struct Case {
        const char* name;
        double lo, hi, expected;
    };
    const Case cases[] = {
        {"a bracketed root", -1.0, 1.0, root},
        {"reversed ends give lo", 1.0, -1.0, 1.0},
        {"a NaN end gives lo", 0.5, kNaN, 0.5},
        {"no sign change: the end nearer zero", 0.6, 1.2, 0.6},
        {"no sign change, the other way", -1.5, -0.2, -0.2},
        // sin v − 0.3 is symmetric about π/2: equal |F| at both ends, and lo wins.
        {"a tie gives lo", kPi / 2 - 0.4, kPi / 2 + 0.4, kPi / 2 - 0.4},
    };
    for (const auto& c : cases) EXPECT_NEAR(w.root_v(1.0, c.lo, c.hi), c.expected, 1e-15) << c.name;
}

TorusArc windows_arc() {
    TorusArc arc;
    arc.from = {0.5, 0.123};
    arc.to = {2.5, 0.123};
    arc.cells = {Cell{Window{-1.0, 1.0}, 0.5, 1.0}, Cell{Window{kPi / 2, 3.0}, 1.0, 2.5}};
    return arc;
}

TEST(Walker, TheVOfAnArc) {
    const Walker w = walker_against(kLevel);
    const double low = std::asin(0.3), high = kPi - std::asin(0.3);
    TorusArc empty;
    empty.from = {0.5, 0.123};
    EXPECT_EQ(w.v_on(empty, 1.0), 0.123);
    struct Case {
        const char* name;
        double u, expected;
    };
    const Case cases[] = {
        {"below the first cell", 0.1, low}, {"in the first cell", 0.7, low}, {"at the shared end", 1.0, low},
        {"in the second cell", 1.5, high},  {"above the last cell", 4.0, high},
    };
    const TorusArc arc = windows_arc();
    for (const auto& c : cases) EXPECT_NEAR(w.v_on(arc, c.u), c.expected, 1e-14) << c.name;
}

TEST(Walker, PassagesFollowOneSheetOfASingularCell) {
    // sin v − 1 (a plane touching the top of the tube) has a double zero at v = π/2: F has its
    // maximum there, and ∂F/∂v = cos v separates the sheets at π/2. With a plane at 0.9 the two
    // roots straddle the separator.
    Walker w = walker_against(Plane{frame({0, 0, 0.9}, {0, 0, 1}, {1, 0, 0})});
    w.singular_cells = {SingularCell{1.0, kPi / 2, 0.5, 0.8, 0.0, true}};
    const double below = std::asin(0.9), above = kPi - std::asin(0.9);
    struct Case {
        const char* name;
        Passage passage;
        double u, expected;
    };
    const Case cases[] = {
        {"upper sheet", {true, 0, 0.8, kPi / 2}, 1.1, above},
        {"lower sheet", {false, 0, 0.8, kPi / 2}, 1.1, below},
        {"at the anchor", {true, 0, 1.1, 1.2345}, 1.1, 1.2345},
        {"an index past the cells", {true, 5, 0.8, 1.2345}, 1.1, 1.2345},
    };
    for (const auto& c : cases) {
        TorusArc arc;
        arc.cells = {Cell{c.passage, 0.8, 1.3}};
        EXPECT_NEAR(w.v_on(arc, c.u), c.expected, 1e-12) << c.name;
    }
}

// The plane x = 3.5 cuts the torus where (3 + cos v)·cos u = 3.5: the section turns back in u at
// v = 0, u = acos(0.875), where v ≈ ±c1·√(fold u − u).
struct FoldFixture {
    Walker walker = walker_against(Plane{frame({3.5, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    double fold_u = std::acos(0.875);
    Fold fold{std::acos(0.875), 0.0, 0.3, 0.6, 0.1, std::sqrt(2.0 * 4.0 * std::sqrt(1 - 0.875 * 0.875) / 0.875), 0.0, 0.0};
    TorusWalk walk() const {
        TorusArc arc;
        arc.folds[1] = fold;
        arc.cells = {Cell{Window{-0.2, 1.0}, 0.3, fold_u}};
        arc.from = {0.3, 0.8};
        arc.to = {fold_u, 0.0};
        return TorusWalk{{arc}, {{0, 0}}, std::make_shared<const Walker>(walker)};
    }
};

TEST(TorusWalk, LocalPointsAtAFoldSolveForU) {
    const FoldFixture f;
    const TorusWalk walk = f.walk();
    const double h = -0.002;  // half the signed u offset from the fold
    const auto at = walk.local(0, Turning{f.fold_u, h}, f.fold_u + 2 * h);
    ASSERT_TRUE(at);
    const double v = f.fold.c1 * std::sqrt(2 * std::fabs(h));
    EXPECT_EQ(at->y, v);
    EXPECT_NEAR(at->x, std::acos(3.5 / (3 + std::cos(v))), 1e-14);
    // A fold u one bit off falls back to t and the arc's v at t.
    const double t = f.fold_u - 0.05;
    const auto off = walk.local(0, Turning{std::nextafter(f.fold_u, 1.0), h}, t);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->x, t);
    EXPECT_EQ(off->y, f.walker.v_on(walk.arcs[0], t));
    // Beyond the fold's reach, likewise.
    EXPECT_EQ(walk.local(0, Turning{f.fold_u, 0.2}, t)->x, t);
    // Past the last arc: nothing.
    EXPECT_FALSE(walk.local(1, std::nullopt, t));
}

TEST(TorusWalk, LocatedModelsTheBranchByAnArcOfATorusCircle) {
    const FoldFixture f;
    const TorusWalk walk = f.walk();
    const Implicit plane = *Implicit::of(f.walker.other);
    struct Case {
        const char* name;
        std::optional<Turning> hint;
        double t;
        Vec3 centre;
    };
    const double u_plain = 0.35, h = -0.001;
    const double v_fold = f.fold.c1 * std::sqrt(2 * std::fabs(h));
    const Case cases[] = {
        // v transverse: the tube circle's centre; u transverse: the parallel circle's.
        {"ordinary", std::nullopt, u_plain, {3 * std::cos(u_plain), 3 * std::sin(u_plain), 0}},
        {"at a fold", Turning{f.fold_u, h}, f.fold_u + 2 * h, {0, 0, std::sin(v_fold)}},
    };
    for (const auto& c : cases) {
        const TorusLocal model = walk.located(0, c.hint, c.t);
        ASSERT_EQ(model.kind, TorusLocal::Kind::Arc) << c.name;
        EXPECT_NEAR(plane.distance(model.point), 0.0, 1e-13) << c.name;
        testing::expect_near(model.centre, c.centre, 1e-13, c.name);
        EXPECT_NEAR(model.axis.norm(), 1.0, 1e-15) << c.name;
        EXPECT_GT(model.half_angle, 0.0) << c.name;
        EXPECT_LT(model.half_angle, 1e-10) << c.name;
    }
}

TEST(TorusWalk, LocatedGivesThePointAloneWithoutAModel) {
    struct Case {
        const char* name;
        Surface walked, other;
    };
    const Case cases[] = {
        // A NaN distance never settles: the point alone after every halving.
        {"a NaN radius", kTorus, Sphere{math::Frame::world(), kNaN}},
        {"not a torus walked", Sphere{math::Frame::world(), 2.0}, kLevel},
    };
    for (const auto& c : cases) {
        TorusArc arc;
        arc.from = {0.5, 0.4};
        const TorusWalk walk{{arc}, {{0, 0}}, std::make_shared<const Walker>(Walker{std::nullopt, c.walked, c.other, {}, {}})};
        const TorusLocal model = walk.located(0, std::nullopt, 0.5);
        EXPECT_EQ(model.kind, TorusLocal::Kind::Point) << c.name;
        EXPECT_EQ(model.point, c.walked.point(0.5, 0.4)) << c.name;
    }
    // Past the last arc the model is taken at (0, 0).
    const FoldFixture f;
    EXPECT_EQ(f.walk().located(3, std::nullopt, 1.0).point, kTorus.point(0, 0));
}

}  // namespace
}  // namespace norve::geom::trace
