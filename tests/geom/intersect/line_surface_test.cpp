/*
 * Checks where a straight line meets the analytic surfaces, and the root search used when distance
 * is followed along the line. One table of cases drives two tests: first as written in the world
 * frame, then with line and surface carried through the same rigid motion. In both, the line goes
 * to the solver for its surface kind, and the answer is compared with the table and with the
 * surface's own implicit distance. The remaining tests pin the cone apex and call the distance
 * search and the bracketed root finder directly with hand-made functions, so their expected roots
 * follow from simple arithmetic.
 */
#include "geom/intersect/line_surface.h"
#include "geom/intersect/crossing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geom/implicit.h"
#include "math/isometry.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

using norve::testing::numbers::kPi;
// Cases are placed around this value: an offset of 5e-8 must still count as contact, while offsets
// such as 0.1 or 1 must not.
constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;
const double kRoot2 = std::sqrt(2.0);

// A rigid motion that takes the world-frame cases into a general position.
const double kNorm = std::sqrt(1.02);
// The squares 0.09 + 0.25 + 0.04 + 0.64 add up to 1.02, so dividing by kNorm gives the four
// rotation components unit length. Without that the motion would not be rigid, and the expected t
// values would no longer hold after it.
const math::Isometry kMotion{{0.3 / kNorm, -0.5 / kNorm, 0.2 / kNorm, 0.8 / kNorm}, {1.5, -2.0, 0.75}};

// Table directions need length 1 because the expected t values are distances from the origin along
// the line. A zero vector has no direction and must not be passed.
Vec3 unit(Vec3 v) { return v / v.norm(); }

// The line closed form for the surface's kind, as the dispatcher would call it.
intersect::Intersection meet(const Curve& curve, const Surface& surface) {
    // Throws std::bad_variant_access when the curve is not a line, so a wrongly built case fails
    // loudly.
    const Line& line = std::get<Line>(curve);
    const Vec3 o = line.origin, d = line.direction;
    using namespace intersect;
    switch (surface.kind()) {
        case SurfaceKind::Plane:
            return line_plane(curve, surface, o, d, std::get<Plane>(surface).frame, kLinear, kAngular);
        case SurfaceKind::Cylinder: {
            const auto& s = geom::get<Cylinder>(surface);
            return line_cylinder(curve, surface, o, d, s.frame, s.radius, kLinear, kAngular);
        }
        case SurfaceKind::EllipticCylinder: {
            const auto& s = geom::get<EllipticCylinder>(surface);
            return line_elliptic_cylinder(curve, surface, o, d, s.frame, s.major_radius, s.minor_radius, kLinear,
                                          kAngular);
        }
        case SurfaceKind::Cone: {
            const auto& s = geom::get<Cone>(surface);
            return line_cone(curve, surface, o, d, s.frame, s.radius, s.half_angle, kLinear, kAngular);
        }
        case SurfaceKind::Sphere: {
            const auto& s = geom::get<Sphere>(surface);
            // Spheres and tori are called without the angular tolerance, unlike the kinds above,
            // which contain straight lines that a direction can be parallel to.
            return line_sphere(curve, surface, o, d, s.frame, s.radius, kLinear);
        }
        case SurfaceKind::Torus: {
            const auto& s = geom::get<Torus>(surface);
            return line_torus(curve, surface, o, d, s.frame, s.major_radius, s.minor_radius, kLinear);
        }
        // Leaves the switch and reaches the throw below. Naming the kind instead of using a
        // default lets the compiler warn when a new surface kind is left out.
        case SurfaceKind::Nurbs: break;
    }
    throw std::logic_error("no line closed form");
}

struct Expected {
    MeetKind kind;
    double t;
};

// Hits must be listed in ascending t, because check() pairs them with the result by index. When
// coincident is true the hits are not looked at and stay empty.
struct Case {
    const char* name;
    Surface surface;
    Vec3 origin, direction;
    bool coincident;
    std::vector<Expected> hits;
    // For the grazing torus cases √1e-7 is about 3.2e-4, so they widen this to 1e-3.
    double tol = 1e-9;  // on t: a grazing line's tangent is found only to about √linear
};

constexpr MeetKind X = MeetKind::Crossing;
constexpr MeetKind T = MeetKind::Tangent;
const math::Frame W = math::Frame::world();

const std::vector<Case>& cases() {
    // Worked rows: parallel to a cone ruling, x = z and the radius at height z is |1 + z|, so x =
    // -1/2 and t = -√2/2. At the torus's inner equator the line y = 2 touches radius 3 - 1 = 2 at
    // x = 0 and leaves the outer radius 4 at x = ±√(16 - 4), giving t = 10 and 10 ± √12.
    static const std::vector<Case> all = {
        {"plane, parallel above", Plane{W}, {0, 0, 1}, {1, 0, 0}, false, {}},
        {"plane, lying in it", Plane{W}, {0, 0, 5e-8}, {1, 0, 0}, true, {}},
        {"plane, square", Plane{W}, {0, 0, 3}, {0, 0, -1}, false, {{X, 3}}},
        {"plane, slanted", Plane{W}, {0, 0, 3}, unit({1, 0, -1}), false, {{X, 3 * kRoot2}}},
        {"cylinder, through", Cylinder{W, 2}, {-5, 0, 0}, {1, 0, 0}, false, {{X, 3}, {X, 7}}},
        {"cylinder, tangent", Cylinder{W, 2}, {-5, 2, 0}, {1, 0, 0}, false, {{T, 5}}},
        {"cylinder, tangent within linear", Cylinder{W, 2}, {-5, 2 + 5e-8, 1}, {1, 0, 0}, false, {{T, 5}}},
        {"cylinder, passing by", Cylinder{W, 2}, {-5, 2.1, 0}, {1, 0, 0}, false, {}},
        {"cylinder, a ruling", Cylinder{W, 2}, {2, 0, 0}, {0, 0, 1}, true, {}},
        {"cylinder, parallel inside", Cylinder{W, 2}, {1, 0, 0}, {0, 0, 1}, false, {}},
        {"cylinder, slanted", Cylinder{W, 2}, {0, 0, 0}, unit({1, 0, 1}), false, {{X, -2 * kRoot2}, {X, 2 * kRoot2}}},
        {"sphere, through", Sphere{W, 2}, {-5, 0, 0}, {1, 0, 0}, false, {{X, 3}, {X, 7}}},
        {"sphere, tangent", Sphere{W, 2}, {-5, 0, 2}, {1, 0, 0}, false, {{T, 5}}},
        {"sphere, passing by", Sphere{W, 2}, {-5, 0, 3}, {1, 0, 0}, false, {}},
        {"elliptic cylinder, along x", EllipticCylinder{W, 3, 1}, {-5, 0, 0}, {1, 0, 0}, false, {{X, 2}, {X, 8}}},
        {"elliptic cylinder, along y", EllipticCylinder{W, 3, 1}, {0, -5, 2}, {0, 1, 0}, false, {{X, 4}, {X, 6}}},
        {"elliptic cylinder, tangent above", EllipticCylinder{W, 3, 1}, {-5, 1, 0}, {1, 0, 0}, false, {{T, 5}}},
        {"elliptic cylinder, tangent below", EllipticCylinder{W, 3, 1}, {-5, -1, 0}, {1, 0, 0}, false, {{T, 5}}},
        {"elliptic cylinder, tangent at the end", EllipticCylinder{W, 3, 1}, {3, -4, 0}, {0, 1, 0}, false, {{T, 4}}},
        {"elliptic cylinder, passing by", EllipticCylinder{W, 3, 1}, {-5, 1.5, 0}, {1, 0, 0}, false, {}},
        {"elliptic cylinder, a ruling", EllipticCylinder{W, 3, 1}, {0, 1, 0}, {0, 0, 1}, true, {}},
        {"elliptic cylinder, its axis", EllipticCylinder{W, 3, 1}, {0, 0, 0}, {0, 0, 1}, false, {}},
        // Radius 1 at height 0 and half-angle π/4: the apex is at height −1.
        {"cone, through one nappe", Cone{W, 1, kPi / 4}, {-5, 0, 0}, {1, 0, 0}, false, {{X, 4}, {X, 6}}},
        {"cone, through both nappes", Cone{W, 1, kPi / 4}, {0.5, 0, -5}, {0, 0, 1}, false, {{X, 3.5}, {X, 4.5}}},
        {"cone, a ruling", Cone{W, 1, kPi / 4}, {0, 0, -1}, unit({1, 0, 1}), true, {}},
        {"cone, parallel to a ruling", Cone{W, 1, kPi / 4}, {0, 0, 0}, unit({1, 0, 1}), false, {{X, -kRoot2 / 2}}},
        {"cone, through the apex", Cone{W, 1, kPi / 4}, {0, 0, -1}, {1, 0, 0}, false, {{T, 0}}},
        {"cone, its axis", Cone{W, 1, kPi / 4}, {0, 0, 5}, {0, 0, -1}, false, {{T, 6}}},
        {"cone, passing by", Cone{W, 1, kPi / 4}, {-5, 3, 0}, {1, 0, 0}, false, {}},
        {"torus, through the tube twice", Torus{W, 3, 1}, {-10, 0, 0}, {1, 0, 0}, false,
         {{X, 6}, {X, 8}, {X, 12}, {X, 14}}},
        {"torus, its axis", Torus{W, 3, 1}, {0, 0, -5}, {0, 0, 1}, false, {}},
        {"torus, grazing the top", Torus{W, 3, 1}, {-10, 0, 1}, {1, 0, 0}, false, {{T, 7}, {T, 13}}, 1e-3},
        {"torus, grazing within linear", Torus{W, 3, 1}, {-10, 0, 1 + 5e-8}, {1, 0, 0}, false, {{T, 7}, {T, 13}},
         1e-3},
        {"torus, touching the inner equator", Torus{W, 3, 1}, {-10, 2, 0}, {1, 0, 0}, false,
         {{X, 10 - std::sqrt(12.0)}, {T, 10}, {X, 10 + std::sqrt(12.0)}}},
        {"torus, passing by", Torus{W, 3, 1}, {-10, 0, 1.5}, {1, 0, 0}, false, {}},
        {"torus, slanted", Torus{W, 3, 1}, {0, 0, 0}, unit({1, 0, 1}), false, {}},
    };
    return all;
}

// An ASSERT failure returns from this function only, so the calling loop goes on to the next case;
// the where text tells which case failed.
void check(const Case& c, const Curve& line, const Surface& surface, const std::string& where) {
    const auto result = meet(line, surface);
    ASSERT_TRUE(result.has_value()) << where << ": " << result.error().message();
    if (c.coincident) {
        EXPECT_TRUE(result->is<CurveSurfaceIntersection::Coincident>()) << where;
        return;
    }
    const auto* hits = result->get_if<CurveSurfaceIntersection::Hits>();
    ASSERT_NE(hits, nullptr) << where;
    // Must hold before the loop below indexes both lists with the same i.
    ASSERT_EQ(hits->hits.size(), c.hits.size()) << where;
    const Implicit implicit = Implicit::of(surface).value();
    for (std::size_t i = 0; i < c.hits.size(); ++i) {
        const CurveSurfaceHit& h = hits->hits[i];
        EXPECT_EQ(h.kind, c.hits[i].kind) << where << " hit " << i;
        EXPECT_NEAR(h.t, c.hits[i].t, c.tol) << where << " hit " << i;
        // Compared exactly: the reported point has to be the line evaluated at the reported t, not
        // a nearby point on the surface.
        EXPECT_EQ(h.point, line.point(h.t)) << where << " hit " << i;
        EXPECT_LE(std::abs(implicit.distance(h.point)), kLinear) << where << " hit " << i;
    }
}

TEST(LineSurface, MeetsEachAnalyticSurfaceInItsFrame) {
    for (const Case& c : cases()) {
        const Curve line = Line{c.origin, c.direction};
        check(c, line, c.surface, c.name);
    }
}

// A rigid motion keeps lengths and angles, so the same t values, kinds and coincidences are
// expected without change.
TEST(LineSurface, MeetsEachAnalyticSurfaceInAGeneralPosition) {
    for (const Case& c : cases()) {
        const Curve line = Curve(Line{c.origin, c.direction}).transformed(kMotion);
        check(c, line, c.surface.transformed(kMotion), std::string(c.name) + " (moved)");
    }
}

TEST(LineSurface, AHitAtTheConeApexTakesTheApexParameters) {
    const Surface cone = Cone{W, 1, kPi / 4};
    const Curve line = Line{{0, 0, -1}, {1, 0, 0}};
    const auto result = meet(line, cone);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    const auto& hits = result->get_if<CurveSurfaceIntersection::Hits>()->hits;
    ASSERT_EQ(hits.size(), 1u);
    // Every u names the same point at the apex, so 0 is the expected choice. The slant length from
    // the circle of radius 1 down to radius 0 is 1 / sin(π/4) = √2, negative because the apex lies
    // below the frame origin.
    EXPECT_EQ(hits[0].uv, (platform::Vec2{0.0, -1.0 / std::sin(kPi / 4)}));
}

TEST(LineSurface, ParallelToARulingButGrazingTheApexIsEmpty) {
    // Off the apex by more than `linear` (sideways), but with |B| / (2 sin h cos h) = 5e-8.
    const Surface cone = Cone{W, 1, kPi / 4};
    // The height offset 5e-8·√2 is 5e-8 measured square to the ruling. With 1e-7 sideways the line
    // passes the apex at √(1e-14 + 2.5e-15), about 1.12e-7, just beyond the tolerance.
    const Curve line = Line{{0, 1e-7, -1 + 5e-8 * kRoot2}, unit({1, 0, 1})};
    const auto result = meet(line, cone);
    ASSERT_TRUE(result.has_value());
    const auto* hits = result->get_if<CurveSurfaceIntersection::Hits>();
    // Tells an empty list of hits from a Coincident answer, which would be wrong here.
    ASSERT_NE(hits, nullptr);
    EXPECT_TRUE(hits->hits.empty());
}

// A line along x over the plane z = 0, for the distance search on its own.
const Curve kAlongX = Line{{0, 0, 0}, {1, 0, 0}};
// kAlongX lies in this plane, so its true distance is zero throughout. The tests below pass their
// own f, and the expected hits follow from f alone.
const Surface kFloor = Plane{W};

TEST(LineByDistance, WithoutFiniteCandidatesIsEmpty) {
    auto f = [](double t) { return t; };
    auto df = [](double) { return 1.0; };
    const double nan = std::nan("");
    // f has a root at 0, but neither NaN nor infinity gives the search a place to start, so the
    // result is an empty success and not an error.
    const auto result = intersect::line_by_distance(kAlongX, kFloor, {nan, INFINITY}, f, df, kLinear);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->get_if<CurveSurfaceIntersection::Hits>()->hits.empty());
}

TEST(LineByDistance, AFunctionWithoutSignChangeGivesNothingAfterTheOutwardSearch) {
    // The smallest value is 1 at t = 0, far above the tolerance, so there is neither a root nor a
    // touch, and the outward search has to give up by itself.
    auto f = [](double t) { return t * t + 1.0; };
    auto df = [](double t) { return 2.0 * t; };
    const auto result = intersect::line_by_distance(kAlongX, kFloor, {0.0}, f, df, kLinear);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->get_if<CurveSurfaceIntersection::Hits>()->hits.empty());
}

TEST(LineByDistance, FindsCrossingsOutwardFromTheEndExtrema) {
    // t² − 100 has its only extremum at 0; both roots lie beyond the first doublings.
    auto f = [](double t) { return t * t - 100.0; };
    auto df = [](double t) { return 2.0 * t; };
    // The repeated zeros, including the negative one, are the same candidate and must not produce
    // repeated hits. From f(0) = -100 the sign changes at -10 and 10, reported in ascending t.
    const auto result = intersect::line_by_distance(kAlongX, kFloor, {0.0, 0.0, -0.0}, f, df, kLinear);
    ASSERT_TRUE(result.has_value());
    const auto& hits = result->get_if<CurveSurfaceIntersection::Hits>()->hits;
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].t, -10.0, 1e-12);
    EXPECT_NEAR(hits[1].t, 10.0, 1e-12);
    EXPECT_EQ(hits[0].kind, MeetKind::Crossing);
}

TEST(LineByDistance, ARunOfTouchingExtremaGivesItsFirstSmallest) {
    // Flat within the tolerance over [0, 3], dipping lowest (equally) at 1 and 2.
    auto f = [](double t) {
        // Positive on both sides of the flat stretch, so there is no sign change and the contact
        // is a touch, not a crossing.
        if (t < 0.0 || t > 3.0) return 1.0;
        return (t == 1.0 || t == 2.0) ? 1e-8 : 5e-8;
    };
    auto df = [](double) { return 0.0; };
    // The candidates give 5e-8, 1e-8, 1e-8 and 5e-8, which are all within 1e-7 and so form one
    // run. They are passed in descending order, yet 1 is expected and not 2: first means lowest
    // along the line, not earliest in the list.
    const auto result = intersect::line_by_distance(kAlongX, kFloor, {3, 2, 1, 0}, f, df, kLinear);
    ASSERT_TRUE(result.has_value());
    const auto& hits = result->get_if<CurveSurfaceIntersection::Hits>()->hits;
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].t, 1.0);
    EXPECT_EQ(hits[0].kind, MeetKind::Tangent);
}

// Callers see these messages, so the exact text is pinned, including how the bracket ends and NaN
// are printed.
TEST(CrossingRoot, NamesTheBracketInItsRefusals) {
    const GeomKind line = GeomKind::curve(CurveKind::Line);
    auto f = [](double t) { return t - 0.5; };
    auto one = [](double) { return 1.0; };
    auto reversed = intersect::crossing_root(line, f, one, 2.0, 1.0);
    ASSERT_FALSE(reversed.has_value());
    EXPECT_EQ(reversed.error().message(), "degenerate line curve: crossing bracket [2, 1]");
    auto nan = intersect::crossing_root(line, f, one, std::nan(""), 1.0);
    EXPECT_EQ(nan.error().message(), "degenerate line curve: crossing bracket [NaN, 1]");
    // A constant function has no sign change, so the bracket is well formed but cannot be shown to
    // hold a root.
    auto same = intersect::crossing_root(line, [](double) { return 1.0; }, one, 0.0, 1.5);
    EXPECT_EQ(same.error().message(),
              "degenerate line curve: crossing in [0, 1.5]: the function has the same sign at both bracket ends");
    // The signs at the ends are -0.5 and +0.5, and the slope of 1 is exact, so the root is
    // compared without a tolerance.
    EXPECT_EQ(intersect::crossing_root(line, f, one, 0.0, 1.0).value(), 0.5);
}

}  // namespace
}  // namespace norve::geom
