// tests/support/ops/result_build.h: the records of one selection of a boolean's result stage,
// filled by hand or step by step for the result stage's tests.
#pragma once
#include <cmath>
#include <expected>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geom/surface.h"

#include "ops/boolean/interferences.h"
#include "ops/boolean/result/prepare.h"
#include "ops/boolean/result/realise/realise.h"
#include "ops/boolean/result/realise/split_faces.h"
#include "ops/boolean/result/select/select.h"
#include "platform/ieee.h"
#include "topo/handle.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::ops::testing {

// The records of one selection held together: the operand lists its setup borrows (the paving's
// operands and no lists, unless a test fills them), the setup (the model's precision, no
// geometry added), and what the steps made so far. Each step method runs its step on these
// records as the driver does and stores what it made, adding to what a test filled by hand.
struct ResultBuild {
    boolean::result::Operands operands;
    boolean::result::SelectionSetup setup;
    boolean::result::Realised realised;
    boolean::result::Selected selected;

    ResultBuild(topo::Model& model, const boolean::Interferences& paving, boolean::Selection selection)
        : operands{paving.operands, {}, {}, {}, {}, {}},
          setup{model, paving, operands, selection, model.precision(), {}, nullptr},
          selected{{}, {}, std::vector<bool>(paving.operands.size(), false), false} {}
    // A move rebinds the setup to the moved operand lists.
    ResultBuild(ResultBuild&& other) noexcept
        : operands(std::move(other.operands)),
          setup{other.setup.model,     other.setup.paving,          operands,         other.setup.selection,
                other.setup.precision, std::move(other.setup.added), other.setup.paved},
          realised(std::move(other.realised)),
          selected(std::move(other.selected)) {}
    ResultBuild(const ResultBuild&) = delete;
    ResultBuild& operator=(const ResultBuild&) = delete;
    ResultBuild& operator=(ResultBuild&&) = delete;

    // The standing vertices as the realised record holds them.
    boolean::result::StandingVertices standing() const {
        return {realised.vertex_refs, realised.merged_vertices, realised.vertex_tolerances};
    }

    std::expected<void, OpError> realise_vertices() {
        auto made = boolean::result::realise_vertices(setup);
        if (!made) return std::unexpected(std::move(made).error());
        realised.vertex_refs = std::move(made->refs);
        realised.merged_vertices = std::move(made->merged);
        realised.vertex_tolerances = std::move(made->tolerances);
        return {};
    }
    std::expected<void, OpError> sub_edges() {
        auto made = boolean::result::sub_edges(setup, standing());
        if (!made) return std::unexpected(std::move(made).error());
        for (auto& [edge, pieces] : made->sub_edges) realised.sub_edges.insert_or_assign(edge, std::move(pieces));
        realised.touched.merge(made->touched);
        return {};
    }
    void aliases() {
        boolean::result::BlockAliases made = boolean::result::aliases(setup, realised.sub_edges);
        for (auto& [key, alias] : made.aliases) realised.aliases.insert_or_assign(key, alias);
        for (auto& [merged, standing] : made.alias_of) realised.alias_of.insert_or_assign(merged, standing);
        realised.touched.merge(made.merged_edges);
        for (const auto& [key, tolerance] : made.edge_tolerances) {
            const auto [at, fresh] = realised.edge_tolerances.try_emplace(key, 0.0);
            at->second = platform::larger(at->second, tolerance);
        }
    }
    std::expected<void, OpError> raise_tolerances() {
        auto made = boolean::result::raise_tolerances(setup, realised.sub_edges, realised.edge_tolerances,
                                                      realised.vertex_tolerances);
        if (!made) return std::unexpected(std::move(made).error());
        realised.edge_tolerances = std::move(made->edges);
        realised.vertex_tolerances = std::move(made->vertices);
        realised.touched.merge(made->touched);
        return {};
    }
    // The faces split and their pieces selected.
    std::expected<void, OpError> select(math::Meter& meter) {
        auto split = boolean::result::split_faces(setup, realised, meter);
        if (!split) return std::unexpected(std::move(split).error());
        auto made = boolean::result::select(setup, std::move(*split), meter);
        if (!made) return std::unexpected(std::move(made).error());
        selected = std::move(*made);
        return {};
    }
};

// An empty result build over `model` and `paving` for `selection`: the paving's operands, no
// operand lists, the model's precision and one false witness flag per operand.
inline ResultBuild result_build(topo::Model& model, const boolean::Interferences& paving,
                                boolean::Selection selection) {
    return ResultBuild(model, paving, selection);
}

// The body's face, as its shell uses it, whose surface passes through `point` (the first one in
// walk order): pick a point inside the face wanted.
inline topo::Face face_through(const topo::Model& model, topo::Body body, platform::Vec3 point) {
    const auto faces = topo::faces(model, body);
    if (!faces) throw std::runtime_error("the body does not resolve");
    for (const topo::Face& f : *faces) {
        const geom::Surface& surface = **model.surface((*model.face(f.id))->surface);
        if (const auto foot = surface.project(point); foot && foot->distance < 1e-9) return f;
    }
    throw std::runtime_error("no face of the body passes through the point");
}

// Per operand, its faces in walk order with their orientations: what the result driver lists.
inline std::vector<std::vector<topo::Face>> operand_faces(const topo::Model& model,
                                                          const std::vector<topo::Body>& operands) {
    std::vector<std::vector<topo::Face>> out;
    for (const topo::Body& body : operands) out.push_back(topo::faces(model, body).value());
    return out;
}

}  // namespace norve::ops::testing
