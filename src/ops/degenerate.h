// ops/degenerate.h
#pragma once
#include "ops/op_error.h"
#include "topo/handle.h"

namespace norve::ops {

// The degenerate-result error naming the one entity a query or a measure refused, with the reason why.
inline OpError degenerate(topo::Shape entity, Reason reason) { return OpError::Degenerate{reason, {entity}}; }

}  // namespace norve::ops
