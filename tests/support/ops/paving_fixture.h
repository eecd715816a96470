// tests/support/ops/paving_fixture.h: boxes as boolean operands, and the records of a paving run
// one step at a time.
#pragma once
#include <algorithm>
#include <cmath>
#include <expected>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>
#include <stdexcept>
#include <vector>

#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/coincident/coincident.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/boolean/pave/merge/merge.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/boolean/pave/pcurves/pcurves.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/boolean/pave/vertices.h"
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

// The records one paving passes from step to step, held together for tests that run the steps
// one at a time: each method runs its step on them as the driver does, appending to a list where
// a step adds to what is there (a test may fill any record by hand first).
struct PavingSteps {
    boolean::pave::Paired paired;
    boolean::pave::Meetings meetings;
    std::vector<boolean::pave::VertexBuild> vertices;
    boolean::pave::Paves paves;
    boolean::pave::Sections sections;
    std::vector<boolean::Contact> contacts;
    boolean::pave::Laid laid;
    // Mutable so that a fitter over records a test only reads still has a meter to tick.
    mutable math::Meter meter;

    // The face pairs of the operands intersected, where none were made yet.
    std::expected<void, OpError> intersect_pairs() {
        if (!paired.pairs.empty()) throw std::runtime_error("the pairs are made once");
        auto made = boolean::pave::intersect_pairs(paired, meter);
        if (!made) return std::unexpected(std::move(made).error());
        paired = std::move(*made);
        return {};
    }
    // The fitter of pcurves over these records.
    boolean::pave::Fitter fitter() const { return {paired, vertices, paves, meter}; }

    std::expected<void, OpError> find_hits() {
        auto found = boolean::pave::find_hits(paired, meter);
        if (!found) return std::unexpected(std::move(found).error());
        meetings.hits = std::move(found->hits.records);
        meetings.hit_radii = std::move(found->hits.radii);
        meetings.edges_on_faces.insert(meetings.edges_on_faces.end(), found->lying.begin(), found->lying.end());
        return {};
    }
    std::expected<void, OpError> find_crossings() {
        auto found = boolean::pave::find_crossings(paired, meter);
        if (!found) return std::unexpected(std::move(found).error());
        meetings.crossings = std::move(found->crossings.records);
        meetings.crossing_radii = std::move(found->crossings.radii);
        meetings.overlapping_edges.merge(found->overlapping);
        return {};
    }
    std::expected<void, OpError> find_section_crossings() {
        auto found = boolean::pave::find_section_crossings(paired, meter);
        if (!found) return std::unexpected(std::move(found).error());
        append(meetings.section_crossings, found->records);
        append(meetings.section_crossing_radii, found->radii);
        return {};
    }
    std::expected<void, OpError> find_triple_points() {
        auto found = boolean::pave::find_triple_points(paired, meter);
        if (!found) return std::unexpected(std::move(found).error());
        append(meetings.triple_points, found->records);
        append(meetings.triple_point_radii, found->radii);
        return {};
    }
    std::expected<void, OpError> merge() { return boolean::pave::merge(paired, meetings, vertices, meter); }
    void pave_edges() {
        for (auto& [edge, list] : boolean::pave::pave_edges(paired, meetings, vertices)) append(paves[edge], list);
    }
    // Every section curve cut in one pass.
    std::expected<void, OpError> cut_sections() {
        auto made = boolean::pave::cut_sections(paired, meetings, paves, vertices, meter);
        if (!made) return std::unexpected(std::move(made).error());
        append(sections.curves, made->curves);
        append(sections.edges, made->edges);
        append(sections.blocks, made->blocks);
        return {};
    }
    // One section curve cut in a pass of its own.
    std::expected<void, OpError> section_curve(std::size_t pair, std::size_t index, const geom::Curve& curve) {
        return cut().curve(pair, index, curve);
    }
    // A cut over these records, with a pass of its own.
    boolean::pave::SectionCut cut() { return {paired, meetings, paves, vertices, sections, meter}; }
    void pave_coincident_edges() { boolean::pave::pave_coincident_edges(paired, meetings, sections, vertices, paves); }
    std::expected<void, OpError> pave_singular_edges() {
        return boolean::pave::pave_singular_edges(paired, sections, vertices, paves);
    }
    void find_contacts() {
        std::vector<boolean::Contact> found = boolean::pave::find_contacts(paired, meetings);
        append(contacts, found);
    }
    std::expected<void, OpError> coincident() {
        auto made = boolean::pave::coincident(paired, meetings, sections, paves, vertices, meter);
        if (!made) return std::unexpected(std::move(made).error());
        laid = std::move(*made);
        return {};
    }

private:
    template <class T>
    static void append(std::vector<T>& to, std::vector<T>& from) {
        to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    }
};

// The records of the operands gathered, no pair intersected yet.
inline PavingSteps gathered(const topo::Model& model, std::span<const topo::Body> operands) {
    PavingSteps out;
    out.paired = boolean::pave::Paired{ok(boolean::pave::gather(model, operands)), {}, {}, {}};
    return out;
}

// The records of the operands with their face pairs intersected, nothing found yet.
inline PavingSteps paired(const topo::Model& model, std::span<const topo::Body> operands) {
    PavingSteps out;
    auto made = boolean::pave::intersect_pairs(ok(boolean::pave::gather(model, operands)), out.meter);
    if (!made) throw std::runtime_error(made.error().message());
    out.paired = std::move(*made);
    return out;
}

// Two runs over the operands with their face pairs intersected, after `step` (a paving step):
// `whole` ran it in full, `cut` with a meter that stops it at its last step, which must fail
// with the interrupted error.
struct StoppedStep {
    PavingSteps whole, cut;
};
inline StoppedStep stopped_at_last_step(const topo::Model& model, std::span<const topo::Body> operands,
                                        std::expected<void, OpError> (PavingSteps::*step)()) {
    StoppedStep out{paired(model, operands), paired(model, operands)};
    out.whole.meter = math::Meter();
    if (auto r = (out.whole.*step)(); !r) throw std::runtime_error(r.error().message());
    out.cut.meter = math::Meter(out.whole.meter.count() - 1);
    const auto r = (out.cut.*step)();
    if (r || !r.error().get_if<OpError::Interrupted>()) throw std::runtime_error("the step ran past its budget");
    return out;
}

// The records of the operands up to the paves on their edges: pairs, point meetings, result
// vertices and paves found, no section edge made yet.
inline PavingSteps paved_edges(const topo::Model& model, std::span<const topo::Body> operands) {
    PavingSteps b = paired(model, operands);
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
inline std::size_t meeting_edge_face_pairs(const boolean::pave::Operands& b) {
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
inline const boolean::EdgeInfo& edge_between(const boolean::pave::Operands& b, std::size_t operand, platform::Vec3 p,
                                             platform::Vec3 q) {
    for (const boolean::EdgeInfo& e : b.edges[operand])
        if ((near(e.start.point, p) && near(e.end.point, q)) || (near(e.start.point, q) && near(e.end.point, p)))
            return e;
    throw std::runtime_error("no such edge");
}

// The record of the operand face whose box is flat on `axis` at `at`.
inline const boolean::FaceInfo& flat_face_at(const boolean::pave::Operands& b, std::size_t operand, int axis,
                                             double at) {
    const std::vector<boolean::FaceInfo>& faces = b.faces[operand];
    const auto it = std::find_if(faces.begin(), faces.end(), [&](const boolean::FaceInfo& f) {
        return std::abs(f.bounds.min[axis] - at) < 1e-6 && std::abs(f.bounds.max[axis] - at) < 1e-6;
    });
    if (it == faces.end()) throw std::runtime_error("no such face");
    return *it;
}

inline std::size_t meeting_edge_face_pairs(const PavingSteps& b) { return meeting_edge_face_pairs(b.paired); }
inline const boolean::EdgeInfo& edge_between(const PavingSteps& b, std::size_t operand, platform::Vec3 p,
                                             platform::Vec3 q) {
    return edge_between(b.paired, operand, p, q);
}
inline const boolean::FaceInfo& flat_face_at(const PavingSteps& b, std::size_t operand, int axis, double at) {
    return flat_face_at(b.paired, operand, axis, at);
}

}  // namespace norve::ops::testing
