// io/step/read/read_solid.h
#pragma once
#include <cstdint>
#include <expected>
#include <optional>

#include "io/step/read/geometry/topology/file_solid.h"
#include "io/step/read/refusal.h"

namespace norve::io::step::reader {

// One solid of a read at one of its placements: its root entity, the number of the placement
// among the solid's placements (from 0), the body with its provenance or the refusal, and the
// length uncertainty its context claims, in the read's unit.
struct ReadSolid {
    std::uint64_t file_id = 0;
    std::uint32_t instance = 0;
    std::expected<topology::Solid, Refusal> outcome;
    std::optional<double> uncertainty;
};

}  // namespace norve::io::step::reader
