// io/step/value.h
#pragma once
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "io/step/step_error.h"
#include "topo/id.h"

namespace norve::io::step {

// A real in the exchange form (platform `real`: "0.", "-2.5", "0.0000001"); a value that is not
// finite fails with `NonFinite` naming `id`.
std::expected<std::string, StepError> real(double value, topo::AnyId id);

// "(" reals separated by "," ")", failing at the first value that is not finite.
std::expected<std::string, StepError> reals(std::span<const double> values, topo::AnyId id);

// "#3": a reference to entity 3.
std::string ref(std::size_t number);

// "#3,#17": the entity numbers separated by ",", no parentheses.
std::string refs(std::span<const std::size_t> numbers);

// The content of a STEP string: ' and \ doubled, every character below 32 or above 126 as
// \X4\ and eight upper-case hex digits and \X0\ (a byte that is not UTF-8 as U+FFFD).
std::string string(std::string_view text);

}  // namespace norve::io::step
