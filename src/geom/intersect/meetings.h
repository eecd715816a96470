// geom/intersect/meetings.h
#pragma once
#include <utility>
#include <variant>
#include <vector>

#include "platform/variant_wrapper.h"

namespace norve::geom {

// The answer of a curve meeting a curve or a surface: its hits in ascending curve parameter
// (possibly none), or the curve lies on the other within the linear tolerance.
template <class Hit>
struct Meetings : platform::VariantWrapper<Meetings<Hit>> {
    struct Hits {
        std::vector<Hit> hits;
        friend bool operator==(const Hits&, const Hits&) = default;
    };
    struct Coincident {
        friend bool operator==(Coincident, Coincident) = default;
    };

    using Value = std::variant<Hits, Coincident>;
    Value value;

    Meetings(Hits v) : value(std::move(v)) {}   // NOLINT
    Meetings(Coincident v) : value(v) {}        // NOLINT

    const Value& variant() const { return value; }

    friend bool operator==(const Meetings&, const Meetings&) = default;
};

}  // namespace norve::geom
