// ops/query/face_frame.cpp
#include "ops/query/face_frame.h"

#include <variant>

#include "check/classify/domain/face_domain.h"
#include "geom/surface.h"
#include "ops/degenerate.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::query {

// Answers orientation-aware questions about faces by resolving handles through a read-only model,
// stopping at the first step that fails. Two functions build a frame whose z is the outward
// normal, one from a plane's stored frame, the other from a surface evaluated at a parameter
// point. Both take the orientation from the handle, not the face record, so callers must pass it
// already composed with shell and body. The third does that composing for a whole body.
std::expected<math::Frame, OpError> face_frame(const topo::Model& model, topo::Face face) {
    const topo::record::Face* record = NORVE_TRY(model.face(face.id));
    const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(record->surface));
    const auto* plane = std::get_if<geom::Plane>(&*surface);
    if (!plane) return std::unexpected(degenerate(face, QueryReason::NotPlanar));
    if (face.orientation == topo::Orientation::Forward) return plane->frame;
    const math::Frame& f = plane->frame;
    // Negating both x and z keeps the frame right-handed, since (−x) × y = −z; flipping z alone
    // would mirror it.
    return NORVE_TRY(math::Frame::from_orthonormal(f.origin(), -f.x(), f.y(), -f.z()));
}

std::expected<math::Frame, OpError> frame_at(const topo::Model& model, topo::Face face, platform::Vec2 uv) {
    const topo::record::Face* record = NORVE_TRY(model.face(face.id));
    const check::FaceDomain domain = NORVE_TRY(check::FaceDomain::of(model, face.id, record->tolerance));
    // Tested before the normal, so a point both outside and singular reports OutsideDomain.
    if (domain.side_by_polygons(uv).side == check::DomainSide::Outside)
        return std::unexpected(degenerate(face, QueryReason::OutsideDomain));
    const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(record->surface));
    std::optional<platform::Vec3> normal = surface->normal(uv.x, uv.y);
    if (!normal) return std::unexpected(degenerate(face, QueryReason::Singular));
    // Only the normal flips; the u tangent passed below stays the same for either orientation.
    if (face.orientation == topo::Orientation::Reversed) normal = -*normal;
    const geom::SurfaceEval e = surface->eval(uv.x, uv.y);
    return NORVE_TRY(math::Frame::make(e.point, *normal, e.du));
}

std::expected<FaceUses, OpError> face_uses(const topo::Model& model, topo::Body body) {
    const topo::record::Body* record = NORVE_TRY(model.body(body.id));
    FaceUses uses;
    for (const topo::Shell& shell_use : record->shells) {
        const topo::record::Shell* shell = NORVE_TRY(model.shell(shell_use.id));
        const topo::Orientation s = topo::compose(shell_use.orientation, body.orientation);
        // `emplace` leaves an existing entry alone, so a face met again keeps its first
        // orientation. A reversed shell use in a reversed body composes to forward, leaving the
        // face use's own orientation.
        for (const topo::Face& face_use : shell->faces) uses.emplace(face_use.id, topo::compose(face_use.orientation, s));
    }
    return uses;
}

}  // namespace norve::ops::query
