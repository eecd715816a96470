#include "geom/region/integral/face_integral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "geom/nurbs/curve.h"
#include "geom/nurbs/surface.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;

using norve::testing::numbers::kPi;

// The pcurves of a parameter rectangle [u0, u1] × [v0, v1], counter-clockwise, each over its
// arc length.
struct Rectangle {
    std::vector<Curve2> curves;
    std::vector<Piece> pieces;

    Rectangle(const Rectangle&) = delete;
    Rectangle& operator=(const Rectangle&) = delete;
    Rectangle(double u0, double u1, double v0, double v1) {
        const Vec2 corners[] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        curves.reserve(4);
        for (int i = 0; i < 4; ++i) {
            const Vec2 a = corners[i], b = corners[(i + 1) % 4];
            curves.push_back(Line2::make(a, b - a).value());
            pieces.push_back({&curves.back(), 0, (b - a).norm(), false});
        }
    }
};

// A solid cylinder of radius r and height h about the z axis, built by hand: the side over the
// parameter rectangle [0, 2π] × [0, h] (seam at u = 0), the two caps as planes facing out with a
// full circle as their boundary.
struct HandCylinder {
    double r, h;
    Surface side, top, bottom;
    Rectangle side_loop;
    Curve2 rim;
    std::vector<std::vector<Piece>> side_loops, cap_loops;

    HandCylinder(double radius, double height)
        : r(radius), h(height), side(Cylinder{math::Frame::world(), radius}),
          top(Plane{testing::frame({0, 0, height}, {0, 0, 1}, {1, 0, 0})}),
          bottom(Plane{testing::frame({0, 0, 0}, {0, 0, -1}, {1, 0, 0})}), side_loop(0, 2 * kPi, 0, height),
          rim(Circle2{math::Frame2::identity(), radius}) {
        side_loops.push_back(side_loop.pieces);
        cap_loops.push_back({{&rim, 0, 2 * kPi, false}});
    }
};

double relative(double got, double expected) { return std::abs(got - expected) / std::abs(expected); }

TEST(FaceIntegral, CylinderFacesAndVolumeMatchTheClosedForms) {
    for (const auto& [r, h] : {std::pair{1.0, 1.0}, std::pair{1.5, 2.5}, std::pair{0.01, 40.0}}) {
        const HandCylinder c(r, h);
        const double side = face_area(c.side, c.side_loops).value();
        const double top = face_area(c.top, c.cap_loops).value();
        const double bottom = face_area(c.bottom, c.cap_loops).value();
        EXPECT_LT(relative(side, 2 * kPi * r * h), 1e-12) << r << " " << h;
        EXPECT_LT(relative(top, kPi * r * r), 1e-12) << r << " " << h;
        EXPECT_LT(relative(bottom, kPi * r * r), 1e-12) << r << " " << h;
        EXPECT_LT(relative(side + top + bottom, 2 * kPi * r * h + 2 * kPi * r * r), 1e-12);
        for (const Vec3 reference : {Vec3{0, 0, h / 2}, Vec3{0.3, -2, 7}}) {
            const double volume = face_volume(c.side, c.side_loops, reference).value() +
                                  face_volume(c.top, c.cap_loops, reference).value() +
                                  face_volume(c.bottom, c.cap_loops, reference).value();
            EXPECT_LT(relative(volume, kPi * r * r * h), 1e-12) << r << " " << h;
        }
    }
}

TEST(FaceIntegral, NurbsCylinderSplitsAtItsKnotLines) {
    // The rational quadratic cylinder of radius 2 and height 3, knots at the quarter turns; the
    // face's bottom and top sides cross the u knot lines and are split there.
    const auto profile = nurbs::NurbsCurve::make(1, {0, 0, 1, 1}, {{2, 0, 0}, {2, 0, 3}}, {1, 1}).value();
    const Surface s = nurbs::NurbsSurface::revolution(profile, {0, 0, 0}, {0, 0, 1}, 0.0, 2 * kPi).value();
    const Rectangle domain(0, 2 * kPi, 0, 1);
    const Grid grid = surface_grid(s);
    // The knots fall exactly on samples of the bottom side (every 2π/32).
    EXPECT_EQ(crossings(domain.pieces[0], {}, grid.lines), (std::vector<double>{kPi / 2, kPi, 3 * kPi / 2}));
    const std::vector<std::vector<Piece>> loops{domain.pieces};
    EXPECT_LT(relative(face_area(s, loops).value(), 12 * kPi), 1e-12);
    // The side's share of the volume, 2πr²h/3 about any point on the axis's plane z = 1.
    EXPECT_LT(relative(face_volume(s, loops, {0.5, 0, 1}).value(), 8 * kPi), 1e-12);
}

TEST(FaceIntegral, AFaceWithoutLoopsHasNoArea) {
    const Surface plane = Plane{};
    EXPECT_EQ(face_area(plane, {}), 0.0);
}

TEST(FaceIntegral, ANonFiniteIntegralIsNoMeasure) {
    // A pcurve with a NaN coordinate makes the integral NaN; an area or volume is never NaN.
    const Surface plane = Plane{};
    Rectangle square(0, 1, 0, 1);
    const Curve2 broken = Line2{{1, 0}, {0, std::numeric_limits<double>::quiet_NaN()}};
    square.pieces[1].curve = &broken;
    const std::vector<std::vector<Piece>> loops{square.pieces};
    EXPECT_EQ(face_area(plane, loops), std::nullopt);
    EXPECT_EQ(face_volume(plane, loops, {0, 0, 0}), std::nullopt);
    // An overflow to infinity is no measure either.
    const Surface far = Plane{testing::frame({0, 0, 1e308}, {0, 0, 1}, {1, 0, 0})};
    const Rectangle unit(0, 1, 0, 1);
    const std::vector<std::vector<Piece>> good{unit.pieces};
    EXPECT_NEAR(face_area(far, good).value(), 1.0, 1e-15);
    EXPECT_EQ(face_volume(far, good, {0, 0, -1e308}), std::nullopt);
}

}  // namespace
}  // namespace norve::geom::region
