// topo/orientation.h
#pragma once
#include <cstdint>
#include <string_view>

namespace norve::topo {

// The sense in which an entity is used: its own (Forward, 0) or against it (Reversed, 1).
enum class Orientation : std::uint8_t { Forward, Reversed };

// Exclusive or: Reversed when exactly one of the two is Reversed. Commutative and associative,
// so a use reached through several levels gets the same orientation in any order of combining.
constexpr Orientation compose(Orientation a, Orientation b) {
    return a == b ? Orientation::Forward : Orientation::Reversed;
}

// The other value; composition with Reversed.
constexpr Orientation reversed(Orientation o) { return compose(o, Orientation::Reversed); }

// "+" or "-".
constexpr std::string_view text(Orientation o) { return o == Orientation::Forward ? "+" : "-"; }

// "Forward" or "Reversed".
constexpr std::string_view debug(Orientation o) {
    return o == Orientation::Forward ? "Forward" : "Reversed";
}

}  // namespace norve::topo
