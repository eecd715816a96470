// ops/boolean/result/driver.h
#pragma once
#include <expected>
#include <span>
#include <vector>

#include "math/control.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/interferences.h"
#include "ops/op_error.h"
#include "ops/roles.h"
#include "topo/handle.h"
#include "topo/model.h"
#include "topo/provenance/provenance.h"

// The result stage of a boolean: from the paving's record to one result body per selection.
namespace norve::ops::boolean::result {

// One selection's result with the witness flags: per operand, whether a piece of it was found
// outside another operand.
struct Witnessed {
    topo::Body body;
    topo::Provenance provenance;
    std::vector<bool> outside;
};

// Runs each selection over the one paving, in order, inside one model transaction: the operand
// lists are read first (a stale operand fails before anything is added); then per selection the
// paving's geometry is added, the result vertices, sub-edges, aliases and tolerances made, the
// tangent contacts checked, the faces split and their pieces selected (ticking `meter`), the
// pieces grouped into shells put in lump order, the body built and its provenance written. Any
// failure removes everything the call added, earlier selections' bodies included.
// `paved`, when given, holds the face domains the paving of the same call made (`pave::build`'s
// `keep`): the first selection's classifiers take those they can use instead of chording again.
std::expected<std::vector<Witnessed>, OpError> boolean_each_witnessed(topo::Model& model, const Interferences& paving,
                                                                      std::span<const Selection> selections,
                                                                      math::Meter& meter,
                                                                      PavedDomains* paved = nullptr);

// The same, without the witness flags.
std::expected<std::vector<Made>, OpError> boolean_each(topo::Model& model, const Interferences& paving,
                                                       std::span<const Selection> selections, math::Meter& meter,
                                                       PavedDomains* paved = nullptr);

// Whether every selection's body is run through the full check before the call returns it: a body
// the check refuses then fails the call with the fault "the output fails the checker". Off unless
// turned on, since the check costs about as much as the boolean; the test suites turn it on, so
// that no boolean they make returns a body the check refuses.
void check_results(bool on);
bool checking_results();

// The one selection of a fuse, common or cut.
std::expected<Made, OpError> boolean(topo::Model& model, const Interferences& paving, Selection selection,
                                     math::Meter& meter, PavedDomains* paved = nullptr);

}  // namespace norve::ops::boolean::result
