// geom/intersect/surfaces/meridian.h
#pragma once
#include <expected>
#include <variant>
#include <vector>

#include "geom/error.h"
#include "geom/surface.h"
#include "geom/surface_intersection.h"
#include "math/frame.h"
#include "math/tolerance.h"
#include "platform/vec.h"

// Surfaces of revolution about one shared axis meet in circles about it and points on it: the
// meetings of their meridians, the plane curves that sweep them when turned about the axis. A
// meridian point is (ρ, z): ρ the signed distance from the axis, z the height along it.
namespace norve::geom::intersect::meridian {

// One piece of a surface's meridian, drawn on both sides of the axis.
struct Section {
    // n_ρ·ρ + n_z·z = offset, the normal a unit vector.
    struct Line {
        double offset = 0.0;
        platform::Vec2 normal;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Circle {
        double radius = 0.0;
        platform::Vec2 centre;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    using Value = std::variant<Line, Circle>;
    Value value;

    Section(Line v) : value(v) {}      // NOLINT
    Section(Circle v) : value(v) {}    // NOLINT
    friend bool operator==(const Section&, const Section&) = default;
};

// The kind of a meridian meeting point, copied unchanged into the section.
using Kind = MeetKind;

// The meridian of a surface about the axis of `axis` (its z): a plane's height line, a cylinder's
// two lines, a cone's two generators, a sphere's circle, a torus's two tube circles; none for an
// elliptic cylinder or a NURBS surface. Only heights and radii enter.
std::vector<Section> sections(const Surface& surface, const math::Frame& axis);

// The section of two surfaces known to share the z axis of `axis`: circles ascending by height,
// then radius, and points on the axis ascending by height. A coincidence of meridians is
// `Coincident` when every other meeting lies on it, else `Unsupported` (a and b named).
std::expected<SurfaceIntersection, GeomError> meet(const Surface& a, const Surface& b, const math::Frame& axis,
                                                   const math::Tolerance& tolerance);

}  // namespace norve::geom::intersect::meridian
