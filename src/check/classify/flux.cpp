// check/classify/flux.cpp
#include "check/classify/flux.h"

#include "check/classify/domain/face_domain.h"
#include "platform/overload.h"

namespace norve::check {

// Readies a face for integration, as its surface and its loops cut into bounded pieces, and words
// the failure when that cannot be done. `face_flux` calls `flux_domain` first and passes its error
// up, so no integrand runs on a face with a loop that gave no bounded pieces.
std::string FluxError::message() const {
    return std::visit(platform::Overload{
                          [](const topo::NotFound& e) { return e.message(); },
                          [](const NotIntegrable& e) {
                              return e.face.text() + " cannot be integrated over: a loop gives no bounded pieces";
                          },
                      },
                      value_);
}

std::expected<FluxDomain, FluxError> flux_domain(const topo::Model& model, topo::FaceId face) {
    auto record = model.face(face);
    if (!record) return std::unexpected(record.error());
    auto surface = model.surface((*record)->surface);
    if (!surface) return std::unexpected(surface.error());
    FluxDomain out{*std::move(surface), {}, {}};
    out.loops.reserve((*record)->loops.size());
    for (const topo::record::Loop& loop : (*record)->loops) {
        auto pieces = bounded_pieces(model, loop, out.pcurves);
        if (!pieces) return std::unexpected(pieces.error());
        // Two failures are kept apart: an error above is a failed lookup, an empty value here is a
        // loop without bounded pieces.
        if (!*pieces) return std::unexpected(FluxError::NotIntegrable{face});
        out.loops.push_back(std::move(**pieces));
    }
    return out;
}

}  // namespace norve::check
