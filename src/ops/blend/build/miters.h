// ops/blend/build/miters.h
#pragma once
#include <expected>
#include <vector>

#include "ops/blend/build/drafted.h"
#include "ops/blend/build/plan.h"
#include "ops/blend/joins/miter.h"
#include "ops/op_error.h"
#include "topo/model.h"

namespace norve::ops::blend {

// Appends every miter and junction to the plan, in list order: the vertices at the section's
// ends and the section edge, the trim arc's vertex, edge and use in the narrower blend's face
// across, and the cuts of the kept edges the section's ends land on. The curves are copied into
// the model. Returns one record per miter; two cuts of one end of one kept edge are a fault.
std::expected<std::vector<MiterMade>, OpError> add_miters(topo::Model& model, Plan& plan,
                                                          const std::vector<Miter>& miters);

}  // namespace norve::ops::blend
