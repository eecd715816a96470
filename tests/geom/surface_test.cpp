/*
 * Tests the surface type kind by kind: evaluation, normals, domains, curvature, singularities,
 * motions, mirroring, offsets, bounds and chord steps. Two styles alternate. Tables of cases hold
 * answers worked out by hand, often in the coordinates of the tilted frame, and loops over the
 * shared list of analytic surfaces check properties that should hold whatever the kind, such as
 * derivatives matching differences. Several tests index that list by variant index, so its order
 * must follow the variant's.
 */
#include "geom/surface.h"
#include "support/expect_near.h"
#include "support/geom/analytic_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "geom/analytic_frame.h"
#include "platform/boxed.h"
#include "platform/ieee.h"
#include "math/periodic.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using testing::expect_near;
using testing::frame;
using testing::kAnalytic;
using testing::kTilted;
using testing::Named;

using platform::Vec3;

using norve::testing::numbers::kPi;
using norve::math::kTwoPi;
using norve::platform::kInf;
using norve::testing::numbers::kNaN;

// Aligned with the coordinate axes, so that boxes and apex positions can be written down directly.
const math::Frame kWorld = math::Frame::world();

TEST(SurfaceEval, DerivativesMatchDifferencesOfThePoint) {
    // Central differences err by about h squared, 1e-10, and rounding adds roughly 1e-16 / h,
    // 1e-11. Both stay well under the 1e-8 allowed, while a much smaller h would let the rounding
    // grow.
    const double h = 1e-5;
    for (const Named& k : kAnalytic) {
        const Surface& s = k.surface;
        // Every v lies within a quarter turn of 0, which keeps the sphere's samples off its poles.
        for (auto [u, v] : {std::pair{0.3, 0.2}, std::pair{2.0, -0.7}, std::pair{5.0, 1.1}}) {
            const SurfaceEval e = s.eval(u, v);
            // Exact equality: the short way to a point and the full evaluation must give the same
            // numbers.
            EXPECT_EQ(s.point(u, v), e.point) << k.name;
            const auto du = [&](double uu, double vv) { return (s.point(uu + h, vv) - s.point(uu - h, vv)) / (2 * h); };
            const auto dv = [&](double uu, double vv) { return (s.point(uu, vv + h) - s.point(uu, vv - h)) / (2 * h); };
            expect_near(e.du, du(u, v), 1e-8, std::string(k.name) + " S_u");
            expect_near(e.dv, dv(u, v), 1e-8, std::string(k.name) + " S_v");
            // Second derivatives are differenced from the first derivatives of eval, not from
            // points, which would lose too many digits. They are thus only as good as the two
            // checks above.
            expect_near(e.duu, (s.eval(u + h, v).du - s.eval(u - h, v).du) / (2 * h), 1e-8,
                        std::string(k.name) + " S_uu");
            expect_near(e.duv, (s.eval(u, v + h).du - s.eval(u, v - h).du) / (2 * h), 1e-8,
                        std::string(k.name) + " S_uv");
            expect_near(e.dvv, (s.eval(u, v + h).dv - s.eval(u, v - h).dv) / (2 * h), 1e-8,
                        std::string(k.name) + " S_vv");
        }
    }
}

TEST(SurfaceEval, PointsLieWhereEachKindSays) {
    struct Case {
        const char* name;
        Surface surface;
        double u, v;
        Vec3 local;  // the expected point in the frame's coordinates
    };
    const double c = std::cos(0.4), s = std::sin(0.4);
    // The cone shows what v means there: length along the slant, so at v = 2 the radius has grown
    // by 2 sin 0.4 and the height is 2 cos 0.4. The torus at half a turn in u and a quarter in v
    // is on top of its tube, at distance 3 and height 1.
    const Case cases[] = {
        {"plane", Plane{kTilted}, 2, -3, {2, -3, 0}},
        {"cylinder", Cylinder{kTilted, 2}, kPi / 2, 5, {0, 2, 5}},
        {"elliptic cylinder", EllipticCylinder{kTilted, 3, 1.5}, kPi, 1, {-3, 0, 1}},
        {"cone", Cone{kTilted, 1.5, 0.4}, 0, 2, {1.5 + 2 * s, 0, 2 * c}},
        {"sphere", Sphere{kTilted, 2.5}, 0, kPi / 2, {0, 0, 2.5}},
        {"torus", Torus{kTilted, 3, 1}, kPi, kPi / 2, {-3, 0, 1}},
    };
    for (const Case& k : cases) expect_near(k.surface.point(k.u, k.v), kTilted.to_world(k.local), 1e-14, k.name);
}

TEST(SurfaceEval, TorusAtTheOrigin) {
    const SurfaceEval e = Surface(Torus{kTilted, 3, 1}).eval(0, 0);
    // The outer equator is at 3 + 1 = 4 from the axis, which is also the speed along u; the speed
    // along v is the tube's radius.
    expect_near(e.point, kTilted.origin() + 4.0 * kTilted.x(), 1e-15, "S");
    expect_near(e.du, 4.0 * kTilted.y(), 1e-15, "S_u");
    expect_near(e.dv, 1.0 * kTilted.z(), 1e-15, "S_v");
}

TEST(SurfaceKind, IsTheVariantIndex) {
    for (std::size_t i = 0; i < std::size(kAnalytic); ++i)
        EXPECT_EQ(static_cast<std::size_t>(kAnalytic[i].surface.kind()), i) << kAnalytic[i].name;
}

// Every kind but the plane sits in a box, so a surface costs what a plane does; the forms that
// reach a kind see through the box, and copies share the boxed value.
static_assert(sizeof(Surface) <= sizeof(Plane) + 8);

// Which kinds `holds` says a surface is, one bit per variant index.
unsigned held_kinds(const Surface& s) {
    return unsigned{holds<Plane>(s)} << 0 | unsigned{holds<Cylinder>(s)} << 1 |
           unsigned{holds<EllipticCylinder>(s)} << 2 | unsigned{holds<Cone>(s)} << 3 |
           unsigned{holds<Sphere>(s)} << 4 | unsigned{holds<Torus>(s)} << 5;
}

TEST(SurfaceKind, IsReachedThroughItsBox) {
    for (std::size_t i = 0; i < std::size(kAnalytic); ++i) {
        const Surface& s = kAnalytic[i].surface;
        // Comparing the whole mask catches a `holds` that says yes to two kinds as well as one
        // that says no to the right one.
        EXPECT_EQ(held_kinds(s), 1u << i) << kAnalytic[i].name;
        // A visitor with a generic case still gets the kind's own frame, not nothing.
        const math::Frame* f = analytic_frame(s);
        ASSERT_NE(f, nullptr) << kAnalytic[i].name;
        EXPECT_EQ(*f, kTilted) << kAnalytic[i].name;
    }
    // Index 3 is the cone, by the order of the list.
    const Surface& cone = kAnalytic[3].surface;
    ASSERT_NE(get_if<Cone>(&cone), nullptr);
    EXPECT_EQ(get<Cone>(cone), (Cone{kTilted, 1.5, 0.4}));
    EXPECT_EQ(get_if<Sphere>(&cone), nullptr);
    // The cast gives the null pointer a type. A null surface yields null, as with std::get_if.
    EXPECT_EQ(get_if<Cone>(static_cast<const Surface*>(nullptr)), nullptr);
    EXPECT_THROW((void)get<Torus>(cone), std::bad_variant_access);

    const Surface copy = cone;
    using Box = platform::Boxed<Cone>;
    // Copying shares the box, but equality goes by value: the last line differs in the angle
    // alone.
    EXPECT_TRUE(std::get<Box>(copy).shares_with(std::get<Box>(cone)));
    EXPECT_EQ(copy, cone);
    EXPECT_NE(copy, Surface(Cone{kTilted, 1.5, 0.5}));
}

TEST(SurfaceNormal, PointsAwayFromTheAxisOrAlongZ) {
    for (const Named& k : kAnalytic) {
        const double u = 1.0, v = 0.3;
        const auto n = k.surface.normal(u, v);
        ASSERT_TRUE(n.has_value()) << k.name;
        EXPECT_NEAR(n->norm(), 1.0, 1e-15) << k.name;
        const SurfaceEval e = k.surface.eval(u, v);
        EXPECT_NEAR(n->dot(e.du), 0.0, 1e-14) << k.name;
        EXPECT_NEAR(n->dot(e.dv), 0.0, 1e-14) << k.name;
        const Vec3 local = kTilted.vec_to_local(*n);
        if (k.surface.kind() == SurfaceKind::Plane) {
            EXPECT_NEAR(local.z, 1.0, 1e-15);
        } else {
            // Away from the axis (or the centre circle): a positive radial component.
            const Vec3 p = kTilted.to_local(e.point);
            // The normal's component along the outward direction from the axis. This serves the
            // torus too because v = 0.3 is on the outer half of its tube; past a quarter turn a
            // correct normal would lean towards the axis.
            const double radial = (local.x * p.x + local.y * p.y) / std::hypot(p.x, p.y);
            EXPECT_GT(radial, 0.0) << k.name;
        }
    }
}

TEST(SurfaceNormal, NoneAtSingularPlaces) {
    struct Case {
        const char* name;
        Surface surface;
        double u, v;
        bool has_normal;
    };
    // Where the radius 1.5 + v sin 0.4 reaches zero, near v = -3.85.
    const double apex = -1.5 / std::sin(0.4);
    // No fixed bound on length could give these answers. At the sphere's pole the computed cosine
    // is about 6e-17 and not 0, so S_u has length 1.2e-16 and there is no normal, yet the cylinder
    // of radius 2^-60, about 8.7e-19, has one.
    const Case cases[] = {
        {"sphere pole", Sphere{kTilted, 2}, 0.5, kPi / 2, false},
        {"sphere south pole", Sphere{kTilted, 2}, 0.5, -kPi / 2, false},
        {"sphere near the pole", Sphere{kTilted, 2}, 0.5, kPi / 2 - 0x1p-20, true},
        {"sphere of radius 0", Sphere{kTilted, 0}, 0.5, 0.2, false},
        {"cone apex", Cone{kTilted, 1.5, 0.4}, 1.0, apex, false},
        {"cone off the apex", Cone{kTilted, 1.5, 0.4}, 1.0, apex + 1e-3, true},
        {"cylinder of radius 0", Cylinder{kTilted, 0}, 1.0, 1.0, false},
        {"cylinder of radius 2^-60", Cylinder{kTilted, 0x1p-60}, 1.0, 1.0, true},
        {"elliptic cylinder with a zero radius", EllipticCylinder{kTilted, 2, 0}, 1.0, 1.0, false},
        {"torus with no tube", Torus{kTilted, 3, 0}, 1.0, 1.0, false},
        {"torus tube on the axis", Torus{kTilted, 1, 1}, 1.0, kPi, false},
        {"torus tube off the axis", Torus{kTilted, 1, 1}, 1.0, 3.0, true},
    };
    for (const Case& c : cases) {
        const auto n = c.surface.normal(c.u, c.v);
        EXPECT_EQ(n.has_value(), c.has_normal) << c.name;
        if (n) {
            EXPECT_NEAR(n->norm(), 1.0, 1e-15) << c.name;
        }
    }
    const auto near_pole = Surface(Sphere{kWorld, 2}).normal(0.5, kPi / 2 - 0x1p-20);
    // Tilting by 2^-20 lowers z by half its square, about 4.5e-13, just inside the tolerance.
    EXPECT_NEAR(near_pole->z, 1.0, 1e-12);
}

TEST(SurfaceDomain, AndPeriod) {
    struct Case {
        const char* name;
        Surface surface;
        ParamBox domain;
        SurfacePeriod period;
    };
    // Domains and periods are compared with ==, so the expected turn has to be the same double as
    // the one returned.
    const ParamRange whole{-kInf, kInf}, turn{0, kTwoPi};
    // A range that is finite need not be periodic: the sphere's v stops at the poles and has no
    // period, while the torus closes both ways.
    const Case cases[] = {
        {"plane", Plane{kTilted}, {whole, whole}, {}},
        {"cylinder", Cylinder{kTilted, 1}, {turn, whole}, {kTwoPi, std::nullopt}},
        {"elliptic cylinder", EllipticCylinder{kTilted, 2, 1}, {turn, whole}, {kTwoPi, std::nullopt}},
        {"cone", Cone{kTilted, 1, 0.3}, {turn, whole}, {kTwoPi, std::nullopt}},
        {"sphere", Sphere{kTilted, 1}, {turn, {-kPi / 2, kPi / 2}}, {kTwoPi, std::nullopt}},
        {"torus", Torus{kTilted, 2, 1}, {turn, turn}, {kTwoPi, kTwoPi}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.surface.domain(), c.domain) << c.name;
        EXPECT_EQ(c.surface.period(), c.period) << c.name;
    }
}

TEST(SurfaceNormalCurvature, ByKindAndDirection) {
    const math::Tolerance tol{1e-7, 1e-9};
    struct Case {
        const char* name;
        Surface surface;
        double u, v;
        Vec3 local_direction;  // in the frame's coordinates at (u, v) = (0, v)
        std::optional<double> expected;
    };
    // Normals point outwards and these surfaces bend away from them, so curvatures are negative:
    // -1/2 around the cylinder, -1/(3 + 1) around the torus and -1 around its tube. Directions
    // need not be unit vectors, as {0, 0, 3} shows, but must lie in the tangent plane; a lean of
    // 0.001 is far beyond the tolerance.
    const Case cases[] = {
        {"plane", Plane{kTilted}, 0, 0, {1, 2, 0}, 0.0},
        {"cylinder along u", Cylinder{kTilted, 2}, 0, 0, {0, 1, 0}, -0.5},
        {"cylinder along v", Cylinder{kTilted, 2}, 0, 0, {0, 0, 3}, 0.0},
        {"cylinder tilted out", Cylinder{kTilted, 2}, 0, 0, {0.001, 1, 0}, std::nullopt},
        {"sphere", Sphere{kTilted, 4}, 0, 0, {0, 1, 1}, -0.25},
        {"zero direction", Sphere{kTilted, 4}, 0, 0, {0, 0, 0}, std::nullopt},
        {"infinite direction", Sphere{kTilted, 4}, 0, 0, {0, kInf, 0}, std::nullopt},
        {"at the pole", Sphere{kTilted, 4}, 0, kPi / 2, {1, 0, 0}, std::nullopt},
        {"torus outer equator along u", Torus{kTilted, 3, 1}, 0, 0, {0, 1, 0}, -0.25},
        {"torus outer equator along v", Torus{kTilted, 3, 1}, 0, 0, {0, 0, 1}, -1.0},
    };
    for (const Case& c : cases) {
        const auto k = c.surface.normal_curvature(kTilted.vec_to_world(c.local_direction), c.u, c.v, tol);
        // Has to stop the test on a mismatch, because the next lines read the expected value
        // whenever a curvature was returned.
        ASSERT_EQ(k.has_value(), c.expected.has_value()) << c.name;
        if (k) {
            EXPECT_NEAR(*k, *c.expected, 1e-14) << c.name;
        }
    }
}

TEST(SurfaceSingularities, ApexPolesAndNone) {
    const auto cone = Surface(Cone{kWorld, 1.0, kPi / 6}).singularities();
    ASSERT_EQ(cone.size(), 1u);
    // Parameter 1 is v: the whole line v = value collapses to one point, whatever u is.
    EXPECT_EQ(cone[0].param, 1u);
    // The radius 1 + v sin 30° vanishes at v = -2.
    EXPECT_NEAR(cone[0].value, -2.0, 1e-15);
    expect_near(cone[0].point, {0, 0, -2.0 * std::cos(kPi / 6)}, 1e-15, "apex");
    const auto sphere = Surface(Sphere{frame({1, 2, 3}, {0, 0, 1}, {1, 0, 0}), 2.0}).singularities();
    ASSERT_EQ(sphere.size(), 2u);
    // The poles are the centre (1, 2, 3) moved by the radius 2 along z, the upper one first.
    EXPECT_EQ(sphere[0], (Singularity{{1, 2, 5}, 1, kPi / 2}));
    EXPECT_EQ(sphere[1], (Singularity{{1, 2, 1}, 1, -kPi / 2}));
    // The torus with equal radii touches its axis and has no normal there, but it still lists no
    // singularity.
    for (const Surface& s : {Surface(Plane{kTilted}), Surface(Cylinder{kTilted, 1}),
                             Surface(EllipticCylinder{kTilted, 2, 1}), Surface(Torus{kTilted, 1, 1})})
        EXPECT_TRUE(s.singularities().empty()) << static_cast<int>(s.kind());
}

TEST(SurfaceMotion, TransformedKeepsTheParametrisation) {
    // The first four numbers are 1, 2, 3 and 4 divided by the square root of 30, a unit quaternion
    // that turns all three axes.
    const math::Isometry motion({0.1825741858350554, 0.3651483716701107, 0.5477225575051661,
                                 0.7302967433402214},
                                {1, -2, 3});
    for (const Named& k : kAnalytic) {
        const Surface moved = k.surface.transformed(motion);
        EXPECT_EQ(moved.kind(), k.surface.kind());
        // The same u and v must name the moved point; lying on the moved surface is not enough.
        for (auto [u, v] : {std::pair{0.3, 0.2}, std::pair{4.0, -0.7}})
            expect_near(moved.point(u, v), motion.apply(k.surface.point(u, v)), 1e-13, k.name);
    }
}

TEST(SurfaceMotion, MirroredReportsHowParametersMap) {
    const auto mirror = math::Reflection::make({0.3, 0.1, -0.2}, {1, -0.5, 0.25}).value();
    for (const Named& k : kAnalytic) {
        const auto [image, map] = k.surface.mirrored(mirror);
        EXPECT_EQ(image.kind(), k.surface.kind());
        // A reflection reverses handedness while frames stay right-handed. On the kinds with an
        // angle, u then has to run backwards; a plane keeps its parameters and lets its normal
        // flip instead.
        EXPECT_EQ(map, k.surface.kind() == SurfaceKind::Plane ? ParamMap::Identity : ParamMap::MirrorU)
            << k.name;
        for (auto [u, v] : {std::pair{0.3, 0.2}, std::pair{4.0, -0.7}}) {
            // Backwards means 2π - u, so 0.3 on the original is about 5.98 on the image.
            const double image_u = map == ParamMap::MirrorU ? kTwoPi - u : u;
            expect_near(image.point(image_u, v), mirror.apply(k.surface.point(u, v)), 1e-13, k.name);
        }
        // Mirroring twice gives the original parametrisation back.
        const Surface twice = image.mirrored(mirror).first;
        expect_near(twice.point(0.3, 0.2), k.surface.point(0.3, 0.2), 1e-13, k.name);
    }
}

TEST(SurfaceMotion, MirroredPlaneNormals) {
    const Plane plane{kTilted};
    const auto in_itself = math::Reflection::make(kTilted.origin(), kTilted.z()).value();
    const auto [same, map] = Surface(plane).mirrored(in_itself);
    EXPECT_EQ(map, ParamMap::Identity);
    // The reflection sends z to -z, but x and y lie in the mirror and stay, and the frame's z
    // follows from them. The plane keeps its normal.
    expect_near(std::get<Plane>(same).frame.z(), kTilted.z(), 1e-15, "mirrored in itself");
    expect_near(std::get<Plane>(same).frame.origin(), kTilted.origin(), 1e-15, "mirrored in itself");
    const auto across = math::Reflection::make(kTilted.origin(), kTilted.x()).value();
    // Here x is reversed and y is not, so x cross y, and with it the normal, turns round.
    expect_near(std::get<Plane>(Surface(plane).mirrored(across).first).frame.z(), -kTilted.z(), 1e-15,
                "mirrored across");
}

TEST(SurfaceOffset, ByKindAndDistance) {
    struct Case {
        const char* name;
        Surface surface;
        double d;
        std::optional<Surface> expected;
    };
    // An offset is refused when a radius would vanish or turn negative, or when the torus tube
    // would grow to the major radius: 1 + 2 reaches 3, 1 + 1.5 does not. A cone is the exception.
    // Its radius at v = 0 changes by d / cos 60°, twice d, and may go negative, here to 1 - 4 =
    // -3, because the cone carries on through its apex. An elliptic cylinder is refused even at
    // distance 0, since curves parallel to an ellipse are in general not ellipses.
    const Case cases[] = {
        {"cylinder inward to zero", Cylinder{kTilted, 1}, -1, std::nullopt},
        {"cylinder inward below the threshold", Cylinder{kTilted, 1}, -1 + 0x1p-60, std::nullopt},
        {"cylinder inward", Cylinder{kTilted, 1}, -0.5, Cylinder{kTilted, 0.5}},
        {"cylinder outward", Cylinder{kTilted, 1}, 2, Cylinder{kTilted, 3}},
        {"sphere through its centre", Sphere{kTilted, 1}, -2, std::nullopt},
        {"sphere", Sphere{kTilted, 1}, 0.25, Sphere{kTilted, 1.25}},
        {"torus tube reaching the major radius", Torus{kTilted, 3, 1}, 2, std::nullopt},
        {"torus", Torus{kTilted, 3, 1}, 1.5, Torus{kTilted, 3, 2.5}},
        {"torus tube vanishing", Torus{kTilted, 3, 1}, -1, std::nullopt},
        {"cone", Cone{kTilted, 1, kPi / 3}, 1, Cone{kTilted, 1 + 1 / std::cos(kPi / 3), kPi / 3}},
        {"cone to a negative radius", Cone{kTilted, 1, kPi / 3}, -2, Cone{kTilted, 1 - 2 / std::cos(kPi / 3), kPi / 3}},
        {"elliptic cylinder", EllipticCylinder{kTilted, 2, 1}, 0.5, std::nullopt},
        {"elliptic cylinder by 0", EllipticCylinder{kTilted, 2, 1}, 0, std::nullopt},
        {"infinite distance", Sphere{kTilted, 1}, kInf, std::nullopt},
        {"NaN distance", Cylinder{kTilted, 1}, kNaN, std::nullopt},
        {"plane by NaN", Plane{kTilted}, kNaN, std::nullopt},
    };
    // Compared exactly, so the cone's expected radius is written as a formula and not as a rounded
    // number.
    for (const Case& c : cases) EXPECT_EQ(c.surface.offset(c.d), c.expected) << c.name;
}

TEST(SurfaceOffset, MovesPointsAlongTheNormal) {
    const double d = 0.75;
    for (const Named& k : kAnalytic) {
        const auto moved = k.surface.offset(d);
        if (k.surface.kind() == SurfaceKind::EllipticCylinder) {
            EXPECT_FALSE(moved.has_value());
            continue;
        }
        ASSERT_TRUE(moved.has_value()) << k.name;
        const double u = 1.2, v = 0.4;
        const Vec3 target = k.surface.point(u, v) + d * *k.surface.normal(u, v);
        // A cone's normal leans down the axis by sin 0.4, so the moved point sits lower on the
        // slant. With d = 0.75 the shift is about 0.317, taking v from 0.4 to about 0.083.
        const double v_moved = k.surface.kind() == SurfaceKind::Cone ? v - d * std::tan(0.4) : v;
        expect_near(moved->point(u, v_moved), target, 1e-14, k.name);
    }
}

TEST(SurfaceBounds, ExactBoxes) {
    const auto quarter = Surface(Cylinder{kWorld, 1}).bounds({{0, kPi / 2}, {0, 2}});
    ASSERT_TRUE(quarter.has_value());
    // The least x is that of the end of the arc, cos(kPi / 2), which in doubles is a tiny positive
    // number and not 0.
    EXPECT_EQ(quarter->min, (Vec3{std::cos(kPi / 2), 0, 0}));
    EXPECT_EQ(quarter->max, (Vec3{1, 1, 2}));
    const auto sphere = Surface(Sphere{kWorld, 1}).bounds({{0, kTwoPi}, {-kPi / 2, kPi / 2}});
    EXPECT_EQ(sphere->min, (Vec3{-1, -1, -1}));
    EXPECT_EQ(sphere->max, (Vec3{1, 1, 1}));
    // The u range is given backwards, and the box still comes out with min below max.
    const auto plane = Surface(Plane{kWorld}).bounds({{2, -1}, {0, 3}});
    EXPECT_EQ(plane->min, (Vec3{-1, 0, 0}));
    EXPECT_EQ(plane->max, (Vec3{2, 3, 0}));
    const auto torus = Surface(Torus{kWorld, 3, 1}).bounds({{0, kTwoPi}, {0, kTwoPi}});
    // Reaches the major radius plus the tube, 3 + 1, sideways but only the tube's radius in
    // height.
    EXPECT_EQ(torus->min, (Vec3{-4, -4, -1}));
    EXPECT_EQ(torus->max, (Vec3{4, 4, 1}));
}

TEST(SurfaceBounds, ContainSampledPoints) {
    const ParamBox box{{0.3, 2.5}, {-0.6, 0.9}};
    for (const Named& k : kAnalytic) {
        const auto b = k.surface.bounds(box);
        ASSERT_TRUE(b.has_value()) << k.name;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j) {
                // The 21 by 21 samples run from edge to edge of the box: 0.3 + 2.2 = 2.5 and -0.6
                // + 1.5 = 0.9. This shows that the bounds contain the patch, not that they are
                // tight.
                const Vec3 p = k.surface.point(0.3 + 2.2 * i / 20, -0.6 + 1.5 * j / 20);
                const double e = 1e-12;
                EXPECT_TRUE(p.x >= b->min.x - e && p.y >= b->min.y - e && p.z >= b->min.z - e &&
                            p.x <= b->max.x + e && p.y <= b->max.y + e && p.z <= b->max.z + e)
                    << k.name << " at " << i << ", " << j;
            }
    }
}

TEST(SurfaceBounds, NoneForAnUnboundedBox) {
    for (const Named& k : kAnalytic) {
        // Holds for the sphere and torus as well, although they are finite whatever range is asked
        // for.
        EXPECT_FALSE(k.surface.bounds({{0, 1}, {-kInf, kInf}}).has_value()) << k.name;
        EXPECT_FALSE(k.surface.bounds({{kNaN, 1}, {0, 1}}).has_value()) << k.name;
    }
}

TEST(SurfaceChordSteps, ByKind) {
    // The distance allowed between a chord and the surface.
    const double c = 1e-3;
    struct Case {
        const char* name;
        Surface surface;
        ParamBox box;
        double du, dv;
    };
    const ParamBox box{{0, 1}, {-2, 3}};
    const double sh = std::sin(0.5), ch = std::cos(0.5);
    // An arc of radius r stepped by angle h strays from its chord by about r h² / 8, so a cylinder
    // of radius 2 allows h = sqrt(8c / 2), about 0.063. Sphere and torus bend both ways and have
    // 4c in place of 8c, half the allowance for each direction. The cone goes by its widest place
    // in the box, v = 3, so an unbounded v leaves a step of 0. Straight directions and a sphere of
    // radius 0 set no limit.
    const Case cases[] = {
        {"plane", Plane{kTilted}, box, kInf, kInf},
        {"cylinder", Cylinder{kTilted, 2}, box, std::sqrt(8 * c / 2), kInf},
        {"elliptic cylinder", EllipticCylinder{kTilted, -3, 1}, box, std::sqrt(8 * c / 3), kInf},
        {"cone", Cone{kTilted, 1, 0.5}, box, std::sqrt(8 * c / (ch * (1 + 3 * sh))), kInf},
        {"cone over an infinite v range", Cone{kTilted, 1, 0.5}, {{0, 1}, {0, kInf}}, 0.0, kInf},
        {"sphere", Sphere{kTilted, 2}, box, std::sqrt(4 * c / 2), std::sqrt(4 * c / 2)},
        {"sphere of radius 0", Sphere{kTilted, 0}, box, kInf, kInf},
        {"torus", Torus{kTilted, 3, 1}, box, std::sqrt(4 * c / 4), std::sqrt(4 * c / 1)},
    };
    for (const Case& k : cases) {
        const ChordSteps s = k.surface.chord_steps(k.box, c);
        EXPECT_EQ(s.du, k.du) << k.name;
        EXPECT_EQ(s.dv, k.dv) << k.name;
        // For these kinds and boxes both functions must give the same steps.
        const ChordSteps along = k.surface.chord_steps_along(k.box, c);
        EXPECT_EQ(along.du, k.du) << k.name;
        EXPECT_EQ(along.dv, k.dv) << k.name;
    }
    // A flat surface needs no subdivision even when no deviation is allowed, so the step stays
    // infinite.
    EXPECT_EQ(Surface(Plane{kTilted}).chord_steps(box, 0.0).du, kInf);
}

}  // namespace
}  // namespace norve::geom
