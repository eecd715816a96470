// check/classify/body_faces.cpp
#include "check/classify/body_faces.h"

#include <utility>

namespace norve::check {

BodyFaces::BodyFaces(const topo::Model& model, topo::Body body, topo::Closure closure)
    : model_(&model), body_(body), closure_(std::move(closure)), precision_(model.precision()) {}

std::expected<BodyFaces, topo::NotFound> BodyFaces::make(const topo::Model& model, topo::Body body) {
    auto closure = topo::closure(model, body);
    if (!closure) return std::unexpected(closure.error());
    return BodyFaces(model, body, std::move(*closure));
}

void BodyFaces::discretise_faces() { domains_ = check::discretise_faces(*model_, closure_.faces); }

}  // namespace norve::check
