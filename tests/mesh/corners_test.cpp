// tests/mesh/corners_test.cpp
#include "mesh/corners.h"

#include <gtest/gtest.h>

#include <limits>

#include "mesh/trimesh.h"
#include "support/mesh/mesh_fixture.h"
#include "support/numbers.h"

namespace norve::mesh {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using topo::FaceId;

using norve::testing::numbers::kNaN;

// Checks the two stages a block of corner data passes: Corners::from_parts judges the arrays by
// themselves, and TriMesh::with_corners judges the finished block against a mesh. Both case tables
// start from arrays that are accepted, let each case alter them and compare the exact message,
// which pins the order of the checks as well as their texts. The first triangle of Parts reaches
// into the second face's run at vertex 2 and still passes, because from_parts leaves the match
// between triangles and faces to with_corners.
struct Parts {
    std::vector<std::uint32_t> shared{0, 1, 2, 3};
    std::vector<Vec3> normals = std::vector<Vec3>(4, Vec3{0, 0, 1});
    std::vector<Vec2> uvs{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<Triangle> triangles{{0, 1, 2}, {0, 2, 3}};
    // Runs are half-open and continue one another: 0..2, then 2..4, cover the four vertices once.
    // The box holds the low and high u, then the low and high v.
    std::vector<CornerFace> faces{{FaceId{0, 0}, 0, 2, {0, 1, 0, 1}}, {FaceId{1, 0}, 2, 4, {0, 1, 0, 1}}};

    std::expected<Corners, MeshError> make() const { return Corners::from_parts(shared, normals, uvs, triangles, faces); }
};

TEST(Corners, FromPartsChecksInOrder) {
    struct Case {
        const char* name;
        void (*edit)(Parts&);
        const char* detail;  // null: accepted
    };
    // Lengths 1 + 5e-13 and 1 + 2e-12 fall on either side of the tolerance. NaN compares false
    // with every number, so the length check must be phrased to refuse when its comparison is
    // false. In the last case the empty braces override the members' defaults, and zero faces
    // covering zero vertices is accepted.
    const Case cases[] = {
        {"as given", [](Parts&) {}, nullptr},
        {"short normals", [](Parts& p) { p.normals.pop_back(); p.uvs.clear(); },
         "4 shared-position indices, 3 normals and 0 (u, v)s are not parallel arrays"},
        {"long normal", [](Parts& p) { p.normals[1] = {1 + 2e-12, 0, 0}; },
         "the normal of face-local vertex 1 has length 1.000000000002, not 1"},
        {"nearly unit normal", [](Parts& p) { p.normals[1] = {1 + 5e-13, 0, 0}; }, nullptr},
        {"NaN normal", [](Parts& p) { p.normals[2] = {0, kNaN, 0}; },
         "the normal of face-local vertex 2 has length NaN, not 1"},
        // A bad normal is found before a bad (u, v) of an earlier vertex.
        {"normal before uv", [](Parts& p) { p.uvs[0] = {kNaN, 0}; p.normals[3] = {0, 0, 0}; },
         "the normal of face-local vertex 3 has length 0, not 1"},
        {"non-finite uv", [](Parts& p) { p.uvs[2] = {0, std::numeric_limits<double>::infinity()}; },
         "face-local vertex 2 has a non-finite (u, v)"},
        {"corner index", [](Parts& p) { p.triangles[1] = {0, 4, 3}; },
         "corner triangle index 4 is out of range for 4 face-local vertices"},
        {"gap between faces", [](Parts& p) { p.faces[1].start = 3; },
         "f1's vertices 3..4 do not continue the face before it at 2"},
        {"reversed run", [](Parts& p) { p.faces[0].end = 1; p.faces[0].start = 0; p.faces.pop_back(); 
                                         // Start 1 does continue f0, which ends at 1; only the end
                                         // lying before the start makes this run bad. It is
                                         // refused with the same text as a gap.
                                         p.faces.push_back({FaceId{1, 0}, 1, 0, {0, 1, 0, 1}}); },
         "f1's vertices 1..0 do not continue the face before it at 1"},
        {"past the end", [](Parts& p) { p.faces[1].end = 5; }, "f1's vertices end at 5, past the 4 face-local vertices"},
        {"outside the box", [](Parts& p) { p.faces[1].uv_box = {0, 0.5, 0, 1}; },
         "f1: (1, 1) is outside the face's uv_box"},
        {"short cover", [](Parts& p) { p.faces.pop_back(); }, "the faces cover 2 of the 4 face-local vertices"},
        {"no faces", [](Parts& p) { p.faces.clear(); }, "the faces cover 0 of the 4 face-local vertices"},
        {"nothing at all", [](Parts& p) { p = Parts{{}, {}, {}, {}, {}}; }, nullptr},
    };
    for (const Case& c : cases) {
        Parts p;
        c.edit(p);
        const auto r = p.make();
        if (c.detail == nullptr) {
            // The streamed text is evaluated only when the assertion fails, so error() is not
            // called on a result that holds a value.
            ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
            EXPECT_EQ(r->shared(), p.shared);
            EXPECT_EQ(r->faces(), p.faces);
        } else {
            ASSERT_FALSE(r.has_value()) << c.name;
            ASSERT_NE(r.error().get_if<MeshError::Corners>(), nullptr) << c.name;
            EXPECT_EQ(r.error().get_if<MeshError::Corners>()->detail, c.detail) << c.name;
            EXPECT_EQ(r.error().message(), std::string("corner block: ") + c.detail);
        }
    }
}

// Two faces of the unit cube's bottom-and-top as one mesh: positions 0..3 bottom, 4..7 top.
TriMesh two_face_mesh() {
    TriMesh m;
    // The bits of i are the coordinates: bit 0 is x, bit 1 is y and bit 2 is z, so 5 is (1, 0, 1).
    // With this numbering the first face winds to face -z and the second +z.
    for (int i = 0; i < 8; ++i) (void)m.push_position({double(i & 1), double((i >> 1) & 1), double(i >> 2)});
    (void)m.push_face(FaceId{0, 0}, {{0, 2, 3}, {0, 3, 1}});
    (void)m.push_face(FaceId{1, 0}, {{4, 5, 7}, {4, 7, 6}});
    return m;
}

// Describes two_face_mesh() face by face. Triangles index the block's vertices, and shared leads
// from there to mesh positions: triangle {0, 2, 3} stands on positions 0, 3 and 1, the mesh's
// second triangle corner for corner.
struct Block {
    std::vector<std::uint32_t> shared{0, 2, 3, 1, 4, 5, 7, 6};
    std::vector<Triangle> triangles{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    std::vector<CornerFace> faces{{FaceId{0, 0}, 0, 4, {0, 1, 0, 1}}, {FaceId{1, 0}, 4, 8, {0, 1, 0, 1}}};

    std::expected<Corners, MeshError> make() const {
        std::vector<Vec3> normals(4, Vec3{0, 0, -1});
        // The first four normals keep pointing down for the bottom face; the vertices added here
        // belong to the top.
        normals.resize(shared.size(), Vec3{0, 0, 1});
        return Corners::from_parts(shared, normals, std::vector<Vec2>(shared.size(), Vec2{0.5, 0.5}), triangles,
                                   faces);
    }
};

TEST(Corners, WithCornersChecksTheBlockAgainstTheMesh) {
    struct Case {
        const char* name;
        void (*edit)(Block&);
        const char* detail;
    };
    // Each edit must still satisfy from_parts, or the mesh check is not reached. Dropping a face
    // therefore stretches f0 to 8, keeping all vertices covered, and the stray vertex 3 is within
    // range but in f0's run 0..4. In the last case vertex 1 stands on position 2 where mesh
    // triangle {0, 3, 1} has 3.
    const Case cases[] = {
        {"as given", [](Block&) {}, nullptr},
        {"too few corner triangles", [](Block& b) { b.triangles.pop_back(); }, "3 corner triangles for 4 mesh triangles"},
        {"too few corner faces",
         [](Block& b) { b.faces.pop_back(); b.faces[0].end = 8; }, "1 corner faces for 2 mesh faces"},
        {"position past the mesh", [](Block& b) { b.shared[5] = 8; }, "face-local vertex 5 names position 8 of 8"},
        {"other face", [](Block& b) { b.faces[1].face = FaceId{9, 0}; }, "corner face f9 where the mesh has f1"},
        {"vertex of another face", [](Block& b) { b.triangles[3] = {4, 6, 3}; },
         "f1: triangle 3's face-local vertex 3 is not one of its own"},
        {"vertex on another position", [](Block& b) { b.triangles[1] = {0, 1, 3}; },
         "f0: triangle 1's face-local vertex 1 stands on position 2, not the 3 the mesh triangle names"},
    };
    for (const Case& c : cases) {
        Block b;
        c.edit(b);
        auto corners = b.make();
        ASSERT_TRUE(corners.has_value()) << c.name << ": " << corners.error().message();
        const auto r = TriMesh::with_corners(two_face_mesh(), *corners);
        if (c.detail == nullptr) {
            ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
            EXPECT_EQ(r->corners(), *corners);
            EXPECT_EQ(r->triangles(), two_face_mesh().triangles());
        } else {
            ASSERT_FALSE(r.has_value()) << c.name;
            EXPECT_EQ(r.error().message(), std::string("corner block: ") + c.detail) << c.name;
        }
    }
}

TEST(Corners, WithCornersReplacesAnEarlierBlock) {
    const TriMesh first = fixture::box_face_mesh(1, true);
    // The vertices are listed backwards, so the triangles are too: {3, 2, 1} resolves through
    // shared to positions 0, 1, 2 and {3, 1, 0} to 0, 2, 3.
    auto other = Corners::from_parts({3, 2, 1, 0}, std::vector<Vec3>(4, Vec3{0, 1, 0}),
                                     {{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {{3, 2, 1}, {3, 1, 0}},
                                     {CornerFace{FaceId{1, 0}, 0, 4, {0, 1, 0, 1}}});
    ASSERT_TRUE(other.has_value());
    const auto r = TriMesh::with_corners(first, *other);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(r->corners(), *other);
}

}  // namespace
}  // namespace norve::mesh
