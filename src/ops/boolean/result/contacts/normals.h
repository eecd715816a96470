// ops/boolean/result/contacts/normals.h
#pragma once
#include <expected>
#include <optional>
#include <span>

#include "geom/surface_intersection.h"
#include "math/precision.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"

// Which way operand faces point and bend where the result stage must tell their sides apart.
namespace norve::ops::boolean::result {

// The unit normal of the face's surface at `point`, negated for a reversed handle: taken at `uv`
// when given, else at the point's foot on the surface. Fails with the unresolved id of the face
// or its surface, the fault "a geometry query failed: {}" when the projection fails, and "{} has
// no normal there" where the surface has none.
std::expected<platform::Vec3, OpError> outward_normal(const topo::Model& model, topo::Face face,
                                                      std::optional<platform::Vec2> uv, platform::Vec3 point);

// Which side of the tangent partner `partner` the face runs on at `point`, across the contact
// direction `direction`: true inside the partner's solid, false outside; none (undecided) when
// the two normal curvatures across the contact, both signed by the partner's outward normal, are
// equal or either surface gives none there. The face that is below the other's curvature lies
// inside; the curvatures are measured at the default and angular tolerances of `precision`.
// Errors as `outward_normal`'s.
std::expected<std::optional<bool>, OpError> tangent_side(const topo::Model& model, const math::Precision& precision,
                                                         topo::FaceId face, platform::Vec3 point, topo::Face partner,
                                                         platform::Vec3 direction);

// Where a contact runs: the distance of a point from the nearest tangent meet curve and that
// curve's derivative at the point's foot.
struct ContactTangent {
    double distance = 0.0;
    platform::Vec3 derivative;
};

// Over the tangent meet curves of `curves` (crossing ones are passed over), the one nearest to
// `point` by its projection (the earlier on a tie, distances in the total order); curves whose
// projection fails are passed over. None when no tangent curve projects the point.
std::optional<ContactTangent> contact_tangent(std::span<const geom::MeetCurve> curves, platform::Vec3 point);

}  // namespace norve::ops::boolean::result
