// tests/ops/blend/build/miters_test.cpp
#include "ops/blend/build/miters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "topo/build/assembly.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

// Checks how add_miters turns hand-made miters into entries of a Plan: vertices and edges appended
// to the rewrite lists, cuts of kept edges and, for a trim arc, an insertion in the face across.
// The builders start from one plain section, so a case differs from it in a few fields. Wanted
// values are slots in the plan's lists, counted on from what the plan already holds, and the
// returned records must name the same slots.
topo::EdgeId edge(std::uint32_t i) { return topo::EdgeId{i, 0}; }

// The models in these tests hold no such face or vertex. The two ids serve as keys: kAcross finds
// the entry in plan.edits and kVertex the insertion within it.
constexpr topo::FaceId kAcross{5, 0};
constexpr topo::VertexId kVertex{9, 0};

// A section from (0, 0, 0) to (1, 0, 0) that cuts the kept edge 7 at its start.
Miter plain() {
    Miter m;
    m.curve = geom::Curve(geom::Line{{0, 0, 0}, {1, 0, 0}});
    m.range = {0.0, 1.0};
    m.start = {0, 0, 0};
    m.end = {1, 0, 0};
    // The three tolerances differ so that a swap between the section's edge, its start vertex and
    // its end vertex shows up in the comparisons.
    m.tolerance = 1e-7;
    m.start_tolerance = 2e-7;
    m.end_tolerance = 3e-7;
    m.forward = true;
    m.edges = {edge(1), edge(2)};
    // A trim names the edge to cut, the parameter of the cut and whether the edge's start is the
    // end being cut: here edge 7, at its start, at 0.25.
    m.end_trim = Trim{edge(7), 0.25, true};
    return m;
}

// The same with a trim arc from the section's end to (1, 1, 0) in the face across, the kept edge
// 7 cut at its end there.
Miter trimmed(bool sense) {
    Miter m = plain();
    // The point (1, 1, 0) becomes a third vertex with tolerance 4e-7 and the arc a second edge
    // with 5e-7. The two pcurves differ, so a test can tell that the insertion took the first one.
    TrimArc trim{geom::Curve(geom::Line{{1, 0, 0}, {0, 1, 0}}),
                 {geom::Curve2(geom::Line2{{0.5, 0.5}, {0, 1}}), geom::Curve2(geom::Line2{{0, 0}, {1, 0}})},
                 0,
                 kVertex,
                 kAcross,
                 edge(2),
                 {1, 1, 0},
                 4e-7,
                 {0.0, 1.0},
                 5e-7,
                 sense};
    m.trim = std::move(trim);
    // With a trim arc the kept edge is cut at the arc's far vertex, not at the section's end.
    // Cutting the other end of edge 7 lets this miter share it with a plain one.
    m.end_trim = Trim{edge(7), 0.75, false};
    return m;
}

// A junction's record: the ends cut the kept edges 3 and 4, or nothing.
Miter junction_like(bool cuts) {
    Miter m = plain();
    m.end_trim.reset();
    if (cuts) {
        m.start_trim = Trim{edge(3), 0.5, false};
        m.end_trim = Trim{edge(4), 0.125, true};
    }
    return m;
}

// Both from and to are slots in plan.rewrite.vertices, in the direction the made edge runs, so a
// reversed edge shows as a larger slot before a smaller one.
struct EdgeWant {
    std::size_t from, to;
    double tolerance;
};
struct CutWant {
    topo::EdgeId edge;
    bool at_start;
    std::size_t vertex;
    double t;
};

// std::get throws when the key holds another alternative, so reading the index also checks that
// the edge names a vertex entry of the plan.
std::size_t spec_index(const topo::VertexKey& key) { return std::get<topo::VertexKey::Spec>(key.value).index; }

TEST(AddMiters, AppendsEachMitersVerticesEdgesAndCutsAfterWhatThePlanHolds) {
    struct Case {
        const char* name;
        Miter miter;
        std::vector<std::pair<Vec3, double>> vertices;  // appended after the plan's one vertex
        std::vector<EdgeWant> edges;                    // appended after the plan's one edge
        std::vector<CutWant> cuts;
        std::optional<std::pair<std::size_t, std::size_t>> trim;
    };
    // Clearing forward turns the made edge round, from slot 2 to slot 1, while the vertices keep
    // their order and the cut stays at slot 2.
    Miter reversed = plain();
    reversed.forward = false;
    const Case cases[] = {
        {"without a trim arc", plain(), {{{0, 0, 0}, 2e-7}, {{1, 0, 0}, 3e-7}}, {{1, 2, 1e-7}},
         {{edge(7), true, 2, 0.25}}, std::nullopt},
        {"with a trim arc", trimmed(true), {{{0, 0, 0}, 2e-7}, {{1, 0, 0}, 3e-7}, {{1, 1, 0}, 4e-7}},
         {{1, 2, 1e-7}, {2, 3, 5e-7}}, {{edge(7), false, 3, 0.75}}, std::pair<std::size_t, std::size_t>{3, 2}},
        {"with a trim arc against its sense", trimmed(false),
         {{{0, 0, 0}, 2e-7}, {{1, 0, 0}, 3e-7}, {{1, 1, 0}, 4e-7}}, {{1, 2, 1e-7}, {3, 2, 5e-7}},
         {{edge(7), false, 3, 0.75}}, std::pair<std::size_t, std::size_t>{3, 2}},
        {"reversed", reversed, {{{0, 0, 0}, 2e-7}, {{1, 0, 0}, 3e-7}}, {{2, 1, 1e-7}}, {{edge(7), true, 2, 0.25}},
         std::nullopt},
        {"a junction cutting at both ends", junction_like(true), {{{0, 0, 0}, 2e-7}, {{1, 0, 0}, 3e-7}},
         {{1, 2, 1e-7}}, {{edge(3), false, 1, 0.5}, {edge(4), true, 2, 0.125}}, std::nullopt},
        {"a junction cutting nothing", junction_like(false), {{{0, 0, 0}, 2e-7}, {{1, 0, 0}, 3e-7}},
         {{1, 2, 1e-7}}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        topo::Model model;
        Plan plan;
        // What an earlier step appended: the new entries count on from it.
        plan.rewrite.vertices.push_back(topo::VertexSpec{topo::VertexSpec::New{{9, 9, 9}, 1e-7}});
        topo::EdgeSpec::New earlier{topo::record::EdgeGeometry::Curve{model.add_curve(plain().curve),
                                                                      *math::Interval::make(0, 1)},
                                    topo::VertexKey::Spec{0}, topo::VertexKey::Spec{0}, 1e-7};
        // This entry replaces edge 6, whereas the appended ones must replace nothing. With one
        // vertex and one edge present, the miter's own slots begin at 1 in both lists.
        plan.rewrite.edges.emplace_back(topo::EdgeSpec(std::move(earlier)), edge(6));
        const std::vector<MiterMade> made = [&] {
            auto r = add_miters(model, plan, {c.miter});
            if (!r) throw std::runtime_error(r.error().message());
            return *r;
        }();
        ASSERT_EQ(made.size(), 1u) << c.name;
        EXPECT_EQ(made[0].start, 1u) << c.name;
        EXPECT_EQ(made[0].end, 2u) << c.name;
        EXPECT_EQ(made[0].edge, 1u) << c.name;
        EXPECT_EQ(made[0].trim, c.trim) << c.name;
        ASSERT_EQ(plan.rewrite.vertices.size(), 1 + c.vertices.size()) << c.name;
        for (std::size_t i = 0; i < c.vertices.size(); ++i)
            EXPECT_EQ(plan.rewrite.vertices[1 + i],
                      topo::VertexSpec(topo::VertexSpec::New{c.vertices[i].first, c.vertices[i].second}))
                << c.name << i;
        ASSERT_EQ(plan.rewrite.edges.size(), 1 + c.edges.size()) << c.name;
        for (std::size_t i = 0; i < c.edges.size(); ++i) {
            const auto& [spec, replaces] = plan.rewrite.edges[1 + i];
            EXPECT_FALSE(replaces) << c.name << i;
            const auto& made_edge = std::get<topo::EdgeSpec::New>(spec.value);
            EXPECT_EQ(spec_index(made_edge.start), c.edges[i].from) << c.name << i;
            EXPECT_EQ(spec_index(made_edge.end), c.edges[i].to) << c.name << i;
            EXPECT_EQ(made_edge.tolerance, c.edges[i].tolerance) << c.name << i;
            ASSERT_FALSE(made_edge.geometry.is_degenerate()) << c.name << i;
            const geom::Curve& want = i == 0 ? c.miter.curve : c.miter.trim->curve;
            EXPECT_EQ(**model.curve(*made_edge.geometry.curve()), want) << c.name << i;
            EXPECT_EQ(made_edge.geometry.range().lo(), 0.0) << c.name << i;
            EXPECT_EQ(made_edge.geometry.range().hi(), 1.0) << c.name << i;
        }
        std::map<topo::EdgeId, Cuts> cuts;
        // The conditional yields one part of the entry to assign to, so the other part stays
        // empty. The junction cutting at both ends gives edge 3 an end cut at slot 1 and edge 4 a
        // start cut at slot 2.
        for (const CutWant& w : c.cuts) (w.at_start ? cuts[w.edge].start : cuts[w.edge].end) = Cut{w.vertex, w.t};
        EXPECT_EQ(plan.cuts, cuts) << c.name;
        if (!c.trim) {
            EXPECT_TRUE(plan.edits.empty()) << c.name;
            continue;
        }
        // The trim arc's use goes into the narrower blend's face across at the miter vertex.
        ASSERT_EQ(plan.edits.size(), 1u) << c.name;
        const FaceEdit& edit = plan.edits.at(kAcross);
        EXPECT_TRUE(edit.replaced.empty()) << c.name;
        ASSERT_EQ(edit.insertions.size(), 1u) << c.name;
        const Insertion& in = edit.insertions.at(kVertex);
        // Edge slot 2 is the trim arc, after the earlier edge in slot 0 and the section in slot 1.
        EXPECT_EQ(in.key, topo::EdgeKey(topo::EdgeKey::Spec{2})) << c.name;
        EXPECT_EQ(**model.curve2(in.pcurve), c.miter.trim->pcurves[0]) << c.name;
        EXPECT_EQ(in.arriving, edge(2)) << c.name;
        EXPECT_EQ(in.reversed_when, c.miter.trim->sense) << c.name;
        EXPECT_FALSE(in.bridge) << c.name;
    }
}

TEST(AddMiters, CountsOnFromMiterToMiterAndReplacesAnEarlierInsertion) {
    topo::Model model;
    Plan plan;
    const Insertion earlier{topo::EdgeKey::Kept{edge(11)}, topo::Curve2Id{}, edge(12), false, false, {}};
    plan.edits[kAcross].insertions.emplace(kVertex, earlier);
    // Two miters at the two ends of edge 7 cut its start and its end: no conflict.
    const auto made = add_miters(model, plan, {plain(), trimmed(true), junction_like(false)});
    ASSERT_TRUE(made) << made.error().message();
    ASSERT_EQ(made->size(), 3u);
    // Start vertex, end vertex and section edge of the three miters. The first takes vertices 0
    // and 1 and edge 0; the second, with its arc, vertices 2 to 4 and edges 1 and 2; so the third
    // begins at vertex 5 and edge 3.
    const std::array<std::array<std::size_t, 3>, 3> slots{{{0, 1, 0}, {2, 3, 1}, {5, 6, 3}}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*made)[i].start, slots[i][0]) << i;
        EXPECT_EQ((*made)[i].end, slots[i][1]) << i;
        EXPECT_EQ((*made)[i].edge, slots[i][2]) << i;
    }
    EXPECT_EQ((*made)[1].trim, (std::pair<std::size_t, std::size_t>{4, 2}));
    EXPECT_EQ(plan.rewrite.vertices.size(), 7u);
    EXPECT_EQ(plan.rewrite.edges.size(), 4u);
    // The plain miter cuts the start of edge 7 at its end vertex 1 and the trimmed one cuts the
    // end at its arc's vertex 4. Both cuts share one entry; the third miter has no trims.
    EXPECT_EQ(plan.cuts.at(edge(7)), (Cuts{Cut{1, 0.25}, Cut{4, 0.75}}));
    EXPECT_EQ(plan.edits.at(kAcross).insertions.at(kVertex).key, topo::EdgeKey(topo::EdgeKey::Spec{2}));
}

TEST(AddMiters, FaultsOnASecondCutOfOneEndOfAnEdge) {
    struct Case {
        const char* name;
        std::vector<Miter> miters;
    };
    // Here an end trim clashes with a start trim, so the rule must hold per end of the kept edge,
    // whichever end of a section does the cutting.
    Miter start_on_seven = junction_like(false);
    start_on_seven.start_trim = Trim{edge(7), 0.5, true};
    const Case cases[] = {
        {"two miters", {plain(), plain()}},
        {"a miter and a junction", {plain(), start_on_seven}},
    };
    for (const Case& c : cases) {
        topo::Model model;
        Plan plan;
        const auto made = add_miters(model, plan, c.miters);
        ASSERT_FALSE(made) << c.name;
        EXPECT_EQ(made.error().message(), "kernel bug: one cut per end of a corner edge was not found") << c.name;
        // The first cut stays, as the plan's partial entries do until the build ends.
        EXPECT_EQ(plan.cuts.at(edge(7)).start, (Cut{1, 0.25})) << c.name;
    }
}

// A falling range is refused as a fault of the build, not thrown.
TEST(AddMiters, FaultsOnASectionOrTrimArcRangeThatFalls) {
    struct Case {
        const char* name;
        Miter miter;
    };
    Miter falling_section = plain();
    falling_section.range = {1.0, 0.0};
    // The section's own range still rises in this miter, so the refusal has to come from the range
    // of the arc.
    Miter falling_trim = trimmed(true);
    falling_trim.trim->range = {1.0, 0.0};
    const Case cases[] = {{"section", falling_section}, {"trim arc", falling_trim}};
    for (const Case& c : cases) {
        topo::Model model;
        Plan plan;
        const auto made = add_miters(model, plan, {c.miter});
        ASSERT_FALSE(made) << c.name;
        EXPECT_EQ(made.error().message(), "kernel bug: an increasing edge range was not found") << c.name;
    }
}

// An empty list is a success with an empty result, not a fault, so a caller need not test for it
// first.
TEST(AddMiters, AnEmptyListChangesNothing) {
    topo::Model model;
    Plan plan;
    const auto made = add_miters(model, plan, {});
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->empty());
    EXPECT_TRUE(plan.rewrite.vertices.empty());
    EXPECT_TRUE(plan.rewrite.edges.empty());
    EXPECT_TRUE(plan.cuts.empty());
    EXPECT_TRUE(plan.edits.empty());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
