// tests/support/topo/builder_fixture.h
// Small pieces of staged bodies for the builder's tests.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>

#include "support/topo/model_fixture.h"
#include "topo/build/builder.h"

namespace norve::topo::testing {

inline record::EdgeGeometry curve_geometry(std::uint32_t curve = 0) {
    return record::EdgeGeometry::Curve{CurveId{curve, 0}, range(0.0, 1.0)};
}
inline record::EdgeGeometry degenerate() { return record::EdgeGeometry::Degenerate{range(0.0, 1.0)}; }

// The error of a refused call, or nothing.
template <class T>
std::optional<BuildError> error_of(const std::expected<T, BuildError>& r) {
    if (r) return std::nullopt;
    return r.error();
}

// A use of staged edge e, forward or reversed.
inline Use fw(std::uint32_t e, std::optional<Curve2Id> p = Curve2Id{0, 0}) {
    return {p, EdgeRef{e}, Orientation::Forward};
}
inline Use rv(std::uint32_t e, std::optional<Curve2Id> p = Curve2Id{0, 0}) {
    return {p, EdgeRef{e}, Orientation::Reversed};
}

}  // namespace norve::topo::testing
