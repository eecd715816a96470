// ops/query/degenerate.h
#pragma once
#include "ops/op_error.h"
#include "topo/handle.h"

namespace norve::ops::query {

// The degenerate-result error naming the one entity a query refused, with the reason why.
inline OpError degenerate(topo::Shape entity, Reason reason) { return OpError::Degenerate{reason, {entity}}; }

}  // namespace norve::ops::query
