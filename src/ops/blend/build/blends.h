// ops/blend/build/blends.h
#pragma once
#include <array>
#include <cstddef>
#include <map>
#include <vector>

#include "ops/blend/contacts.h"
#include "ops/blend/ends.h"
#include "ops/blend/joins/corner.h"
#include "ops/blend/joins/miter.h"
#include "ops/blend/stripe.h"
#include "topo/id.h"

namespace norve::ops::blend {

// One finished blend along one open blended edge; the build keeps them in stripe order.
struct Blend {
    Stripe stripe;
    std::array<EndKind, 2> ends;  // at the edge's start vertex, then at its end vertex
    std::array<Contact, 2> contacts;  // in the stripe's section order
};

// What the vertices where blended edges meet contribute. An end `EndKind::Miter` indexes
// `miters`, an end `EndKind::Corner` indexes `corners`.
struct Joins {
    std::vector<Miter> miters;  // miters and junctions alike, in the order of their vertices
    std::vector<Corner> corners;
    std::map<topo::VertexId, std::size_t> miter_at;
    std::map<topo::VertexId, std::size_t> corner_at;
};

}  // namespace norve::ops::blend
