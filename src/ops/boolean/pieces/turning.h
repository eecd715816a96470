// ops/boolean/pieces/turning.h
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "geom/region/piece.h"

namespace norve::ops::boolean::pieces {

// An angle difference wrapped into [−π, π).
double wrapped_turn(double x);

// The turning of one piece: the wrapped differences of its tangent angles at its
// `segment_count(clearance)` steps (at least one), summed in step order; none for a zero or
// non-finite tangent at a step.
std::optional<double> sampled_turning(const geom::region::Piece& piece, double clearance);

// A piece's turning known to within `error` of `sampled_turning` (error 0: exactly it).
struct TurningEstimate {
    double value = 0.0;
    double error = 0.0;
};

// `sampled_turning` of a circle's piece without sampling, when its steps are short and its
// tangents far from zero and overflow: the swept angle with a bound on what the sampled sum's
// rounding can add. Exactly `sampled_turning` for every other piece.
std::optional<TurningEstimate> estimated_turning(const geom::region::Piece& piece, double clearance);

// The whole turns of a closed cycle from the samples alone: round(total / 2π), where total sums,
// in order, each piece's `sampled_turning` followed by `corners[j]`; none when a piece's turning
// is none.
std::optional<double> sampled_turns(std::span<const geom::region::Piece> pieces, std::span<const double> corners,
                                    double clearance);

// The whole turns of a closed cycle: round(total / 2π), where total sums, in order, each piece's
// `sampled_turning` followed by the turn at its end (`corners[j]` after piece j); none when a
// piece's turning is none. Estimates stand in for the sampling when the bound leaves one answer.
std::optional<double> whole_turns(std::span<const geom::region::Piece> pieces, std::span<const double> corners,
                                  double clearance);
// The same from each piece's `chords(clearance)` worked out before (`chords[j]` of `pieces[j]`).
std::optional<double> whole_turns(std::span<const geom::region::Piece> pieces,
                                  std::span<const geom::region::Chords> chords, std::span<const double> corners);

}  // namespace norve::ops::boolean::pieces
