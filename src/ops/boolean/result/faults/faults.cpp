// ops/boolean/result/faults/faults.cpp
#include "ops/boolean/result/faults/faults.h"

#include "geom/surface.h"
#include "topo/walk.h"

namespace norve::ops::boolean::result {
namespace {

// The kind of an entity's geometry; a point where it has none.
geom::GeomKind kind_of(const topo::Model& model, const topo::EntityId& entity) {
    // An id that does not resolve raises nothing here. Each failed lookup falls through to the
    // point kind at the end, so describing one error cannot produce a second one.
    if (const auto* id = entity.get_if<topo::FaceId>()) {
        if (const auto face = model.face(*id))
            if (const auto surface = model.surface((*face)->surface)) return (*surface)->geom_kind();
    } else if (const auto* id = entity.get_if<topo::EdgeId>()) {
        if (const auto edge = model.edge(*id))
            if (const topo::CurveId* curve = (*edge)->geometry.curve())
                if (const auto c = model.curve(*curve)) return (*c)->geom_kind();
    }
    return geom::GeomKind::point();
}

// The body's first face, in closure order, on a NURBS surface; none when it has none or does not resolve.
std::optional<topo::FaceId> first_nurbs_face(const topo::Model& model, topo::Body body) {
    const auto closure = topo::closure(model, body);
    // A body whose closure cannot be read counts as having no NURBS face, so `classify_fault` then
    // reports the classifier's own error.
    if (!closure) return std::nullopt;
    // A face or surface that does not resolve is passed over and the search goes on to the next
    // face.
    for (const topo::FaceId id : closure->faces)
        if (const auto face = model.face(id))
            if (const auto surface = model.surface((*face)->surface))
                if ((*surface)->kind() == geom::SurfaceKind::Nurbs) return id;
    return std::nullopt;
}

}  // namespace

OpError unsupported(const topo::Model& model, topo::FaceId face, topo::Shape entity) {
    return OpError::Unsupported{topo::Face{face, topo::Orientation::Forward}, kind_of(model, face), entity,
                                kind_of(model, entity.id)};
}

OpError classify_fault(const topo::Model& model, topo::Body other, topo::FaceId face,
                       const check::ClassifyError& error) {
    // Both tests must hold: the classifier's error carries a geometry error, and that error is the
    // unsupported alternative. Other failures, and an unsupported pair where `other` has no NURBS
    // face to name, drop to the last return, which wraps the error unchanged.
    if (const auto* geometry = std::get_if<geom::GeomError>(&error.variant());
        geometry && std::holds_alternative<geom::GeomError::Unsupported>(geometry->value))
        if (const std::optional<topo::FaceId> nurbs = first_nurbs_face(model, other))
            return OpError::Unsupported{topo::Face{face, topo::Orientation::Forward}, kind_of(model, face),
                                        topo::Face{*nurbs, topo::Orientation::Forward},
                                        geom::GeomKind::surface(geom::SurfaceKind::Nurbs)};
    return OpError(error);
}

}  // namespace norve::ops::boolean::result
