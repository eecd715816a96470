// check/coedges.h
#pragma once
#include <cstddef>

#include "topo/entity.h"

namespace norve::check {

// Each coedge of each loop of `face`, loops in order and coedges in loop order, with its loop
// index and its coedge index: visit(loop_index, coedge_index, coedge). Empty loops yield nothing.
template <class Visit>
void coedges(const topo::record::Face& face, Visit&& visit) {
    for (std::size_t k = 0; k < face.loops.size(); ++k) {
        const auto& loop = face.loops[k].coedges;
        for (std::size_t i = 0; i < loop.size(); ++i) visit(k, i, loop[i]);
    }
}

}  // namespace norve::check
