// tests/ops/blend/build/plan_test.cpp
#include "ops/blend/build/plan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/ops/expect_ok.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using testing::ok;
using topo::EdgeId;

// Exercises the steps that fill a Plan: add_vertex and add_edge append and return the new entry's
// slot, add_cut records where a kept edge ends, and insert stores an edge use under a face and a
// vertex. Edges refer to vertices by slot, so the order of appending matters. A repeated cut is a
// fault, while a repeated insertion overwrites.
TEST(BlendPlan, AppendsAtTheEndOfItsLists) {
    Plan plan;
    EXPECT_EQ(add_vertex(plan, {1, 2, 3}, 1e-7), 0u);
    EXPECT_EQ(add_vertex(plan, {4, 5, 6}, 2e-7), 1u);
    EXPECT_EQ(plan.rewrite.vertices.at(1), (topo::VertexSpec{topo::VertexSpec::New{{4, 5, 6}, 2e-7}}));
    const topo::CurveId curve{3, 0};
    EXPECT_EQ(ok(add_edge(plan, curve, {0.5, 2.0}, 1, 0, 1e-6)), 0u);
    EXPECT_EQ(ok(add_edge(plan, curve, {2.0, 3.0}, 0, 1, 1e-6)), 1u);
    const auto& [spec, replaced] = plan.rewrite.edges.at(0);
    EXPECT_FALSE(replaced.has_value());
    const auto& made = std::get<topo::EdgeSpec::New>(spec.value);
    EXPECT_EQ(*made.geometry.curve(), curve);
    EXPECT_EQ(made.geometry.range().lo(), 0.5);
    EXPECT_EQ(made.geometry.range().hi(), 2.0);
    EXPECT_EQ(made.start, topo::VertexKey(topo::VertexKey::Spec{1}));
    EXPECT_EQ(made.end, topo::VertexKey(topo::VertexKey::Spec{0}));
    EXPECT_EQ(made.tolerance, 1e-6);
    // Besides a falling range this tries NaN, which compares false with every number. A check that
    // merely looked for an end below the start would let it through; the range has to be shown to
    // increase.
    for (const std::array<double, 2> range : {std::array{2.0, 1.0}, std::array{std::nan(""), 1.0}}) {
        const auto refused = add_edge(plan, curve, range, 0, 1, 1e-6);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), "kernel bug: an increasing edge range was not found");
    }
    // The two refused calls appended nothing, so the slots handed out before stay the last ones.
    EXPECT_EQ(plan.rewrite.edges.size(), 2u);
}

TEST(BlendPlan, CutsEachEndOfAnEdgeOnce) {
    Plan plan;
    const EdgeId a{1, 0}, b{2, 0};
    ASSERT_TRUE(add_cut(plan, a, true, {3, 0.25}).has_value());
    // Cut at one end only, the other part stays absent.
    EXPECT_EQ(plan.cuts.at(a), (Cuts{Cut{3, 0.25}, std::nullopt}));
    ASSERT_TRUE(add_cut(plan, b, false, {4, 0.5}).has_value());
    EXPECT_EQ(plan.cuts.at(b), (Cuts{std::nullopt, Cut{4, 0.5}}));
    ASSERT_TRUE(add_cut(plan, a, false, {5, 0.75}).has_value());
    EXPECT_EQ(plan.cuts.at(a), (Cuts{Cut{3, 0.25}, Cut{5, 0.75}}));
    // With both ends of edge a taken, either choice is refused, and the check after the loop shows
    // that the refused cut at 0.5 overwrote neither value.
    for (const bool at_start : {true, false}) {
        const auto again = add_cut(plan, a, at_start, {6, 0.5});
        ASSERT_FALSE(again.has_value());
        EXPECT_EQ(again.error().message(), "kernel bug: one cut per end of a corner edge was not found");
    }
    EXPECT_EQ(plan.cuts.at(a), (Cuts{Cut{3, 0.25}, Cut{5, 0.75}}));
}

TEST(BlendPlan, ASecondInsertionAtAVertexReplacesTheFirst) {
    Plan plan;
    const topo::FaceId face{7, 0}, other{8, 0};
    const topo::VertexId vertex{2, 0};
    const Insertion first{topo::EdgeKey::Spec{0}, topo::Curve2Id{1, 0}, EdgeId{4, 0}, true, false, {}};
    const Insertion second{topo::EdgeKey::Spec{1}, topo::Curve2Id{2, 0}, EdgeId{5, 0}, false, true,
                           {EdgeId{5, 0}, EdgeId{6, 0}}};
    // The same vertex is used in two faces, so the later overwrite in one must leave the other's
    // insertion alone.
    insert(plan, face, vertex, first);
    insert(plan, other, vertex, first);
    insert(plan, face, vertex, second);
    EXPECT_EQ(plan.edits.at(face).insertions, (std::map<topo::VertexId, Insertion>{{vertex, second}}));
    EXPECT_EQ(plan.edits.at(other).insertions.at(vertex), first);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
