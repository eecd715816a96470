// ops/boolean/pave/build.h
#pragma once
#include <expected>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "math/control.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/interferences.h"
#include "ops/op_error.h"
#include "topo/handle.h"
#include "topo/model.h"

// Paving: the first stage of every boolean, which finds where the operands meet without writing
// the model. Its steps pass records from one to the next (operands.h, pairs.h, meetings.h,
// vertices.h, sections.h, coincident.h); the driver hands the result stage their `Interferences`.
namespace norve::ops::boolean::pave {

// Paves the operands: their face and edge records, the regions of operand pairs, a face pair
// with its surface section for every candidate (one step per candidate plus what the section
// ticks), then the edge-face hits, the edge crossings, the section crossings and the triple
// points, their merge into result vertices (one step per candidate grouped) and the paves of
// those vertices on the operand edges, the section curves cut into section edges, the paves of
// coincident edges at the vertices on them, the paves of the section edges' arrivals on
// degenerate edges, the tangent contacts, and the common blocks and images of coincident edges.
// With fewer than two operands nothing is intersected and no step is charged. On success `meter`
// holds every step charged; on failure it is left as it was and the error's interruption record
// carries the counts. With `keep`, the face domains of two or more operands paved are moved into
// it on success.
std::expected<Interferences, OpError> build(const topo::Model& model, std::span<const topo::Body> operands,
                                            math::Meter& meter, PavedDomains* keep = nullptr);

// Per operand, whether an edge or a face of it is also an earlier operand's (a result keeps the
// untouched entities of its operands), read from the records paving gathers anyway.
using Sharing = std::vector<std::uint8_t>;

// `build` when no operand shares an edge or a face with an earlier one; otherwise the operands'
// `Sharing`, found before any pair is intersected or any step charged.
std::expected<std::variant<Interferences, Sharing>, OpError> build_unshared(const topo::Model& model,
                                                                            std::span<const topo::Body> operands,
                                                                            math::Meter& meter,
                                                                            PavedDomains* keep = nullptr);

}  // namespace norve::ops::boolean::pave
