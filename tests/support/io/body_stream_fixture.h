// tests/support/io/body_stream_fixture.h: bodies to stream, streams bent by hand, and the state of a
// reading model to compare before and after a read.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/body/compat.h"
#include "io/body/stream.h"
#include "io/native/native.h"
#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"

namespace norve::io::body::testing {

using Bytes = std::vector<std::uint8_t>;

// A box made in `model`, with its record.
inline ops::Made box(topo::Model& model, double x = 0.0) {
    math::Meter meter;
    return ops::primitive_box(model, {x, 0, 0}, {x + 1, 2, 3}, meter).value();
}

inline ops::Made cylinder(topo::Model& model) {
    math::Meter meter;
    return ops::primitive_cylinder(model, math::Axis::make({0, 0, 0}, {0, 0, 1}).value(), 1.0, 2.0, meter).value();
}

// A stream written from the decoded fields, as `write` lays them out.
inline Bytes encode(const BodyIn& in) {
    Bytes out(kMagic.begin(), kMagic.end());
    out.push_back(0x01);
    const Bytes fields = platform::to_binary(in);
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
}

// The fields of a stream `write` made.
inline BodyIn decoded(const Bytes& stream) {
    return platform::from_binary<BodyIn>(std::span(stream).subspan(kMagic.size() + 1)).value();
}

// A reading model with free slots between live ones: three boxes, the middle one discarded.
inline topo::Model with_free_slots() {
    topo::Model m;
    box(m, 0.0);
    const topo::Body middle = box(m, 3.0).body;
    box(m, 6.0);
    if (!m.discard_unshared(middle)) throw std::runtime_error("the middle box did not go");
    return m;
}

// Everything a read could change: every slot with its generation and value, the free sets, and
// the ids the next box takes.
struct State {
    Bytes slots;
    topo::Lengths lengths;
    Bytes next;

    friend bool operator==(const State&, const State&) = default;
};

inline State state_of(const topo::Model& m) {
    topo::Model after = m.clone();
    box(after, 20.0);
    return {native::to_bytes(m).value(), m.lengths(), native::to_bytes(after).value()};
}

}  // namespace norve::io::body::testing
