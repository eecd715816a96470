// ops/geometry_error.h
#pragma once
#include "geom/error.h"
#include "ops/op_error.h"
#include "topo/handle.h"

namespace norve::ops {

// A geometry query's failure inside an operation about entities `a` and `b`: a pair of kinds
// without a closed form names them with the kinds the query reports, an interruption stays one,
// anything else is a kernel bug carrying the geometry error.
OpError geometry_error(geom::GeomError error, const topo::Shape& a, const topo::Shape& b);

}  // namespace norve::ops
