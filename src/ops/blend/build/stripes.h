// ops/blend/build/stripes.h
#pragma once
#include <expected>
#include <vector>

#include "ops/blend/build/blends.h"
#include "ops/blend/build/drafted.h"
#include "ops/blend/build/plan.h"
#include "ops/op_error.h"
#include "topo/model.h"

namespace norve::ops::blend {

// Writes every blend, in order, into the plan: the four corner vertices of its face (made at a
// face end, taken from the miter's or corner's made record otherwise), its two contact edges, the
// edges of its end sections with the crossing vertices of fan ends, the cuts of the kept edges
// the face ends trim, and the edits of its neighbour faces: the blended edge replaced by the
// contact edge on each side, each section piece inserted at the end's vertex. Runs after the
// miters and corners were written (`drafted` holds what they made). Adds the contact and piece
// curves and their pcurves on the faces to the model. An edge end cut twice is the fault "one cut
// per end of a corner edge was not found".
std::expected<std::vector<StripeMade>, OpError> add_stripes(topo::Model& model, Plan& plan,
                                                            const std::vector<Blend>& blends, const Joins& joins,
                                                            const Drafted& drafted);

}  // namespace norve::ops::blend
