// geom/curve.h
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "geom/error.h"
#include "geom/extrema/records.h"
#include "geom/nurbs/curve.h"
#include "geom/param.h"
#include "geom/projection.h"
#include "geom/sinusoid.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "math/frame.h"
#include "math/isometry.h"
#include "math/precision.h"
#include "math/reflection.h"
#include "math/tolerance.h"
#include "platform/boxed.h"
#include "platform/vec.h"

namespace norve::geom {

using math::kRelativeZero;

// C(t) = origin + t·direction. The direction is a unit vector so that t is arc length;
// `make` normalises it.
struct Line {
    platform::Vec3 origin;
    platform::Vec3 direction;

    // Normalises the direction; refuses a non-finite coordinate or a zero direction.
    static std::expected<Line, GeomError> make(platform::Vec3 origin, platform::Vec3 direction);
    // The parameter of the foot of p, (p − origin)·direction, divided by |direction|² unless the
    // direction is unit within rounding: a stored line may carry any direction. NaN for a zero
    // direction.
    double parameter(platform::Vec3 p) const;
    friend bool operator==(const Line&, const Line&) = default;
};

// C(t) = o + r·(cos t·x + sin t·y): counter-clockwise about the frame's z.
struct Circle {
    math::Frame frame = math::Frame::world();
    double radius = 0.0;

    // The point at the parameter whose cosine and sine are cs and sn: the one expression of the
    // point, so that a caller sampling many points of one circle gets `Curve::eval`'s bits.
    platform::Vec3 point_from(double cs, double sn) const {
        return frame.origin() + radius * (cs * frame.x() + sn * frame.y());
    }

    friend bool operator==(const Circle&, const Circle&) = default;
};

// C(t) = o + a·cos t·x + b·sin t·y with a = major_radius (along x), b = minor_radius (along y);
// nothing requires a ≥ b.
struct Ellipse {
    math::Frame frame = math::Frame::world();
    double major_radius = 0.0;
    double minor_radius = 0.0;

    friend bool operator==(const Ellipse&, const Ellipse&) = default;
};

// A curve point with its first and second derivatives.
struct CurveEval {
    platform::Vec3 point, d1, d2;
};

// A chord count: the segments (1..65536) and the parameter range over the largest step within
// the chord, which the count rounds up before the least count and the cap apply; 0 for a line or
// an empty range, NaN where there is no bound to go by (the count is then the cap).
struct ChordCount {
    std::uint32_t segments = 1;
    double ratio = 0.0;
};

// The kernel's curve in space: an immutable value, one alternative per kind in the order of
// `CurveKind` (which is also the variant index of its serial form). Circles and ellipses are
// boxed and NURBS curves share their spline, so a curve costs what a line does (a model holds a
// curve per edge, mostly lines); visitors taking `const Circle&` or `const Ellipse&` see through
// the box, and `geom::get_if`, `geom::get` and `geom::holds` are the std forms that do too.
class Curve : public std::variant<Line, platform::Boxed<Circle>, platform::Boxed<Ellipse>, nurbs::NurbsCurve> {
public:
    using variant::variant;

    CurveKind kind() const { return static_cast<CurveKind>(index()); }
    GeomKind geom_kind() const { return GeomKind::curve(kind()); }

    // Total: parameters outside the domain evaluate by the same formulas.
    CurveEval eval(double t) const;
    // `eval(t).point`, bit for bit; a NURBS curve computes no derivative for it.
    platform::Vec3 point(double t) const {
        if (const auto* n = std::get_if<nurbs::NurbsCurve>(static_cast<const variant*>(this))) return n->spline().point(t);
        return eval(t).point;
    }
    // Line −∞..+∞; circle and ellipse 0..2π; NURBS k[p]..k[n] (0..1 if those are reversed).
    ParamRange domain() const;

    // The curve moved by a rigid motion; the result at t is the moved point at t.
    Curve transformed(const math::Isometry& motion) const;
    // The mirror image; the result at t is the mirrored point at t (conics keep their sense
    // about the new axis, which is the negated mirror image of the old one).
    Curve mirrored(const math::Reflection& mirror) const;

    // A box holding the piece t0..t1: exact for lines and conics, the box of the influencing
    // control points for NURBS. None when an end is not finite or nothing of the curve is there.
    std::optional<math::Aabb> bounds(double t0, double t1) const;
    // How many equal parameter steps keep every chord of t0..t1 within `chord` of the curve:
    // 1..65536.
    std::uint32_t chord_segments(double t0, double t1, double chord) const;
    // The same count with the ratio it was rounded up from, so that a caller can tell a count
    // held at 65536 from one that meets the chord.
    ChordCount chord_count(double t0, double t1, double chord) const;

    // The nearest point of the curve to p, or `GeomError::Ambiguous` where it is not unique.
    std::expected<CurveProjection, GeomError> project(platform::Vec3 p) const;

    // Every foot of p over the whole domain: each parameter where the distance is stationary
    // (isolated, ascending, feet within the linear tolerance of a kept one dropped), and one entry
    // per family of feet at a common distance (continua, ascending by distance). Lines and circles
    // are closed forms; ellipses and NURBS curves go piece by piece, ticking the meter once per
    // piece. Refuses an unusable tolerance; a meter stop returns nothing partial.
    std::expected<Feet<CurveProjection>, GeomError> feet(platform::Vec3 p, math::Meter& meter,
                                                         const math::Tolerance& tolerance) const;
};

// The alternative of a curve holding a T (boxed or not), or null (also for a null curve).
template <class T>
const T* get_if(const Curve* c) {
    return c ? platform::get_if_unboxed<T>(static_cast<const Curve::variant*>(c)) : nullptr;
}
// The alternative holding a T; std::bad_variant_access when the curve holds another kind.
template <class T>
const T& get(const Curve& c) {
    if (const T* v = get_if<T>(&c)) return *v;
    throw std::bad_variant_access();
}
template <class T>
bool holds(const Curve& c) { return get_if<T>(&c) != nullptr; }

// The exact box of the arc o + a·cos t·x + b·sin t·y for t in t0..t1.
math::Aabb conic_bounds(const math::Frame& frame, double a, double b, double t0, double t1);

}  // namespace norve::geom
