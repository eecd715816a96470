// ops/offset/moves.cpp
#include "ops/offset/moves.h"

#include <utility>

#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::offset {

// Answers where the offset leaves a face or a pair of faces: `surface_of` looks among the moved
// surfaces first and reads the model just for a staying face, while `gap_between` works from the
// two sets alone.
std::expected<geom::Surface, OpError> Moves::surface_of(const topo::Model& model, topo::FaceId face) const {
    if (auto it = surfaces.find(face); it != surfaces.end()) return it->second;
    const topo::record::Face* record = NORVE_TRY(model.face(face));
    topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(record->surface));
    return *std::move(surface);
}

bool Moves::gap_between(topo::FaceId a, topo::FaceId b) const {
    return (dragged.contains(a) && !surfaces.contains(b)) || (dragged.contains(b) && !surfaces.contains(a));
}

}  // namespace norve::ops::offset
