// ops/boolean/result/contacts/normals.cpp
#include "ops/boolean/result/contacts/normals.h"

#include "geom/surface.h"
#include "platform/ieee.h"
#include "topo/held.h"

namespace norve::ops::boolean::result {
namespace {

// Holds the surface together with the record that names it, so the surface stays held while a
// caller evaluates it.
struct FaceSurface {
    const topo::record::Face* face = nullptr;
    topo::Held<geom::Surface> surface;
};

std::expected<FaceSurface, OpError> face_surface(const topo::Model& model, topo::FaceId id) {
    const topo::record::Face* face = NORVE_TRY(model.face(id));
    return FaceSurface{face, NORVE_TRY(model.surface(face->surface))};
}

// Turns a failed projection into this stage's error type, so callers can pass it straight on.
std::expected<geom::SurfaceProjection, OpError> projected(const geom::Surface& surface, platform::Vec3 point) {
    auto foot = surface.project(point);
    if (!foot) return std::unexpected(std::move(foot).error());
    return *foot;
}

}  // namespace

std::expected<platform::Vec3, OpError> outward_normal(const topo::Model& model, topo::Face face,
                                                      std::optional<platform::Vec2> uv, platform::Vec3 point) {
    const FaceSurface found = NORVE_TRY(face_surface(model, face.id));
    if (!uv) {
        const geom::SurfaceProjection foot = NORVE_TRY(projected(*found.surface, point));
        uv = foot.uv;
    }
    const std::optional<platform::Vec3> n = found.surface->normal(uv->x, uv->y);
    if (!n) return std::unexpected(OpError(Fault{Fault::NoNormal{face.id}}));
    // The sign comes from the handle passed in, so the same face id can give either normal.
    return face.orientation == topo::Orientation::Reversed ? -*n : *n;
}

// `m` is the one normal both curvatures are signed by. If they come out as -0.5 for the face and 0
// for the partner, the face is inside; with the values exchanged it is outside.
std::expected<std::optional<bool>, OpError> tangent_side(const topo::Model& model, const math::Precision& precision,
                                                         topo::FaceId face, platform::Vec3 point, topo::Face partner,
                                                         platform::Vec3 direction) {
    const platform::Vec3 m = NORVE_TRY(outward_normal(model, partner, std::nullopt, point));
    const math::Tolerance tolerance{precision.default_tolerance, precision.angular_tolerance};
    // The normal curvature across the contact, signed by the partner's outward normal.
    const auto across = [&](topo::FaceId id) -> std::expected<std::optional<double>, OpError> {
        const FaceSurface found = NORVE_TRY(face_surface(model, id));
        const geom::SurfaceProjection foot = NORVE_TRY(projected(*found.surface, point));
        const std::optional<platform::Vec3> n = found.surface->normal(foot.uv.x, foot.uv.y);
        // A missing normal leaves the side undecided here, while for the partner the call that
        // made `m` has already failed with an error.
        if (!n) return std::nullopt;
        // The cross product lies in the tangent plane at right angles to the contact: a normal
        // along z and a direction along x give y.
        const std::optional<double> k =
            found.surface->normal_curvature(n->cross(direction), foot.uv.x, foot.uv.y, tolerance);
        if (!k) return std::nullopt;
        // The two surfaces' own normals may point opposite ways where they touch. Flipping the
        // sign of the one that opposes `m` makes the values comparable, so the face's orientation
        // is not needed.
        return n->dot(m) < 0.0 ? -*k : *k;
    };
    const std::optional<double> own = NORVE_TRY(across(face));
    const std::optional<double> other = NORVE_TRY(across(partner.id));
    // The comparison is exact, with no tolerance: two planes, both of curvature 0, stay undecided.
    if (!own || !other || *own == *other) return std::nullopt;
    return *own < *other;
}

std::optional<ContactTangent> contact_tangent(std::span<const geom::MeetCurve> curves, platform::Vec3 point) {
    std::optional<ContactTangent> best;
    for (const geom::MeetCurve& meet : curves) {
        if (meet.kind != geom::MeetKind::Tangent) continue;
        const auto foot = meet.curve.project(point);
        if (!foot) continue;
        // With a plain `<`, a NaN distance met first could never be displaced, as every comparison
        // with it is false. Being strict, the test keeps the earlier curve: distances 3, 1, 1 pick
        // the second.
        if (!best || platform::total_less(foot->distance, best->distance))
            best = ContactTangent{foot->distance, meet.curve.eval(foot->t).d1};
    }
    return best;
}

}  // namespace norve::ops::boolean::result
