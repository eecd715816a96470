// ops/boolean/result/joins.h: the built body's faces whose loops break in (u, v).
#pragma once
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ops/boolean/interferences.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::boolean::result {

// What a built face's break is laid to: the face and the pair named for it.
struct Unjoined {
    topo::FaceId face;  // the built face whose pcurves jump
    std::optional<std::array<topo::FaceId, 2>> pair;  // the operand faces named for it
};

// The first built face, in operand face order, one of whose loops jumps in (u, v) from a coedge's
// pcurve to the next one's (`check::pcurve_gap`), which the full check would refuse: a block laid
// onto a face of another operand that lies within about the tolerance of it ends off the vertex
// its neighbour ends on. Named for the face pair it came from: the first pair through which an
// edge block was laid onto its operand face, else the first pair holding that face; none where
// no pair does. `pieces` lists each operand face's kept pieces, `faces` the
// built face of each piece. None when every built face joins.
std::optional<Unjoined> unjoined_face(
    const topo::Model& model, const Interferences& paving,
    const std::map<topo::FaceId, std::pair<bool, std::vector<std::size_t>>>& pieces,
    const std::map<std::size_t, topo::FaceId>& faces);

}  // namespace norve::ops::boolean::result
