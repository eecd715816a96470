// ops/offset/offset.h
#pragma once
#include <expected>
#include <set>
#include <span>

#include "math/control.h"
#include "ops/edit/rewrite.h"
#include "ops/op_error.h"
#include "ops/roles.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::offset {

// The edit an offset computes: the rewrite of the body, and every moving face (chosen or dragged).
struct Pieces {
    edit::Rewrite rewrite;
    std::set<topo::FaceId> moving;
};

// `body` with `faces` moved along their outward normals by `distance` (positive adds material),
// every face tangent to a moving one moving with it and the faces beside them extended or trimmed
// to meet them: a new body beside the input, with its provenance. The argument checks come first
// in a fixed order and change nothing; the edit runs in one model transaction and the result must
// pass the full checker.
std::expected<Made, OpError> offset_faces(topo::Model& model, topo::Body body, std::span<const topo::Face> faces,
                                          double distance, math::Meter& meter);

// The whole edit of checked arguments: `pieces`, the rebuild, the full check.
std::expected<Made, OpError> build(topo::Model& model, topo::Body body, const std::set<topo::FaceId>& faces,
                                   math::Meter& meter, double distance);

// The rewrite of the offset body without building it: adds the new geometry to the model but no
// topology.
std::expected<Pieces, OpError> pieces(topo::Model& model, topo::Body body, const std::set<topo::FaceId>& faces,
                                      math::Meter& meter, double distance);

// Runs the full checker on a finished body: faces running into each other (rows E8, L4, L5, S5,
// B1, B2 only) are `SelfIntersects` naming what they name; any other row is an internal fault
// carrying the report.
std::expected<void, OpError> checked_full(const topo::Model& model, topo::Body body);

}  // namespace norve::ops::offset
