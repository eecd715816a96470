// tests/ops/boolean/result/entities_test.cpp
#include "ops/boolean/result/realise/entities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ops/result_build.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ResultBuild;

topo::Shape shape(topo::EntityId id) { return {id, topo::Orientation::Forward}; }
topo::VertexId vertex(std::uint32_t i) { return {i, 0}; }
topo::EdgeId edge(std::uint32_t i, std::uint32_t g = 0) { return {i, g}; }
topo::FaceId face(std::uint32_t i) { return {i, 0}; }

// A paving of two face pairs, (f7, f3) and (f1, f9), with one section curve on each and a
// section edge on each curve; and the meetings one result vertex can hold.
struct Paving {
    topo::Model model;
    Interferences paving;
    Paving() {
        paving.pairs.push_back({geom::SurfaceIntersection::Empty{}, {face(7), face(3)}, {0, 1}});
        paving.pairs.push_back({geom::SurfaceIntersection::Empty{}, {face(1), face(9)}, {0, 1}});
        paving.section_curves.resize(2);
        paving.section_curves[0].pair = 1;
        paving.section_curves[1].pair = 0;
        paving.section_edges.resize(3);
        paving.section_edges[0].curve = 1;
        paving.section_edges[1].curve = 0;
        paving.section_edges[2].curve = 5;  // no such curve
        paving.section_crossings.push_back({});
        paving.section_crossings[0].pair = 1;
        paving.hits.push_back({});
        paving.hits[0].edge = edge(20);
        paving.hits[0].face = face(30);
        paving.crossings.push_back({});
        paving.crossings[0].edge_a = edge(41);
        paving.crossings[0].edge_b = edge(40);
        paving.triple_points.push_back({});
        paving.triple_points[0].pair = 0;
        paving.triple_points[0].face = face(50);
    }
    ResultBuild build() { return testing::result_build(model, paving, Selection::Fuse); }
};

TEST(EdgeEntities, NameTheOperandEdgeOrTheSectionPairsFaces) {
    Paving p;
    const ResultBuild b = p.build();
    struct Case {
        ERef eref;
        std::vector<topo::Shape> named;
    };
    const Case cases[] = {
        {ERef::operand(edge(12, 1), 3), {shape(edge(12, 1))}},
        {ERef::paving(0), {shape(face(7)), shape(face(3))}},
        {ERef::paving(1), {shape(face(1)), shape(face(9))}},
        {ERef::paving(2), {}},
        {ERef::paving(3), {}},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(edge_entities(b.setup.paving, cases[k].eref), cases[k].named) << k;
}

TEST(VertexEntities, ListCrossingsThenHitsThenEdgeCrossingsThenTriplePoints) {
    Paving p;
    const ResultBuild b = p.build();
    SectionVertex v;
    // Listed out of kind order, and with an index the paving does not hold.
    v.triple_points = {0};
    v.crossings = {0, 4};
    v.hits = {0};
    v.section_crossings = {0};
    EXPECT_EQ(vertex_entities(b.setup.paving, v),
              (std::vector<topo::Shape>{shape(face(1)), shape(face(9)), shape(edge(20)), shape(face(30)),
                                        shape(edge(41)), shape(edge(40)), shape(face(7)), shape(face(3)),
                                        shape(face(50))}));
}

TEST(VertexEntities, OfAResultVertexNameAnOperandVertexItself) {
    Paving p;
    p.paving.vertices.push_back({});
    p.paving.vertices[0].hits = {0};
    const ResultBuild b = p.build();
    EXPECT_EQ(vertex_entities(b.setup.paving, VRef::operand(vertex(6))), (std::vector<topo::Shape>{shape(vertex(6))}));
    EXPECT_EQ(vertex_entities(b.setup.paving, VRef::paving(0)),
              (std::vector<topo::Shape>{shape(edge(20)), shape(face(30))}));
}

assemble::Kept kept(std::vector<std::vector<PieceUse>> loops, platform::Vec2 uv) {
    assemble::Kept k;
    k.loops = std::move(loops);
    k.uv = uv;
    return k;
}

PieceUse use(ERef eref) { return {eref, topo::Curve2Id{}, false}; }

TEST(BoundaryKey, SortsTheBoundingShapesWithoutRepeats) {
    Paving p;
    const ResultBuild b = p.build();
    // Two sub-edges of one edge, a section edge of (f7, f3) twice, in an outer loop and a hole.
    const assemble::Kept piece = kept({{use(ERef::paving(0)), use(ERef::operand(edge(9), 1)),
                                       use(ERef::operand(edge(9), 0))},
                                      {use(ERef::operand(edge(2), 0)), use(ERef::paving(0))}},
                                     {});
    EXPECT_EQ(boundary_key(b.setup.paving, piece),
              (std::vector<topo::Shape>{shape(edge(2)), shape(edge(9)), shape(face(3)), shape(face(7))}));
}

TEST(SplitOrder, ByKeyThenUThenVBeyondTheParametricTolerance) {
    Paving p;
    ResultBuild b = p.build();
    const double tol = b.setup.precision.parametric_tolerance;
    const auto on = [](std::uint32_t e) { return use(ERef::operand(edge(e), 0)); };
    b.selected.kept = {
        kept({{on(5)}}, {0.0, 0.0}),             // 0: key [e5]
        kept({{on(4), on(5)}}, {0.0, 0.0}),      // 1: key [e4, e5]
        kept({{on(4)}}, {2.0, 0.0}),             // 2: key [e4], a prefix of 1's
        kept({{on(4)}}, {1.0, 3.0}),             // 3: key [e4], lower u than 2
        kept({{on(4)}}, {1.0 + tol / 2, 1.0}),   // 4: u within the tolerance of 3's, lower v
        kept({{on(4)}}, {1.0, 1.0 + tol / 2}),   // 5: u and v within the tolerance of 4's
    };
    std::vector<std::size_t> pieces{0, 1, 2, 3, 4, 5};
    split_order(b.setup.paving, b.setup.precision.parametric_tolerance, b.selected.kept, pieces);
    EXPECT_EQ(pieces, (std::vector<std::size_t>{4, 5, 3, 2, 1, 0}));
    // Equal pieces keep the order they come in.
    std::vector<std::size_t> reversed{5, 4};
    split_order(b.setup.paving, b.setup.precision.parametric_tolerance, b.selected.kept, reversed);
    EXPECT_EQ(reversed, (std::vector<std::size_t>{5, 4}));
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
