// tests/ops/boolean/result/provenance_test.cpp
#include "ops/boolean/result/provenance/provenance.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fault.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

// Builds a small hand-made paving and checks which operand faces and edges are recorded as the
// sources of the vertices and section edges built from it. The paving fixture links its records by
// index: vertices point at hits, crossings and triple points, while section edges reach a face
// pair through their curve. The first test passes that paving with maps from paving references to
// model ids and compares the whole generated map. The second breaks one index at a time and
// expects an internal fault.
topo::FaceId face(std::uint32_t i) { return {i, 0}; }
topo::EdgeId edge(std::uint32_t i) { return {i, 0}; }
topo::Shape shape(topo::EntityId id) { return {id, topo::Orientation::Forward}; }

// A paving whose face pairs are (f1, f2) and (f3, f4), with one hit, crossing, section crossing
// and triple point each, and result vertices of every origin.
Interferences paving() {
    Interferences p;
    const geom::SurfaceIntersection none = geom::SurfaceIntersection::Empty{};
    p.pairs = {FacePair{none, {face(1), face(2)}, {0, 1}}, FacePair{none, {face(3), face(4)}, {0, 1}}};
    // Both hits lie on face 3 and differ in their edge alone: hit 0 is on edge 10, hit 1 on edge
    // 11. That lets a vertex reach the same face twice.
    EdgeFaceHit hit;
    hit.edge = edge(10);
    hit.face = face(3);
    p.hits = {hit, hit};
    p.hits[1].edge = edge(11);
    EdgeEdgeHit crossing;
    crossing.edge_a = edge(12);
    crossing.edge_b = edge(13);
    p.crossings = {crossing};
    SectionCrossing section;
    section.pair = 1;
    p.section_crossings = {section};
    TriplePoint triple;
    triple.pair = 0;
    triple.face = face(9);
    p.triple_points = {triple};
    auto vertex = [](VertexOrigin origin) {
        SectionVertex v;
        v.origin = origin;
        return v;
    };
    SectionVertex merged = vertex({VertexOrigin::OnEdge{}});
    merged.hits = {1, 0};
    merged.crossings = {0};
    merged.section_crossings = {0};
    merged.triple_points = {0};
    // Lists hit 0 twice, so edge 10 and face 3 must still name this vertex once each.
    SectionVertex twice = vertex({VertexOrigin::TriplePoint{}});
    twice.hits = {0, 0};
    p.vertices = {merged, vertex({VertexOrigin::ClosedSection{1, 0}}), vertex({VertexOrigin::SingularVertex{}}),
                  twice, merged};
    SectionCurve curve;
    curve.pair = 1;
    // Curve 0 keeps its default pair, which the expected map resolves to faces 1 and 2; curve 1
    // leads to faces 3 and 4.
    p.section_curves = {SectionCurve{}, curve};
    SectionEdge plain;
    plain.curve = 1;
    SectionEdge shared = plain;
    shared.curve = 0;
    // Face 4 is not in this edge's own pair (1, 2), so it can become a source only through the
    // shared list, as face 7 does.
    shared.shared = {SharedSection{{}, 1, face(7)}, SharedSection{{}, 1, face(4)}};
    p.section_edges = {plain, shared, plain};
    return p;
}

TEST(PavingProvenance, EachBuiltPavingVertexAndSectionEdgeIsGeneratedFromWhatMadeIt) {
    const Interferences p = paving();
    const topo::VertexId v0{100, 0}, v1{101, 0}, v2{102, 0}, v3{103, 0}, kept{5, 0};
    // The operand vertex is passed to show that a kept vertex is not recorded as generated. Paving
    // vertex 4 has sources but no reference here, so nothing is expected for it.
    const std::vector<VRef> refs = {VRef::paving(0), VRef::paving(1), VRef::paving(2), VRef::paving(3),
                                    VRef::operand(kept)};
    const std::map<VRef, topo::VertexId> vertices = {
        {VRef::paving(0), v0}, {VRef::paving(1), v1}, {VRef::paving(2), v2}, {VRef::paving(3), v3},
        {VRef::operand(kept), kept}};
    const topo::EdgeId s0{200, 0}, s1{201, 0};
    // Section edge 2 has no entry, so it adds nothing, although its curve resolves.
    const std::map<ERef, topo::EdgeId> edges = {{ERef::paving(0), s0}, {ERef::paving(1), s1}};
    topo::Provenance record;
    record_paving_entities(record, p, refs, vertices, edges);

    using Map = topo::Provenance::Map;
    const Map want = {
        // vertex 0: hits 1 then 0 (edge, face), the crossing's edges, the section crossing's pair,
        // the triple point's pair and third face; f3 reached twice is listed once
        {shape(edge(11)), {shape(v0)}},
        {shape(face(3)), {shape(v0), shape(v1), shape(v3), shape(s0)}},
        {shape(edge(10)), {shape(v0), shape(v3)}},
        {shape(edge(12)), {shape(v0)}},
        {shape(edge(13)), {shape(v0)}},
        {shape(face(4)), {shape(v0), shape(v1), shape(s0), shape(s1)}},
        {shape(face(1)), {shape(v0), shape(s1)}},
        {shape(face(2)), {shape(v0), shape(s1)}},
        {shape(face(9)), {shape(v0)}},
        {shape(face(7)), {shape(s1)}},
    };
    EXPECT_EQ(record.generated(), want) << record.text();
    EXPECT_TRUE(record.modified().empty());
    EXPECT_TRUE(record.deleted().empty());
}

TEST(PavingProvenance, AnIndexThePavingDoesNotHoldIsABrokenInvariant) {
    Interferences p = paving();
    p.vertices[0].hits.push_back(7);
    const std::vector<VRef> refs = {VRef::paving(0)};
    const std::map<VRef, topo::VertexId> vertices = {{VRef::paving(0), topo::VertexId{1, 0}}};
    topo::Provenance record;
    EXPECT_THROW(record_paving_entities(record, p, refs, vertices, {}), InternalFault);
    // A fresh paving with no vertex references leaves curve index 5, where two curves exist, as
    // the one thing that can fault.
    Interferences q = paving();
    q.section_edges[0].curve = 5;
    const std::map<ERef, topo::EdgeId> edges = {{ERef::paving(0), topo::EdgeId{1, 0}}};
    EXPECT_THROW(record_paving_entities(record, q, {}, {}, edges), InternalFault);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
