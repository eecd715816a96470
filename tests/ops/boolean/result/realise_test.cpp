// tests/ops/boolean/result/realise_test.cpp
#include "ops/boolean/result/realise/realise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ops/boolean/result/prepare.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"
#include "support/ops/result_build.h"
#include "topo/walk.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using ops::testing::ok;
using ops::testing::paving_box;
using ops::testing::ResultBuild;

// Operands in one model with the paving record the steps read, filled by each test.
struct Operands {
    // The model is shared by all operands, so ids from different bodies can be compared and looked
    // up in one place. A test adds its bodies, fills the paving by hand, then calls build and runs
    // the steps in order: vertices first, then sub-edges, then aliases or raised tolerances, since
    // the later ones read what the earlier ones left in realised.
    topo::Model model;
    std::vector<topo::Body> bodies;
    std::vector<topo::Closure> closures;
    Interferences paving;

    // Bodies and closures grow together, so one operand index serves both. For a cut, the body
    // added first is the target.
    void add(topo::Body body) {
        bodies.push_back(body);
        closures.push_back(ok(topo::closure(model, body)));
    }
    ResultBuild build(Selection selection) {
        ResultBuild b = ops::testing::result_build(model, paving, selection);
        b.operands.bodies = bodies;
        // The build gets one vertex list and one edge list per operand, in the order the bodies
        // were added. This is how a step can tell the target's vertices from a tool's.
        for (const topo::Closure& c : closures) {
            b.operands.vertices.push_back(c.vertices);
            b.operands.edges.push_back(c.edges);
        }
        return b;
    }
    topo::VertexId vertex(std::size_t operand, std::size_t k) const { return closures[operand].vertices.at(k); }
    topo::EdgeId edge(std::size_t operand, std::size_t k) const { return closures[operand].edges.at(k); }
    const topo::record::Edge& record(topo::EdgeId id) const { return *ok(model.edge(id)); }
    // This is the tolerance stored in the model. A raised one appears in
    // realised.vertex_tolerances instead, so tests can still compare against the original value
    // after a step has run.
    double tolerance(topo::VertexId id) const { return ok(model.vertex(id))->tolerance; }
};

struct TwoBoxes : Operands {
    // The boxes coincide but have separate vertices and edges. Nothing is merged by geometry here:
    // the tests say which entities coincide through the paving.
    TwoBoxes() {
        add(paving_box(model, {0, 0, 0}, {1, 1, 1}));
        add(paving_box(model, {0, 0, 0}, {1, 1, 1}));
    }
};

// Makes a result vertex that took in the given operand vertices. Their order matters, because the
// first listed is the fallback choice for the one that stands.
SectionVertex absorbing(std::vector<topo::VertexId> vertices, double tolerance) {
    SectionVertex v;
    v.vertices = std::move(vertices);
    v.tolerance = tolerance;
    return v;
}

TEST(RealiseVertices, StandsTheTargetsVertexInACutAndTheFirstListedOtherwise) {
    TwoBoxes s;
    const topo::VertexId a = s.vertex(0, 0), b = s.vertex(1, 0);
    // Half the vertex's own tolerance, so that choosing the standing vertex is tested without a
    // raise.
    const double low = s.tolerance(a) / 2;
    struct Case {
        const char* name;
        Selection selection;
        std::vector<topo::VertexId> absorbed;
        topo::VertexId standing, merged;
    };
    const Case cases[] = {
        {"a cut, the target listed first", Selection::Cut, {a, b}, a, b},
        {"a cut, the tool listed first", Selection::Cut, {b, a}, a, b},
        {"a fuse takes the first listed", Selection::Fuse, {b, a}, b, a},
        {"a common takes the first listed", Selection::Common, {a, b}, a, b},
    };
    for (const Case& c : cases) {
        // Vertex 0 absorbed nothing and so must stay a paving reference. It also puts the
        // absorbing vertex at index 1, which makes the index stored in merged_vertices
        // distinguishable from a default zero.
        s.paving.vertices = {SectionVertex{}, absorbing(c.absorbed, low)};
        ResultBuild b = s.build(c.selection);
        ASSERT_TRUE(b.realise_vertices()) << c.name;
        EXPECT_EQ(b.realised.vertex_refs, (std::vector<VRef>{VRef::paving(0), VRef::operand(c.standing)})) << c.name;
        // The merged vertex maps to the index of the result vertex that absorbed it; the standing
        // one gets no entry. For the cut listing {b, a}, a stands and the map is {b: 1}.
        EXPECT_EQ(b.realised.merged_vertices, (std::map<topo::VertexId, std::size_t>{{c.merged, 1}})) << c.name;
        EXPECT_TRUE(b.realised.vertex_tolerances.empty())
            << c.name << ": a tolerance below the vertex's raises nothing";
        EXPECT_EQ(b.standing().ref(c.merged), VRef::operand(c.standing)) << c.name;
        EXPECT_EQ(b.standing().ref(c.standing), VRef::operand(c.standing)) << c.name;
        // A vertex that no result vertex absorbed must refer to itself.
        EXPECT_EQ(b.standing().ref(s.vertex(0, 1)), VRef::operand(s.vertex(0, 1))) << c.name;
    }
}

TEST(RealiseVertices, ACutOfTwoToolVerticesOrOfAnUnheldOneTakesTheFirstListed) {
    TwoBoxes s;
    const topo::VertexId a = s.vertex(0, 0), b1 = s.vertex(1, 0), b2 = s.vertex(1, 1);
    // A vertex no operand holds qualifies only when the boolean has a single operand.
    const topo::VertexId stray = ok(topo::closure(s.model, paving_box(s.model, {5, 5, 5}, {6, 6, 6}))).vertices[0];
    struct Case {
        const char* name;
        std::vector<topo::VertexId> absorbed;
        topo::VertexId standing;
    };
    // The target's vertex wins from any place in the list: {stray, b1, a} gives a, although it
    // comes last. Without one, as in {stray, b1}, the choice falls back to the first listed, even
    // if no operand holds it.
    const Case cases[] = {
        {"two of the tool's", {b2, b1}, b2},
        {"an unheld one before the target's", {stray, b1, a}, a},
        {"an unheld one before the tool's", {stray, b1}, stray},
    };
    for (const Case& c : cases) {
        s.paving.vertices = {absorbing(c.absorbed, 0.0)};
        ResultBuild b = s.build(Selection::Cut);
        ASSERT_TRUE(b.realise_vertices()) << c.name;
        EXPECT_EQ(b.realised.vertex_refs, std::vector<VRef>{VRef::operand(c.standing)}) << c.name;
    }

    Operands one;
    one.add(paving_box(one.model, {0, 0, 0}, {1, 1, 1}));
    const topo::VertexId own = one.vertex(0, 2);
    const topo::VertexId unheld = ok(topo::closure(one.model, paving_box(one.model, {5, 5, 5}, {6, 6, 6}))).vertices[0];
    // The unheld vertex is listed before the operand's own. Had it not qualified, the cut would
    // have passed over it and chosen own, so this order is what separates the two outcomes.
    one.paving.vertices = {absorbing({unheld, own}, 0.0)};
    ResultBuild b = one.build(Selection::Cut);
    ASSERT_TRUE(b.realise_vertices());
    EXPECT_EQ(b.realised.vertex_refs, std::vector<VRef>{VRef::operand(unheld)}) << "with a single operand it qualifies";
}

TEST(RealiseVertices, RaisesTheStandingVertexToALargerResultToleranceAndRefusesAnUnresolvedOne) {
    TwoBoxes s;
    const topo::VertexId a = s.vertex(0, 3), b = s.vertex(1, 3);
    const double own = s.tolerance(a);
    // The first vertex asks for four times the existing tolerance and the second for exactly the
    // existing one, which puts the second on the boundary: a raise needs a strictly larger value.
    // The raise is keyed by the standing vertex a, with no entry for the merged b.
    s.paving.vertices = {absorbing({a, b}, own * 4), absorbing({s.vertex(0, 4)}, own)};
    ResultBuild raised = s.build(Selection::Cut);
    ASSERT_TRUE(raised.realise_vertices());
    EXPECT_EQ(raised.realised.vertex_tolerances, (std::map<topo::VertexId, double>{{a, own * 4}}))
        << "an equal tolerance is not raised";

    // No vertex has this id, so finding its tolerance must fail. The failure comes back as an
    // error result and is not thrown.
    const topo::VertexId gone{999, 0};
    s.paving.vertices = {absorbing({gone}, 0.0)};
    ResultBuild b2 = s.build(Selection::Fuse);
    const auto r = b2.realise_vertices();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "v999 does not resolve in this model");
}

// The sub-edges of the edge under the build, after the result vertices.
std::vector<SubEdge> cut(ResultBuild& b, topo::EdgeId edge) {
    // The vertices must be realised first, because the ends of the sub-edges are written as the
    // vertices that stand. EXPECT is used since the ASSERT macros need a function returning void;
    // after a failed step, the lookup below may still throw.
    EXPECT_TRUE(b.realise_vertices());
    EXPECT_TRUE(b.sub_edges());
    return b.realised.sub_edges.at(edge);
}

TEST(SubEdges, AnEdgeWithoutPavesIsOneSubEdgeTouchedOnlyWhenAnEndStandsForAnotherOrIsRaised) {
    TwoBoxes s;
    const topo::EdgeId e = s.edge(0, 0);
    const topo::record::Edge& r = s.record(e);
    const double lo = r.geometry.range().lo(), hi = r.geometry.range().hi();
    const double own = s.tolerance(r.start);
    struct Case {
        const char* name;
        Selection selection;
        std::vector<SectionVertex> vertices;
        VRef start;
        bool touched;
    };
    const topo::VertexId other = s.vertex(1, 0);
    // An edge is touched when it can no longer be kept as it is: an end now refers to another
    // vertex, or an end's tolerance grew. Being absorbed is not enough. In the second case the
    // start stands for itself at its own tolerance, so the edge stays untouched.
    const Case cases[] = {
        {"unchanged", Selection::Cut, {}, VRef::operand(r.start), false},
        {"its start absorbed with its own tolerance", Selection::Cut, {absorbing({r.start, other}, own)},
         VRef::operand(r.start), false},
        {"its start with a raised tolerance", Selection::Cut, {absorbing({r.start, other}, own * 2)},
         VRef::operand(r.start), true},
        {"its start standing for another", Selection::Fuse, {absorbing({other, r.start}, own)}, VRef::operand(other),
         true},
    };
    for (const Case& c : cases) {
        s.paving.vertices = c.vertices;
        ResultBuild b = s.build(c.selection);
        // The parameter range is the full one in all four cases. Replacing an end vertex changes
        // the reference and does not move the cut parameters.
        const std::vector<SubEdge> want{{c.start, VRef::operand(r.end), lo, hi}};
        EXPECT_EQ(cut(b, e), want) << c.name;
        EXPECT_EQ(b.realised.touched.contains(e), c.touched) << c.name;
        // Edges without paves get an entry too, so later steps can look up an operand edge without
        // first asking whether it was cut.
        EXPECT_EQ(b.realised.sub_edges.size(), s.closures[0].edges.size() + s.closures[1].edges.size()) << c.name;
    }
}

TEST(SubEdges, PavesCutAnEdgeInTheirOrderAndTouchIt) {
    TwoBoxes s;
    const topo::EdgeId e = s.edge(0, 1);
    const topo::record::Edge& r = s.record(e);
    const double lo = r.geometry.range().lo(), hi = r.geometry.range().hi();
    const double t1 = lo + 0.25 * (hi - lo), t2 = lo + 0.5 * (hi - lo);
    // Result vertex 0 is a section vertex, 1 absorbed the other box's vertex.
    s.paving.vertices = {SectionVertex{}, absorbing({s.vertex(1, 5)}, 0.0)};
    // A pave is a parameter and the index of a result vertex. The indices run 1 then 0 on purpose:
    // the cuts must follow the pave order, not the vertex order. On a range of 0 to 1 this gives
    // the pieces 0 to 0.25, 0.25 to 0.5 and 0.5 to 1.
    s.paving.paves[e] = {{t1, 1}, {t2, 0}};
    ResultBuild b = s.build(Selection::Fuse);
    const std::vector<SubEdge> want{{VRef::operand(r.start), VRef::operand(s.vertex(1, 5)), lo, t1},
                                    {VRef::operand(s.vertex(1, 5)), VRef::paving(0), t1, t2},
                                    {VRef::paving(0), VRef::operand(r.end), t2, hi}};
    EXPECT_EQ(cut(b, e), want);
    EXPECT_TRUE(b.realised.touched.contains(e));
    // The other box's edges at the absorbed vertex stay untouched, because that vertex stands for
    // itself and its tolerance is not raised.
    EXPECT_EQ(b.realised.touched.size(), 1u);

    // The key stays in the map with an empty list, which must behave like having no key at all.
    s.paving.paves[e] = {};
    ResultBuild empty = s.build(Selection::Fuse);
    EXPECT_EQ(cut(empty, e).size(), 1u);
    EXPECT_FALSE(empty.realised.touched.contains(e)) << "an empty pave list cuts nothing";
}

TEST(SubEdges, AClosedEdgeWithOnePaveYieldsTwoSubEdges) {
    Operands s;
    math::Meter meter;
    s.add(ok(primitive_cylinder(s.model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter)).body);
    topo::EdgeId circle;
    for (const topo::EdgeId id : s.closures[0].edges) {
        const topo::record::Edge& r = s.record(id);
        // Looks for an edge that closes on one vertex and still has a real curve; degenerate edges
        // are left out. If several match, the last is kept, and the test does not depend on which.
        if (r.start == r.end && !r.geometry.is_degenerate()) circle = id;
    }
    const topo::record::Edge& r = s.record(circle);
    ASSERT_EQ(r.start, r.end);
    const double lo = r.geometry.range().lo(), hi = r.geometry.range().hi();
    s.paving.vertices = {SectionVertex{}};
    // One pave makes two pieces that share both end vertices and differ in their parameters: the
    // start vertex to the pave, then the pave back to the same vertex. The midpoint is written the
    // same way here and in the expected values, so the doubles compare equal exactly.
    s.paving.paves[circle] = {{0.5 * lo + 0.5 * hi, 0}};
    ResultBuild b = s.build(Selection::Fuse);
    const std::vector<SubEdge> want{{VRef::operand(r.start), VRef::paving(0), lo, 0.5 * lo + 0.5 * hi},
                                    {VRef::paving(0), VRef::operand(r.start), 0.5 * lo + 0.5 * hi, hi}};
    EXPECT_EQ(cut(b, circle), want);
    EXPECT_TRUE(b.realised.touched.contains(circle));
}

TEST(SubEdges, APaveAtTheParameterOfTheNextOrAtAnEndIsAKernelBug) {
    TwoBoxes s;
    const topo::EdgeId e = s.edge(0, 2);
    const topo::record::Edge& r = s.record(e);
    const double lo = r.geometry.range().lo(), hi = r.geometry.range().hi(), mid = 0.5 * lo + 0.5 * hi;
    // Two result vertices are needed so that both pave indices used below exist and the failure
    // comes from the parameters alone.
    s.paving.vertices = {SectionVertex{}, SectionVertex{}};
    const std::string want =
        "kernel bug: the face arrangement is not a subdivision: a pave on " + e.text() +
        " is at its end without being its vertex";
    // Parameters must rise strictly from the edge's start through the paves to its end. With a
    // range of 0 to 1, the out-of-order case cuts at 0.5 and then at 0.05, a piece that would run
    // backwards. A NaN compares false with every number, so the check has to reject whatever is
    // not provably increasing.
    const std::vector<std::pair<const char*, std::vector<Pave>>> cases = {
        {"two paves at one parameter", {{mid, 0}, {mid, 1}}},
        {"a pave at the edge's start", {{lo, 0}}},
        {"a pave at the edge's end", {{hi, 0}}},
        {"paves out of order", {{mid, 0}, {lo + 0.1 * (mid - lo), 1}}},
        {"a pave at a NaN parameter", {{kNaN, 0}}},
    };
    for (const auto& [name, paves] : cases) {
        s.paving.paves[e] = paves;
        ResultBuild b = s.build(Selection::Fuse);
        ASSERT_TRUE(b.realise_vertices()) << name;
        const auto got = b.sub_edges();
        ASSERT_FALSE(got) << name;
        EXPECT_EQ(got.error().message(), want) << name;
    }
}

TEST(SubEdges, AnEdgeThatDoesNotResolveIsRefused) {
    TwoBoxes s;
    ResultBuild b = s.build(Selection::Fuse);
    b.operands.edges[1].push_back(topo::EdgeId{777, 0});
    // The vertex step still succeeds with the unknown edge in the list, so the refusal comes from
    // the sub-edge step.
    ASSERT_TRUE(b.realise_vertices());
    const auto got = b.sub_edges();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "e777 does not resolve in this model");
}

// Two equal boxes whose first edges make one common block, the first box's standing.
struct Blocked : TwoBoxes {
    // These initialisers run after the TwoBoxes constructor has added both boxes, so the closures
    // they read are filled. In a pcurve pair, the first curve belongs to the merged edge and the
    // second to the standing one.
    topo::EdgeId standing = edge(0, 0), merged = edge(1, 0);
    ResultBuild realised(CommonBlock block, std::vector<std::pair<topo::Curve2Id, topo::Curve2Id>> pcurves) {
        paving.common_blocks = {std::move(block)};
        ResultBuild b = build(Selection::Fuse);
        // This list runs parallel to the common blocks, with one entry of curve pairs per block,
        // so a single block needs exactly one entry even when that entry is empty.
        b.setup.added.block_pcurves = {std::move(pcurves)};
        EXPECT_TRUE(b.realise_vertices());
        EXPECT_TRUE(b.sub_edges());
        return b;
    }
    CommonBlock block(double tolerance, bool reversed) const {
        // Both edges are uncut, so block 0 is the whole edge on either side.
        return {.pair = 0, .standing_edge = standing, .standing_block = 0, .merged_edge = merged, .merged_block = 0,
                .reversed = reversed, .tolerance = tolerance, .pcurves = {}};
    }
};

TEST(Aliases, ACommonBlockAliasesTheMergedSubEdgePerCurvePairAndRaisesTheStandingTolerance) {
    Blocked s;
    const topo::Curve2Id m1{40, 0}, m2{41, 0}, c1{50, 0}, c2{51, 0};
    ResultBuild b = s.realised(s.block(3e-6, true), {{m1, c1}, {m2, c2}});
    b.aliases();
    const ERef standing = ERef::operand(s.standing, 0), merged = ERef::operand(s.merged, 0);
    EXPECT_EQ(b.realised.alias_of, (std::map<ERef, ERef>{{merged, standing}}));
    const SubEdge& kept = b.realised.sub_edges.at(s.standing).at(0);
    // The key is the merged sub-edge with one of its own curves. The value gives what replaces it:
    // the standing sub-edge with its ends and range, the standing edge's curve, and the reversed
    // flag. So a use of m1 leads to c1, and a use of m2 to c2.
    const std::map<std::pair<ERef, topo::Curve2Id>, Alias> want{
        {{merged, m1}, {standing, kept.start, kept.end, kept.t0, kept.t1, c1, true}},
        {{merged, m2}, {standing, kept.start, kept.end, kept.t0, kept.t1, c2, true}},
    };
    EXPECT_EQ(b.realised.aliases, want);
    EXPECT_TRUE(b.realised.touched.contains(s.merged));
    // At this step the tolerance is only noted against the standing sub-edge. Touching edges
    // because of a raised tolerance is left to raise_tolerances.
    EXPECT_FALSE(b.realised.touched.contains(s.standing));
    EXPECT_EQ(b.realised.edge_tolerances, (std::map<ERef, double>{{standing, 3e-6}}));
}

TEST(Aliases, AnEmptyCurveListStillAliasesAndANaNToleranceRaisesNothing) {
    Blocked s;
    ResultBuild b = s.realised(s.block(2e-6, false), {});
    // Without curve pairs there is nothing to key in aliases, yet the merged sub-edge must still
    // be replaced, so alias_of and the touch do not depend on the pairs.
    b.aliases();
    const ERef standing = ERef::operand(s.standing, 0), merged = ERef::operand(s.merged, 0);
    EXPECT_EQ(b.realised.alias_of, (std::map<ERef, ERef>{{merged, standing}}));
    EXPECT_TRUE(b.realised.aliases.empty());
    EXPECT_TRUE(b.realised.touched.contains(s.merged));
    EXPECT_EQ(b.realised.edge_tolerances, (std::map<ERef, double>{{standing, 2e-6}}));

    // A NaN tolerance must not enter the map, where it would spoil later comparisons. The aliasing
    // itself goes ahead.
    ResultBuild nan = s.realised(s.block(kNaN, false), {});
    nan.aliases();
    EXPECT_EQ(nan.realised.alias_of.size(), 1u);
    EXPECT_TRUE(nan.realised.edge_tolerances.empty());
}

TEST(Aliases, ABlockWhoseStandingSubEdgeWasNotCutIsPassedOver) {
    Blocked s;
    CommonBlock past = s.block(1e-6, false);
    // The standing edge has one sub-edge, at index 0, so index 1 points past it. The block is then
    // skipped as a whole: no alias, no tolerance, and the merged edge untouched.
    past.standing_block = 1;
    ResultBuild b = s.realised(past, {});
    b.aliases();
    EXPECT_TRUE(b.realised.alias_of.empty());
    EXPECT_TRUE(b.realised.edge_tolerances.empty());
    EXPECT_FALSE(b.realised.touched.contains(s.merged));

    ResultBuild uncut = s.realised(s.block(1e-6, false), {});
    // Here the edge has no entry at all, the other way for the standing sub-edge to be absent, and
    // it must be skipped without a throw.
    uncut.realised.sub_edges.erase(s.standing);
    uncut.aliases();
    EXPECT_TRUE(uncut.realised.alias_of.empty());
}

TEST(RaiseTolerances, ImagesAndBlocksAboveTheEdgesToleranceRaiseItsEndsAndTouchTheirEdges) {
    TwoBoxes s;
    const topo::EdgeId e = s.edge(0, 0);
    const topo::record::Edge& r = s.record(e);
    const double own = r.tolerance;
    struct Case {
        const char* name;
        std::vector<double> images;  // the tolerances of images of the edge's one block
        bool raised;
    };
    const Case cases[] = {
        {"below the edge's", {own / 2}, false},
        {"equal to the edge's", {own}, false},
        {"above it", {own / 2, own * 8, kNaN}, true},
    };
    for (const Case& c : cases) {
        s.paving.images.clear();
        for (const double t : c.images)
            s.paving.images.push_back({.edge = e, .block = 0, .t0 = 0, .t1 = 1, .pair = 0, .operand = 0,
                                       .face_operand = 1, .pcurve = geom::Curve2{}, .tolerance = t});
        ResultBuild b = s.build(Selection::Fuse);
        ASSERT_TRUE(b.realise_vertices()) << c.name;
        ASSERT_TRUE(b.sub_edges()) << c.name;
        ASSERT_TRUE(b.raise_tolerances()) << c.name;
        // The largest image tolerance is recorded even when it raises nothing: half the edge's own
        // in the first case, exactly its own in the second. What depends on exceeding the edge's
        // own tolerance is the effect on vertices and touched edges, checked next.
        const double want = c.raised ? own * 8 : platform::larger(own / 2, c.images.back());
        EXPECT_EQ(b.realised.edge_tolerances, (std::map<ERef, double>{{ERef::operand(e, 0), want}})) << c.name;
        if (!c.raised) {
            EXPECT_TRUE(b.realised.touched.empty()) << c.name;
            EXPECT_TRUE(b.realised.vertex_tolerances.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(b.realised.vertex_tolerances,
                  (std::map<topo::VertexId, double>{{r.start, own * 8}, {r.end, own * 8}}))
            << c.name;
        // Every edge of the box at either end is touched, the other box's are not.
        for (const topo::EdgeId id : s.closures[0].edges) {
            const topo::record::Edge& x = s.record(id);
            // Raising a vertex affects the edges that meet there, not just the raised edge. A box
            // corner joins three edges, so the two ends touch five of the twelve: the edge itself
            // and two more at each end.
            const bool at_end = x.start == r.start || x.start == r.end || x.end == r.start || x.end == r.end;
            EXPECT_EQ(b.realised.touched.contains(id), at_end) << c.name << " " << id.text();
        }
        for (const topo::EdgeId id : s.closures[1].edges) EXPECT_FALSE(b.realised.touched.contains(id)) << c.name;
    }
}

TEST(RaiseTolerances, AnEndAlreadyRaisedHigherStaysAndAnUnresolvedEdgeIsRefused) {
    TwoBoxes s;
    const topo::EdgeId e = s.edge(0, 0);
    const topo::record::Edge& r = s.record(e);
    const double own = r.tolerance;
    // The start is raised to twenty times the edge's tolerance by the vertex step, before the
    // image asks for eight times. The larger value must survive at the start, while the end takes
    // the eight.
    s.paving.vertices = {absorbing({r.start}, own * 20)};
    s.paving.images = {{.edge = e, .block = 0, .t0 = 0, .t1 = 1, .pair = 0, .operand = 0, .face_operand = 1,
                        .pcurve = geom::Curve2{}, .tolerance = own * 8}};
    ResultBuild b = s.build(Selection::Fuse);
    ASSERT_TRUE(b.realise_vertices());
    ASSERT_TRUE(b.sub_edges());
    ASSERT_TRUE(b.raise_tolerances());
    EXPECT_EQ(b.realised.vertex_tolerances, (std::map<topo::VertexId, double>{{r.start, own * 20}, {r.end, own * 8}}));

    ResultBuild gone = s.build(Selection::Fuse);
    // The tolerances are put in by hand because the earlier steps would not produce an entry for
    // an unknown edge. The paving entry beside it names a built section edge, and the error must
    // be about the operand edge.
    gone.realised.edge_tolerances[ERef::operand(topo::EdgeId{888, 0}, 0)] = 1.0;
    gone.realised.edge_tolerances[ERef::paving(0)] = 1.0;
    const auto got = gone.raise_tolerances();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "e888 does not resolve in this model");
}

TEST(RaiseTolerances, ARaisedSubEdgeEndingAtAVertexThatDoesNotResolveIsRefused) {
    TwoBoxes s;
    const topo::EdgeId e = s.edge(0, 0);
    s.paving.images = {{.edge = e, .block = 0, .t0 = 0, .t1 = 1, .pair = 0, .operand = 0, .face_operand = 1,
                        .pcurve = geom::Curve2{}, .tolerance = s.record(e).tolerance * 8}};
    ResultBuild b = s.build(Selection::Fuse);
    ASSERT_TRUE(b.realise_vertices());
    ASSERT_TRUE(b.sub_edges());
    // The end is swapped after the sub-edges are made, as the earlier steps take their ends from
    // edges that resolve. The error shows that the raise reads the ends from the sub-edge and not
    // from the edge's record, whose end is still valid.
    b.realised.sub_edges.at(e).at(0).end = VRef::operand(topo::VertexId{999, 0});
    const auto got = b.raise_tolerances();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "v999 does not resolve in this model");
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
