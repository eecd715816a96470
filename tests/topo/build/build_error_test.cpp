/*
 * Pins the wording and numbering of build errors, and the arithmetic of the entity tally that one
 * of them quotes. Each error row builds one BuildError, then compares message() with the full text
 * and index() with the expected number, so rewording or renumbering an error shows up here. The
 * tally rows do the same for Counts::sum() and Counts::text(). Both tests are plain tables and
 * need neither a builder nor a model.
 */
#include "topo/build/build_error.h"

#include <gtest/gtest.h>

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using BE = BuildError;

// The rows run in index order and cover 0 to 25. A number repeats where one kind has more than one
// text to compare, such as SeveralJunctions with a filled and an empty list. At 17 a plain
// NotFound becomes the same kind of error as Unresolved.
TEST(BuildError, TextsPutValuesInTheirOrder) {
    // Printed as face/loop/junction, so this one reads f2/0/3.
    const Position p{FaceRef{2}, 0, 3};
    struct Case { BuildError error; std::size_t index; const char* text; };
    const Case cases[] = {
        {BE::NotEmpty{}, 0, "the builder already holds a body; mvfs starts one from nothing"},
        {BE::NoFace{}, 1, "the builder holds no face"},
        {BE::NotAVertex{VertexRef{3}}, 2, "v3 is not a vertex of the builder"},
        {BE::NotAnEdge{EdgeRef{0}}, 3, "e0 is not an edge of the builder"},
        {BE::NotAFace{FaceRef{4294967295u}}, 4, "f4294967295 is not a face of the builder"},
        {BE::NoLoop{FaceRef{1}, 2}, 5, "f1 has no loop 2"},
        {BE::PastEnd{p, 3}, 6, "f2/0/3 is past the end of a loop of 3 coedge(s)"},
        {BE::NotSameLoop{p, Position{FaceRef{2}, 1, 0}}, 7, "f2/0/3 and f2/1/0 are not in the same loop"},
        {BE::SeveralJunctions{VertexRef{3}, {1, 4}, 0, FaceRef{2}}, 8, "v3 is at junctions [1, 4] of loop 0 of f2"},
        {BE::SeveralJunctions{VertexRef{3}, {}, 0, FaceRef{2}}, 8, "v3 is at junctions [] of loop 0 of f2"},
        {BE::NotOnLoop{VertexRef{7}, 1, FaceRef{0}}, 9, "v7 is not on loop 1 of f0"},
        {BE::DegenerateStrut{}, 10, "a strut has two vertices and needs a curve; a degenerate edge has neither"},
        {BE::DegenerateJoin{VertexRef{1}, VertexRef{2}}, 11, "a degenerate edge joins one vertex to itself, not v1 to v2"},
        {BE::UnsupportedKind{record::BodyKind::Wire}, 12, "the builder makes a solid or a sheet, not a wire body"},
        {BE::UnsupportedKind{record::BodyKind::General}, 12, "the builder makes a solid or a sheet, not a general body"},
        {BE::EmptyLoop{FaceRef{0}, 1}, 13, "loop 1 of f0 has no coedges"},
        {BE::MissingPcurve{p}, 14, "the coedge at f2/0/3 has no pcurve"},
        {BE::UseCount{EdgeRef{5}, 1}, 15, "e5 is used by 1 coedge(s); a solid's edge needs two, a degenerate edge one"},
        {BE::SameDirection{EdgeRef{5}}, 16, "e5 is used twice in the same direction"},
        {BE::Unresolved{SurfaceId{2, 1}}, 17, "S2g1 does not resolve in this model"},
        {NotFound{FaceId{12, 0}}, 17, "f12 does not resolve in this model"},
        {BE::MissingSpec{EntityKind::Vertex, 3}, 18, "the assembly has no vertex spec at index 3"},
        {BE::MissingSpec{EntityKind::Edge, 0}, 18, "the assembly has no edge spec at index 0"},
        {BE::KeptTwice{EntityId(VertexId{4, 0})}, 19, "v4 is kept twice"},
        {BE::OpenLoop{FaceRef{3}, 1, 2, VertexRef{5}, VertexRef{6}}, 20, "loop 1 of f3 is open at junction 2: v5 then v6"},
        {BE::Disconnected{FaceRef{6}, FaceRef{0}}, 21, "f6 is not edge-connected to f0, the first face of its shell"},
        {BE::NotWholeGenus{Counts{8, 12, 5, 5, 1, 0}}, 22, "8/12/5/5/1 g0 = -1 is not a closed surface of whole genus"},
        {BE::EmptyShell{1}, 23, "shell 1 of the assembly has no faces"},
        {BE::EdgeInShells{EdgeRef{4}, 0, 2}, 24, "e4 is used by shells 0 and 2"},
        {BE::VertexInShells{VertexRef{4}, 1, 3}, 25, "v4 is on edges of shells 1 and 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.text);
        // Rows can share an index, so the text is added to tell which one failed.
        EXPECT_EQ(c.error.index(), c.index) << c.text;
    }
}

// The numbers are vertices, edges, faces, loops, shells and genus, and the rows agree with V - E +
// F - (L - F) - 2(S - G). With two extra loops and genus 1 that is 16 - 24 + 10 - 2 - 0 = 0. The
// last row gives 0 - 5 + 0 - 3 - 4 = -12, which unsigned arithmetic would wrap.
TEST(Counts, SumIsSignedAndZeroForClosedSurfaces) {
    struct Case { Counts counts; std::int64_t sum; const char* text; };
    const Case cases[] = {
        {{1, 0, 1, 1, 1, 0}, 0, "1/0/1/1/1 g0 = 0"},
        {{8, 12, 6, 6, 1, 0}, 0, "8/12/6/6/1 g0 = 0"},
        {{16, 24, 10, 12, 1, 1}, 0, "16/24/10/12/1 g1 = 0"},
        {{0, 5, 0, 3, 2, 0}, -12, "0/5/0/3/2 g0 = -12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.counts.sum(), c.sum);
        EXPECT_EQ(c.counts.text(), c.text);
    }
}

}  // namespace
}  // namespace norve::topo
