// tests/ops/boolean/assemble/provenance_test.cpp
#include "ops/boolean/assemble/provenance.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/fault.h"
#include "support/ops/expect_ok.h"
#include "support/ops/kept_fixture.h"

namespace norve::ops::boolean::assemble {
namespace NORVE_TEST_NAMESPACE {

using testing::ok;
using topo::Orientation;

// Checks the history a boolean operation writes: which result entities each operand vertex, edge,
// face, shell and body was modified into or generates, and which were deleted. An entity that is
// itself in the result gets no record. Survivors of an unreversed operand count as modifications,
// while a reversed operand, a cut's tool, is deleted and generates what it leaves behind. The
// first tests build real bodies and pass their bookkeeping through Written; the later ones fill
// Maps by hand to reach merges, aliases and mixed shells. Both end in write_provenance.
topo::VertexId v(std::uint32_t i) { return {i, 0}; }
topo::EdgeId e(std::uint32_t i) { return {i, 0}; }
topo::FaceId f(std::uint32_t i) { return {i, 0}; }
topo::ShellId s(std::uint32_t i) { return {i, 0}; }

std::vector<topo::Shape> list(std::span<const topo::Shape> shapes) { return {shapes.begin(), shapes.end()}; }
// An empty list has two readings, an entity left as it was or one that is gone, so the tests pair
// it with is_deleted where the difference matters.
std::vector<topo::Shape> modified(const topo::Provenance& p, topo::Shape origin) {
    return list(p.modified_from(topo::Origin(origin)));
}
std::vector<topo::Shape> generated(const topo::Provenance& p, topo::Shape origin) {
    return list(p.generated_from(topo::Origin(origin)));
}

// The inputs of `write_provenance` after a result was built from `in`.
struct Written {
    // These are references, so the inputs, the assembly and the built result have to outlive this
    // object.
    const testing::PieceInputs& in;
    const PieceAssembly& made;
    const testing::BuiltResult& built;

    topo::Provenance run() const {
        const std::vector<OperandWrite> operands = in.writes();
        // Merges and aliases are left empty because the bodies built here have no entities that
        // fall together; the tests on Maps cover those.
        return write_provenance({.operands = operands,
                                 .result = built.built.body.id,
                                 .edge_pieces = in.pieces,
                                 .vertex_merges = {},
                                 .merge_refs = {},
                                 .kept_vertices = made.kept_vertices,
                                 .made_vertices = built.vertices,
                                 .aliases = {},
                                 .kept_edges = made.kept_edges,
                                 .made_edges = built.edges,
                                 .face_splits = in.face_splits(),
                                 .piece_faces = built.faces,
                                 .pieces = in.kept,
                                 .shell_pieces = in.shells,
                                 .result_shells = built.built.shells});
    }
};

TEST(BooleanProvenance, AnUntouchedOperandRecordsOnlyItsBodyAndShell) {
    topo::Model model;
    testing::PieceInputs in;
    in.add_operand(model, testing::box_body(model, {0, 0, 0}, {1, 1, 1}), false);
    in.keep_whole_faces(model, 0);
    const PieceAssembly made = ok(in.run(model));
    const testing::BuiltResult built = testing::build_pieces(model, made);
    const topo::Provenance p = Written{in, made, built}.run();
    // The whole map is compared, so a record for any vertex, edge or face would fail. Those keep
    // their ids, while the shell and the body are made anew around them.
    const topo::Provenance::Map want{
        {topo::Origin(topo::Shell{in.operands[0].shells[0]}), {topo::Shell{built.built.shells[0]}}},
        {topo::Origin(topo::Body{in.operands[0].body.id}), {built.built.body}}};
    EXPECT_EQ(p.modified(), want) << p.text();
    EXPECT_TRUE(p.generated().empty());
    EXPECT_TRUE(p.deleted().empty());
}

// The tool of a cut is deleted whole; what reaches the result (the cavity) is generated from it.
TEST(BooleanProvenance, TheToolOfACutIsDeletedAndGeneratesTheCavity) {
    topo::Model model;
    const testing::PieceInputs in = testing::cavity_cut(model);
    const PieceAssembly made = ok(in.run(model));
    const testing::BuiltResult built = testing::build_pieces(model, made);
    const topo::Provenance p = Written{in, made, built}.run();
    const testing::OperandLists& target = in.operands[0];
    const testing::OperandLists& tool = in.operands[1];
    const std::vector<topo::ShellId>& shells = built.built.shells;
    ASSERT_EQ(shells.size(), 2u);

    for (topo::VertexId id : tool.vertices) {
        EXPECT_TRUE(p.is_deleted(topo::Vertex{id}));
        // Being deleted and generating something go together here: the old vertex is gone, and a
        // new one at its place owes its existence to it.
        EXPECT_EQ(generated(p, topo::Vertex{id}), std::vector<topo::Shape>{topo::Vertex{built.vertices.at(VRef::operand(id))}});
    }
    for (topo::EdgeId id : tool.edges) {
        EXPECT_TRUE(p.is_deleted(topo::Edge{id}));
        // No edge of the tool is split, so its one piece has index 0.
        EXPECT_EQ(generated(p, topo::Edge{id}), std::vector<topo::Shape>{topo::Edge{built.edges.at(ERef::operand(id, 0))}});
    }
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(p.is_deleted(topo::Face{tool.faces[i].id}));
        // The pieces are numbered through both operands: 0 to 5 are the target's faces and 6 to 11
        // the tool's.
        EXPECT_EQ(generated(p, topo::Face{tool.faces[i].id}), std::vector<topo::Shape>{topo::Face{built.faces.at(6 + i)}});
    }
    EXPECT_TRUE(p.is_deleted(topo::Shell{tool.shells[0]}));
    EXPECT_TRUE(p.is_deleted(topo::Body{tool.body.id}));
    EXPECT_EQ(generated(p, topo::Shell{tool.shells[0]}), std::vector<topo::Shape>{topo::Shell{shells[1]}});
    EXPECT_EQ(p.deleted().size(), 8u + 12u + 6u + 1u + 1u);
    // One fewer than the deletions: the tool's body is deleted but generates nothing, since the
    // result body descends from the target.
    EXPECT_EQ(p.generated().size(), 8u + 12u + 6u + 1u);

    EXPECT_EQ(modified(p, topo::Shell{target.shells[0]}), std::vector<topo::Shape>{topo::Shell{shells[0]}});
    EXPECT_EQ(modified(p, topo::Body{target.body.id}), std::vector<topo::Shape>{built.built.body});
    // The target's vertices, edges and faces are in the result unchanged, which leaves just its
    // shell and its body.
    EXPECT_EQ(p.modified().size(), 2u) << p.text();
}

TEST(BooleanProvenance, ASplitFaceIsModifiedIntoItsPiecesInSplitOrder) {
    topo::Model model;
    // Each split edge also bounds a side face. That face isn't cut, but its loop has to name the
    // two new pieces, so it is rebuilt and gets a record too.
    const testing::SplitTop split = testing::split_top(model);
    const PieceAssembly made = ok(split.in.run(model));
    const testing::BuiltResult built = testing::build_pieces(model, made);
    const topo::Provenance p = Written{split.in, made, built}.run();

    EXPECT_EQ(modified(p, topo::Face{split.top}),
              (std::vector<topo::Shape>{topo::Face{built.faces.at(split.top_pieces[0])},
                                        topo::Face{built.faces.at(split.top_pieces[1])}}));
    for (topo::EdgeId id : split.split)
        EXPECT_EQ(modified(p, topo::Edge{id}), (std::vector<topo::Shape>{topo::Edge{built.edges.at(ERef::operand(id, 0))},
                                                                        topo::Edge{built.edges.at(ERef::operand(id, 1))}}));
    // Top, the two faces beside the split edges, the two edges, the shell and the body.
    EXPECT_EQ(p.modified().size(), 7u) << p.text();
    // Every operand entity lives on, whole or in pieces, and no operand is reversed.
    EXPECT_TRUE(p.deleted().empty());
    EXPECT_TRUE(p.generated().empty());
    // The new vertices and the section edge are no operand entity's image.
    for (const topo::Shape& out : p.outputs()) {
        // Paving entities come from the intersection, so no origin lists them among its images.
        EXPECT_NE(out, topo::Shape(topo::Vertex{built.vertices.at(VRef::paving(0))}));
        EXPECT_NE(out, topo::Shape(topo::Edge{built.edges.at(ERef::paving(0))}));
    }
}

// Bookkeeping made up by hand: one target operand (vertices 0-3, edges 0-2, faces 0-3, shells 0
// and 1) and one more operand (vertex 9, edge 9, face 9, shell 9), each entity's fate decided
// by the maps alone.
struct Maps {
    std::vector<topo::VertexId> vertices{v(0), v(1), v(2), v(3)};
    std::vector<topo::EdgeId> edges{e(0), e(1), e(2)};
    std::vector<topo::Face> faces{{f(0)}, {f(1)}, {f(2)}, {f(3)}};
    std::vector<topo::ShellId> shells{s(0), s(1)};
    std::map<topo::FaceId, topo::ShellId> face_shells{{f(0), s(0)}, {f(1), s(0)}, {f(2), s(0)}, {f(3), s(1)}};
    std::vector<topo::VertexId> other_vertices{v(9)};
    std::vector<topo::EdgeId> other_edges{e(9)};
    std::vector<topo::Face> other_faces{{f(9)}};
    std::vector<topo::ShellId> other_shells{s(9)};
    std::map<topo::FaceId, topo::ShellId> other_face_shells{{f(9), s(9)}};
    // Setting this turns the second operand into a cut's tool, whose entities are deleted and
    // generate instead of being modified.
    bool other_reversed = false;

    // The maps start empty, and an operand entity that no map leads to the result counts as
    // deleted. A test therefore fills in just the entries it is about.
    std::map<topo::EdgeId, std::vector<SubEdge>> edge_pieces;
    // The value is an index into merge_refs, which names the vertex that the merged ones became.
    std::map<topo::VertexId, std::size_t> vertex_merges;
    std::vector<VRef> merge_refs;
    std::set<topo::VertexId> kept_vertices;
    std::map<VRef, topo::VertexId> made_vertices;
    // An alias leads from an edge piece to the reference whose result edge took its place.
    std::map<ERef, ERef> aliases;
    std::set<topo::EdgeId> kept_edges;
    std::map<ERef, topo::EdgeId> made_edges;
    // Here and in piece_faces and shell_pieces, a number is an index into pieces, as returned by
    // piece().
    std::map<topo::FaceId, std::vector<std::size_t>> face_splits;
    std::map<std::size_t, topo::FaceId> piece_faces;
    std::vector<Kept> pieces;
    // Entry i lists the face pieces of result_shells[i], so the two lists must be of the same
    // length.
    std::vector<std::vector<std::size_t>> shell_pieces;
    std::vector<topo::ShellId> result_shells;

    // Partners are faces of another operand that coincide with this piece; they get a share in its
    // result face without owning the piece.
    std::size_t piece(std::size_t operand, topo::FaceId face, std::vector<topo::FaceId> partners = {}) {
        Kept k;
        k.operand = operand;
        k.face = {face};
        k.partners = std::move(partners);
        pieces.push_back(std::move(k));
        return pieces.size() - 1;
    }

    topo::Provenance run() const {
        const std::vector<OperandWrite> operands{
            {vertices, edges, faces, shells, face_shells, topo::BodyId{0, 0}, false},
            {other_vertices, other_edges, other_faces, other_shells, other_face_shells, topo::BodyId{1, 0}, other_reversed}};
        return write_provenance({.operands = operands,
                                 .result = topo::BodyId{5, 0},
                                 .edge_pieces = edge_pieces,
                                 .vertex_merges = vertex_merges,
                                 .merge_refs = merge_refs,
                                 .kept_vertices = kept_vertices,
                                 .made_vertices = made_vertices,
                                 .aliases = aliases,
                                 .kept_edges = kept_edges,
                                 .made_edges = made_edges,
                                 .face_splits = face_splits,
                                 .piece_faces = piece_faces,
                                 .pieces = pieces,
                                 .shell_pieces = shell_pieces,
                                 .result_shells = result_shells});
    }
};

// One value serves for every piece, because an image is found by edge and piece index and not by
// the piece's ends or range.
const SubEdge kPiece{VRef::paving(0), VRef::paving(1), 0.0, 1.0};

TEST(BooleanProvenance, VertexImagesGoThroughMerges) {
    Maps m;
    m.kept_vertices = {v(0), v(7)};
    // v(1) goes through merge 0 to operand vertex v(7), which is kept and is its own image. v(2)
    // goes through merge 1 to paving vertex 4, which was made as v(40).
    m.vertex_merges = {{v(1), 0}, {v(2), 1}};
    m.merge_refs = {VRef::operand(v(7)), VRef::paving(4)};
    m.made_vertices = {{VRef::paving(4), v(40)}};
    // v(3): no merge, not kept, not made: no image.
    const topo::Provenance p = m.run();
    // A kept vertex is its own image, so it is neither modified nor deleted.
    EXPECT_TRUE(modified(p, topo::Vertex{v(0)}).empty());
    EXPECT_FALSE(p.is_deleted(topo::Vertex{v(0)}));
    EXPECT_EQ(modified(p, topo::Vertex{v(1)}), std::vector<topo::Shape>{topo::Vertex{v(7)}});
    EXPECT_EQ(modified(p, topo::Vertex{v(2)}), std::vector<topo::Shape>{topo::Vertex{v(40)}});
    EXPECT_TRUE(p.is_deleted(topo::Vertex{v(3)}));
    EXPECT_TRUE(p.is_deleted(topo::Vertex{v(9)}));
}

TEST(BooleanProvenance, EdgeImagesFollowThePiecesAndTheirAliases) {
    Maps m;
    // e(9) has no entry, and without pieces it can't reach the result.
    m.edge_pieces = {{e(0), {kPiece}}, {e(1), {kPiece, kPiece, kPiece}}, {e(2), {kPiece, kPiece}}};
    m.kept_edges = {e(0), e(8)};
    // e(1): piece 0 made, piece 1 merged into kept e(8), piece 2 made; e(2): both pieces merged
    // into one result edge.
    m.made_edges = {{ERef::operand(e(1), 0), e(10)}, {ERef::operand(e(1), 2), e(12)}, {ERef::paving(3), e(30)}};
    m.aliases = {{ERef::operand(e(1), 1), ERef::operand(e(8), 0)},
                 {ERef::operand(e(2), 0), ERef::paving(3)},
                 {ERef::operand(e(2), 1), ERef::paving(3)}};
    const topo::Provenance p = m.run();
    EXPECT_TRUE(modified(p, topo::Edge{e(0)}).empty());
    EXPECT_FALSE(p.is_deleted(topo::Edge{e(0)}));
    // The images come in piece order, whether a piece was made or found through an alias to a kept
    // edge.
    EXPECT_EQ(modified(p, topo::Edge{e(1)}),
              (std::vector<topo::Shape>{topo::Edge{e(10)}, topo::Edge{e(8)}, topo::Edge{e(12)}}));
    // Both pieces lead to e(30), which is recorded once and not twice.
    EXPECT_EQ(modified(p, topo::Edge{e(2)}), std::vector<topo::Shape>{topo::Edge{e(30)}});
    EXPECT_TRUE(p.is_deleted(topo::Edge{e(9)}));  // no pieces at all
}

TEST(BooleanProvenance, FacesAndShellsFollowTheirPieces) {
    Maps m;
    // Piece b gets no entry in piece_faces below, so it stands for a piece that did not reach the
    // result and is left out of the images of f(1).
    const std::size_t a = m.piece(0, f(1)), b = m.piece(0, f(1)), c = m.piece(0, f(1));
    const std::size_t whole = m.piece(0, f(0));
    // Face 9 of the second operand coincides with f(2), and its piece is the one that was kept for
    // both.
    const std::size_t other = m.piece(1, f(9), {f(2)});
    m.face_splits = {{f(0), {whole}}, {f(1), {a, b, c}}, {f(9), {other}}};
    m.piece_faces = {{whole, f(0)}, {a, f(20)}, {c, f(22)}, {other, f(29)}};
    // Shell 0's faces reach both result shells; shell 1 (face 3) reaches none.
    m.shell_pieces = {{whole, a}, {c, other}};
    m.result_shells = {s(50), s(51)};
    const topo::Provenance p = m.run();

    // The whole piece became f(0) again, so the face is unchanged and has no record.
    EXPECT_TRUE(modified(p, topo::Face{f(0)}).empty());
    EXPECT_EQ(modified(p, topo::Face{f(1)}), (std::vector<topo::Shape>{topo::Face{f(20)}, topo::Face{f(22)}}));
    // Deleted although it generates f(29) below: f(2) has no piece of its own, and being a partner
    // does not save it.
    EXPECT_TRUE(p.is_deleted(topo::Face{f(2)}));
    EXPECT_TRUE(p.is_deleted(topo::Face{f(3)}));
    EXPECT_EQ(modified(p, topo::Face{f(9)}), std::vector<topo::Shape>{topo::Face{f(29)}});
    // A coincident partner generates the piece's face.
    EXPECT_EQ(generated(p, topo::Face{f(2)}), std::vector<topo::Shape>{topo::Face{f(29)}});

    // Pieces a and c both come from f(1) in shell 0 but lie in different result shells, so that
    // shell is modified into both.
    EXPECT_EQ(modified(p, topo::Shell{s(0)}), (std::vector<topo::Shape>{topo::Shell{s(50)}, topo::Shell{s(51)}}));
    EXPECT_EQ(modified(p, topo::Shell{s(9)}), std::vector<topo::Shape>{topo::Shell{s(51)}});
    EXPECT_TRUE(p.is_deleted(topo::Shell{s(1)}));
    EXPECT_FALSE(p.is_deleted(topo::Shell{s(0)}));
    const std::vector<topo::Shape> result{topo::Body{topo::BodyId{5, 0}}};
    // Neither operand is reversed, so both bodies are modified into the one result body.
    for (std::uint32_t body : {0u, 1u}) EXPECT_EQ(modified(p, topo::Body{topo::BodyId{body, 0}}), result);
}

// A face's images follow the split order it was given, not the order its pieces were kept in.
TEST(BooleanProvenance, AFaceIsModifiedInItsSplitOrderWhateverTheOrderItsPiecesWereKeptIn) {
    Maps m;
    const std::size_t a = m.piece(0, f(1)), b = m.piece(0, f(1)), c = m.piece(0, f(1));
    // The pieces were kept as a, b, c and split as c, a, b, so the faces are expected as 22, 20,
    // 21.
    m.face_splits = {{f(1), {c, a, b}}};
    m.piece_faces = {{a, f(20)}, {b, f(21)}, {c, f(22)}};
    m.shell_pieces = {{a, b, c}};
    m.result_shells = {s(50)};
    const topo::Provenance p = m.run();
    EXPECT_EQ(modified(p, topo::Face{f(1)}),
              (std::vector<topo::Shape>{topo::Face{f(22)}, topo::Face{f(20)}, topo::Face{f(21)}}));
}

// A result shell with pieces of reversed operands only is generated from every shell supplying
// them; a shell with a non-reversed operand's piece is modified from that operand's shells only.
TEST(BooleanProvenance, AShellOfToolPiecesIsGeneratedFromTheToolShells) {
    Maps m;
    m.other_reversed = true;
    // Faces run 9, 8 while shells run 8, 9, so matching them by position would go wrong; the
    // face-to-shell map has to be followed.
    m.other_faces = {{f(9)}, {f(8)}};
    m.other_shells = {s(8), s(9)};
    m.other_face_shells = {{f(9), s(9)}, {f(8), s(8)}};
    const std::size_t t9 = m.piece(1, f(9)), t8 = m.piece(1, f(8)), own = m.piece(0, f(0));
    m.piece_faces = {{t9, f(39)}, {t8, f(38)}, {own, f(30)}};
    m.face_splits = {{f(9), {t9}}, {f(8), {t8}}, {f(0), {own}}};
    // The first shell mixes a target piece with a tool piece, while the second has tool pieces
    // alone. Piece t9 lies in both, so s(9) supplies each of them.
    m.shell_pieces = {{own, t9}, {t9, t8}};
    m.result_shells = {s(60), s(61)};
    const topo::Provenance p = m.run();

    // One target piece is enough to make s(60) a modification of the target's shell.
    EXPECT_EQ(modified(p, topo::Shell{s(0)}), std::vector<topo::Shape>{topo::Shell{s(60)}});
    EXPECT_TRUE(generated(p, topo::Shell{s(0)}).empty());
    EXPECT_EQ(generated(p, topo::Shell{s(8)}), std::vector<topo::Shape>{topo::Shell{s(61)}});
    // s(60) is missing although s(9) supplied a piece to it, because that shell already descends
    // from the target.
    EXPECT_EQ(generated(p, topo::Shell{s(9)}), std::vector<topo::Shape>{topo::Shell{s(61)}});
    for (topo::ShellId id : {s(8), s(9)}) EXPECT_TRUE(p.is_deleted(topo::Shell{id}));
    EXPECT_TRUE(p.is_deleted(topo::Shell{s(1)}));  // the target's shell that supplies nothing
    EXPECT_TRUE(p.is_deleted(topo::Body{topo::BodyId{1, 0}}));
    // A reversed body is deleted without being modified into the result, unlike the unreversed
    // second body in FacesAndShellsFollowTheirPieces.
    EXPECT_TRUE(modified(p, topo::Body{topo::BodyId{1, 0}}).empty());
    // The tool's faces: deleted, each generating its piece's face.
    EXPECT_TRUE(p.is_deleted(topo::Face{f(9)}));
    EXPECT_EQ(generated(p, topo::Face{f(9)}), std::vector<topo::Shape>{topo::Face{f(39)}});
}

TEST(BooleanProvenance, BrokenBookkeepingThrows) {
    struct Case {
        const char* name;
        std::function<void(Maps&)> spoil;
    };
    // Index 3 points past an empty merge_refs; operand 2 is past the two operands 0 and 1; and one
    // piece list faces no built shells.
    const Case cases[] = {
        {"a merge past merge_refs", [](Maps& m) { m.vertex_merges = {{v(0), 3}}; }},
        {"a piece's operand past the operands",
         [](Maps& m) {
             m.shell_pieces = {{m.piece(2, f(0))}};
             // The built shell is supplied so that the counts agree and the operand index is the
             // one thing wrong.
             m.result_shells = {s(50)};
         }},
        {"fewer built shells than piece lists", [](Maps& m) { m.shell_pieces = {{}}; }},
    };
    for (const Case& k : cases) {
        Maps m;
        k.spoil(m);
        // The records are the kernel's own, so an inconsistency among them throws InternalFault
        // and is not returned as an error.
        EXPECT_THROW((void)m.run(), InternalFault) << k.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::assemble
