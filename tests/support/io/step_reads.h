// tests/support/io/step_reads.h: what the read's tests share: the texts of written boxes and their
// edits, the read that must succeed, and the counts, volume and centroid of a body read.
#pragma once
#include <cstddef>
#include <expected>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/step/read/read.h"
#include "io/step/write/write.h"
#include "math/control.h"
#include "ops/construct/primitive_box.h"
#include "ops/measure/mass_properties.h"
#include "platform/vec.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::io::step::reader::testing {

template <class T, class E>
T ok(std::expected<T, E> r) {
    if constexpr (requires { r.error().message(); }) {
        if (!r) throw std::runtime_error(r.error().message());
    } else if (!r) {
        throw std::runtime_error("an unexpected error");
    }
    return std::move(*r);
}

inline topo::Body box(topo::Model& model, platform::Vec3 min = {0, 0, 0}, platform::Vec3 max = {1, 2, 3}) {
    math::Meter meter;
    return ok(ops::primitive_box(model, min, max, meter)).body;
}

inline std::string written(const topo::Model& model, const std::vector<topo::Body>& bodies) {
    return ok(io::step::write(model, bodies));
}

// `text` with the first `from` replaced by `to`, which must be there.
inline std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + std::string(from) + " in the text");
    return text.replace(at, from.size(), to);
}

// `text` with `data` added at the end of its DATA section.
inline std::string with_entities(const std::string& text, std::string_view data) {
    return replaced(text, "ENDSEC;\nEND-ISO-10303-21;", std::string(data) + "\nENDSEC;\nEND-ISO-10303-21;");
}

// The STEP text of one 1 x 2 x 3 box, whose MANIFOLD_SOLID_BREP is #22.
inline std::string box_text() {
    topo::Model model;
    return written(model, {box(model)});
}

inline Read read_ok(topo::Model& model, std::string_view text, LengthUnit unit = LengthUnit::Millimetre) {
    math::Meter meter;
    return ok(read(model, text, unit, meter));
}

inline std::string outcome_text(const ReadSolid& solid) {
    return solid.outcome ? "ok" : solid.outcome.error().message();
}

struct Counts {
    std::size_t shells = 0, faces = 0, edges = 0, vertices = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
};

inline Counts counts(const topo::Model& model, topo::Body body) {
    const topo::Walk w = ok(topo::walk(model, body));
    return {w.shells.size(), w.faces.size(), w.edges.size(), w.vertices.size()};
}

inline double volume(const topo::Model& model, topo::Body body) {
    math::Meter meter;
    return ok(ops::measure::mass_properties(model, body, meter)).volume;
}

inline platform::Vec3 centroid(const topo::Model& model, topo::Body body) {
    math::Meter meter;
    return ok(ops::measure::mass_properties(model, body, meter)).centroid;
}

}  // namespace norve::io::step::reader::testing
