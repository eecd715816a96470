/*
 * Picks the routine for a pair of surfaces from a table indexed by the two kinds, after the
 * tolerances have passed their check. Plane pairs of mixed kind are unpacked into their roles
 * first, so their routines don't see the operand order; the other routines receive a and b as
 * given. Whatever a routine returns, result or error, is the result of the call.
 */
#include "geom/intersect/surfaces/intersect_surfaces.h"

#include "geom/intersect/surfaces/closed_forms.h"
#include "geom/intersect/surfaces/coaxial.h"
#include "geom/trace/section.h"
#include "platform/try.h"

namespace norve::geom::intersect {

namespace {

enum class Route { PlanePlane, PlaneCylinder, PlaneElliptic, CylinderCylinder, EllipticPair, Coaxial, Traced, Unsupported };

// Rows a, columns b, in surface kind order: plane, cylinder, elliptic cylinder, cone, sphere,
// torus, NURBS.
constexpr Route P = Route::PlanePlane, PC = Route::PlaneCylinder, PE = Route::PlaneElliptic,
                CC = Route::CylinderCylinder, EP = Route::EllipticPair, X = Route::Coaxial, T = Route::Traced,
                U = Route::Unsupported;
// Symmetric, so swapping a and b keeps the route. A change to the variant's order of alternatives,
// or a new kind, must be matched in both rows and columns.
constexpr Route kRoutes[7][7] = {
    {P, PC, PE, X, X, X, U},  {PC, CC, EP, X, X, X, U}, {PE, EP, EP, T, T, T, U}, {X, X, T, X, X, X, U},
    {X, X, T, X, X, X, U},    {X, X, T, X, X, X, U},    {U, U, U, U, U, U, U},
};

// The cross-section of a cylinder (its radius twice) or an elliptic cylinder.
CrossSection cross_section(const Surface& s) {
    // A circular cylinder passes as an ellipse with equal radii, which lets `elliptic_pair` treat
    // a mixed pair like two elliptic cylinders.
    if (const auto* c = geom::get_if<Cylinder>(&s)) return {c->frame, c->radius, c->radius};
    const auto& e = geom::get<EllipticCylinder>(s);
    return {e.frame, e.major_radius, e.minor_radius};
}

// The operand of kind K, whichever side it is on: the plane pairs take their roles by kind.
template <class K>
const K& of_kind(const Surface& a, const Surface& b) {
    // One of the operands must be of kind K; the table guarantees this for the plane routes. If
    // both were, a would win.
    if (const auto* x = geom::get_if<K>(&a)) return *x;
    return geom::get<K>(b);
}

}  // namespace

std::expected<SurfaceIntersection, GeomError> intersect_surfaces(const Surface& a, const Surface& b,
                                                                 const math::Aabb& bounds, math::Meter& meter,
                                                                 const math::Tolerance& tolerance) {
    NORVE_TRY(check_tolerance(tolerance));
    switch (kRoutes[a.index()][b.index()]) {
        case Route::PlanePlane:
            return plane_plane(std::get<Plane>(a), std::get<Plane>(b), tolerance);
        case Route::PlaneCylinder:
            return plane_cylinder(of_kind<Plane>(a, b), of_kind<Cylinder>(a, b), tolerance);
        case Route::PlaneElliptic:
            return plane_elliptic_cylinder(of_kind<Plane>(a, b), of_kind<EllipticCylinder>(a, b), tolerance);
        case Route::CylinderCylinder:
            return cylinder_cylinder(a, b, bounds, meter, tolerance);
        case Route::EllipticPair:
            return elliptic_pair(a, b, cross_section(a), cross_section(b), bounds, meter, tolerance);
        case Route::Coaxial:
            return intersect_coaxial(a, b, bounds, meter, tolerance);
        case Route::Traced:
            return trace::traced(a, b, bounds, meter, tolerance);
        case Route::Unsupported:
            break;
    }
    return std::unexpected(GeomError::Unsupported{a.geom_kind(), b.geom_kind()});
}

}  // namespace norve::geom::intersect
