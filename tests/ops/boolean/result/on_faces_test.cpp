// tests/ops/boolean/result/on_faces_test.cpp
#include "ops/boolean/result/realise/split_faces.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/ops/result_build.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ResultBuild;

topo::VertexId vertex(std::uint32_t i) { return {i, 0}; }
topo::EdgeId edge(std::uint32_t i) { return {i, 0}; }
topo::FaceId face(std::uint32_t i) { return {i, 0}; }
topo::Curve2Id pcurve(std::uint32_t i) { return {i, 0}; }

EdgeImage image(std::uint32_t e, std::size_t block, std::size_t pair, std::size_t face_operand) {
    EdgeImage out;
    out.edge = edge(e);
    out.block = block;
    out.pair = pair;
    out.face_operand = face_operand;
    return out;
}

// Pair 0 joins f10 of operand 0 and f20 of operand 1; pair 1, listed with operand 2's face
// first, joins f30 and f20. One section edge of pair 0 (between result vertices 0 and 1), also
// lying on f30 through pair 1, and another one whose shared section has no pcurve.
struct OnFaces {
    topo::Model model;
    Interferences paving;
    OnFaces() {
        paving.operands.resize(3);
        paving.pairs.push_back({geom::SurfaceIntersection::Empty{}, {face(10), face(20)}, {0, 1}});
        paving.pairs.push_back({geom::SurfaceIntersection::Empty{}, {face(30), face(20)}, {2, 1}});
        paving.section_curves.resize(1);
        paving.section_edges.resize(2);
        for (SectionEdge& e : paving.section_edges) e.shared.push_back({{}, 1, face(30)});
        paving.section_edges[0].vertices = {1, 0};
        paving.section_edges[0].range = {0.5, 1.5};
        paving.section_edges[1].vertices = {0, 1};
        paving.section_edges[1].range = {2.0, 3.0};
    }
    ResultBuild build() {
        ResultBuild b = testing::result_build(model, paving, Selection::Fuse);
        b.realised.vertex_refs = {VRef::operand(vertex(7)), VRef::paving(1)};
        b.setup.added.section_pcurves = {{pcurve(1), pcurve(2)}, {pcurve(3), pcurve(4)}};
        b.setup.added.shared_pcurves = {{pcurve(5)}, {}};
        return b;
    }
};

TEST(EdgesOnFaces, LaySectionEdgesOnBothFacesAndOnTheirSharedSections) {
    OnFaces s;
    const ResultBuild b = s.build();
    const VRef v7 = VRef::operand(vertex(7)), p1 = VRef::paving(1);
    const std::map<topo::FaceId, std::vector<EdgeOnFace>> expected{
        {face(10),
         {{ERef::paving(0), p1, v7, 0.5, 1.5, pcurve(1), face(20)},
          {ERef::paving(1), v7, p1, 2.0, 3.0, pcurve(3), face(20)}}},
        {face(20),
         {{ERef::paving(0), p1, v7, 0.5, 1.5, pcurve(2), face(10)},
          {ERef::paving(1), v7, p1, 2.0, 3.0, pcurve(4), face(10)}}},
        {face(30), {{ERef::paving(0), p1, v7, 0.5, 1.5, pcurve(5), face(20)}}},
    };
    EXPECT_EQ(edges_on_faces(b.setup, b.realised), expected);
}

TEST(EdgesOnFaces, LayImagesUnlessTheirStandingSubEdgeIsLaidThereToo) {
    OnFaces s;
    s.paving.section_edges.clear();
    s.paving.images = {
        image(5, 1, 0, 0),  // laid on f10, against f20
        image(6, 0, 0, 0),  // merged into e5's sub-edge 1, itself laid on f10: passed over
        image(7, 3, 0, 1),  // a sub-edge the result does not hold: passed over
        image(8, 0, 1, 2),  // merged into e9's sub-edge 0, laid nowhere: laid on f30, against f20
        image(9, 0, 0, 1),  // e9's sub-edge 0, laid on f20 only
    };
    ResultBuild b = s.build();
    b.setup.added.image_pcurves = {pcurve(11), pcurve(12), pcurve(13), pcurve(14), pcurve(15)};
    const SubEdge first{VRef::operand(vertex(1)), VRef::paving(0), 0.0, 1.0};
    const SubEdge second{VRef::paving(0), VRef::operand(vertex(2)), 1.0, 2.0};
    b.realised.sub_edges = {{edge(5), {first, second}}, {edge(6), {first}}, {edge(7), {first}}, {edge(8), {second}},
                   {edge(9), {first}}};
    b.realised.alias_of = {{ERef::operand(edge(6), 0), ERef::operand(edge(5), 1)},
                  {ERef::operand(edge(8), 0), ERef::operand(edge(9), 0)}};
    const std::map<topo::FaceId, std::vector<EdgeOnFace>> expected{
        {face(10), {{ERef::operand(edge(5), 1), second.start, second.end, 1.0, 2.0, pcurve(11), face(20)}}},
        {face(20), {{ERef::operand(edge(9), 0), first.start, first.end, 0.0, 1.0, pcurve(15), face(10)}}},
        {face(30), {{ERef::operand(edge(8), 0), second.start, second.end, 1.0, 2.0, pcurve(14), face(20)}}},
    };
    EXPECT_EQ(edges_on_faces(b.setup, b.realised), expected);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
