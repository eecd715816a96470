// geom/curve2.h
#pragma once
#include <expected>
#include <variant>

#include "geom/error.h"
#include "geom/nurbs/curve.h"
#include "geom/projection.h"
#include "math/frame.h"
#include "math/precision.h"
#include "platform/vec.h"

namespace norve::geom {

using math::kRelativeZero;

// o + t·d in the (u, v) plane. The direction is a unit vector (`make` normalises it).
struct Line2 {
    platform::Vec2 origin;
    platform::Vec2 direction;

    // Normalises the direction; refuses a non-finite coordinate or a zero direction.
    static std::expected<Line2, GeomError> make(platform::Vec2 origin, platform::Vec2 direction);
    // The parameter of the foot of p, (p − origin)·direction, divided by |direction|² unless the
    // direction is unit within rounding. NaN for a zero direction.
    double parameter(platform::Vec2 p) const;
    friend bool operator==(const Line2&, const Line2&) = default;
};

// o + r·(cos t·x + sin t·y); the frame may be left-handed, so the circle may run clockwise.
struct Circle2 {
    math::Frame2 frame = math::Frame2::identity();
    double radius = 0.0;
    friend bool operator==(const Circle2&, const Circle2&) = default;
};

// o + a·cos t·x + b·sin t·y with a = major_radius, b = minor_radius.
struct Ellipse2 {
    math::Frame2 frame = math::Frame2::identity();
    double major_radius = 0.0;
    double minor_radius = 0.0;
    friend bool operator==(const Ellipse2&, const Ellipse2&) = default;
};

// A parameter-plane point with its first and second derivatives.
struct Curve2Eval {
    platform::Vec2 point, d1, d2;
};

// A curve in a surface's (u, v) plane, the pcurve of a coedge: an immutable value, one
// alternative per kind in the order of `Curve2Kind` (the variant index of its serial form).
class Curve2 : public std::variant<Line2, Circle2, Ellipse2, nurbs::NurbsCurve2> {
public:
    using variant::variant;

    Curve2Kind kind() const { return static_cast<Curve2Kind>(index()); }
    GeomKind geom_kind() const { return GeomKind::pcurve(kind()); }

    Curve2Eval eval(double t) const;
    platform::Vec2 point(double t) const { return eval(t).point; }
    // The foot of p, or `GeomError::AmbiguousUv` at a conic's centre or on an ellipse's evolute.
    std::expected<Curve2Projection, GeomError> project(platform::Vec2 p) const;
    // The curve moved by w; same parametrisation.
    Curve2 translated(platform::Vec2 w) const;
    // The curve under (u, v) ↦ (2π − u, v), for pcurves on mirrored periodic surfaces; the
    // parameter is kept. Applying it twice gives the curve back.
    Curve2 reflected() const;
    // Bounds on |du/dt| and |dv/dt| over t0..t1.
    platform::Vec2 speed_bounds(double t0, double t1) const;
};

}  // namespace norve::geom
