// ops/boolean/result/contacts/contacts.h
#pragma once
#include <expected>

#include "ops/boolean/result/prepare.h"
#include "ops/op_error.h"

namespace norve::ops::boolean::result {

// Refuses the boolean when a tangent contact of the paving would be kept from both sides: for
// each contact, the side each of its two faces runs on of the other (`tangent_side`), then
// samples of the contact curve classified against the remaining operands (one unclassified
// sample with two operands), and "the faces touch along a curve interior to both result faces"
// when at a conclusive sample the selection keeps both faces. A side that is undecided, or no
// conclusive sample, is the "no closed form" error of the two faces. A contact whose pair, face
// or tangent curve the paving does not hold is a kernel bug ("{} was not found"). Writes nothing.
std::expected<void, OpError> contacts(const SelectionSetup& setup);

}  // namespace norve::ops::boolean::result
