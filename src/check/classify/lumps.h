// check/classify/lumps.h
#pragma once
#include <expected>
#include <vector>

#include "check/classify/lump_error.h"
#include "check/classify/nesting.h"
#include "math/control.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::check {

// A solid's shells as lumps, each an outer shell with the voids directly inside it, outer shells
// in shell-list order; or why they are not: the body does not resolve or is no solid, a shell's
// volume cannot be integrated, the shells do not nest (the first fault) or their nesting could
// not be decided (every open question). Reads the model and never writes it.
std::expected<std::vector<Lump>, LumpError> lumps(const topo::Model& model, topo::Body body);

// The same under `meter`'s poll (uncharged), asked once the faces are gathered, before each
// shell's volume, before each face's domain and as the shells are nested (BodyFaces::nesting):
// the lumps or their refusal, or the poll's stop.
std::expected<std::expected<std::vector<Lump>, LumpError>, math::Interrupted> lumps(const topo::Model& model,
                                                                                   topo::Body body,
                                                                                   math::Meter& meter);

}  // namespace norve::check
