// ops/measure/mass_properties.h
#pragma once
#include <array>
#include <expected>
#include <span>
#include <vector>

#include "math/control.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"

// Measures: quantities of solids computed from surface integrals over their faces, never from a
// mesh or volume samples.
namespace norve::ops::measure {

// A 3×3 matrix by rows.
using Matrix3 = std::array<std::array<double, 3>, 3>;

// A solid at unit density: its volume (positive and finite), the area of its faces, its centroid
// and its inertia tensor about the centroid in the physical convention (moments on the diagonal,
// negated products off it).
struct MassProperties {
    double volume = 0.0;
    double area = 0.0;
    platform::Vec3 centroid;
    Matrix3 inertia{};

    // The inertia tensor about `point`, by the parallel-axis theorem.
    Matrix3 inertia_about(platform::Vec3 point) const;

    friend bool operator==(const MassProperties&, const MassProperties&) = default;
};

// One use of a face in a shell of the body, with +1 when the composed orientation of the body
// handle, the shell use and the face use is forward and −1 when it is reversed.
struct FaceEntry {
    topo::FaceId face;
    double sign = 1.0;
};
using FaceList = std::vector<FaceEntry>;

// F(p, n) of a point p relative to the reference point and the surface's unnormalised normal
// n = S_u × S_v: integrated over the faces with their signs, the flux of a field whose divergence
// is the volume integrand.
using Integrand = double (*)(platform::Vec3 p, platform::Vec3 n);

// ∫dV, ∫x dV, ∫y dV, ∫z dV.
extern const std::array<Integrand, 4> FIRST;
// ∫x² dV, ∫y² dV, ∫z² dV, ∫xy dV, ∫yz dV, ∫zx dV.
extern const std::array<Integrand, 6> SECOND;

// The mass properties of the solid `body`, reached in the handle's orientation: the moments
// about the centre of the box of its vertices, then the second moments about the centroid, then
// the area; three meter ticks per face use. Refuses a body that is not a solid and a volume that
// is not positive and finite; a face that cannot be integrated refuses the body with the fast
// checker's report.
std::expected<MassProperties, OpError> mass_properties(const topo::Model& model, topo::Body body, math::Meter& meter);

// The signed sums over `faces` of each integrand's flux about `reference`, one tick per entry.
// `body` names the body when a face cannot be integrated and the checker is consulted.
std::expected<std::vector<double>, OpError> integrate_faces(const topo::Model& model, topo::Body body,
                                                            const FaceList& faces, platform::Vec3 reference,
                                                            std::span<const Integrand> table, math::Meter& meter);

// The summed area of the listed faces (signs unused), one tick per entry.
std::expected<double, OpError> face_area(const topo::Model& model, topo::Body body, const FaceList& faces,
                                         math::Meter& meter);

}  // namespace norve::ops::measure
