// tests/support/io/step_assembly.h
#pragma once
#include <cstdint>
#include <expected>
#include <set>
#include <string>

#include "io/step/read/assembly/placements.h"
#include "io/step/read/units.h"
#include "platform/vec.h"
#include "support/io/step_solids.h"
#include "support/io/step_text.h"

// Assemblies written as text for the reader's tests, after the entities of `kWorld`
// (tests/support/io/step_geometry.h): shape representations in context #20, frames and the
// relationships and mapped items that place one representation in another.
namespace norve::io::step::reader::testing {

inline std::string ref(std::uint64_t id) { return "#" + std::to_string(id); }

// "#id=SHAPE_REPRESENTATION('',(items),#context);"
inline std::string shape_rep(std::uint64_t id, const std::string& items, std::uint64_t context = 20) {
    return ref(id) + "=SHAPE_REPRESENTATION('',(" + items + ")," + ref(context) + ");";
}

// A frame #id at `at` with z up and x along `x` (a direction entity): its point is #id + 1.
inline std::string frame(std::uint64_t id, platform::Vec3 at, std::uint64_t x = 3) {
    return ref(id + 1) + "=CARTESIAN_POINT('',(" + step_real(at.x) + "," + step_real(at.y) + "," +
           step_real(at.z) + "));" + ref(id) + "=AXIS2_PLACEMENT_3D(''," + ref(id + 1) + ",#2," + ref(x) + ");";
}

// A relationship #id placing representation `child` in `parent` through the transformation #op.
inline std::string placing(std::uint64_t id, std::uint64_t child, std::uint64_t parent, std::uint64_t op) {
    return ref(id) + "=(REPRESENTATION_RELATIONSHIP(''," + "''," + ref(child) + "," + ref(parent) +
           ")REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" + ref(op) + ")SHAPE_REPRESENTATION_RELATIONSHIP());";
}

// The ITEM_DEFINED_TRANSFORMATION #op from frame `from` (in the child) to frame `to` (in the
// parent), and the relationship #id placing `child` in `parent` through it.
inline std::string placed_by(std::uint64_t id, std::uint64_t child, std::uint64_t parent, std::uint64_t op,
                             std::uint64_t from, std::uint64_t to) {
    return ref(op) + "=ITEM_DEFINED_TRANSFORMATION('',''," + ref(from) + "," + ref(to) + ");" +
           placing(id, child, parent, op);
}

// Units of scale 1 for every context but those in `refused`, which declare no length unit.
inline assembly::UnitsOf unit_scales(std::set<std::uint64_t> refused = {}) {
    return [refused](std::uint64_t context) -> std::expected<Units, Refusal> {
        if (refused.contains(context)) return std::unexpected(Refusal::NoLengthUnit{context});
        return Units{};
    };
}

}  // namespace norve::io::step::reader::testing
