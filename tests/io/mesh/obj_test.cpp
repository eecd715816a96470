// tests/io/mesh/obj_test.cpp
#include "io/mesh/obj.h"

#include <gtest/gtest.h>

#include "support/io/mesh_export_fixture.h"

namespace norve::io {
namespace NORVE_TEST_NAMESPACE {

using mesh::TriMesh;
using topo::FaceId;

// A refused write is recorded as a failure here and then yields an empty string, so the caller's
// comparison still runs. The cases that expect empty text rely on this check to tell a refusal
// from a mesh that has nothing to write.
std::string write(std::vector<TriMesh> meshes) {
    const auto r = obj::write(fixture::listed(meshes));
    EXPECT_TRUE(r.has_value());
    return r.value_or("");
}

TEST(Obj, WritesPositionsGroupsAndFaces) {
    struct Case {
        const char* name;
        std::vector<TriMesh> meshes;
        std::string text;
    };
    // The single run {FaceId{7, 2}, 1, 2} is half-open: it covers triangle 1 alone, {0, 2, 3},
    // which comes out as "f 1 3 4". All four positions are still written, the second one unused,
    // so the numbering does not shift when triangles are dropped.
    const TriMesh outside =
        *TriMesh::from_parts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -0.5}}, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}},
                             {{FaceId{7, 2}, 1, 2}}, {}, {});
    // OBJ indices start at one and run on through the whole text: corner 0 of the second triangle
    // mesh becomes 0 + 3 + 1 = 4.
    const Case cases[] = {
        {"no meshes", {}, ""},
        {"one triangle", {fixture::one_triangle()}, "v 0. 0. 0.\nv 1. 0. 0.\nv 0. 1. 0.\ng f0\nf 1 2 3\n"},
        {"two meshes count on", {fixture::one_triangle(), fixture::one_triangle()},
         "v 0. 0. 0.\nv 1. 0. 0.\nv 0. 1. 0.\ng f0\nf 1 2 3\n"
         "v 0. 0. 0.\nv 1. 0. 0.\nv 0. 1. 0.\ng f0\nf 4 5 6\n"},
        {"triangles outside every run are left out", {outside},
         "v 0. 0. 0.\nv 1. 0. 0.\nv 0. 1. 0.\nv 0. 0. -0.5\ng f7g2\nf 1 3 4\n"},
        {"tetrahedron", {fixture::tetrahedron()},
         "v 0. 0. 0.\nv 1. 0. 0.\nv 0. 1. 0.\nv 0. 0. 1.\n"
         "g f0\nf 1 3 2\ng f1\nf 1 2 4\ng f2\nf 1 4 3\ng f3\nf 2 3 4\n"},
        {"an empty mesh writes nothing", {TriMesh()}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(write(c.meshes), c.text) << c.name;
}

TEST(Obj, CornerBlocksAddTextureAndNormalNumbers) {
    const std::string face0 =
        "v 0. 0. 0.\nv 0. 1. 0.\nv 1. 1. 0.\nv 1. 0. 0.\n"
        "vt 0. 0.\nvt 1. 0.\nvt 1. 1.\nvt 0. 1.\n"
        "vn 0. 0. -1.\nvn 0. 0. -1.\nvn 0. 0. -1.\nvn 0. 0. -1.\n"
        "g f0\nf 1/1/1 2/2/2 3/3/3\nf 1/1/1 3/3/3 4/4/4\n";
    EXPECT_EQ(write({mesh::fixture::box_face_mesh(0, true)}), face0);
    // A mesh without corners between two with: texture numbers skip it, positions do not.
    const std::string three = write({mesh::fixture::box_face_mesh(0, true), fixture::one_triangle(),
                                     mesh::fixture::box_face_mesh(1, true)});
    EXPECT_EQ(three.substr(0, face0.size()), face0);
    // The four positions of face0 come first, so the plain triangle takes 5 to 7 and has no
    // slashes.
    EXPECT_NE(three.find("g f0\nf 5 6 7\n"), std::string::npos);
    // Positions resume at 8, after 4 + 3, but texture and normal numbers resume at 5, because the
    // triangle added none.
    EXPECT_NE(three.find("g f1\nf 8/5/5 9/6/6 10/7/7\nf 8/5/5 10/7/7 11/8/8\n"), std::string::npos);
    EXPECT_NE(three.find("vn 0. 0. 1.\n"), std::string::npos);
}

TEST(Obj, RefusesIndicesPastU32) {
    struct Case {
        std::uint64_t positions, face_local;
        const char* text;  // null: accepted
    };
    // One-based indices make the highest index equal to the count, so 4294967295 still fits and
    // one more does not. The two counts are checked separately.
    const Case cases[] = {
        {4294967295u, 4294967295u, nullptr},
        {4294967296u, 0, "4294967296 positions do not fit OBJ's u32 indices"},
        {0, 4294967296u, "4294967296 face-local vertices do not fit OBJ's u32 indices"},
    };
    for (const Case& c : cases) {
        const auto r = obj::check_index_counts(c.positions, c.face_local);
        if (c.text == nullptr) {
            EXPECT_TRUE(r.has_value());
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().message(), c.text);
            ASSERT_NE(r.error().get_if<MeshWriteError::TooManyIndices>(), nullptr);
        }
    }
}

}  // namespace
}  // namespace norve::io
