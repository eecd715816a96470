// geom/curve2.h
#pragma once
#include <expected>
#include <variant>

#include "geom/error.h"
#include "geom/nurbs/curve.h"
#include "geom/projection.h"
#include "math/frame.h"
#include "math/precision.h"
#include "platform/boxed.h"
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
    // The point at the parameter whose cosine and sine are cs and sn: the one expression of the
    // point, so that a caller sampling many points of one circle gets `Curve2::eval`'s bits.
    platform::Vec2 point_from(double cs, double sn) const {
        return frame.origin() + radius * (cs * frame.x() + sn * frame.y());
    }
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
// Circles and ellipses are boxed (NURBS curves share their spline), so a pcurve costs what a
// line does: a model holds a pcurve per coedge, mostly lines. Visitors taking `const Circle2&`
// or `const Ellipse2&` see through the box; `get_if<T>` is std::get_if that does too.
class Curve2 : public std::variant<Line2, platform::Boxed<Circle2>, platform::Boxed<Ellipse2>, nurbs::NurbsCurve2> {
public:
    using variant::variant;

    // The alternative holding a T, boxed or not, or null.
    template <class T>
    const T* get_if() const { return platform::get_if_unboxed<T>(static_cast<const variant*>(this)); }

    Curve2Kind kind() const { return static_cast<Curve2Kind>(index()); }
    GeomKind geom_kind() const { return GeomKind::pcurve(kind()); }

    Curve2Eval eval(double t) const;
    // `eval(t).point` and `eval(t).d1`, bit for bit; a NURBS curve computes no derivative the
    // answer does not need.
    platform::Vec2 point(double t) const {
        if (const auto* n = std::get_if<nurbs::NurbsCurve2>(static_cast<const variant*>(this))) return n->spline().point(t);
        return eval(t).point;
    }
    platform::Vec2 first_derivative(double t) const {
        if (const auto* n = std::get_if<nurbs::NurbsCurve2>(static_cast<const variant*>(this)))
            return n->spline().first_derivative(t);
        return eval(t).d1;
    }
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

// The alternative of a pcurve holding a T (boxed or not), or null (also for a null pcurve).
template <class T>
const T* get_if(const Curve2* c) {
    return c ? c->get_if<T>() : nullptr;
}

}  // namespace norve::geom
