// ops/boolean/result/faults/faults.h
#pragma once
#include "check/classify/classify_error.h"
#include "ops/op_error.h"
#include "topo/handle.h"
#include "topo/model.h"

// The errors of the result stage that name an operand face against what it met.
namespace norve::ops::boolean::result {

// "no closed form for {} ({}) against {} ({})": the operand face, forward, with its surface's
// kind, against `entity` with the kind of its geometry (an edge's curve, a face's surface; a
// vertex, a degenerate edge and an entity that does not resolve have none and read as a point).
OpError unsupported(const topo::Model& model, topo::FaceId face, topo::Shape entity);

// A classification against the operand `other` that failed: when the classifier met a pair of
// kinds without a closed form and `other` has a NURBS face, the "no closed form" error of the
// face against its first NURBS face (forward); else the fault "a point could not be classified:
// {}" carrying the classifier's error.
OpError classify_fault(const topo::Model& model, topo::Body other, topo::FaceId face,
                       const check::ClassifyError& error);

}  // namespace norve::ops::boolean::result
