// geom/surface_intersection.h
#pragma once
#include <cstdint>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "platform/variant_wrapper.h"
#include "platform/vec.h"

// Where curves and surfaces meet: the result records the intersections (geom/intersect/) and the
// section tracers (geom/trace/) both produce, and the layers above read.
namespace norve::geom {

// How two surfaces, or a curve and a surface, meet along a curve or at a point.
enum class MeetKind : std::uint8_t {
    Crossing,  // they pass through each other there
    Tangent,   // they touch there, within the tolerance, without crossing
};

// One section curve: a whole, untrimmed curve (lines infinite, conics whole); only fitted traced
// branches and the parabola and hyperbola sections are bounded, to the caller's box.
struct MeetCurve {
    Curve curve;
    MeetKind kind = MeetKind::Crossing;
    friend bool operator==(const MeetCurve&, const MeetCurve&) = default;
};

// One isolated meeting point.
struct MeetPoint {
    platform::Vec3 point;
    MeetKind kind = MeetKind::Crossing;
    friend bool operator==(const MeetPoint&, const MeetPoint&) = default;
};

// The whole section of two surfaces. Nothing in it refers to the operands or to parameters on
// them; each producer states the order of its lists.
struct SurfaceIntersection : platform::VariantWrapper<SurfaceIntersection> {
    // The surfaces do not meet.
    struct Empty {
        friend bool operator==(Empty, Empty) = default;
    };
    // The surfaces are the same surface within the tolerance.
    struct Coincident {
        friend bool operator==(Coincident, Coincident) = default;
    };
    // The section; at least one of the lists is non-empty.
    struct Curves {
        std::vector<MeetCurve> curves;
        std::vector<MeetPoint> points;
        friend bool operator==(const Curves&, const Curves&) = default;
    };

    using Value = std::variant<Empty, Coincident, Curves>;
    Value value;

    SurfaceIntersection(Empty v) : value(v) {}               // NOLINT
    SurfaceIntersection(Coincident v) : value(v) {}          // NOLINT
    SurfaceIntersection(Curves v) : value(std::move(v)) {}   // NOLINT

    // `Empty` for no curves; otherwise the curves in their order, each of `kind`, and no points.
    static SurfaceIntersection curves_of(MeetKind kind, std::vector<Curve> curves);

    const Value& variant() const { return value; }

    friend bool operator==(const SurfaceIntersection&, const SurfaceIntersection&) = default;
};

}  // namespace norve::geom
