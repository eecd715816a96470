// tests/support/geom/nurbs_surface_fixture.h
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "geom/nurbs/curve.h"
#include "geom/nurbs/surface.h"
#include "math/frame.h"
#include "platform/vec.h"

namespace norve::geom::testing {

// A clamped knot vector of a degree with `spans` uniform spans over [0, spans].
inline std::vector<double> clamped_knots(std::size_t degree, std::size_t spans) {
    std::vector<double> knots(degree + 1, 0.0);
    for (std::size_t i = 1; i < spans; ++i) knots.push_back(static_cast<double>(i));
    knots.insert(knots.end(), degree + 1, static_cast<double>(spans));
    return knots;
}

// A non-rational bicubic sheet over [0, spans]² with control points on the grid
// (i·spans/(n−1), j·spans/(n−1)) and heights amplitude·sin(i)·cos(j): wavy, every patch curved.
inline nurbs::NurbsSurface wavy_sheet(std::size_t spans, double amplitude) {
    const std::size_t n = spans + 3;
    std::vector<platform::Vec3> points;
    const double step = static_cast<double>(spans) / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            points.push_back({static_cast<double>(i) * step, static_cast<double>(j) * step,
                              amplitude * std::sin(static_cast<double>(i)) * std::cos(static_cast<double>(j))});
    return nurbs::NurbsSurface::make({3, 3}, {clamped_knots(3, spans), clamped_knots(3, spans)}, std::move(points),
                                     std::vector<double>(n * n, 1.0))
        .value();
}

// The sphere of `radius` about `centre` as a surface of revolution about +z: u the longitude
// over [0, 2π], v the latitude over [−π/2, π/2]; its v sides collapse to the poles.
inline nurbs::NurbsSurface nurbs_sphere(platform::Vec3 centre, double radius) {
    const auto meridian =
        math::Frame::make(centre, {0, -1, 0}, {1, 0, 0}).value();
    const auto profile = nurbs::NurbsCurve::circle(meridian, radius, -M_PI / 2, M_PI / 2).value();
    return nurbs::NurbsSurface::revolution(profile, centre, {0, 0, 1}, 0.0, 2 * M_PI).value();
}

// The cylinder of `radius` about the z axis over z in [0, height]: u around, v up.
inline nurbs::NurbsSurface nurbs_cylinder(double radius, double height) {
    const auto circle = nurbs::NurbsCurve::circle(math::Frame::world(), radius, 0.0, 2 * M_PI).value();
    return nurbs::NurbsSurface::extrusion(circle, {0, 0, 1}, 0.0, height).value();
}

// A bilinear flat sheet spanning the parallelogram corner, corner + a, corner + b.
inline nurbs::NurbsSurface nurbs_plane(platform::Vec3 corner, platform::Vec3 a, platform::Vec3 b) {
    return nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                                     {corner, corner + b, corner + a, corner + a + b}, {1, 1, 1, 1})
        .value();
}

}  // namespace norve::geom::testing
