// tests/ops/boolean/refs_test.cpp
#include "ops/boolean/refs.h"

// The records built on the references must stand on their own headers.
#include "ops/boolean/result/realise/realise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

// The ids are made directly, with no model behind them, since the tests only compare references.
topo::VertexId vertex(std::uint32_t index, std::uint32_t generation) { return {index, generation}; }
topo::EdgeId edge(std::uint32_t index, std::uint32_t generation) { return {index, generation}; }

TEST(VRef, OperandsOrderFirstThenByVertexIndexThenGeneration) {
    // Listed in the order a map keyed by them walks.
    const std::vector<VRef> ordered{VRef::operand(vertex(0, 5)), VRef::operand(vertex(1, 0)),
                                    VRef::operand(vertex(1, 2)), VRef::operand(vertex(900, 0)),
                                    VRef::paving(0), VRef::paving(3)};
    // Running over both (i, j) and (j, i), and over i == j, also checks that no reference is less
    // than itself and that no two are less than each other.
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;

    std::map<VRef, int> map;
    // Inserting in reverse means the walk can match only through the comparison. Keys that
    // compared equivalent would collapse into one entry and leave the walk short.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) map.emplace(*it, 0);
    std::vector<VRef> walked;
    for (const auto& [key, value] : map) walked.push_back(key);
    EXPECT_EQ(walked, ordered);
}

TEST(ERef, OperandsOrderFirstThenByEdgeThenSubEdge) {
    // Sub-edge 7 of edge (0, 1) precedes sub-edge 0 of edge (2, 0), and sub-edge 1 of (2, 0)
    // precedes sub-edge 0 of (2, 1), so index and generation both outrank the sub-edge.
    const std::vector<ERef> ordered{ERef::operand(edge(0, 1), 7), ERef::operand(edge(2, 0), 0),
                                    ERef::operand(edge(2, 0), 1), ERef::operand(edge(2, 1), 0),
                                    ERef::operand(edge(50, 0), 0), ERef::paving(0), ERef::paving(1)};
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
    EXPECT_NE(ERef::operand(edge(2, 0), 0), ERef::paving(0));
    EXPECT_EQ(ERef::operand(edge(2, 0), 1), ERef::operand(edge(2, 0), 1));
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean
