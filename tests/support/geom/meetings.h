// tests/support/geom/meetings.h
#pragma once
#include <gtest/gtest.h>

#include <expected>
#include <vector>

#include "geom/error.h"
#include "geom/intersect/meetings.h"

namespace norve::geom::testing {

// The hits of a curve/surface or curve/curve answer; a failure or `Coincident` fails the test
// and gives none.
template <class Hit>
std::vector<Hit> hits_of(const std::expected<Meetings<Hit>, GeomError>& r) {
    if (!r) {
        ADD_FAILURE() << r.error().message();
        return {};
    }
    const auto* hits = r->template get_if<typename Meetings<Hit>::Hits>();
    if (hits == nullptr) {
        ADD_FAILURE() << "Coincident where hits were expected";
        return {};
    }
    return hits->hits;
}

}  // namespace norve::geom::testing
