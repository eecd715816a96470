// tests/ops/blend/ends_test.cpp
#include "ops/blend/ends.h"

#include <gtest/gtest.h>

#include <variant>

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using topo::EdgeId;

// Checks the small value types that describe a stripe's end, without building a model: which part
// of an edge's range a trim keeps, and which slot a stripe takes in a miter or corner shared with
// other stripes.
TEST(Trim, KeepsThePartAwayFromTheVertex) {
    const math::Interval range = *math::Interval::make(-1, 3);
    struct Case {
        bool at_start;
        std::array<double, 2> kept;
    };
    // A cut at 0.5 in [−1, 3] leaves [0.5, 3] when the vertex is at the start and [−1, 0.5] when
    // it is at the end.
    for (const Case c : {Case{true, {0.5, 3}}, Case{false, {-1, 0.5}}})
        EXPECT_EQ((Trim{EdgeId{4, 0}, 0.5, c.at_start}.kept(range)), c.kept) << c.at_start;
}

TEST(EndKind, SlotsFollowTheStripesEdge) {
    const EdgeId a{1, 0}, b{2, 0}, c{3, 0};
    struct MiterCase {
        EdgeId first;
        std::uint8_t slot;
    };
    // The stripe's edge is b in both cases: slot 0 if b is the miter's first edge, otherwise 1.
    for (const MiterCase m : {MiterCase{b, 0}, MiterCase{a, 1}}) {
        const EndKind end = EndKind::at_miter(5, m.first, b);
        const auto* miter = std::get_if<EndKind::Miter>(&end.value);
        ASSERT_NE(miter, nullptr);
        EXPECT_EQ(miter->miter, 5u);
        EXPECT_EQ(miter->slot, m.slot);
    }
    // The ids are out of order, so a slot must come from the position in the array.
    const std::array<EdgeId, 3> corner{c, a, b};
    struct CornerCase {
        EdgeId edge;
        std::uint8_t slot;
    };
    for (const CornerCase k : {CornerCase{c, 0}, CornerCase{a, 1}, CornerCase{b, 2}}) {
        const auto end = EndKind::at_corner(2, corner, k.edge);
        ASSERT_TRUE(end);
        const auto* at = std::get_if<EndKind::Corner>(&end->value);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->corner, 2u);
        EXPECT_EQ(at->slot, k.slot);
    }
    const auto missing = EndKind::at_corner(2, corner, EdgeId{9, 0});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "kernel bug: the stripe's edge among the corner's edges was not found");
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
