// tests/support/ops/paving_fixture.h: boxes as boolean operands and the paving records of them.
#pragma once
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <utility>
#include <stdexcept>
#include <vector>

#include "ops/boolean/pave/build.h"
#include "ops/construct/primitive_box.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::testing {

inline topo::Body paving_box(topo::Model& model, platform::Vec3 min, platform::Vec3 max) {
    math::Meter meter;
    return ok(primitive_box(model, min, max, meter)).body;
}

// Boxes as the operands of one model, each given by its two corners.
struct Boxes {
    topo::Model model;
    std::vector<topo::Body> bodies;
    Boxes(std::initializer_list<std::pair<platform::Vec3, platform::Vec3>> corners) {
        for (const auto& [min, max] : corners) bodies.push_back(paving_box(model, min, max));
    }
};

// The paving build of the operands with their face pairs intersected, nothing found yet.
inline boolean::pave::Build paired(const topo::Model& model, std::span<const topo::Body> operands) {
    boolean::pave::Build b = ok(boolean::pave::gather(model, operands, math::Meter()));
    if (auto r = b.intersect_pairs(); !r) throw std::runtime_error(r.error().message());
    return b;
}

// Two builds of the operands with their face pairs intersected, after `step` (a paving step of
// the build): `whole` ran it in full, `cut` with a meter that stops it at its last step, which
// must fail with the interrupted error.
struct StoppedStep {
    boolean::pave::Build whole, cut;
};
inline StoppedStep stopped_at_last_step(const topo::Model& model, std::span<const topo::Body> operands,
                                        std::expected<void, OpError> (boolean::pave::Build::*step)()) {
    StoppedStep out{paired(model, operands), paired(model, operands)};
    out.whole.meter = math::Meter();
    if (auto r = (out.whole.*step)(); !r) throw std::runtime_error(r.error().message());
    out.cut.meter = math::Meter(out.whole.meter.count() - 1);
    const auto r = (out.cut.*step)();
    if (r || !r.error().get_if<OpError::Interrupted>()) throw std::runtime_error("the step ran past its budget");
    return out;
}

// The paving build of the operands up to the paves on their edges: pairs, point meetings, result
// vertices and paves found, no section edge made yet.
inline boolean::pave::Build paved_edges(const topo::Model& model, std::span<const topo::Body> operands) {
    boolean::pave::Build b = paired(model, operands);
    const auto step = [](std::expected<void, OpError> r) {
        if (!r) throw std::runtime_error(r.error().message());
    };
    step(b.find_hits());
    step(b.find_crossings());
    step(b.find_section_crossings());
    step(b.find_triple_points());
    step(b.merge());
    b.pave_edges();
    return b;
}

// How many pairs of an operand edge and a face of another operand have boxes that meet: the
// steps the edge-face hits charge.
inline std::size_t meeting_edge_face_pairs(const boolean::pave::Build& b) {
    std::size_t n = 0;
    for (std::size_t a = 0; a < b.edges.size(); ++a)
        for (std::size_t o = 0; o < b.faces.size(); ++o)
            if (o != a)
                for (const boolean::EdgeInfo& e : b.edges[a])
                    for (const boolean::FaceInfo& f : b.faces[o]) n += e.bounds.intersects(f.bounds) ? 1 : 0;
    return n;
}

inline bool near(platform::Vec3 a, platform::Vec3 b, double within = 1e-9) { return (a - b).norm() <= within; }

// The record of the operand edge running between the two points (either way round).
inline const boolean::EdgeInfo& edge_between(const boolean::pave::Build& b, std::size_t operand, platform::Vec3 p,
                                             platform::Vec3 q) {
    for (const boolean::EdgeInfo& e : b.edges[operand])
        if ((near(e.start.point, p) && near(e.end.point, q)) || (near(e.start.point, q) && near(e.end.point, p)))
            return e;
    throw std::runtime_error("no such edge");
}

// The record of the operand face whose box is flat on `axis` at `at`.
inline const boolean::FaceInfo& flat_face_at(const boolean::pave::Build& b, std::size_t operand, int axis, double at) {
    const std::vector<boolean::FaceInfo>& faces = b.faces[operand];
    const auto it = std::find_if(faces.begin(), faces.end(), [&](const boolean::FaceInfo& f) {
        return std::abs(f.bounds.min[axis] - at) < 1e-6 && std::abs(f.bounds.max[axis] - at) < 1e-6;
    });
    if (it == faces.end()) throw std::runtime_error("no such face");
    return *it;
}

}  // namespace norve::ops::testing
