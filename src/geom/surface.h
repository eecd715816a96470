// geom/surface.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/error.h"
#include "geom/extrema/records.h"
#include "geom/nurbs/surface.h"
#include "geom/param.h"
#include "geom/projection.h"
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

// With e(u) = cos u·x + sin u·y, each analytic kind lives in its frame (origin o, axes x, y, z);
// z is the normal of the plane and the axis of every surface of revolution. Nothing here checks
// radii or angles: the makers of surfaces keep radii positive and half-angles inside (0, π/2).

// S(u, v) = o + u·x + v·y.
struct Plane {
    math::Frame frame = math::Frame::world();
    friend bool operator==(const Plane&, const Plane&) = default;
};

// S(u, v) = o + r·e(u) + v·z.
struct Cylinder {
    math::Frame frame = math::Frame::world();
    double radius = 0.0;
    friend bool operator==(const Cylinder&, const Cylinder&) = default;
};

// S(u, v) = o + a·cos u·x + b·sin u·y + v·z, a = major_radius, b = minor_radius.
struct EllipticCylinder {
    math::Frame frame = math::Frame::world();
    double major_radius = 0.0;
    double minor_radius = 0.0;
    friend bool operator==(const EllipticCylinder&, const EllipticCylinder&) = default;
};

// S(u, v) = o + ρ·e(u) + v·cos h·z with ρ = r + v·sin h: `radius` is the radius of the circle
// through the origin, `half_angle` h the angle between a generator and the axis, and v the length
// along a generator.
struct Cone {
    math::Frame frame = math::Frame::world();
    double radius = 0.0;
    double half_angle = 0.0;
    friend bool operator==(const Cone&, const Cone&) = default;
};

// S(u, v) = o + r·cos v·e(u) + r·sin v·z; v is the latitude.
struct Sphere {
    math::Frame frame = math::Frame::world();
    double radius = 0.0;
    friend bool operator==(const Sphere&, const Sphere&) = default;
};

// S(u, v) = o + ρ·e(u) + r·sin v·z with ρ = R + r·cos v: R = major_radius (the centre circle),
// r = minor_radius (the tube).
struct Torus {
    math::Frame frame = math::Frame::world();
    double major_radius = 0.0;
    double minor_radius = 0.0;
    friend bool operator==(const Torus&, const Torus&) = default;
};

using nurbs::SurfaceEval;
using nurbs::SurfaceTangents;

// A parameter line along which the surface collapses to one point: `param` is the parameter
// constant along it (0 for u, 1 for v) and `value` that constant.
struct Singularity {
    platform::Vec3 point;
    std::size_t param = 0;
    double value = 0.0;
    friend bool operator==(const Singularity&, const Singularity&) = default;
};

// How the parameters of a mirrored surface relate to the original's: `MirrorU` means the image
// of the point at (u, v) is the mirrored surface's point at (2π − u, v), so the pcurves on it
// must be reflected too.
enum class ParamMap : std::uint8_t { Identity, MirrorU };

// The period of each parameter, none where the surface is not closed in it.
struct SurfacePeriod {
    std::optional<double> u, v;
    friend bool operator==(const SurfacePeriod&, const SurfacePeriod&) = default;
};

// The largest parameter steps that keep a grid within a chord tolerance; +∞ where a direction
// needs no subdivision.
struct ChordSteps {
    double du = 0.0, dv = 0.0;
};

// The kernel's surface: an immutable value, one alternative per kind in the order of
// `SurfaceKind` (which is also the variant index of its serial form). The analytic kinds other
// than the plane are boxed and a NURBS surface shares its net, so a surface costs what a plane
// does (a model holds mostly planes); `platform::visit_unboxed` hands a visitor the kinds, never
// the boxes, and `geom::get_if`, `geom::get` and `geom::holds` are the std forms that see
// through the box too.
class Surface : public std::variant<Plane, platform::Boxed<Cylinder>, platform::Boxed<EllipticCylinder>,
                                    platform::Boxed<Cone>, platform::Boxed<Sphere>, platform::Boxed<Torus>,
                                    nurbs::NurbsSurface> {
public:
    using variant::variant;

    SurfaceKind kind() const { return static_cast<SurfaceKind>(index()); }
    GeomKind geom_kind() const { return GeomKind::surface(kind()); }

    // S, S_u, S_v, S_uu, S_uv, S_vv at (u, v).
    SurfaceEval eval(double u, double v) const;
    // `eval(u, v).point`, bit for bit; a NURBS surface computes no derivative for it.
    platform::Vec3 point(double u, double v) const {
        if (const auto* n = std::get_if<nurbs::NurbsSurface>(static_cast<const variant*>(this))) return n->point(u, v);
        return eval(u, v).point;
    }
    // S, S_u and S_v: `eval`'s bits; a NURBS surface computes no second derivative for them.
    SurfaceTangents tangents(double u, double v) const {
        if (const auto* n = std::get_if<nurbs::NurbsSurface>(static_cast<const variant*>(this))) return n->tangents(u, v);
        const SurfaceEval e = eval(u, v);
        return {e.point, e.du, e.dv};
    }
    // The unit normal (S_u × S_v)/|S_u × S_v|; none at singular places (the cone's apex, the
    // sphere's poles, a torus's axis points, collapsed NURBS rows), judged before evaluating.
    std::optional<platform::Vec3> normal(double u, double v) const;
    ParamBox domain() const;
    SurfacePeriod period() const;
    // The normal curvature in the tangent direction d (its sign follows the normal); none where
    // there is no normal or d is not tangent within the tolerance's angular part.
    std::optional<double> normal_curvature(platform::Vec3 d, double u, double v,
                                           const math::Tolerance& tolerance) const;
    // The cone's apex; the sphere's north pole, then its south pole; collapsed NURBS rows.
    std::vector<Singularity> singularities() const;

    // The surface moved by a rigid motion, with the same parametrisation.
    Surface transformed(const math::Isometry& motion) const;
    // The mirror image and how its parameters relate to the original's.
    std::pair<Surface, ParamMap> mirrored(const math::Reflection& mirror) const;
    // The surface at signed distance d along the normal; none where the kind has no offset form
    // or the result would be degenerate.
    std::optional<Surface> offset(double d) const;

    // A box holding the surface over a parameter box: exact for planes and (elliptic) cylinders,
    // sums of exact ranges for cones, spheres and tori, the influencing net points for NURBS.
    // None when an end is not finite or nothing of the surface is there.
    std::optional<math::Aabb> bounds(const ParamBox& box) const;
    ChordSteps chord_steps(const ParamBox& box, double chord) const;
    // `chord_steps` over the whole domain for NURBS surfaces (one answer per surface), over
    // `box` for every other kind.
    ChordSteps chord_steps_along(const ParamBox& box, double chord) const;

    // The nearest point of the surface to p, or `GeomError::Ambiguous` where it is not unique.
    std::expected<SurfaceProjection, GeomError> project(platform::Vec3 p) const;

    // Every foot of p over the whole domain: isolated feet ascending in (u, v) (not searched for
    // duplicates), and one entry per family of feet at a common distance (continua, ascending by
    // distance, thinned within the linear tolerance). Analytic kinds are closed forms in the
    // surface's frame; an elliptic cylinder takes the feet on its base ellipse, a NURBS surface its
    // critical points. Refuses an unusable tolerance; searches' errors rise unchanged.
    std::expected<Feet<SurfaceProjection>, GeomError> feet(platform::Vec3 p, math::Meter& meter,
                                                           const math::Tolerance& tolerance) const;
};

// The alternative of a surface holding a T (boxed or not), or null (also for a null surface).
template <class T>
const T* get_if(const Surface* s) {
    return s ? platform::get_if_unboxed<T>(static_cast<const Surface::variant*>(s)) : nullptr;
}
// The alternative holding a T; std::bad_variant_access when the surface holds another kind.
template <class T>
const T& get(const Surface& s) {
    if (const T* v = get_if<T>(&s)) return *v;
    throw std::bad_variant_access();
}
template <class T>
bool holds(const Surface& s) { return get_if<T>(&s) != nullptr; }

// The (u, v) of a unit vector given in a sphere's frame: u = 0 within 2^-46 of the axis, else its
// wrapped longitude; v its latitude.
platform::Vec2 sphere_uv(platform::Vec3 local);

}  // namespace norve::geom
