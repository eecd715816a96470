// tests/ops/blend/build/corners_test.cpp
#include "ops/blend/build/corners.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "support/ops/corner_fixture.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::CornerAt;
using testing::ok;

// A Spec key names a vertex by its slot in the plan's vertex list, so it can refer to a vertex
// that is not in the model yet.
topo::VertexKey spec_vertex(std::size_t slot) { return topo::VertexKey::Spec{slot}; }

// A plan whose rewrite already holds one vertex, one edge and one added face, so that every slot
// the corners take must count from the lists' lengths.
Plan started_plan() {
    Plan plan;
    // This vertex takes slot 0, and the degenerate edge pushed next starts and ends at it.
    plan.rewrite.vertices.push_back(topo::VertexSpec{topo::VertexSpec::New{{9, 9, 9}, 1e-7}});
    plan.rewrite.edges.emplace_back(
        topo::EdgeSpec(topo::EdgeSpec::New{topo::record::EdgeGeometry::Degenerate{*math::Interval::make(0, 1)},
                                           spec_vertex(0), spec_vertex(0), 1e-7}),
        std::nullopt);
    // An empty face is enough here, because only its slot matters: it moves the first corner's
    // face to slot 1.
    plan.rewrite.added.emplace_back();
    return plan;
}

// The two calls depend on each other: add_corners appends vertices and edges and returns their
// slots, and add_corner_faces then builds loops that refer to those slots. The test checks the
// slot arithmetic first, then compares each piece with the Corner it came from.
TEST(CornerInsertion, AddsTheCornersVerticesEdgesAndFace) {
    struct Case {
        const char* name;
        std::function<CornerAt()> make;
        // A fillet corner has a pole, which costs one more edge and one more use in the loop; a
        // chamfer corner has neither.
        bool pole;
        // Only the notch fillet's face is expected reversed; the notch chamfer's stays forward.
        bool reversed;
    };
    const Case cases[] = {
        {"box chamfer", [] { return testing::box_corner(BlendKind::Chamfer); }, false, false},
        {"box fillet", [] { return testing::box_corner(BlendKind::Fillet); }, true, false},
        {"notch chamfer", [] { return testing::notch_corner(BlendKind::Chamfer); }, false, false},
        {"notch fillet", [] { return testing::notch_corner(BlendKind::Fillet); }, true, true},
    };
    for (const Case& k : cases) {
        CornerAt at = k.make();
        // The same corner twice: the second's slots follow the first's.
        const Corner corner = ok(at.run());
        const std::vector<Corner> corners{corner, corner};
        Plan plan = started_plan();
        std::vector<CornerMade> made = add_corners(at.model, plan, corners);
        ASSERT_EQ(made.size(), 2u) << k.name;
        // Three arc edges, plus the pole edge if there is one. With a pole the list grows from 1
        // to 1 + 2 * 4 = 9 edges, without one to 7.
        const std::size_t per_corner = k.pole ? 4 : 3;
        // The pole adds no vertex, since it sits on one of the corner's three points, so the count
        // is 7 in every case.
        ASSERT_EQ(plan.rewrite.vertices.size(), 1u + 2 * 3) << k.name;
        ASSERT_EQ(plan.rewrite.edges.size(), 1u + 2 * per_corner) << k.name;
        add_corner_faces(at.model, at.on->ctx, plan, corners, made);
        ASSERT_EQ(plan.rewrite.added.size(), 3u) << k.name;
        for (std::size_t n = 0; n < 2; ++n) {
            const CornerMade& m = made[n];
            const std::string name = std::string(k.name) + " corner " + std::to_string(n);
            for (std::size_t f = 0; f < 3; ++f) {
                // The second corner's vertices take slots 4, 5 and 6. Its points equal the
                // first's, yet the two corners share no vertices.
                EXPECT_EQ(m.vertices[f], 1 + 3 * n + f) << name;
                EXPECT_EQ(plan.rewrite.vertices[m.vertices[f]],
                          (topo::VertexSpec{topo::VertexSpec::New{corner.points[f], corner.tolerance}}))
                    << name;
            }
            // Each arc edge runs from the vertex where its curve starts to the one where it ends.
            for (std::size_t i = 0; i < 3; ++i) {
                const CornerArc& arc = corner.arcs[i];
                // For the last arc of the second corner this gives 1 + 4 + 2 = 7 with a pole and 1
                // + 3 + 2 = 6 without.
                EXPECT_EQ(m.edges[i], 1 + per_corner * n + i) << name;
                const auto& [spec, replaces] = plan.rewrite.edges[m.edges[i]];
                // An empty second member means the new edge stands in for no existing one.
                EXPECT_FALSE(replaces) << name;
                const auto& edge = std::get<topo::EdgeSpec::New>(spec.value);
                ASSERT_TRUE(edge.geometry.curve()) << name;
                // The plan holds only a curve id, so the curve is looked up in the model and
                // compared by value.
                EXPECT_TRUE(**at.model.curve(*edge.geometry.curve()) == arc.curve) << name << i;
                EXPECT_EQ(edge.geometry.range().lo(), arc.range[0]) << name << i;
                EXPECT_EQ(edge.geometry.range().hi(), arc.range[1]) << name << i;
                // arc.faces holds positions 0 to 2 within the corner, which m.vertices turns into
                // slots of the plan.
                EXPECT_EQ(edge.start, spec_vertex(m.vertices[arc.faces[0]])) << name << i;
                EXPECT_EQ(edge.end, spec_vertex(m.vertices[arc.faces[1]])) << name << i;
                EXPECT_EQ(edge.tolerance, corner.tolerance) << name << i;
            }
            ASSERT_EQ(m.pole_edge.has_value(), k.pole) << name;
            if (k.pole) {
                // The pole edge comes last, curve-less, from the pole's vertex round to itself.
                EXPECT_EQ(*m.pole_edge, 1 + per_corner * n + 3) << name;
                const auto& [spec, replaces] = plan.rewrite.edges[*m.pole_edge];
                EXPECT_FALSE(replaces) << name;
                const auto& edge = std::get<topo::EdgeSpec::New>(spec.value);
                EXPECT_TRUE(edge.geometry.is_degenerate()) << name;
                EXPECT_EQ(edge.geometry.range().lo(), 0.0) << name;
                EXPECT_EQ(edge.geometry.range().hi(), corner.pole->range[1]) << name;
                EXPECT_EQ(edge.start, spec_vertex(m.vertices[corner.pole->face])) << name;
                EXPECT_EQ(edge.end, edge.start) << name;
            }
            // The face: one loop in the corner's order, the pole's use after the second arc.
            EXPECT_EQ(m.face, 1 + n) << name;
            const edit::AddedFace& face = plan.rewrite.added[m.face];
            EXPECT_EQ(face.shell, at.on->view->shell_of.at(corner.faces[0])) << name;
            EXPECT_TRUE(**at.model.surface(face.surface) == corner.surface) << name;
            EXPECT_EQ(face.tolerance, corner.tolerance) << name;
            EXPECT_EQ(face.orientation, k.reversed ? topo::Orientation::Reversed : topo::Orientation::Forward)
                << name;
            ASSERT_EQ(face.loops.size(), 1u) << name;
            const edit::StoredLoop& loop = face.loops[0];
            ASSERT_EQ(loop.size(), per_corner) << name;
            // With a pole, an order of 0, 1, 2 becomes 0, 1, 3, 2; without one it stays as it is.
            std::vector<std::size_t> arcs;  // the stripe of each use, 3 for the pole
            for (std::size_t j = 0; j < 3; ++j) {
                arcs.push_back(corner.order[j]);
                if (k.pole && j == 1) arcs.push_back(3);
            }
            for (std::size_t u = 0; u < loop.size(); ++u) {
                const edit::StoredUse& use = loop[u];
                // The pole has to be handled before the lookup below, because 3 is not the index
                // of an arc.
                if (arcs[u] == 3) {
                    EXPECT_EQ(use.edge, topo::EdgeKey(topo::EdgeKey::Spec{*m.pole_edge})) << name;
                    EXPECT_TRUE(**at.model.curve2(use.pcurve) == corner.pole->pcurve) << name;
                    // Both ends of the pole edge are the same vertex, so the orientation only says
                    // that its range is walked from the upper end down to zero.
                    EXPECT_EQ(use.orientation, topo::Orientation::Reversed) << name;
                    continue;
                }
                const CornerArc& arc = corner.arcs[arcs[u]];
                EXPECT_EQ(use.edge, topo::EdgeKey(topo::EdgeKey::Spec{m.edges[arcs[u]]})) << name << u;
                EXPECT_TRUE(**at.model.curve2(use.pcurve) == arc.on_corner) << name << u;
                // Equator and meridian up forward, meridian down reversed; chords all forward.
                const bool forward = !k.pole || u < 2;
                EXPECT_EQ(use.orientation, forward ? topo::Orientation::Forward : topo::Orientation::Reversed)
                    << name << u;
            }
            if (k.pole) {
                // Meridian up ends at the pole, meridian down starts there.
                const Vec3 pole = corner.points[corner.pole->face];
                const CornerArc &up = corner.arcs[corner.order[1]], &down = corner.arcs[corner.order[2]];
                EXPECT_LT((up.curve.point(up.range[1]) - pole).norm(), 1e-9) << name;
                // This arc's own curve also ends at the pole, which is why the loop uses it
                // reversed to leave from there.
                EXPECT_LT((down.curve.point(down.range[1]) - pole).norm(), 1e-9) << name;
            }
        }
    }
}

TEST(CornerInsertion, NoCornersAddNothing) {
    CornerAt at = testing::box_corner(BlendKind::Fillet);
    Plan plan = started_plan();
    // The copy is taken after the plan is started, so the comparisons also show that the entries
    // already there are untouched.
    const Plan before = plan;
    std::vector<CornerMade> made = add_corners(at.model, plan, {});
    EXPECT_TRUE(made.empty());
    add_corner_faces(at.model, at.on->ctx, plan, {}, made);
    EXPECT_EQ(plan.rewrite.vertices, before.rewrite.vertices);
    EXPECT_EQ(plan.rewrite.edges, before.rewrite.edges);
    EXPECT_EQ(plan.rewrite.added, before.rewrite.added);
}

// Corners and their made entries are paired by position, so one corner is tried with no entry and
// with two.
TEST(CornerInsertion, ListsOfDifferentLengthsAreABrokenInvariant) {
    CornerAt at = testing::box_corner(BlendKind::Fillet);
    const std::vector<Corner> corners{ok(at.run())};
    struct Case {
        const char* name;
        std::vector<CornerMade> made;
    };
    const Case cases[] = {{"shorter", {}}, {"longer", {CornerMade{}, CornerMade{}}}};
    for (const Case& k : cases) {
        // A fresh plan for each case means that a face found in it could only come from this call.
        Plan plan;
        std::vector<CornerMade> made = k.made;
        EXPECT_THROW(add_corner_faces(at.model, at.on->ctx, plan, corners, made), InternalFault) << k.name;
        // The lengths must be compared before the first face is added: in the longer case the one
        // corner does have an entry, so a later check would leave its face behind.
        EXPECT_TRUE(plan.rewrite.added.empty()) << k.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
