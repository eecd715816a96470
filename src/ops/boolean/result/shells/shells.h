// ops/boolean/result/shells/shells.h
#pragma once
#include <cstddef>
#include <expected>
#include <vector>

#include "ops/boolean/result/prepare.h"
#include "ops/boolean/result/realise/realise.h"
#include "ops/boolean/result/select/select.h"
#include "math/control.h"
#include "ops/op_error.h"

namespace norve::ops::boolean::result {

// One shell of the result: indices into `Selected::kept`, ascending.
using ShellPieces = std::vector<std::size_t>;

// The kept pieces grouped into shells: pieces sharing an edge piece go together; shells come in
// the order of their smallest piece. Refuses, as degenerate results: no kept piece ("the result
// has no thickness" when a coincident piece was dropped, else "the result has no material",
// naming the operand bodies), and a result that is no manifold solid ("the result's shells would
// touch along an edge or at a vertex, which a solid does not hold"): an edge piece used more
// than twice, a vertex in two shells, or a vertex whose corners form two or more fans, naming
// the entities they stand for. Writes nothing. A `meter`'s poll is asked (uncharged) at every
// 1,024th piece or vertex of each pass, and a stop there is returned as it is.
std::expected<std::vector<ShellPieces>, OpError> shells(const SelectionSetup& setup, const Realised& realised,
                                                        const Selected& selected, math::Meter* meter = nullptr);

}  // namespace norve::ops::boolean::result
