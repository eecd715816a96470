// ops/blend/contacts.h
#pragma once
#include <array>
#include <cstdint>
#include <expected>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "math/control.h"
#include "ops/blend/stripe.h"
#include "ops/op_error.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::blend {

// One side's bounded contact of a blend: the stripe's contact line on this side, cut between the
// blend's two ends. A parameter on it is also a parameter along the blended edge.
struct Contact {
    geom::Curve curve;
    geom::Curve2 on_face;   // in the period window of the face's own boundary
    geom::Curve2 on_blend;  // placed at u = 0 on side 0, u = `span` on side 1
    topo::FaceId face;
    std::array<double, 2> range{};
    double tolerance = 0.0;  // the stripe's
};

// The stripe's two contacts in section order, each cut to [its parameter at the first end, at
// the second]; `ends` holds per end (at the edge's start vertex, then its end vertex) the
// parameter on side 0's and on side 1's contact line. A contact shorter than the stripe's
// tolerance, reversed, or leaving its face at one of `samples` interior points is refused: the
// blend leaves its face through an edge that is not the corner's own. Ticks the meter once.
std::expected<std::array<Contact, 2>, OpError> contacts(const topo::Model& model, const Stripe& stripe,
                                                        const std::array<std::array<double, 2>, 2>& ends,
                                                        std::uint64_t samples, math::Meter& meter,
                                                        double angular_tolerance);

}  // namespace norve::ops::blend
