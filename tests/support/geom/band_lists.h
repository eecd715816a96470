// tests/support/geom/band_lists.h
#pragma once
#include <cstddef>
#include <vector>

#include "geom/region/side_index.h"

namespace norve::geom::testing {

// A side index's bands as lists of side positions, band after band, to compare whole.
inline std::vector<std::vector<std::size_t>> band_lists(const region::SideIndex& index) {
    std::vector<std::vector<std::size_t>> out;
    out.reserve(index.band_count());
    for (std::size_t b = 0; b < index.band_count(); ++b) {
        const auto band = index.band(b);
        out.emplace_back(band.begin(), band.end());
    }
    return out;
}

}  // namespace norve::geom::testing
