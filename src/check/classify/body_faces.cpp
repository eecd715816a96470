// check/classify/body_faces.cpp
#include "check/classify/body_faces.h"

#include <utility>
#include <variant>

namespace norve::check {

BodyFaces::BodyFaces(const topo::Model& model, topo::Body body, topo::Closure closure)
    : model_(&model), body_(body), closure_(std::move(closure)), precision_(model.precision()) {}

std::expected<BodyFaces, topo::NotFound> BodyFaces::make(const topo::Model& model, topo::Body body) {
    auto closure = topo::closure(model, body);
    if (!closure) return std::unexpected(closure.error());
    return BodyFaces(model, body, std::move(*closure));
}

std::expected<std::expected<BodyFaces, topo::NotFound>, math::Interrupted> BodyFaces::make(const topo::Model& model,
                                                                                          topo::Body body,
                                                                                          math::Meter& meter) {
    using Made = std::expected<BodyFaces, topo::NotFound>;
    auto closure = topo::closure(model, body, meter);
    if (!closure) return std::unexpected(closure.error());
    if (!*closure) return Made(std::unexpected(closure->error()));
    return Made(BodyFaces(model, body, std::move(**closure)));
}

void BodyFaces::discretise_faces() { domains_ = check::discretise_faces(*model_, closure_.faces); }

std::expected<void, math::Interrupted> BodyFaces::discretise_faces(math::Meter& meter) {
    return discretised(meter, true);
}

std::expected<void, math::Interrupted> BodyFaces::discretise_faces_polled(math::Meter& meter) {
    return discretised(meter, false);
}

std::expected<void, math::Interrupted> BodyFaces::discretised(math::Meter& meter, bool ticked) {
    // Face by face, so that a stop falls between two faces; the same domains as made at once.
    domains_.clear();
    for (const topo::FaceId face : closure_.faces) {
        if (auto asked = ticked ? meter.tick() : meter.poll(); !asked) return std::unexpected(asked.error());
        if (domains_.contains(face)) continue;
        // A face of many holes is chorded loop by loop under the poll (uncharged); a face whose
        // domain cannot be built gets no entry, as `check::discretise_faces` gives it none.
        auto domain = FaceDomain::of(*model_, face, precision_.parametric_tolerance, meter);
        if (domain) {
            domains_.emplace(face, std::move(*domain));
        } else if (const auto* stop = std::get_if<math::Interrupted>(&domain.error())) {
            return std::unexpected(*stop);
        }
    }
    return {};
}

}  // namespace norve::check
