// ops/boolean/pave/blocks.h
#pragma once
#include <cstddef>
#include <variant>
#include <vector>

#include "ops/boolean/faces.h"
#include "ops/boolean/pave/vertices.h"
#include "topo/id.h"

// The blocks of operand edges: the pieces their end vertices and paves cut them into.
namespace norve::ops::boolean::pave {

// One end of a block on an operand edge: the edge's own start or end vertex, or the result
// vertex of a pave on it (an index into the result vertices).
struct End {
    struct Vertex {
        topo::VertexId id;
        friend bool operator==(const Vertex&, const Vertex&) = default;
    };
    struct Paved {
        std::size_t vertex = 0;
        friend bool operator==(const Paved&, const Paved&) = default;
    };
    std::variant<Vertex, Paved> value;
    friend bool operator==(const End&, const End&) = default;
};

// A piece of an operand edge between two consecutive ends, t0 < t1.
struct Block {
    End from, to;
    std::size_t index = 0;  // the position of `from` in the edge's list of ends
    double t0 = 0.0, t1 = 0.0;
    friend bool operator==(const Block&, const Block&) = default;
};

// A piece of a section curve that runs along a block of an operand edge, for the coincident step.
// The edge bounds a face of the pair, or (`lying`) belongs to a third operand and lies on both.
struct Along {
    Block block;
    std::size_t pair = 0;
    std::size_t operand = 0;  // the edge's
    topo::EdgeId edge;
    bool lying = false;
    friend bool operator==(const Along&, const Along&) = default;
};

// The blocks of an edge between its vertices and its paves; equal parameters give none.
std::vector<Block> blocks_of(const Paves& paves, const EdgeInfo& edge);

}  // namespace norve::ops::boolean::pave
