// check/pcurve_joins.h: where a face's loops break in (u, v) from one coedge's pcurve to the next.
#pragma once
#include <optional>
#include <vector>

#include "check/violation.h"
#include "topo/entity.h"
#include "topo/model.h"

namespace norve::check {

// The gaps of `face` (the record of `id`, its surface resolved): each coedge after which the next
// coedge's pcurve starts farther from this one's end than `length` spans in u or in v there, and
// not one period away either, in loop and coedge order. Coedges whose pcurve or edge does not
// resolve, or whose edge's range is not finite, are passed over. With `first`, it stops at one.
std::vector<Violation::PcurveGap> pcurve_gaps(const topo::Model& model, topo::FaceId id,
                                               const topo::record::Face& face, double length, bool first = false);

// The first gap of face `id` at the model's parametric tolerance, the row the check reports as
// "pcurves jump": one pass over the face's coedges, cheap enough for an operation to ask of every
// face it builds. None when every loop joins or the face or its surface does not resolve.
std::optional<Violation::PcurveGap> pcurve_gap(const topo::Model& model, topo::FaceId id);

}  // namespace norve::check
