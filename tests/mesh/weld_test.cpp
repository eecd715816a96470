// tests/mesh/weld_test.cpp
#include <gtest/gtest.h>

#include <bit>

#include "mesh/trimesh.h"
#include "support/mesh/mesh_fixture.h"

namespace norve::mesh {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::EdgeId;
using topo::FaceId;

// These tests cover TriMesh::weld, which joins meshes along the edge runs they have in common.
// Most start from the six faces of a box as separate meshes, each with its own four positions, and
// check that points on shared edges become one index while triangles and face ranges are appended
// in input order. Others alter one mesh first, to show when welding is refused, when equal points
// stay apart, and what becomes of corner blocks.
std::vector<TriMesh> box_faces(bool corners = false, Vec3 size = {1, 2, 3}) {
    std::vector<TriMesh> out;
    for (std::uint32_t f = 0; f < 6; ++f) out.push_back(fixture::box_face_mesh(f, corners, size));
    return out;
}

// Comparing bits is stricter than ==, which treats 0.0 and -0.0 as equal.
bool same_bits(const Vec3& a, const Vec3& b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
           std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
}

TEST(Weld, NoMeshesGiveTheEmptyMesh) {
    const auto r = TriMesh::weld({});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, TriMesh());
}

TEST(Weld, OneMeshKeepsItsOrderAndDropsRepeatedEdgeRuns) {
    TriMesh m = fixture::box_mesh();
    // This run repeats the points that edge e0 already has in the box, so it matches and can be
    // dropped.
    const std::uint32_t again[] = {0, 1};
    (void)m.push_edge(EdgeId{0, 0}, again);
    const auto r = TriMesh::weld(std::span(&m, 1));
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(r->positions(), m.positions());
    EXPECT_EQ(r->triangles(), m.triangles());
    EXPECT_EQ(r->faces(), m.faces());
    EXPECT_EQ(r->edges().size(), 12u);
    // Only the two indices of the repeated run are gone; everything before them is unchanged.
    EXPECT_EQ(r->edge_indices(), std::vector<std::uint32_t>(m.edge_indices().begin(), m.edge_indices().end() - 2));

    // The repeated run is compared with the first: another point there is a mismatch.
    const std::uint32_t other[] = {0, 2};
    (void)m.push_edge(EdgeId{1, 0}, other);
    // The mesh now holds both extra runs. The one for e0 still matches, so the error names e1,
    // whose run leads to a different point.
    const auto bad = TriMesh::weld(std::span(&m, 1));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "e1 is meshed differently in the parts to weld");
}

TEST(Weld, SixFacesOfABoxCloseIt) {
    const std::vector<TriMesh> faces = box_faces();
    const auto r = TriMesh::weld(faces);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // The six meshes bring 24 positions. Each box corner is met by three faces and is kept once,
    // which leaves 8.
    EXPECT_EQ(r->positions().size(), 8u);
    EXPECT_EQ(r->triangles().size(), 12u);
    EXPECT_TRUE(r->is_closed());
    EXPECT_EQ(r->signed_volume(), 6.0);
    EXPECT_EQ(r->edges().size(), 12u);
    ASSERT_EQ(r->faces().size(), 6u);
    // Every face has two triangles, so face f owns 2f..2f+2; face 5, for instance, has 10..12.
    for (std::size_t f = 0; f < 6; ++f) EXPECT_EQ(r->faces()[f], (FaceRange{FaceId{std::uint32_t(f), 0}, 2 * f, 2 * f + 2}));
    // Positions keep first-seen order: face 0's four, then the new ones of face 1 (4, 5, 7, 6).
    const Vec3 size{1, 2, 3};
    const int order[] = {0, 2, 3, 1, 4, 5, 7, 6};
    // The table maps welded positions to box corners: position 2 is corner 3, because face 0 lists
    // its corners as 0, 2, 3, 1.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r->positions()[i], fixture::box_corner(order[i], size)) << i;
    // Every triangle stands on the same points as before, now through shared indices.
    for (std::size_t f = 0; f < 6; ++f)
        for (std::size_t t = 0; t < 2; ++t)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_TRUE(same_bits(r->positions()[r->triangles()[2 * f + t][c]],
                                      faces[f].positions()[faces[f].triangles()[t][c]]));
    EXPECT_FALSE(r->corners().has_value());
}

TEST(Weld, RefusesEdgesSampledDifferently) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*edit)(TriMesh&);
    };
    // Face 2 (-y) shares edge e0 (corners 0 and 1) with face 0 (-z), which meets it first.
    const Case cases[] = {
        {"an extra sample", [](TriMesh& m) {
             const std::uint32_t mid = *m.push_position({0.5, 0, 0});
             const std::uint32_t line[] = {0, mid, 1};
             // The mesh is rebuilt without edge runs so that e0 has only the new three-point run.
             // Pushing it onto the old mesh would leave the two-point run in front.
             TriMesh rebuilt = *TriMesh::from_parts(m.positions(), m.triangles(), m.faces(), {}, {});
             (void)rebuilt.push_edge(EdgeId{0, 0}, line);
             m = rebuilt;
         }},
        {"minus zero", [](TriMesh& m) {
             std::vector<Vec3> p = m.positions();
             // The value equals 0.0 under ==, so a refusal here shows that edge points are matched
             // by their bits.
             p[0] = {-0.0, 0, 0};
             m = *TriMesh::from_parts(p, m.triangles(), m.faces(), m.edge_indices(), m.edges());
         }},
        {"one ulp off", [](TriMesh& m) {
             std::vector<Vec3> p = m.positions();
             // This is the next double above 1.0, so no tolerance, however small, is applied to
             // edge points.
             p[1].x = std::nextafter(1.0, 2.0);
             m = *TriMesh::from_parts(p, m.triangles(), m.faces(), m.edge_indices(), m.edges());
         }},
    };
    for (const Case& c : cases) {
        // The edits write x values of 0.5 and about 1, which suit an edge of length 1, hence the
        // unit box.
        std::vector<TriMesh> faces = box_faces(false, {1, 1, 1});
        c.edit(faces[2]);
        const auto r = TriMesh::weld(faces);
        ASSERT_FALSE(r.has_value()) << c.name;
        ASSERT_NE(r.error().get_if<MeshError::WeldMismatch>(), nullptr) << c.name;
        EXPECT_EQ(r.error().get_if<MeshError::WeldMismatch>()->edge, (EdgeId{0, 0})) << c.name;
        EXPECT_EQ(r.error().message(), "e0 is meshed differently in the parts to weld") << c.name;
    }
}

TEST(Weld, EqualPointsOffSharedEdgesStayApart) {
    // Two triangles touching at (1, 0, 0), which lies on no common edge.
    const auto a = *TriMesh::from_parts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {{FaceId{0, 0}, 0, 1}}, {}, {});
    // The first point equals the second point of a. With no edge runs in either mesh, nothing says
    // they are the same point.
    const auto b = *TriMesh::from_parts({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {{0, 1, 2}}, {{FaceId{1, 0}, 0, 1}}, {}, {});
    const TriMesh both[] = {a, b};
    const auto r = TriMesh::weld(both);
    ASSERT_TRUE(r.has_value());
    // Six and not five: the shared location is kept twice, and the indices of b are just shifted
    // by 3.
    EXPECT_EQ(r->positions().size(), 6u);
    EXPECT_EQ(r->triangles(), (std::vector<Triangle>{{0, 1, 2}, {3, 4, 5}}));
}

TEST(Weld, TheSameFaceTwiceKeepsBothRuns) {
    std::vector<TriMesh> faces = box_faces();
    faces.push_back(fixture::box_face_mesh(3, false, {1, 2, 3}));
    const auto r = TriMesh::weld(faces);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(r->faces().size(), 7u);
    // The second copy of face 3 gets its own run after the twelve triangles of the box; runs are
    // not merged by face id.
    EXPECT_EQ(r->faces()[6], (FaceRange{FaceId{3, 0}, 12, 14}));
    EXPECT_EQ(r->positions().size(), 8u);
    // The extra copy uses the sides of face 3 a second time, so they no longer pair one to one.
    EXPECT_FALSE(r->is_closed());
}

TEST(Weld, CornerBlocksJoinOnlyWhenEveryMeshHasOne) {
    std::vector<TriMesh> faces = box_faces(true);
    const auto joined = TriMesh::weld(faces);
    ASSERT_TRUE(joined.has_value()) << joined.error().message();
    ASSERT_TRUE(joined->corners().has_value());
    const Corners& c = *joined->corners();
    // Corner vertices are not merged as positions are: six faces with four each stay 24, since
    // faces meeting at a point have different normals.
    EXPECT_EQ(c.size(), 24u);
    ASSERT_EQ(c.faces().size(), 6u);
    for (std::size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(c.faces()[f].start, 4 * f);
        EXPECT_EQ(c.faces()[f].end, 4 * f + 4);
        EXPECT_EQ(c.normals()[4 * f], fixture::kBoxNormals[f]);
        // Corner triangles index the joined block, so those of face f move up by the 4f vertices
        // before them: face 2 starts with (8, 9, 10).
        const auto shift = static_cast<std::uint32_t>(4 * f);
        EXPECT_EQ(c.triangles()[2 * f], (Triangle{shift, shift + 1, shift + 2}));
        // Each face-local vertex stands on the welded position of its face's corner.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(joined->positions()[c.shared()[4 * f + i]], faces[f].positions()[i]);
    }

    // One mesh without a block makes the result drop all blocks, while the welded triangles still
    // close the box.
    faces[4] = fixture::box_face_mesh(4, false, {1, 2, 3});
    const auto partial = TriMesh::weld(faces);
    ASSERT_TRUE(partial.has_value());
    EXPECT_FALSE(partial->corners().has_value());
    EXPECT_TRUE(partial->is_closed());
}

}  // namespace
}  // namespace norve::mesh
