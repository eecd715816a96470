/*
 * Builds the short and debug texts of topology errors, passing through whichever alternative the
 * error holds.
 */
#include "topo/error.h"

namespace norve::topo {

std::string NotFound::message() const { return id.text() + " does not resolve in this model"; }

std::string NotFound::debug() const { return "NotFound { id: " + id.debug() + " }"; }

std::string TopoError::message() const {
    if (const NotFound* nf = not_found()) return nf->message();
    // The variant has two alternatives, so once not_found() is null, precision() points at a
    // value.
    return "precision is inconsistent: " + precision()->debug_text();
}

std::string TopoError::debug() const {
    if (const NotFound* nf = not_found()) return "NotFound(" + nf->debug() + ")";
    return "Precision(" + precision()->debug_text() + ")";
}

}  // namespace norve::topo
