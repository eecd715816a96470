/*
 * Flattens a curve or surface into a kind byte and a list of doubles, so that two shapes can be
 * ordered number by number. The kind is compared first, which lets each kind have its own layout:
 * values are compared only between lists that the same layout wrote. A defining number left out of
 * a layout would make different shapes compare equal.
 */
#include "geom/extrema/order.h"

#include <algorithm>

#include "geom/nurbs/curve.h"
#include "geom/nurbs/surface.h"
#include "platform/overload.h"

namespace norve::geom::extrema::order {

using platform::Vec3;

namespace {

void push(std::vector<double>& values, Vec3 v) { values.insert(values.end(), {v.x, v.y, v.z}); }

// Nine doubles, so in each kind that has a frame the radii begin at index 9.
void push_frame(std::vector<double>& values, const math::Frame& frame) {
    push(values, frame.origin());
    push(values, frame.z());
    push(values, frame.x());
}

}  // namespace

std::strong_ordering operator<=>(const Key& a, const Key& b) {
    if (a.kind != b.kind) return a.kind <=> b.kind;
    // The built-in comparison of doubles gives a partial order, which does not convert to
    // std::strong_ordering. std::strong_order also ranks NaNs and puts −0.0 before +0.0, so shapes
    // that differ only in the sign of a zero have different keys.
    return std::lexicographical_compare_three_way(a.values.begin(), a.values.end(), b.values.begin(),
                                                  b.values.end(),
                                                  [](double x, double y) { return std::strong_order(x, y); });
}

// The key follows the stored definition and not the set of points: the same line with its
// direction doubled gets another key.
Key key(const Curve& curve) {
    Key key{static_cast<std::uint8_t>(curve.kind()), {}};
    std::vector<double>& values = key.values;
    std::visit(platform::Overload{
                   [&](const Line& line) {
                       push(values, line.origin);
                       push(values, line.direction);
                   },
                   [&](const Circle& circle) {
                       push_frame(values, circle.frame);
                       values.push_back(circle.radius);
                   },
                   [&](const Ellipse& ellipse) {
                       push_frame(values, ellipse.frame);
                       values.insert(values.end(), {ellipse.major_radius, ellipse.minor_radius});
                   },
                   [&](const nurbs::NurbsCurve& nurbs) {
                       const auto& spline = nurbs.spline();
                       // No list lengths are stored. A spline of degree p with n control points
                       // has n + p + 1 knots, so with one weight per point the degree and the
                       // total length fix where each list begins: degree 2 with 3 points gives 1 +
                       // 6 + 9 + 3 = 19 numbers.
                       values.push_back(static_cast<double>(spline.degree()));
                       values.insert(values.end(), spline.knots().begin(), spline.knots().end());
                       for (const Vec3& p : spline.control_points()) push(values, p);
                       values.insert(values.end(), spline.weights().begin(), spline.weights().end());
                   },
               },
               static_cast<const Curve::variant&>(curve));
    return key;
}

// Nothing in a Key tells a surface from a curve, so a surface key is meaningful only against
// another surface key.
Key key(const Surface& surface) {
    Key key{static_cast<std::uint8_t>(surface.kind()), {}};
    std::vector<double>& values = key.values;
    std::visit(platform::Overload{
                   [&](const Plane& plane) { push_frame(values, plane.frame); },
                   [&](const Cylinder& cylinder) {
                       push_frame(values, cylinder.frame);
                       values.push_back(cylinder.radius);
                   },
                   [&](const EllipticCylinder& cylinder) {
                       push_frame(values, cylinder.frame);
                       values.insert(values.end(), {cylinder.major_radius, cylinder.minor_radius});
                   },
                   [&](const Cone& cone) {
                       push_frame(values, cone.frame);
                       values.insert(values.end(), {cone.radius, cone.half_angle});
                   },
                   [&](const Sphere& sphere) {
                       push_frame(values, sphere.frame);
                       values.push_back(sphere.radius);
                   },
                   [&](const Torus& torus) {
                       push_frame(values, torus.frame);
                       values.insert(values.end(), {torus.major_radius, torus.minor_radius});
                   },
                   [&](const nurbs::NurbsSurface& nurbs) {
                       // Both directions are written before the control points, each as its degree
                       // followed by its knots. A surface with an extra knot inserted keeps its
                       // shape but gets a different key.
                       for (std::size_t direction = 0; direction < 2; ++direction) {
                           values.push_back(static_cast<double>(nurbs.degree(direction)));
                           const std::vector<double>& knots = nurbs.knots(direction);
                           values.insert(values.end(), knots.begin(), knots.end());
                       }
                       for (const Vec3& p : nurbs.control_points()) push(values, p);
                       values.insert(values.end(), nurbs.weights().begin(), nurbs.weights().end());
                   },
               },
               static_cast<const Surface::variant&>(surface));
    return key;
}

}  // namespace norve::geom::extrema::order
