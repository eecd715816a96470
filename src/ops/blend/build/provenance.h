// ops/blend/build/provenance.h
#pragma once
#include <expected>
#include <span>

#include "ops/blend/build/blends.h"
#include "ops/blend/build/drafted.h"
#include "ops/blend/ring.h"
#include "ops/edit/rewrite.h"
#include "ops/op_error.h"
#include "ops/roles.h"

namespace norve::ops::blend {

// The rebuilt body with its provenance completed: every entity a blend piece made is recorded as
// generated from the blended edge that made it, after the rebuild's modified and deleted entries.
// Under a stripe's edge: its face, its contact edges, its end edges (end 0's, then end 1's), its
// four corner vertices and its fan crossings' vertices; under the edge of a miter's trimmed slot:
// the miter's end vertex; under each of a corner's three edges: its face, then its pole edge;
// under a ring's edge: its face, contact edges, seam or end edges and vertices. A list keeps an
// output once, at its first place. Pieces and made records that differ in number are the fault
// "a made stripe per blend was not found" (likewise "a made miter per miter", "a made corner per
// corner", "a made ring per ring"); a made index past the rebuild's lists is a broken invariant.
std::expected<ops::Made, OpError> record(edit::Rewritten rebuilt, std::span<const Blend> blends,
                                         std::span<const Ring> rings, const Joins& joins, const Drafted& drafted);

}  // namespace norve::ops::blend
