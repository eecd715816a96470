// ops/offset/refusal.h
#pragma once
#include <vector>

#include "geom/error.h"
#include "geom/surface.h"
#include "ops/op_error.h"
#include "ops/reason.h"
#include "topo/handle.h"
#include "topo/id.h"

namespace norve::ops::offset {

// Refusals name faces, edges and vertices forward, whatever the caller's handles said.
inline topo::Shape forward(topo::FaceId face) { return topo::Face{face, topo::Orientation::Forward}; }
inline topo::Shape forward(topo::EdgeId edge) { return topo::Edge{edge, topo::Orientation::Forward}; }
inline topo::Shape forward(topo::VertexId vertex) { return topo::Vertex{vertex, topo::Orientation::Forward}; }

// The degenerate result of an offset for `reason`, naming `entities`.
inline OpError refused(OffsetReason reason, std::vector<topo::Shape> entities) {
    return OpError::Degenerate{Reason(reason), std::move(entities)};
}

// The kinds whose offsets and meetings the offset has no closed form for.
inline bool lacks_closed_form(const geom::Surface& surface) {
    return geom::holds<geom::EllipticCylinder>(surface) || geom::holds<geom::nurbs::NurbsSurface>(surface);
}

// No closed form for the pair: `a` with kind `a_kind` against `b` with `b_kind`.
inline OpError no_closed_form(topo::Shape a, geom::GeomKind a_kind, topo::Shape b, geom::GeomKind b_kind) {
    return OpError::Unsupported{a, a_kind, b, b_kind};
}

}  // namespace norve::ops::offset
