// check/rows/body_index.cpp
#include "check/rows/body_index.h"

#include <cstddef>

#include "check/coedges.h"

namespace norve::check {

BodyIndex::BodyIndex(const BodyFaces& faces) : faces_(&faces), samples_(faces.precision().check_samples) {
    const topo::Model& model = faces.model();
    for (const topo::FaceId f : faces.closure().faces) {
        auto face = model.face(f);
        if (!face) continue;
        // Faces are walked in closure order and appended to, which gives `uses` its order. The
        // edge id is not looked up, so a use of an unresolved edge is indexed too.
        coedges(**face, [&](std::size_t k, std::size_t i, const topo::record::Coedge& coedge) {
            const topo::CoedgeRef at{f, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(i)};
            uses_[coedge.edge].push_back({at, coedge});
        });
    }
    for (const topo::EdgeId e : faces.closure().edges) {
        auto edge = model.edge(e);
        if (!edge) continue;
        for (const topo::VertexId v : {(*edge)->start, (*edge)->end}) {
            std::vector<topo::EdgeId>& list = vertex_edges_[v];
            // An edge that starts and ends at one vertex visits the same list twice in a row, so
            // comparing with the last entry is enough.
            if (list.empty() || list.back() != e) list.push_back(e);
        }
    }
}

}  // namespace norve::check
