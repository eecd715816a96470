// fuzz/native_check.h
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/round_trip.h"
#include "io/native/native.h"
#include "mesh/tessellate.h"
#include "topo/build/body_copy.h"
#include "topo/build/remap.h"
#include "topo/walk.h"

// What must hold for a native file from outside: it loads or is refused with a message; a loaded
// model walks every body and checks every id its records name without a fault, tessellates every
// body under a small budget (a mesh or an error with a message, in bounded time), and what it
// writes reads back and writes to the same bytes or text.
namespace norve::fuzz {

inline void use_loaded(const topo::Model& m) {
    m.arena<topo::IdKind::Body>().slots([&](std::uint32_t i, std::uint32_t g, const topo::record::Body* b) {
        if (b == nullptr) return;
        const topo::Body body{{i, g}, topo::Orientation::Forward};
        if (!topo::walk(m, body) || !topo::closure(m, body)) broken("a live body does not walk");
        topo::Model target;
        const auto copied = target.import(m, body);
        if (!copied && copied.error().not_found() == nullptr) broken("an import failed without a missing id");
        // A copy through each remap: a dead slot in a record is a missing id, never a fault.
        topo::Model moved = m.clone(), mirrored = m.clone();
        topo::Move move(math::Isometry::identity());
        (void)topo::Assembly::of_body(moved, body, move);
        if (auto plane = math::Reflection::make({0, 0, 0}, {0, 0, 1})) {
            topo::Reflect reflect(*plane);
            (void)topo::Assembly::of_body(mirrored, body, reflect);
        }
        math::Meter meter(2000);
        const auto meshed = mesh::tessellate(m, body, 0.01, meter);
        if (!meshed && meshed.error().message().empty()) broken("a tessellation refusal without a message");
    });
    m.arena<topo::IdKind::Face>().slots([&](std::uint32_t, std::uint32_t, const topo::record::Face* f) {
        if (f == nullptr) return;
        (void)m.surface(f->surface);
        for (const auto& loop : f->loops)
            for (const auto& c : loop.coedges) (void)m.edge_uses(c.edge), (void)m.curve2(c.pcurve);
    });
}

inline int fuzz_native_binary(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    auto first = io::native::from_bytes(std::span(data, size));
    if (!first) {
        if (first.error().message().empty()) broken("a refusal without a message");
        return 0;
    }
    use_loaded(*first);
    const auto written = io::native::to_bytes(*first);
    if (!written) broken("a loaded model does not write");
    auto second = io::native::from_bytes(*written);
    if (!second) broken("written bytes do not read back");
    if (io::native::to_bytes(*second) != written) broken("written bytes are not stable");
    return 0;
}

inline int fuzz_native_json(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto first = io::native::from_json(text);
    if (!first) {
        if (first.error().message().empty()) broken("a refusal without a message");
        return 0;
    }
    use_loaded(*first);
    const auto written = io::native::to_json(*first);
    if (!written) return 0;  // a number that JSON cannot carry, read from a huge literal
    auto second = io::native::from_json(*written);
    if (!second) broken("written text does not read back");
    if (io::native::to_json(*second) != written) broken("written text is not stable");
    return 0;
}

}  // namespace norve::fuzz
