// ops/blend/ends.cpp
#include "ops/blend/ends.h"

namespace norve::ops::blend {

// Builds the end kinds that point into a list of miters or corners, with a slot for the stripe's
// edge within the entry.
EndKind EndKind::at_miter(std::size_t miter, topo::EdgeId first_edge, topo::EdgeId edge) {
    return {Miter{miter, static_cast<std::uint8_t>(first_edge == edge ? 0 : 1)}};
}

std::expected<EndKind, OpError> EndKind::at_corner(std::size_t corner, const std::array<topo::EdgeId, 3>& edges,
                                                   topo::EdgeId edge) {
    // The first match wins: for edges {e4, e7, e9}, e7 gives slot 1.
    for (std::uint8_t slot = 0; slot < 3; ++slot)
        if (edges[slot] == edge) return EndKind{Corner{corner, slot}};
    return std::unexpected(OpError::not_found("the stripe's edge among the corner's edges"));
}

}  // namespace norve::ops::blend
