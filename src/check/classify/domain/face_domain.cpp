// check/classify/domain/face_domain.cpp
#include "check/classify/domain/face_domain.h"

#include <utility>

#include "check/classify/domain/boundary_entity.h"

namespace norve::check {

using platform::Vec3;

// Construction makes an empty LazyIndex with `built` false, so no side is indexed until a query
// asks for it. Every domain made here owns a non-null `index_`; only a move empties it, which is
// why the readers test the pointer first.
FaceDomain::FaceDomain(FaceOutline outline)
    : outline_(std::move(outline)), index_(std::make_shared<LazyIndex>()) {}

std::expected<FaceDomain, topo::NotFound> FaceDomain::of(const topo::Model& model, topo::FaceId face_id,
                                                         double tolerance) {
    auto outline = FaceOutline::of(model, face_id, tolerance);
    if (!outline) return std::unexpected(outline.error());
    return FaceDomain(std::move(*outline));
}

std::expected<FaceDomain, OutlineError> FaceDomain::of(const topo::Model& model, topo::FaceId face_id,
                                                       double tolerance, math::Meter& meter) {
    // The meter polls the chording alone: the side index is still unbuilt on return, and
    // `index(meter)` polls that build separately.
    auto outline = FaceOutline::of(model, face_id, tolerance, meter);
    if (!outline) return std::unexpected(outline.error());
    return FaceDomain(std::move(*outline));
}

std::expected<std::optional<geom::ParamBox>, topo::NotFound> FaceDomain::uv_box_of(const topo::Model& model,
                                                                                  topo::FaceId face_id,
                                                                                  double tolerance) {
    return FaceOutline::uv_box_of(model, face_id, tolerance);
}

std::expected<FaceDomain, topo::NotFound> FaceDomain::rebound(const topo::Model& model) && {
    // A failed rebind returns before the outline changes or `index_` is moved, so the domain stays
    // whole on error. On success neither polygons nor index are recomputed, so they must still fit
    // the face in the later model.
    auto outline = std::move(outline_).rebound(model);
    if (!outline) return std::unexpected(outline.error());
    return FaceDomain(std::move(*outline), std::move(index_));
}

std::expected<std::optional<topo::Shape>, topo::NotFound> FaceDomain::boundary_entity(const topo::Model& model,
                                                                                      Vec3 point) const {
    // The qualification is needed, as the member of the same name hides the free function. Slack
    // stays at its default of 0.
    return check::boundary_entity(model, edges(), point);
}

std::map<topo::FaceId, FaceDomain> discretise_faces(const topo::Model& model, std::span<const topo::FaceId> faces) {
    return discretise_faces(model, faces, {});
}

std::map<topo::FaceId, FaceDomain> discretise_faces(const topo::Model& model, std::span<const topo::FaceId> faces,
                                                    std::map<topo::FaceId, FaceDomain> made) {
    std::map<topo::FaceId, FaceDomain> out;
    const double tolerance = model.precision().parametric_tolerance;
    for (const topo::FaceId face : faces) {
        // A repeated id is skipped before `made` is asked: for faces {A, B, A} with A in `made`,
        // the second A would find its node already taken and build a domain only to discard it.
        if (out.contains(face)) continue;
        if (auto given = made.extract(face)) {
            // The map node itself changes hands, so the domain is neither copied nor moved.
            out.insert(std::move(given));
        } else if (auto domain = FaceDomain::of(model, face, tolerance)) {
            out.emplace(face, std::move(*domain));
        }
    }
    return out;
}

}  // namespace norve::check
