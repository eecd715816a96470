// check/check.h
#pragma once
#include <cstdint>

#include <expected>

#include "check/report.h"
#include "math/control.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::check {

// How much the checker judges: the fast level runs the rows that are linear in the size of the
// body; any other value is the full level, which adds the global rows.
enum class Level : std::uint8_t { Fast = 0, Full = 1 };

// The body checker's one entry: the report of `body` at `level`. It never fails and never writes
// the model; whatever is wrong, a body that does not resolve included, comes back as rows. Two
// calls over the same model give equal reports with the same text.
Report check(const topo::Model& model, topo::Body body, Level level);
// The same report, the meter ticked once per face and per pair of loops, of faces and of edge
// segments judged, so that a budget or the caller's poll can stop a check of a large body; a
// stop ends the check with the interruption.
std::expected<Report, math::Interrupted> check(const topo::Model& model, topo::Body body, Level level,
                                               math::Meter& meter);

}  // namespace norve::check
