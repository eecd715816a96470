// topo/build/euler.h
#pragma once
#include <cstdint>

#include "topo/walk.h"

namespace norve::topo {

// A body's vertex, edge (with a curve), face, loop and shell counts and the genus they imply.
// A line of figures, never a verdict: counts that do not close the Euler–Poincaré relation get
// whatever genus the formula gives.
struct EulerLine {
    std::uint64_t vertices = 0;
    std::uint64_t edges = 0;
    std::uint64_t faces = 0;
    std::uint64_t loops = 0;
    std::uint64_t shells = 0;
    std::int64_t genus = 0;

    friend bool operator==(const EulerLine&, const EulerLine&) = default;

    // G = S − floor((V + 2F − L − E) / 2), in signed 64-bit arithmetic; the halving rounds toward
    // minus infinity (an arithmetic shift), so a wire of 2 vertices and 3 edges has genus 1.
    static EulerLine from_counts(std::uint64_t vertices, std::uint64_t edges, std::uint64_t faces,
                                 std::uint64_t loops, std::uint64_t shells) {
        const auto v = static_cast<std::int64_t>(vertices), e = static_cast<std::int64_t>(edges);
        const auto f = static_cast<std::int64_t>(faces), l = static_cast<std::int64_t>(loops);
        const std::int64_t n = v + 2 * f - l - e;
        return {vertices, edges, faces, loops, shells, static_cast<std::int64_t>(shells) - (n >> 1)};
    }

    // The counts of one body's closure in the model it was taken from. A face that does not
    // resolve counts in F but adds no loops; an edge that does not resolve counts in E.
    template <class Model>
    static EulerLine of(const Model& model, const Closure& closure) {
        std::uint64_t loops = 0, edges = 0;
        for (FaceId f : closure.faces)
            if (auto face = model.face(f)) loops += (*face)->loops.size();
        for (EdgeId e : closure.edges) {
            auto edge = model.edge(e);
            if (!edge || !(*edge)->geometry.is_degenerate()) ++edges;
        }
        return from_counts(closure.vertices.size(), edges, closure.faces.size(), loops,
                           closure.shells.size());
    }
};

}  // namespace norve::topo
