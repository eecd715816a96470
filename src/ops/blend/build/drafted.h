// ops/blend/build/drafted.h
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// What the insertion steps made of each blend piece, as indices into the plan's rewrite:
// vertices into its `vertices`, edges into its `edges`, faces into its `added`.
namespace norve::ops::blend {

// One stripe's blend.
struct StripeMade {
    std::vector<std::size_t> extra_vertices;  // at the crossings of fan ends, in order of making
    // Per end (at the edge's start vertex, then its end vertex), the edges closing the blend
    // face there, from side 0 to side 1.
    std::array<std::vector<std::size_t>, 2> end_edges;
    std::array<std::array<std::size_t, 2>, 2> corner_vertices{};  // [end][side]
    std::array<std::size_t, 2> contacts{};  // the contact edges of side 0 and side 1
    std::size_t face = 0;  // set when the blend faces are added
};

// One miter or junction.
struct MiterMade {
    std::optional<std::pair<std::size_t, std::size_t>> trim;  // the trim point's vertex, the trim arc's edge
    std::size_t start = 0;  // the vertex at the miter's start
    std::size_t end = 0;    // the vertex at its end
    std::size_t edge = 0;   // the section edge
};

// One three-blend corner.
struct CornerMade {
    std::optional<std::size_t> pole_edge;  // exactly when the corner has a pole
    std::array<std::size_t, 3> vertices{};  // by corner-face number
    std::array<std::size_t, 3> edges{};     // the arcs, by stripe number
    std::size_t face = 0;                   // set when the corner faces are added
};

// One ring.
struct Made {
    // End 0 side 0, end 0 side 1, end 1 side 0, end 1 side 1; a closed ring's two as [a, b, a, b].
    std::array<std::size_t, 4> vertices{};
    std::array<std::size_t, 2> contacts{};
    std::array<std::size_t, 2> end_edges{};  // a closed ring's seam in both
    std::size_t face = 0;                    // set when the ring faces are added
};

// The made records of one build, index-aligned with the pieces they were made from.
struct Drafted {
    std::vector<MiterMade> miters;    // per entry of the joins' miters
    std::vector<CornerMade> corners;  // per entry of the joins' corners
    std::vector<StripeMade> stripes;  // per blend
    std::vector<Made> rings;          // per ring
};

}  // namespace norve::ops::blend
