// ops/measure/face_moments.h
#pragma once
#include <array>

#include "check/classify/flux.h"
#include "platform/vec.h"

// The flux integrands of the mass properties written out, and the face integrals that evaluate
// them for one surface kind at a time.
namespace norve::ops::measure::moments {

using platform::Vec3;

// F(p, n) for p relative to the reference point and n = S_u × S_v: ∫dV, ∫x dV, ∫y dV, ∫z dV ...
inline double volume(Vec3 p, Vec3 n) { return (p.x * n.x + p.y * n.y + p.z * n.z) / 3; }
inline double x(Vec3 p, Vec3 n) { return p.x * p.x / 2 * n.x; }
inline double y(Vec3 p, Vec3 n) { return p.y * p.y / 2 * n.y; }
inline double z(Vec3 p, Vec3 n) { return p.z * p.z / 2 * n.z; }
// ... ∫x² dV, ∫y² dV, ∫z² dV, ∫xy dV, ∫yz dV, ∫zx dV.
inline double xx(Vec3 p, Vec3 n) { return p.x * p.x * p.x / 3 * n.x; }
inline double yy(Vec3 p, Vec3 n) { return p.y * p.y * p.y / 3 * n.y; }
inline double zz(Vec3 p, Vec3 n) { return p.z * p.z * p.z / 3 * n.z; }
inline double xy(Vec3 p, Vec3 n) { return p.x * p.x * p.y / 2 * n.x; }
inline double yz(Vec3 p, Vec3 n) { return p.y * p.y * p.z / 2 * n.y; }
inline double zx(Vec3 p, Vec3 n) { return p.z * p.z * p.x / 2 * n.z; }

// The face's fluxes of volume, x, y, z about `reference`, in the orientation of its surface's
// parametrisation: the bits of integrating each through the surface's evaluation.
std::array<double, 4> first(const check::FluxDomain& domain, Vec3 reference);

// The face's fluxes of xx, yy, zz, xy, yz, zx about `reference`, then its area, the same way.
std::array<double, 7> second_and_area(const check::FluxDomain& domain, Vec3 reference);

// The face's area alone, the same way.
double area(const check::FluxDomain& domain);

}  // namespace norve::ops::measure::moments
