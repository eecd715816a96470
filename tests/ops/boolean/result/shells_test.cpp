// tests/ops/boolean/result/shells_test.cpp
#include "ops/boolean/result/shells/shells.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/ops/result_build.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ResultBuild;

using Cycle = std::vector<std::uint32_t>;

topo::Shape shape(topo::EntityId id) { return {id, topo::Orientation::Forward}; }
topo::VertexId vertex(std::uint32_t i) { return {i, 0}; }
topo::EdgeId edge(std::uint32_t i) { return {i, 0}; }
topo::FaceId face(std::uint32_t i) { return {i, 0}; }

// Kept pieces built by hand: vertex cycles whose edges are operand edges with one sub-edge each,
// made on first use (an edge between vertices a < b runs from a to b; the edge numbers start at
// `first_edge`), or explicit uses of section edges.
struct Hand {
    topo::Model model;
    Interferences paving;
    std::map<std::pair<std::uint32_t, std::uint32_t>, topo::EdgeId> edges;
    std::uint32_t next_edge = 100;
    std::uint32_t next_face = 200;
    std::vector<assemble::Kept> kept;
    std::map<topo::EdgeId, std::vector<SubEdge>> sub_edges;

    // Operand vertex `v`, or the paving result vertex `v - 1000` for v of 1000 and above.
    static VRef ref(std::uint32_t v) { return v >= 1000 ? VRef::paving(v - 1000) : VRef::operand(vertex(v)); }

    PieceUse use(std::uint32_t from, std::uint32_t to) {
        const auto key = std::minmax(from, to);
        auto [at, fresh] = edges.emplace(key, edge(next_edge));
        if (fresh) {
            ++next_edge;
            sub_edges[at->second] = {SubEdge{ref(key.first), ref(key.second), 0.0, 1.0}};
        }
        return {ERef::operand(at->second, 0), topo::Curve2Id{}, from > to};
    }
    std::vector<PieceUse> loop(const Cycle& cycle) {
        std::vector<PieceUse> out;
        for (std::size_t k = 0; k < cycle.size(); ++k) out.push_back(use(cycle[k], cycle[(k + 1) % cycle.size()]));
        return out;
    }
    void piece(std::vector<std::vector<PieceUse>> loops) {
        assemble::Kept k;
        k.loops = std::move(loops);
        k.face = {face(next_face++), topo::Orientation::Forward};
        kept.push_back(std::move(k));
    }
    void pieces(const std::vector<Cycle>& cycles) {
        for (const Cycle& c : cycles) piece({loop(c)});
    }

    ResultBuild build() {
        ResultBuild b = testing::result_build(model, paving, Selection::Fuse);
        b.selected.kept = kept;
        b.realised.sub_edges = sub_edges;
        return b;
    }
};

// The shells of the build's kept pieces.
std::expected<std::vector<ShellPieces>, OpError> shells_of(const ResultBuild& b) {
    return shells(b.setup, b.realised, b.selected);
}

// The faces of the tetrahedron with corners a, b, c, d.
std::vector<Cycle> tetrahedron(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return {{a, b, c}, {a, d, b}, {a, c, d}, {b, d, c}};
}

void expect_touching(const std::expected<std::vector<ShellPieces>, OpError>& r, std::vector<topo::Shape> named) {
    ASSERT_FALSE(r.has_value());
    const auto* d = r.error().get_if<OpError::Degenerate>();
    ASSERT_NE(d, nullptr) << r.error().message();
    EXPECT_EQ(d->reason.text(),
              "the result's shells would touch along an edge or at a vertex, which a solid does not hold");
    EXPECT_EQ(d->entities, named);
}

TEST(Shells, NothingKeptNamesTheOperandBodiesWithTheirOrientation) {
    struct Case {
        bool dropped_coincident;
        std::string message;
    };
    const Case cases[] = {
        {true, "degenerate result: the result has no thickness (+b0, -b4)"},
        {false, "degenerate result: the result has no material (+b0, -b4)"},
    };
    for (const Case& c : cases) {
        Hand hand;
        hand.paving.operands = {{topo::BodyId{0, 0}, topo::Orientation::Forward},
                                {topo::BodyId{4, 0}, topo::Orientation::Reversed}};
        ResultBuild b = hand.build();
        b.selected.dropped_coincident = c.dropped_coincident;
        const auto r = shells_of(b);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), c.message);
        const auto* d = r.error().get_if<OpError::Degenerate>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->entities, (std::vector<topo::Shape>{hand.paving.operands[0], hand.paving.operands[1]}));
    }
}

TEST(Shells, GroupsPiecesSharingEdgesInTheOrderOfTheirSmallestPiece) {
    struct Case {
        std::string name;
        std::vector<Cycle> cycles;
        std::vector<ShellPieces> shells;
    };
    const auto a = tetrahedron(0, 1, 2, 3), b = tetrahedron(10, 11, 12, 13), c = tetrahedron(20, 21, 22, 23);
    const Case cases[] = {
        {"one tetrahedron", a, {{0, 1, 2, 3}}},
        {"two apart", {a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]}, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        // The second solid's piece comes first, so its shell does.
        {"interleaved", {b[2], a[0], a[1], b[0], c[3], a[2], b[1], a[3], b[3], c[0], c[1], c[2]},
         {{0, 3, 6, 8}, {1, 2, 5, 7}, {4, 9, 10, 11}}},
    };
    for (const Case& k : cases) {
        Hand hand;
        hand.pieces(k.cycles);
        const auto r = shells_of(hand.build());
        ASSERT_TRUE(r.has_value()) << k.name << ": " << r.error().message();
        EXPECT_EQ(*r, k.shells) << k.name;
    }
}

TEST(Shells, AClosedEdgeAndASeamFormOneFanAtTheirVertices) {
    // A cylinder: two discs bounded by circles (closed edges at vertices 0 and 1) and a side whose
    // loop runs the top circle, down the seam, the bottom circle backwards and up the seam.
    Hand hand;
    const topo::EdgeId top = edge(1), bottom = edge(2), seam = edge(3);
    hand.sub_edges[top] = {SubEdge{VRef::operand(vertex(0)), VRef::operand(vertex(0)), 0.0, 1.0}};
    hand.sub_edges[bottom] = {SubEdge{VRef::operand(vertex(1)), VRef::operand(vertex(1)), 0.0, 1.0}};
    hand.sub_edges[seam] = {SubEdge{VRef::operand(vertex(0)), VRef::operand(vertex(1)), 0.0, 1.0}};
    const auto u = [](topo::EdgeId e, bool reversed) { return PieceUse{ERef::operand(e, 0), {}, reversed}; };
    hand.piece({{u(top, true)}});
    hand.piece({{u(bottom, false)}});
    hand.piece({{u(top, false), u(seam, false), u(bottom, true), u(seam, true)}});
    const auto r = shells_of(hand.build());
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(*r, (std::vector<ShellPieces>{{0, 1, 2}}));
}

TEST(Shells, RefusesAnEdgePieceUsedMoreThanTwiceNamingWhatItStandsFor) {
    // Two tetrahedra sharing the edge 0-1 only, and four pieces on one section edge (from vertex 32
    // to 31), each closed by edges of its own.
    Hand hand;
    hand.paving.pairs.push_back({geom::SurfaceIntersection::Empty{}, {face(7), face(5)}, {0, 1}});
    hand.paving.section_curves.push_back({});
    hand.paving.section_edges.push_back({});
    hand.paving.section_edges[0].vertices = {0, 1};
    hand.pieces(tetrahedron(0, 1, 2, 3));
    hand.pieces(tetrahedron(0, 1, 12, 13));
    const PieceUse section{ERef::paving(0), {}, false};
    for (std::uint32_t k = 0; k < 4; ++k) hand.piece({{section, hand.use(31, 40 + k), hand.use(40 + k, 32)}});
    ResultBuild b = hand.build();
    b.realised.vertex_refs = {VRef::operand(vertex(32)), VRef::operand(vertex(31))};
    expect_touching(shells_of(b), {shape(hand.edges.at({0, 1})), shape(face(5)), shape(face(7))});
}

TEST(Shells, RefusesAVertexInTwoShellsNamingWhatMeetsThere) {
    struct Case {
        std::string name;
        std::uint32_t shared;
        std::vector<topo::Shape> named;
    };
    const Case cases[] = {
        {"operand vertex", 5, {shape(vertex(5))}},
        // The paving vertex 0 holds an edge-face hit and an edge-edge hit.
        {"paving vertex", 1000, {shape(edge(50)), shape(edge(70)), shape(edge(80)), shape(face(60))}},
    };
    for (const Case& c : cases) {
        Hand hand;
        hand.paving.vertices.push_back({});
        hand.paving.vertices[0].hits = {0};
        hand.paving.vertices[0].crossings = {0};
        hand.paving.hits.push_back({});
        hand.paving.hits[0].edge = edge(50);
        hand.paving.hits[0].face = face(60);
        hand.paving.crossings.push_back({});
        hand.paving.crossings[0].edge_a = edge(80);
        hand.paving.crossings[0].edge_b = edge(70);
        hand.pieces(tetrahedron(c.shared, 1, 2, 3));
        hand.pieces(tetrahedron(c.shared, 11, 12, 13));
        ResultBuild b = hand.build();
        b.realised.vertex_refs = {VRef::paving(0)};
        expect_touching(shells_of(b), c.named);
    }
}

TEST(Shells, RefusesAVertexWhereTwoFansMeetInOneShell) {
    // Two tetrahedra pinched at vertex 0, their far faces (1 2 3) and (4 5 6) replaced by a band:
    // one closed shell, every edge used twice, vertex 0 reached by two fans.
    Hand hand;
    hand.pieces({{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {0, 5, 4}, {0, 6, 5}, {0, 4, 6},
                 {1, 4, 2}, {2, 4, 5}, {2, 5, 3}, {3, 5, 6}, {3, 6, 1}, {1, 6, 4}});
    expect_touching(shells_of(hand.build()), {shape(vertex(0))});
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
